#include "app/core/realtime/events_api.h"
#include "app/platform/async/outcome.h"

#include "app/core/records/record_io.h"

namespace tarn::core {

TARN_RECORD_DEFINE(EventsTicket)

QCoro::Task<EventsTicket> EventsApi::requestEventsTicket(platform::CancelToken cancel) const {
  platform::RequestOptions request = compose(QStringLiteral("POST"), ApiPath(QStringLiteral("events/ticket")));
  request.cancelToken = std::move(cancel);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return EventsTicket::fromJson(objectOf(reply));
}

QCoro::Task<std::optional<QString>> fetchEventsTicket(std::shared_ptr<ApiClient> api, platform::CancelToken cancel) {
  if (!api) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> reading = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<EventsTicket> asking = api->group<EventsApi>().requestEventsTicket(cancel);
        const EventsTicket ticket = co_await std::move(asking);
        if (ticket.ticket.isEmpty()) co_return std::nullopt;
        co_return ticket.ticket.reveal();
      },
      std::optional<QString>(), "core.realtime", "no events ticket; the stream signs in with the access token");
  co_return co_await std::move(reading);
}

}  // namespace tarn::core
