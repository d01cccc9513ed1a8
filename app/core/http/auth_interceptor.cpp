#include "app/core/http/auth_interceptor.h"

#include "app/core/support/transport_rules.h"

namespace tarn::core {

using auth::AuthException;
using auth::AuthTokens;
using platform::ErrorAction;
using platform::HttpException;
using platform::RequestAction;
using platform::RequestOptions;
using platform::Response;

namespace {
constexpr qint64 kRefreshAheadMs = 30'000;
const QString kAuthorization = QStringLiteral("Authorization");

int defaultPort(const QString& scheme) {
  if (scheme == u"https" || scheme == u"wss") return 443;
  if (scheme == u"http" || scheme == u"ws") return 80;
  return -1;
}
}  // namespace

bool isSameOrigin(const QUrl& a, const QUrl& b) {
  if (!a.isValid() || !b.isValid() || a.host().isEmpty() || b.host().isEmpty()) return false;
  const QString scheme = a.scheme().toLower();
  if (scheme.isEmpty() || scheme != b.scheme().toLower()) return false;
  if (a.host().compare(b.host(), Qt::CaseInsensitive) != 0) return false;
  const int fallback = defaultPort(scheme);
  return a.port(fallback) == b.port(fallback);
}

AuthInterceptor::AuthInterceptor(QString serverUrl, LoadTokens load, Refresh refresh, RetrySend retrySend,
                                 OnAuthFailure onAuthFailure, NowFn now)
    : server_(serverUrl.trimmed()),
      load_(std::move(load)),
      refresh_(std::move(refresh)),
      retrySend_(std::move(retrySend)),
      onAuthFailure_(std::move(onAuthFailure)),
      now_(now ? std::move(now) : systemNow()) {}

QCoro::Task<std::optional<AuthTokens>> AuthInterceptor::validToken(std::optional<QString> failedToken) {
  std::optional<AuthTokens> stored = co_await load_();
  if (!stored) co_return std::nullopt;
  bool refresh = false;
  if (failedToken) {
    // Another request refreshed meanwhile: its newer token is used as it is.
    refresh = stored->accessToken.reveal() == *failedToken;
  } else if (stored->accessExpiresAt) {
    refresh = now_().toMSecsSinceEpoch() >= stored->accessExpiresAt->toMSecsSinceEpoch() - kRefreshAheadMs;
  }
  if (!refresh) co_return stored;
  std::optional<AuthException> failure;
  try {
    const AuthTokens current = *stored;
    co_return co_await refresh_(current);
  } catch (const AuthException& e) {
    failure = e;
  }
  if (!failure->isTransient() && onAuthFailure_) onAuthFailure_(*failure);
  throw *failure;
}

bool AuthInterceptor::carriesToken(const QUrl& uri) const {
  // A bearer token never goes out in the clear, whatever address a caller built.
  return isSameOrigin(uri, server_) && isSecureOrLoopback(uri);
}

QCoro::Task<RequestAction> AuthInterceptor::onRequest(RequestOptions options) {
  if (!carriesToken(options.uri())) co_return RequestAction::next(std::move(options));
  std::optional<AuthException> failure;
  try {
    const std::optional<AuthTokens> tokens = co_await validToken();
    if (tokens) options.headers.set(kAuthorization, QStringLiteral("Bearer ") + tokens->accessToken.reveal());
    co_return RequestAction::next(std::move(options));
  } catch (const AuthException& e) {
    failure = e;
  }
  HttpException error(platform::HttpFailureKind::other, options, std::nullopt,
                      QStringLiteral("no valid token: ") + QString::fromUtf8(failure->what()),
                      std::make_exception_ptr(*failure));
  co_return RequestAction::reject(std::move(error), true);
}

QCoro::Task<ErrorAction> AuthInterceptor::onError(HttpException error) {
  if (!error.response || error.response->statusCode != 401) co_return ErrorAction::next(std::move(error));
  if (error.requestOptions.extra.value(QLatin1String(kRetriedFlag)).toBool())
    co_return ErrorAction::next(std::move(error));
  // A 401 from elsewhere says nothing about the account's token.
  if (!carriesToken(error.requestOptions.uri())) co_return ErrorAction::next(std::move(error));
  const QString header = error.requestOptions.headers.value(kAuthorization);
  const QString failedToken = header.startsWith(QLatin1String("Bearer ")) ? header.mid(7) : QString();

  std::optional<AuthTokens> tokens;
  try {
    const std::optional<QString> failed = failedToken;
    tokens = co_await validToken(failed);
  } catch (const AuthException&) {
    co_return ErrorAction::next(std::move(error));
  }
  if (!tokens) {
    // The server wants a token and none is stored: whoever shows the session as signed in
    // learns that it has ended.
    if (onAuthFailure_) onAuthFailure_(AuthException(auth::AuthFailureKind::sessionEnded, {}, 401));
    co_return ErrorAction::next(std::move(error));
  }

  RequestOptions retry = error.requestOptions;
  retry.headers.set(kAuthorization, QStringLiteral("Bearer ") + tokens->accessToken.reveal());
  retry.extra.insert(QLatin1String(kRetriedFlag), true);
  std::optional<HttpException> retryFailure;
  try {
    Response answer = co_await retrySend_(std::move(retry));
    co_return ErrorAction::resolve(std::move(answer));
  } catch (const HttpException& e) {
    retryFailure = e;
  } catch (const AuthException&) {
    co_return ErrorAction::next(std::move(error));
  }
  co_return ErrorAction::next(std::move(*retryFailure));
}

}  // namespace tarn::core
