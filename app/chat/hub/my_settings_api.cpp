#include "app/chat/hub/my_settings_api.h"

namespace tarn::chat::hub {

QCoro::Task<QJsonObject> MySettingsApi::call(QString method, QString path, platform::RequestBody body) const {
  // Every write names the version it replaces ("*": whatever is there), the profile's build too.
  const core::OptionalPairs headers =
      method == u"GET" ? core::OptionalPairs{} : core::OptionalPairs{{QStringLiteral("If-Match"), QStringLiteral("*")}};
  platform::RequestOptions options = compose(method, core::ApiPath(path), {}, std::move(body), headers);
  QCoro::Task<platform::Response> sending = send(std::move(options));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.data.isObject() ? reply.data.toObject() : QJsonObject();
}

}  // namespace tarn::chat::hub
