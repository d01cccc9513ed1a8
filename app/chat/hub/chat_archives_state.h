#pragma once
// The company's chat archive files for administrators ("settings:write"), each with Download:
//   listArchives     GET chat/archives?limit=200&cursor  -> {items, next_cursor}, up to 20 pages
//   downloadArchive  GET chat/archives/{name}             -> the file's bytes
// This host has no share sheet: a downloaded file is written into the save folder (the user's
// downloads unless set), a numbered copy when the name is taken, and the page says where.
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarn::chat {
struct ChatArchive;
}

namespace tarn::chat::hub {

struct ArchiveRow {
  QString name;
  QString sizeText;  // the size followed by " B"
  bool operator==(const ArchiveRow&) const = default;
};

QList<ArchiveRow> archiveRows(const QList<ChatArchive>& files);

// Writes `bytes` under `name` (made safe for a file system) into `folder`; an existing file keeps
// its bytes and the copy gets " (n)". The path written, none on any failure.
std::optional<QString> writeDownloadedFile(const QString& folder, const QString& name, const QByteArray& bytes);

class ChatArchivesState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool problem READ problem NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QString busyName READ busyName NOTIFY changed)
  Q_PROPERTY(QString savedPath READ savedPath NOTIFY changed)
  Q_PROPERTY(QString saveFolder READ saveFolder WRITE setSaveFolder NOTIFY changed)

 public:
  explicit ChatArchivesState(QObject* parent = nullptr);
  ~ChatArchivesState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<ArchiveRow>& rowList() { return *rows_; }
  bool loaded() const { return loaded_; }
  bool failed() const { return failed_; }
  bool problem() const { return problem_; }
  int count() const { return rows_->size(); }
  const QString& busyName() const { return busyName_; }
  const QString& savedPath() const { return savedPath_; }
  QString saveFolder() const;
  void setSaveFolder(const QString& folder);

  Q_INVOKABLE void start();
  Q_INVOKABLE void download(const QString& name);

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> runDownload(QString name);

  std::unique_ptr<platform::KeyedListModel<ArchiveRow>> rows_;
  bool started_ = false;
  bool loaded_ = false;
  bool failed_ = false;
  bool problem_ = false;
  QString busyName_;
  QString savedPath_;
  QString saveFolder_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
