#pragma once
// The room directory sheet over RoomDirectoryState: one row per listed room with its title,
// subtitle pieces and its one action, the load's failure text, and the join-note question.
// The sheet closes with a room id (joined, or already a member) through `chosen`.
// Threading: event loop only.

#include "app/chat/model/collab_records.h"
#include "app/chat/service/room_directory_state.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <exception>
#include <memory>
#include <optional>

namespace tarn::chat::hub {

struct DirectoryRowView {
  QString key;  // "chat-directory-" + room id
  QString roomId;
  QString title;     // the room's name, or empty when titleKey names it
  QString titleKey;  // a system room's own title
  // The subtitle, in order: {key, args} for a text or {text} for the description.
  QVariantList subtitle;
  bool announcement = false;
  QString action;  // "open", "join", "cancel", "request"
  QString actionLabelKey;
  QString actionVariant;  // "secondary", "primary", "ghost"
  QString actionKey;
  bool busy = false;
  bool operator==(const DirectoryRowView&) const = default;
};

DirectoryRowView directoryRowView(const DirectoryRoom& room, bool pending, DirectoryRowAction action, bool busy);
// The load failure's text key and the detail to append (none when it is not to be appended).
struct DirectoryErrorText {
  QString key;
  QString detail;
  bool operator==(const DirectoryErrorText&) const = default;
};
DirectoryErrorText directoryErrorText(const std::exception_ptr& error, bool english);

class RoomDirectorySheetState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
  Q_PROPERTY(bool askingNote READ askingNote NOTIFY changed)

 public:
  explicit RoomDirectorySheetState(QObject* parent = nullptr);
  ~RoomDirectorySheetState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<DirectoryRowView>& rowList() { return *rows_; }
  QString query() const;
  void setQuery(const QString& text);
  bool loaded() const { return directory_ && directory_->rooms().has_value(); }
  int count() const { return rows_->size(); }
  bool failed() const { return directory_ && directory_->loadError() != nullptr; }
  QString errorKey() const { return error_.key; }
  QString errorDetail() const { return error_.detail; }
  bool askingNote() const { return askingNote_; }

  Q_INVOKABLE void start();
  // The search field's submit: reloads at once.
  Q_INVOKABLE void submit();
  // The row's action button.
  Q_INVOKABLE void act(const QString& roomId);
  // The join note's answer: the note as typed (trimmed here), or cancelled.
  Q_INVOKABLE void answerNote(const QString& note);
  Q_INVOKABLE void cancelNote();
  // The sheet went away: later answers are dropped.
  Q_INVOKABLE void close();

 signals:
  void changed();
  // Close the sheet on this room.
  void chosen(const QString& roomId);
  void toast(const QString& textKey);
  void noteAnswered(bool sent, const QString& note);

 private:
  void rebuild();
  void runAction(QCoro::Task<void> task);
  static QCoro::Task<std::optional<QString>> askNote(QPointer<RoomDirectorySheetState> self);

  std::unique_ptr<platform::KeyedListModel<DirectoryRowView>> rows_;
  std::shared_ptr<RoomDirectoryState> directory_;
  DirectoryErrorText error_;
  bool askingNote_ = false;
  bool closed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
