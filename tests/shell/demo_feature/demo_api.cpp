#include "tests/shell/demo_feature/demo_api.h"

#include "app/core/http/api_path.h"
#include "app/core/records/record_io.h"

namespace tarn::demo {

TARN_RECORD_DEFINE(DemoMe)

QCoro::Task<DemoMe> DemoApi::me() const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me"))));
  const platform::Response reply = co_await std::move(sending);
  co_return DemoMe::fromJson(objectOf(reply));
}

}  // namespace tarn::demo
