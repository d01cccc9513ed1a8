#pragma once
// The stand-in server's chat data in memory, shared by the chat handlers (chat.cpp keeps rooms
// and messages, chat_actions.cpp, chat_room_manage.cpp and chat_across_rooms.cpp what users do
// with them, chat_e2e_relay.cpp the devices' inboxes). Messages are kept as the server
// would store them; what depends on the caller (own reactions, saved, hidden) is kept beside
// them and put over a message when one user is shown it (messageFor).

#include "devserver/dev_server.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::devserver {

struct RoomData {
  QJsonObject room;
  QJsonArray members;
  QList<QJsonObject> messages;  // by seq, oldest first
  QMap<QString, QString> byClientId;
  QList<QJsonObject> pins;  // {message_id, pinned_at, pinned_by}, newest first
  // By user: the room's fields that are theirs alone (mute, pin, archive, cleared history), laid
  // over the room when they are shown it. Read marks are their member entries' last_read_seq.
  QHash<QString, QJsonObject> own;
};

struct Device {
  QString user;
  std::optional<QString> keyPackage;
  QList<QJsonObject> inbox;
};

struct ChatData {
  QMap<QString, Device> devices;
  int nextInbox = 1;
  QList<RoomData> rooms;
  QHash<QString, QByteArray> attachments;
  int nextAttachment = 1;
  // By message id: emoji to the users who reacted, in the order they did.
  QHash<QString, QMap<QString, QStringList>> reactions;
  QHash<QString, QSet<QString>> starredBy;
  QHash<QString, QSet<QString>> hiddenFor;
  qint64 starVersion = 0;
  // Rooms a user deleted from their own list.
  QHash<QString, QSet<QString>> goneFor;
  // By poll id: each voter's option indexes.
  QHash<QString, QMap<QString, QList<qint64>>> pollVotes;
  QList<QJsonObject> reminders;
  // By thread root: who follows it, and how far each user has read it.
  QHash<QString, QSet<QString>> followers;
  QHash<QString, QHash<QString, qint64>> threadRead;
  // By room: the users asking to join, with their request ({user_id, note, created_at, ...}).
  QHash<QString, QMap<QString, QJsonObject>> joinRequests;
  QList<QJsonObject> scheduled;
  QHash<QString, QJsonObject> calls;       // by call id
  QHash<QString, QByteArray> avatars;      // by room
  QHash<QString, QSet<QString>> blocks;    // by user: whom they blocked
  QHash<QString, QJsonObject> liveShares;  // by session id, as the live_location of its message
  int nextId = 1;

  RoomData* find(const QString& id) {
    for (RoomData& r : rooms)
      if (r.room.value(QStringLiteral("id")).toString() == id) return &r;
    return nullptr;
  }
  void clearActions() {
    reactions.clear();
    starredBy.clear();
    hiddenFor.clear();
    goneFor.clear();
    pollVotes.clear();
    reminders.clear();
    followers.clear();
    threadRead.clear();
    joinRequests.clear();
    avatars.clear();
    scheduled.clear();
    calls.clear();
    blocks.clear();
    liveShares.clear();
    starVersion = 0;
  }
};

// The server's chat data (loaded from the fixture on first use).
ChatData& chatStore(DevServer& server);
// The same, or none before the chat handlers are installed.
ChatData* chatStoreOf(const DevServer& server);
// A message of `sender` in the room's generated history.
QJsonObject makeMessage(const QString& roomId, qint64 seq, const QString& sender, const QString& body,
                        const QString& at);

// A reply was filed under `root` by `sender` (who follows the thread from then on).
void noteReply(ChatData& data, RoomData& room, const QString& rootId, const QString& sender);

// A new message from `sender` with the room's next seq (not filed yet).
QJsonObject newMessage(const RoomData& room, const QString& sender, const QString& body);
// Files a new message as the room's newest (its client id remembered, the room's preview set).
void fileMessage(RoomData& room, const QJsonObject& message, const QString& clientId, const QString& kind);
// The message sent earlier under this client id, if any.
std::optional<QJsonObject> messageByClientId(const RoomData& room, const QString& clientId);

bool isRoomMember(const RoomData& room, const QString& user);
// The request's room when its caller is a member of it; else none, and `refusal` holds the 404
// (no such room) or 403 to answer.
RoomData* memberRoom(DevServer& server, const Request& r, Reply& refusal);
// The member entry of a user, or none; putMember replaces it (or adds it).
std::optional<QJsonObject> memberOf(const RoomData& room, const QString& user);
void putMember(RoomData& room, const QJsonObject& member);
// A stored message as `user` sees it: own reactions marked, saved or not.
QJsonObject messageFor(const ChatData& data, const QJsonObject& message, const QString& user);
// The room as `user` sees it: their read mark and unread count, role and rights (only owners and
// admins post in an announcement room), their own settings, and a direct room named after the
// other member.
QJsonObject roomFor(const RoomData& room, const QString& user);
// Moves the user's read mark up to `seq` (never back); the mark reached.
qint64 markRead(RoomData& room, const QString& user, qint64 seq, bool* moved = nullptr);
qint64 markDelivered(RoomData& room, const QString& user, qint64 seq);
// Whom a room's events go to: its members.
QStringList roomAudience(const RoomData& room);
// markRead, and when the mark moved, chat.read_updated {room_id, user_id, last_read_seq} to the
// room's members: their receipts and the reader's other devices follow it.
qint64 markReadAndAnnounce(const DevServer& server, RoomData& room, const QString& user, qint64 seq);
// Every member has read all but the last `unread` messages.
void markAllRead(RoomData& room, qint64 unread);
bool hiddenFrom(const ChatData& data, const QString& messageId, const QString& user);
// Whether the room is in the user's list: a member who did not delete it.
bool listedFor(const ChatData& data, const RoomData& room, const QString& user);

}  // namespace tarn::devserver
