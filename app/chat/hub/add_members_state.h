#pragma once
// The add-members sheet's state: the colleagues with an extension who are neither the user nor
// already in the room, in directory order, and those ticked, in the order they were ticked.
// It only picks; the room's page adds them. Threading: event loop only.

#include "app/core/directory/directory_records.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

struct AddCandidateRow {
  QString key;  // "chat-add-person-" + user id
  QString userId;
  QString name;
  QString extension;
  bool picked = false;
  bool operator==(const AddCandidateRow&) const = default;
};

QList<contacts::DirectoryEntry> filterAddCandidates(const QList<contacts::DirectoryEntry>& people,
                                                    const QSet<QString>& excluded, const QString& ownId);

class AddMembersState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(int candidateCount READ candidateCount NOTIFY changed)
  Q_PROPERTY(QStringList picked READ picked NOTIFY changed)

 public:
  explicit AddMembersState(QObject* parent = nullptr);
  ~AddMembersState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<AddCandidateRow>& rowList() { return *rows_; }
  bool loaded() const { return candidates_.has_value(); }
  bool loadFailed() const { return loadFailed_; }
  int candidateCount() const { return candidates_ ? int(candidates_->size()) : 0; }
  QStringList picked() const { return picked_; }

  // Starts reading the directory; `excluded` are the room's members.
  Q_INVOKABLE void start(const QStringList& excluded, const QString& ownId);
  Q_INVOKABLE void toggle(const QString& userId);

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<platform::KeyedListModel<AddCandidateRow>> rows_;
  QSet<QString> excluded_;
  QString ownId_;
  std::optional<QList<contacts::DirectoryEntry>> candidates_;
  QStringList picked_;
  bool loadFailed_ = false;
  bool started_ = false;
};

}  // namespace tarn::chat::hub
