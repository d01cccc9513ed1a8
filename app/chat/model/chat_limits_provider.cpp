#include "app/chat/model/chat_limits_provider.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"

#include <memory>

namespace tarn::chat {

namespace {
class ChatLimitsApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  template <class R>
  QCoro::Task<R> get(QString route) const {
    platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(route));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return R::fromJson(objectOf(reply));
  }
};

template <class R>
QCoro::Task<R> fetch(std::shared_ptr<core::ApiClient> api, QString route) {
  QCoro::Task<R> getting = api->group<ChatLimitsApi>().get<R>(std::move(route));
  co_return co_await std::move(getting);
}

QCoro::Task<ChatMediaLimits> resolveWith(ChatLimitsSource source) {
  QCoro::Task<ChatMediaLimits> resolving = resolveMediaLimits(source.limits, source.controls);
  co_return co_await std::move(resolving);
}
}  // namespace

const platform::Provider<ChatLimitsSource> chatLimitsSourceProvider(
    QStringLiteral("chatLimitsSourceProvider"), [](platform::Ref& ref) {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      return ChatLimitsSource{[api] { return fetch<ChatLimits>(api, QStringLiteral("chat/limits")); },
                              [api] { return fetch<ChatControls>(api, QStringLiteral("chat/controls")); }};
    });

const platform::FutureProvider<ChatMediaLimits> chatMediaLimitsProvider(QStringLiteral("chatMediaLimitsProvider"),
                                                                        [](platform::Ref& ref) {
                                                                          return resolveWith(
                                                                              ref.watch(chatLimitsSourceProvider));
                                                                        });

ChatMediaLimits readChatLimits(platform::ProviderContainer& container) {
  return container.read(chatMediaLimitsProvider).valueOr(ChatMediaLimits{});
}

}  // namespace tarn::chat
