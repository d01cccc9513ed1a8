#pragma once
// The forward sheet's state: up to 10 targets among the user's chats (not archived, may post)
// and the colleagues without a direct chat, found by name; and the forward itself:
//   forwardMessages  POST chat/forward  {message_ids, room_id, to_room_ids, to_user_ids}
//                    -> {items: [{code, messages, room_id, user_id}]}
// The room screen passes the messages it may forward by id (skipped counts the others).
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/core/directory/directory_records.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tarn::chat::hub {

constexpr int kForwardLimit = 10;

struct ForwardRow {
  QString key;   // "room:<id>" or "person:<id>"
  QString kind;  // "room" or "person"
  QString id;
  QString title;
  bool picked = false;
  bool enabled = true;
  bool operator==(const ForwardRow&) const = default;
};

// The rows for these inputs: chats first, then people (the whole rule, without the model).
QList<ForwardRow> forwardRows(const QList<ChatRoom>& rooms, const QList<contacts::DirectoryEntry>& people,
                              const QString& myId, const QString& query, const QStringList& pickedRooms,
                              const QStringList& pickedPeople, const QString& untitled);
QJsonObject forwardRequestBody(const QStringList& messageIds, const QString& fromRoomId, const QStringList& toRooms,
                               const QStringList& toPeople);

class ForwardState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool limitReached READ limitReached NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString untitled READ untitled WRITE setUntitled NOTIFY changed)

 public:
  explicit ForwardState(QObject* parent = nullptr);
  ~ForwardState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<ForwardRow>& rowList() { return *rows_; }
  QString query() const { return query_; }
  void setQuery(const QString& q);
  int count() const { return int(pickedRooms_.size() + pickedPeople_.size()); }
  bool limitReached() const { return count() >= kForwardLimit; }
  bool busy() const { return busy_; }
  QString untitled() const { return untitled_; }
  void setUntitled(const QString& t);

  Q_INVOKABLE void start();
  Q_INVOKABLE void toggle(const QString& key);
  // Forwards the messages (by id, from `fromRoomId`) to the picked targets; finished(ok).
  Q_INVOKABLE void forward(const QStringList& messageIds, const QString& fromRoomId);

 signals:
  void changed();
  void finished(bool ok, const QString& textKey);

 private:
  void rebuild();

  std::unique_ptr<platform::KeyedListModel<ForwardRow>> rows_;
  bool started_ = false;
  bool busy_ = false;
  QString query_;
  QString untitled_;
  QString myId_;
  QStringList pickedRooms_;
  QStringList pickedPeople_;
  QList<ChatRoom> rooms_;
  QList<contacts::DirectoryEntry> people_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
