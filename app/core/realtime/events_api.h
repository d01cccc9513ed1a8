#pragma once
// The events socket's REST side: a one-time ticket that lets the socket skip the auth frame.
//   requestEventsTicket()  POST /api/v1/events/ticket -> {ticket, expires_in}

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/types/enums/text_form.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {

#define TARN_EVENTS_TICKET(F)            \
  F(types::SecretText, ticket, "ticket") \
  F(std::optional<int>, expiresIn, "expires_in")

struct EventsTicket {
  TARN_RECORD(EventsTicket, TARN_EVENTS_TICKET)
  TARN_RECORD_JSON(EventsTicket)
};

class EventsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<EventsTicket> requestEventsTicket(platform::CancelToken cancel = {}) const;
};

// The ticket, or none when the request fails or answers an empty ticket.
QCoro::Task<std::optional<QString>> fetchEventsTicket(std::shared_ptr<ApiClient> api,
                                                      platform::CancelToken cancel = {});

}  // namespace tarn::core
