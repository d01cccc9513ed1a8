#pragma once
// CollabListState: one of the user's own lists across all rooms (saved, mentions, threads,
// reminders, scheduled) for its page: every page of the list gathered, the rows, each row's
// action (unsave, delete a reminder, cancel or change a scheduled message) and where a tap
// leads. An action changes the list only once the server agreed; a refusal leaves the row and
// asks for a toast. RoomClock: the time picker's days and moments, and a moment's label.
// Threading: event loop only.

#include "app/chat/room/collab_lists.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class CollabListState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString list READ list WRITE setList NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  explicit CollabListState(QObject* parent = nullptr);
  ~CollabListState() override;

  QString list() const { return list_ ? collabListName(*list_) : QString(); }
  // An unknown name shows nothing and loads nothing.
  void setList(const QString& name);
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<CollabRow>& rowList() { return *rows_; }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  int count() const { return rows_->size(); }

  Q_INVOKABLE void load();
  // The row's own action; nothing for a row without one.
  Q_INVOKABLE void act(const QString& id);
  // Where the row's tap leads: {route} for a room or a thread (a message to show is handed to
  // the room first), {edit: true, body, sendAt} for a pending scheduled message; empty for none.
  Q_INVOKABLE QVariant open(const QString& id);
  // Changes a pending scheduled message: an unchanged body goes as none.
  Q_INVOKABLE void saveScheduled(const QString& id, const QString& body, double sendAt);
  // Whether the editor's text may go (not blank, not too long).
  Q_INVOKABLE bool sendable(const QString& text) const;
  Q_INVOKABLE void end();

 signals:
  void changed();
  void toastRequested(const QString& key);

 private:
  QCoro::Task<void> runLoad();
  QCoro::Task<void> runAct(CollabRow row);
  QCoro::Task<void> runSave(QString id, std::optional<QString> body, QDateTime sendAt, qint64 version);
  void rebuild();
  const CollabRow* rowOf(const QString& id) const;
  QVariantMap openRow(const QString& id);

  std::optional<CollabList> list_;
  std::unique_ptr<platform::KeyedListModel<CollabRow>> rows_;
  // The entries as read, by list; only the current list's are kept.
  QList<MessageRefItem> messages_;
  QList<ThreadListItem> threads_;
  QList<Reminder> reminders_;
  QList<ScheduledMessage> scheduled_;
  QMap<QString, QString> roomNames_;
  bool watching_ = false;
  bool loaded_ = false;
  bool loading_ = false;
  bool failed_ = false;
  int generation_ = 0;
  platform::Lifetime lifetime_;
};

class RoomClock : public QObject {
  Q_OBJECT
 public:
  explicit RoomClock(QObject* parent = nullptr) : QObject(parent) {}
  // The days the picker offers, today to a year on, by name.
  Q_INVOKABLE QStringList pickDays() const;
  // The picked day (0: today) at the hour and minute, in ms since the epoch.
  Q_INVOKABLE double pickedTime(int day, int hour, int minute) const;
  // The day index and the hour and minute of a moment in ms: {day, hour, minute}; today and
  // an hour on for 0.
  Q_INVOKABLE QVariant partsOf(double at) const;
  // The locale's short local date and time of day of a moment in ms.
  Q_INVOKABLE QString timeLabel(double at) const;
};

}  // namespace tarn::chat
