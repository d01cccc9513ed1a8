#include "app/chat/public/chat_directory_calls.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_room_setup_api.h"
#include "app/core/http/api_client.h"

namespace tarn::chat {

ChatApi& ChatDirectoryCalls::api() { return api_->group<ChatApi>(); }

QCoro::Task<ChatSearchPage> ChatDirectoryCalls::searchChatMessages(QString query, std::optional<QString> roomId,
                                                                   std::optional<QString> cursor) {
  ChatApi* a = &api();
  QCoro::Task<ChatSearchPage> guarded = guardRoomCall<ChatSearchPage>(
      [a, query, roomId, cursor] { return a->searchMessages(query, roomId, 30, cursor); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<DirectoryRoom>> ChatDirectoryCalls::browseDirectory(QString query) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  const QString trimmed = query.trimmed();
  const std::optional<QString> q = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  QCoro::Task<DirectoryList> guarded = guardChatCall<DirectoryList>([a, q] { return a->listDirectory(q, 100); });
  const DirectoryList list = co_await std::move(guarded);
  co_return list.items;
}

QCoro::Task<ChatRoomDetail> ChatDirectoryCalls::joinRoom(QString roomId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded = guardChatCall<ChatRoomDetail>([a, roomId] { return a->joinRoom(roomId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatDirectoryCalls::requestJoin(QString roomId, QString note) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  const std::optional<QString> sent = note.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(note);
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, sent] { return a->requestJoin(roomId, sent); });
  co_await std::move(guarded);
}

QCoro::Task<void> ChatDirectoryCalls::cancelJoinRequest(QString roomId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId] { return a->cancelJoinRequest(roomId); });
  co_await std::move(guarded);
}

}  // namespace tarn::chat
