/*
 * Reads the block list under guardRoomCall and changes it under guardChatCall; blocking and
 * unblocking share setUserBlocked and differ just in the flag.
 */
#include "app/chat/public/chat_block_calls.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_api.h"
#include "app/core/http/api_client.h"

namespace tarn::chat {

// The callers' lambdas keep the bare address of this group, so it must live until the awaited call
// has ended.
ChatApi& ChatBlockCalls::api() { return api_->group<ChatApi>(); }

QCoro::Task<QStringList> ChatBlockCalls::blockedUserIds() {
  ChatApi* a = &api();
  QCoro::Task<QStringList> guarded = guardRoomCall<QStringList>([a] { return a->blockedUserIds(); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatBlockCalls::blockUser(QString userId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded = guardChatCall<void>([a, userId] { return a->setUserBlocked(userId, true); });
  co_await std::move(guarded);
}

QCoro::Task<void> ChatBlockCalls::unblockUser(QString userId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded = guardChatCall<void>([a, userId] { return a->setUserBlocked(userId, false); });
  co_await std::move(guarded);
}

}  // namespace tarn::chat
