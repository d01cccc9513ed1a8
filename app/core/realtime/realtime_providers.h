#pragma once
// The realtime socket of the active account as a provider, and the token it is given.
//   eventHubProvider  one EventHub per account client (a new one at each account epoch or
//                     server change); every topic of the active account listens on it
//   otherAccountEventHubProvider(id)  the same for another signed-in account, back-off 1-60 s
// realtimeAccessToken first asks GET /api/v1/me (its answer and failures ignored) so that an
// expired access token is refreshed by the client chain, then answers the stored session's
// access token, or none without a session.

#include "app/core/accounts/account_storage.h"
#include "app/core/http/api_client.h"
#include "app/core/realtime/event_hub.h"
#include "app/platform/state/provider.h"

#include <memory>
#include <optional>

namespace tarn::core {

// Cancelled: none, without reading the store.
QCoro::Task<std::optional<QString>> realtimeAccessToken(std::shared_ptr<ApiClient> api, AccountStore store,
                                                        platform::CancelToken cancel = {});

extern const platform::Provider<std::shared_ptr<EventHub>> eventHubProvider;
// The socket of another signed-in account (by id): its own server, client and session, and
// waits between attempts of 1 s to 60 s. A member lives while something watches it.
extern const platform::Family<QString, platform::Provider<std::shared_ptr<EventHub>>> otherAccountEventHubProvider;

}  // namespace tarn::core
