/*
 * Runs the room administration requests of ChatRoomSetupApi inside guards, which turn HTTP
 * failures into the errors that callers handle. A method takes the setup group from api_, hands
 * the guard a lambda that starts the request, and awaits the guarded task; renameRoom gets there
 * through saveRoom. Only the mention policy needs two requests, a read for the version and then
 * the write. No results are kept here: what the server answers goes straight back to the caller.
 */
#include "app/chat/public/chat_room_admin_calls.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_room_setup_api.h"
#include "app/core/http/api_client.h"

namespace tarn::chat {

// Parameters are taken by value here and in the other coroutines because they then live in the
// coroutine frame; a reference could dangle once the call is suspended.
QCoro::Task<ChatRoomDetail> ChatRoomAdminCalls::openDirectRoom(QString userId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  const CreateRoomRequest request = CreateRoomRequest::direct(userId);
  // The lambda owns a copy of the request but only a plain pointer to the group, so the API client
  // has to outlive the call.
  QCoro::Task<ChatRoomDetail> guarded = guardChatCall<ChatRoomDetail>([a, request] { return a->createRoom(request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomAdminCalls::createGroupRoom(QString name, QList<QString> memberIds,
                                                                QString description, std::optional<bool> joinRequests,
                                                                std::optional<QString> roomType,
                                                                std::optional<QString> visibility) {
  CreateRoomRequest request;
  request.kind = QStringLiteral("group");
  request.name = std::move(name);
  request.memberIds = std::move(memberIds);
  // An empty description is treated as not given, and the request's field stays untouched.
  if (!description.isEmpty()) request.description = std::move(description);
  request.joinRequests = joinRequests;
  // "discussion" is not passed on; the request then keeps its own default for the type. Any other
  // text is set as it is. An absent roomType also compares unequal to "discussion", so the
  // assignment runs and leaves the field without a value.
  if (roomType != QStringLiteral("discussion")) request.roomType = std::move(roomType);
  request.visibility = std::move(visibility);
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded = guardChatCall<ChatRoomDetail>([a, request] { return a->createRoom(request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomAdminCalls::addRoomMembers(QString roomId, QList<QString> userIds) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded =
      guardChatCall<ChatRoomDetail>([a, roomId, userIds] { return a->addMembers(roomId, userIds); });
  co_return co_await std::move(guarded);
}

// Only the name is set in the patch; the other fields keep what a fresh RoomPatch holds. The guard
// is the one inside saveRoom, so none is added here.
QCoro::Task<ChatRoomDetail> ChatRoomAdminCalls::renameRoom(QString roomId, QString name) {
  RoomPatch patch;
  patch.name = name;
  QCoro::Task<ChatRoomDetail> saving = saveRoom(roomId, patch);
  co_return co_await std::move(saving);
}

// The update goes out with If-Match "*", so it is not tied to the version the caller last saw: of
// two admins saving the same field, the later one wins.
QCoro::Task<ChatRoomDetail> ChatRoomAdminCalls::saveRoom(QString roomId, RoomPatch patch) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded =
      guardChatCall<ChatRoomDetail>([a, roomId, patch] { return a->updateRoom(roomId, patch); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomAdminCalls::setArchived(QString roomId, bool archived) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded =
      guardChatCall<ChatRoomDetail>([a, roomId, archived] { return a->setArchived(roomId, archived); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomAdminCalls::transferOwner(QString roomId, QString userId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded =
      guardChatCall<ChatRoomDetail>([a, roomId, userId] { return a->transferOwner(roomId, userId); });
  co_return co_await std::move(guarded);
}

// The result says only that the server accepted the decision. A caller that shows members or open
// requests has to read them again.
QCoro::Task<void> ChatRoomAdminCalls::decideJoinRequest(QString roomId, QString userId, bool approve) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<void> guarded =
      guardChatCall<void>([a, roomId, userId, approve] { return a->decideJoinRequest(roomId, userId, approve); });
  co_await std::move(guarded);
}

// Returns a summary, as setRoomType does, while the other room changes above return the full
// detail.
QCoro::Task<ChatRoomSummary> ChatRoomAdminCalls::setMemberRole(QString roomId, QString userId, QString role) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomSummary> guarded =
      guardChatCall<ChatRoomSummary>([a, roomId, userId, role] { return a->setMemberRole(roomId, userId, role); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomSummary> ChatRoomAdminCalls::setRoomType(QString roomId, QString roomType) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomSummary> guarded =
      guardChatCall<ChatRoomSummary>([a, roomId, roomType] { return a->setRoomType(roomId, roomType); });
  co_return co_await std::move(guarded);
}

namespace {

// Both requests inside one guard: a failure of either fails the change.

QCoro::Task<MentionPolicy> mentionPolicyChange(const ChatRoomSetupApi* a, QString roomId,
                                               std::optional<QString> policy) {
  // The write needs the room's current version, so the settings are read first. If this read
  // fails, the exception leaves the coroutine and no write is sent.
  QCoro::Task<ChatRoomSummary> reading = a->getRoomSettings(roomId);
  const ChatRoomSummary settings = co_await std::move(reading);
  // Same form as rest::versionTag: version 7 gives "v7" including the quotes. If the room's
  // version moves on between the read and the write, the tag no longer matches and the If-Match
  // condition fails, so another admin's change is not silently overwritten.
  const QString tag = QStringLiteral("\"v%1\"").arg(settings.version);
  QCoro::Task<MentionPolicy> setting = a->setMentionPolicy(roomId, policy, tag);
  co_return co_await std::move(setting);
}

}  // namespace

QCoro::Task<std::optional<QString>> ChatRoomAdminCalls::setMentionPolicy(QString roomId,
                                                                         std::optional<QString> policy) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<MentionPolicy> guarded =
      guardChatCallCodeOnly<MentionPolicy>([a, roomId, policy] { return mentionPolicyChange(a, roomId, policy); });
  const MentionPolicy set = co_await std::move(guarded);
  // The policy comes from the server's reply and not from the argument, so the caller sees what
  // was really stored.
  co_return set.policy;
}

QCoro::Task<void> ChatRoomAdminCalls::uploadRoomAvatar(QString roomId, QByteArray bytes) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  // QByteArray shares its data, so capturing the picture in the lambda does not duplicate the
  // bytes.
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, bytes] { return a->uploadRoomAvatar(roomId, bytes); });
  co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomAdminCalls::deleteRoomAvatar(QString roomId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId] { return a->deleteRoomAvatar(roomId); });
  co_await std::move(guarded);
}

QCoro::Task<QByteArray> ChatRoomAdminCalls::roomAvatar(QString roomId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  // An empty array is a normal result and means the room has no picture: the API method handles
  // the 404 itself, so this guard does not see it.
  QCoro::Task<QByteArray> guarded = guardRoomCall<QByteArray>([a, roomId] { return a->roomAvatar(roomId); });
  co_return co_await std::move(guarded);
}

}  // namespace tarn::chat
