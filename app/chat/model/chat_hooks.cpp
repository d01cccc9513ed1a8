#include "app/chat/model/chat_hooks.h"

#include "app/chat/model/chat_settings.h"
#include "app/core/http/api_client.h"
#include "app/platform/http/http_types.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace tarn::contacts {

QCoro::Task<int> chatDeleteWindowHours(std::shared_ptr<core::ApiClient> api) {
  std::optional<platform::Response> reply;
  try {
    core::RestGroup group(api->httpClient(), api->baseUrl());
    QCoro::Task<platform::Response> sending =
        group.send(group.compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/policy"))));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException&) {
    co_return kFallbackDeleteWindowHours;
  }
  const chat::ChatPolicy policy = chat::ChatPolicy::fromJson(core::RestGroup::objectOf(*reply));
  co_return static_cast<int>(std::clamp<qint64>(policy.deleteWindowHours, 0, std::numeric_limits<int>::max()));
}

}  // namespace tarn::contacts
