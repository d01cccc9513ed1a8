#include "app/chat/service/chat_collab_service.h"

#include "app/chat/service/chat_guards.h"
#include "app/core/accounts/account_providers.h"

namespace tarn::chat {

QCoro::Task<ReactorsPage> ChatCollabService::reactorsPage(QString roomId, QString messageId, QString emoji,
                                                          std::optional<QString> cursor) {
  ChatApi* a = &api();
  QCoro::Task<ReactorsPage> guarded = core::detail::mapHttpFailures<ReactorsPage>(
      [a, roomId, messageId, emoji, cursor] { return a->reactors(roomId, messageId, emoji, cursor, kReactorsPageSize); },
      &e2eReadFailure);
  co_return co_await std::move(guarded);
}

QCoro::Task<bool> ChatCollabService::setStar(QString roomId, QString messageId, bool starred) {
  ChatApi* a = &api();
  QCoro::Task<StarState> guarded = guardChatCallCodeOnly<StarState>([a, roomId, messageId, starred] {
    return starred ? a->putStar(roomId, messageId) : a->deleteStar(roomId, messageId);
  });
  const StarState state = co_await std::move(guarded);
  co_return state.starred;
}

const platform::Provider<std::shared_ptr<ChatCollabService>> collabServiceProvider(
    QStringLiteral("collabServiceProvider"), [](platform::Ref& ref) {
      const std::shared_ptr<core::ApiClient> account = ref.watch(core::apiClientProvider);
      return std::make_shared<ChatCollabService>(
          std::make_shared<core::ApiClient>(account->httpClient(), account->baseUrl()));
    });

}  // namespace tarn::chat
