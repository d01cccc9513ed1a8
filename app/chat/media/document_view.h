#pragma once
// DocumentViewState: a file of a message opened from its card. A text document of at most
// 1 MiB is read in the app (UTF-8, malformed bytes shown as replacement characters); any other
// file is saved into the user's Downloads folder (the desktop's stand-in for "open with"),
// under its name made safe. The bytes come through the account's media cache.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::chat::media {

inline constexpr qint64 kMaxInAppTextBytes = 1'048'576;

// Whether a file opens as text in the app: a text kind of at most 1 MiB.
bool opensAsText(const QString& fileName, const QString& contentType, qint64 sizeBytes);

class DocumentViewState : public platform::ViewModel {
  Q_OBJECT
  // "", "loading", "text", "saved", "failed".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString savedPath READ savedPath NOTIFY changed)
 public:
  explicit DocumentViewState(QObject* parent = nullptr);
  ~DocumentViewState() override;

  QString state() const { return state_; }
  QString fileName() const { return fileName_; }
  QString text() const { return text_; }
  QString savedPath() const { return savedPath_; }

  Q_INVOKABLE void open(const QString& attachmentId, const QString& fileName, const QString& contentType,
                        qint64 sizeBytes);
  void setSaveFolder(const QString& folder) { saveFolder_ = folder; }

 signals:
  void changed();

 private:
  QCoro::Task<void> run(QString attachmentId, qint64 sizeBytes, bool asText);

  platform::Lifetime lifetime_;
  QString state_;
  QString fileName_;
  QString text_;
  QString savedPath_;
  QString saveFolder_;
};

}  // namespace tarn::chat::media
