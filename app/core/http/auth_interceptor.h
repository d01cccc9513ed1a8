#pragma once
// Bearer authentication of an account's main client: puts the access token into
// "Authorization", refreshes it 30 s before it expires, and answers a 401 by refreshing once
// and sending the request again through the retry client (which has no AuthInterceptor, so a
// retry never waits in this queue and is never retried again).
//
// Queued: onRequest runs for one request at a time, onError for one failure at a time.
// Requests whose tokens expire together wait for the first one's refresh and then find the new
// tokens stored. A refusal of the refresh (an AuthException that is not transient) is reported
// through onAuthFailure, and so is a 401 while no tokens are stored (sessionEnded); a transient
// one (no reply, time-out, 5xx) only fails the request.
//
// The token belongs to the account's server: only a request to its origin (scheme, host, port)
// gets it, is refreshed for, or is retried after a 401. A request the client sends elsewhere (an
// absolute URL from a reply, say) passes on as it is, without Authorization.

#include "app/core/http/auth_exception.h"
#include "app/core/http/auth_tokens.h"
#include "app/core/support/clock.h"
#include "app/platform/http/interceptor.h"

#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::core {

inline constexpr const char* kRetriedFlag = "velk.retried";

// Same scheme, host and port (a missing port is the scheme's default); false when either has no
// scheme or host.
bool isSameOrigin(const QUrl& a, const QUrl& b);

class AuthInterceptor : public platform::QueuedInterceptor {
 public:
  using LoadTokens = std::function<QCoro::Task<std::optional<auth::AuthTokens>>()>;
  // tokenRefreshOnce bound to the account's store and refresh group.
  using Refresh = std::function<QCoro::Task<auth::AuthTokens>(auth::AuthTokens)>;
  using RetrySend = std::function<QCoro::Task<platform::Response>(platform::RequestOptions)>;
  using OnAuthFailure = std::function<void(const auth::AuthException&)>;

  // `serverUrl`: the account's server (the refresh group's base URL).
  AuthInterceptor(QString serverUrl, LoadTokens load, Refresh refresh, RetrySend retrySend, OnAuthFailure onAuthFailure,
                  NowFn now);

  // The tokens to use, refreshed when needed; none without stored tokens. Throws AuthException.
  QCoro::Task<std::optional<auth::AuthTokens>> validToken(std::optional<QString> failedToken = std::nullopt);

  QCoro::Task<platform::RequestAction> onRequest(platform::RequestOptions options) override;
  QCoro::Task<platform::ErrorAction> onError(platform::HttpException error) override;

 private:
  bool carriesToken(const QUrl& uri) const;

  QUrl server_;
  LoadTokens load_;
  Refresh refresh_;
  RetrySend retrySend_;
  OnAuthFailure onAuthFailure_;
  NowFn now_;
};

}  // namespace tarn::core
