#include "tests/shell/demo_feature/demo_api.h"

#include "app/core/http/api_path.h"
#include "app/core/http/json_fields.h"

namespace tarn::demo {

QCoro::Task<QString> DemoApi::displayName() const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonObject me = objectOf(reply);
  co_return core::json::Fields(me, "me").text("display_name");
}

}  // namespace tarn::demo
