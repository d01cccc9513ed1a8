#pragma once
// ChatRoomAdminCalls: making rooms and running them on the chat REST group
// (ChatRoomsService::admin()): the direct room with a colleague, new groups, members and their
// roles, the room's name, settings, type, mention rule, archiving and photo. Every call fails
// with ChatError (guardChatCall; the mention rule with kind and code only) but the photo's
// read, which fails with ApiFailure (guardRoomCall). Removing a member is
// ChatRoomsService::leaveRoom with their id.

#include "app/chat/model/chat_room.h"
#include "app/chat/public/collab_replies.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::chat {

class ChatRoomAdminCalls {
 public:
  explicit ChatRoomAdminCalls(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  // The direct room with a colleague, made when there is none yet.
  QCoro::Task<ChatRoomDetail> openDirectRoom(QString userId);
  // A new group room. An empty description and the type "discussion" go as null; everything
  // else as given.
  QCoro::Task<ChatRoomDetail> createGroupRoom(QString name, QList<QString> memberIds, QString description,
                                              std::optional<bool> joinRequests, std::optional<QString> roomType,
                                              std::optional<QString> visibility);

  QCoro::Task<ChatRoomDetail> addRoomMembers(QString roomId, QList<QString> userIds);
  QCoro::Task<ChatRoomDetail> renameRoom(QString roomId, QString name);
  QCoro::Task<ChatRoomDetail> saveRoom(QString roomId, RoomPatch patch);
  QCoro::Task<ChatRoomDetail> setArchived(QString roomId, bool archived);
  QCoro::Task<ChatRoomDetail> transferOwner(QString roomId, QString userId);
  QCoro::Task<void> decideJoinRequest(QString roomId, QString userId, bool approve);
  QCoro::Task<ChatRoomSummary> setMemberRole(QString roomId, QString userId, QString role);
  QCoro::Task<ChatRoomSummary> setRoomType(QString roomId, QString roomType);
  // "everyone", "admins", or none for the company's default; sent against the settings' version.
  QCoro::Task<std::optional<QString>> setMentionPolicy(QString roomId, std::optional<QString> policy);
  QCoro::Task<void> uploadRoomAvatar(QString roomId, QByteArray bytes);
  QCoro::Task<void> deleteRoomAvatar(QString roomId);
  // The room's photo; empty when it has none (guardRoomCall).
  QCoro::Task<QByteArray> roomAvatar(QString roomId);

 private:
  std::shared_ptr<core::ApiClient> api_;
};

}  // namespace tarn::chat
