#include "app/core/http/rest_groups.h"

#include "app/core/records/record_io.h"

namespace tarn::core {

TARN_RECORD_DEFINE(OfficeSite)
TARN_RECORD_DEFINE(OfficeStatus)

QCoro::Task<OfficeStatus> VipApi::officeStatus(platform::CancelToken cancel) const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), ApiPath(QStringLiteral("me/office-status")));
  request.cancelToken = std::move(cancel);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return OfficeStatus::fromJson(objectOf(reply));
}

}  // namespace tarn::core
