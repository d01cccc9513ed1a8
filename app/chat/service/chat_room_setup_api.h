#pragma once
// ChatRoomSetupApi: the chat REST group for a room's setup (creating it, its members, roles,
// settings and picture, mostly for owners and admins) and the ways into rooms (the directory,
// joining, asking to join). Conventions: chat_rest_group.h.
//   removeMember   DELETE rooms/{room}/members/{user}                       (reply not read)
//   createRoom     POST   chat/rooms  CreateRoomRequest (a direct room: the existing one)  -> ChatRoomDetail
//   addMembers     POST   rooms/{room}/members {user_ids}                   -> ChatRoomDetail
//   updateRoom     PATCH  rooms/{room}  If-Match "*"  RoomPatch             -> ChatRoomDetail
//   setArchived    PUT | DELETE rooms/{room}/archive                        -> ChatRoomDetail
//   transferOwner  PUT    rooms/{room}/owner {user_id}                      -> ChatRoomDetail
//   decideJoinRequest POST rooms/{room}/join-requests/{user} {approve}      (reply not read)
//   setMemberRole  PUT    rooms/{room}/members/{user}/role If-Match "*" {role} -> ChatRoomSummary
//   setRoomType    PUT    rooms/{room}/type If-Match "*" {room_type}        -> ChatRoomSummary
//   getRoomSettings GET   rooms/{room}/settings                             -> ChatRoomSummary
//   setMentionPolicy PUT  rooms/{room}/mention-policy If-Match tag {policy} -> MentionPolicy
//   uploadRoomAvatar PUT  rooms/{room}/avatar  raw bytes; deleteRoomAvatar DELETE (not read)
//   roomAvatar     GET    rooms/{room}/avatar  -> the bytes; 404 gives none
//   listDirectory  GET    chat/directory?q&limit                            -> DirectoryList
//   joinRoom       POST   rooms/{room}/join                                 -> ChatRoomDetail
//   requestJoin    POST   rooms/{room}/join-requests {note}                 (reply not read)
//   cancelJoinRequest DELETE rooms/{room}/join-requests                     (reply not read)

#include "app/chat/model/chat_room.h"
#include "app/chat/model/collab_records.h"
#include "app/chat/model/room_admin_records.h"
#include "app/chat/public/collab_replies.h"
#include "app/chat/service/chat_rest_group.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRoomSetupApi : public ChatRestGroup {
 public:
  using ChatRestGroup::ChatRestGroup;

  QCoro::Task<void> removeMember(QString roomId, QString userId) const;
  QCoro::Task<ChatRoomDetail> createRoom(CreateRoomRequest request) const;
  QCoro::Task<ChatRoomDetail> addMembers(QString roomId, QList<QString> userIds) const;
  QCoro::Task<ChatRoomDetail> updateRoom(QString roomId, RoomPatch patch) const;
  QCoro::Task<ChatRoomDetail> setArchived(QString roomId, bool archived) const;
  QCoro::Task<ChatRoomDetail> transferOwner(QString roomId, QString userId) const;
  QCoro::Task<void> decideJoinRequest(QString roomId, QString userId, bool approve) const;
  QCoro::Task<ChatRoomSummary> setMemberRole(QString roomId, QString userId, QString role) const;
  QCoro::Task<ChatRoomSummary> setRoomType(QString roomId, QString roomType) const;
  QCoro::Task<ChatRoomSummary> getRoomSettings(QString roomId) const;
  QCoro::Task<MentionPolicy> setMentionPolicy(QString roomId, std::optional<QString> policy, QString versionTag) const;
  QCoro::Task<void> uploadRoomAvatar(QString roomId, QByteArray bytes) const;
  QCoro::Task<void> deleteRoomAvatar(QString roomId) const;
  QCoro::Task<QByteArray> roomAvatar(QString roomId) const;
  QCoro::Task<DirectoryList> listDirectory(std::optional<QString> query, int limit) const;
  QCoro::Task<ChatRoomDetail> joinRoom(QString roomId) const;
  QCoro::Task<void> requestJoin(QString roomId, std::optional<QString> note) const;
  QCoro::Task<void> cancelJoinRequest(QString roomId) const;
};

}  // namespace tarn::chat
