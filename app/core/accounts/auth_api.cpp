/*
 * Carries out the sign-in, refresh and sign-out requests of one server and turns their replies
 * into checked values. The request methods share post(), which sends the JSON body and converts
 * HTTP failures to AuthException; small helpers then check the reply and throw the same type when
 * it lacks what is needed. No attempt is remembered here: the caller keeps the binding from
 * startSso or startDuo and hands it to the matching complete call, and likewise answers a passkey
 * challenge itself.
 */
#include "app/core/accounts/auth_api.h"

#include "app/core/http/api_failure.h"
#include "app/core/http/api_path.h"
#include "app/core/support/transport_rules.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>

namespace tarn::auth {

// The order of the tests matters: an existing AuthException, then no reply, then the problem code,
// and the bare status last.
AuthException authExceptionOf(const platform::HttpException& f) {
  // A failure already classified further down is returned unchanged, with its own kind and text.
  if (const auto* cause = f.causeAs<AuthException>()) return *cause;
  if (!f.response || f.response->statusCode <= 0) return AuthException(AuthFailureKind::unreachable, f.message);
  const int status = f.response->statusCode;
  const QString text = core::problemText(f.response->data);
  const QString code = core::problemCode(f.response->data).value_or(QString());
  static const QHash<QString, AuthFailureKind> kByCode{
      {QStringLiteral("VELK-DEVICE-REVOKED"), AuthFailureKind::deviceRevoked},
      {QStringLiteral("VELK-TOTP-REQUIRED"), AuthFailureKind::totpRequired},
      {QStringLiteral("VELK-TOTP-INVALID"), AuthFailureKind::totpInvalid},
      {QStringLiteral("VELK-INVALID-CREDENTIALS"), AuthFailureKind::invalidCredentials},
      {QStringLiteral("VELK-DUO-REQUIRED"), AuthFailureKind::duoRequired},
      {QStringLiteral("VELK-DUO-INVALID"), AuthFailureKind::duoInvalid},
      {QStringLiteral("VELK-SSO-REQUIRED"), AuthFailureKind::ssoRequired},
  };
  // The code outranks the status: a 401 with VELK-TOTP-REQUIRED asks for the second factor, where
  // a plain 401 would read as sessionEnded.
  if (const auto it = kByCode.constFind(code); it != kByCode.cend()) return AuthException(*it, text, status, code);
  if (status == 429) return AuthException(AuthFailureKind::rateLimited, text, status, code);
  if (status >= 500) return AuthException(AuthFailureKind::server, text, status, code);
  if (status == 400 || status == 401 || status == 403)
    return AuthException(AuthFailureKind::sessionEnded, text, status, code);
  // What remains, such as 404 or 409, counts as a server failure, so an unexpected status is not
  // taken for an ended session.
  return AuthException(AuthFailureKind::server, text, status, code);
}

// An empty clock is replaced by the system one, so now_ can be called without a check on objects
// built here. Trailing slashes are cut in a loop, so two or more go as well.
AuthApi::AuthApi(std::shared_ptr<platform::HttpClient> plainClient, QString baseUrl, core::NowFn now)
    : client_(std::move(plainClient)), baseUrl_(std::move(baseUrl)), now_(now ? std::move(now) : core::systemNow()) {
  while (baseUrl_.endsWith(u'/')) baseUrl_.chop(1);
}

// The parameters are taken by value because the coroutine can suspend, and references to a
// caller's temporaries could be gone when it resumes.
QCoro::Task<platform::Response> AuthApi::post(QString path, QJsonObject body, platform::Headers headers) const {
  // A default-constructed AuthApi has no client; its requests fail as unreachable instead of
  // dereferencing null.
  if (!client_) throw AuthException(AuthFailureKind::unreachable, QStringLiteral("no server"));
  // The local shared pointer keeps the client alive until the request ends, even if this object
  // lets go of its own.
  auto client = client_;
  platform::RequestOptions o = client->newRequest(QStringLiteral("POST"), path);
  o.baseUrl = core::combineBaseUrls(client->options()->baseUrl, baseUrl_);
  o.body = platform::RequestBody(body);
  o.headers = headers;
  // The converted failure is kept here and thrown after the handler has ended. Only HttpException
  // is converted; other exceptions pass through as they are.
  std::optional<AuthException> failure;
  try {
    co_return co_await client->fetch(std::move(o));
  } catch (const platform::HttpException& e) {
    failure = authExceptionOf(e);
  }
  throw *failure;
}

namespace {

// A body that is not an object reads as an empty one. A std::runtime_error while reading becomes a
// server failure that keeps the reply's status, so the kind server can come with a status of 200.
TokenReply tokenReplyOf(const platform::Response& reply, const core::NowFn& now) {
  try {
    return TokenReply::fromJson(reply.data.toObject(), now());
  } catch (const std::runtime_error&) {
  }
  throw AuthException(AuthFailureKind::server, QStringLiteral("unreadable token reply"), reply.statusCode);
}

// A token reply that also names the user signed in.
OnboardingReply loginReplyOf(const platform::Response& reply, const core::NowFn& now, const char* what) {
  // The login is checked before the tokens, so a reply lacking both is reported as one without a
  // login. The `what` text only names the request in that message.
  const QString login = reply.data.toObject().value(QStringLiteral("login")).toString();
  if (login.isEmpty())
    throw AuthException(AuthFailureKind::server, QLatin1String(what) + QStringLiteral(" reply without a login"),
                        reply.statusCode);
  return OnboardingReply{tokenReplyOf(reply, now), login};
}

BrowserStart browserStartOf(const platform::Response& reply) {
  const QJsonObject o = reply.data.toObject();
  // Strict parsing makes a malformed address invalid, where the default mode would try to repair
  // it.
  const QUrl url(o.value(QStringLiteral("authorization_url")).toString(), QUrl::StrictMode);
  const QString binding = o.value(QStringLiteral("binding")).toString();
  // Only a web address may go to the browser, and plain http only to this computer.
  const QString scheme = url.scheme().toLower();
  const bool web = scheme == u"https" || scheme == u"http";
  // An empty binding is refused now because the complete call has to send it back; without it the
  // attempt could not be finished after the browser returns.
  if (!url.isValid() || !web || !core::isSecureOrLoopback(url) || binding.isEmpty())
    throw AuthException(AuthFailureKind::server, QStringLiteral("unreadable sign-in start reply"), reply.statusCode);
  return BrowserStart{url, binding};
}

}  // namespace

// now_ is read after the reply arrives, here and in the other calls that return tokens, so the
// AuthApi object must outlive the running task.
QCoro::Task<AuthTokens> AuthApi::refreshTokens(QString refreshToken) const {
  const QString path = core::ApiPath(QStringLiteral("auth/refresh")).str();
  const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
  const platform::Response reply = co_await post(path, body);
  co_return tokenReplyOf(reply, now_).tokens;
}

QCoro::Task<TokenReply> AuthApi::login(QString login, QString password, std::optional<QString> totpCode) const {
  QJsonObject body{{QStringLiteral("login"), login}, {QStringLiteral("password"), password}};
  // The field is left out when there is no code, so a first attempt differs from one with an empty
  // code.
  if (totpCode) body.insert(QStringLiteral("totp_code"), *totpCode);
  const QString path = core::ApiPath(QStringLiteral("auth/login")).str();
  const platform::Response reply = co_await post(path, body);
  co_return tokenReplyOf(reply, now_);
}

// The reply's content is ignored but a failure still throws, so a caller that clears its own
// session regardless has to catch AuthException.
QCoro::Task<void> AuthApi::logout(QString refreshToken) const {
  const QString path = core::ApiPath(QStringLiteral("auth/logout")).str();
  const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
  co_await post(path, body);
}

QCoro::Task<OnboardingReply> AuthApi::exchangeOnboarding(QString token, QString client) const {
  const QString path = core::ApiPath(QStringLiteral("auth/onboarding/exchange")).str();
  const QJsonObject body{{QStringLiteral("token"), token}, {QStringLiteral("client"), client}};
  const platform::Response reply = co_await post(path, body);
  co_return loginReplyOf(reply, now_, "onboarding");
}

PasskeyChallenge PasskeyChallenge::fromReply(const platform::Response& reply) {
  const QJsonObject o = reply.data.toObject();
  PasskeyChallenge c;
  c.challenge = o.value(QStringLiteral("challenge")).toString();
  c.rpId = o.value(QStringLiteral("rp_id")).toString();
  // Entries that are not text are skipped, and an empty list is accepted.
  for (const QJsonValue& id : o.value(QStringLiteral("allow_credentials")).toArray())
    if (id.isString()) c.allowCredentials.append(id.toString());
  // A missing or non-integer time-out gives 0, which does not fail the reply.
  c.timeoutMs = o.value(QStringLiteral("timeout_ms")).toInt();
  if (c.challenge.isEmpty() || c.rpId.isEmpty())
    throw AuthException(AuthFailureKind::server, QStringLiteral("passkey challenge without a challenge"),
                        reply.statusCode);
  return c;
}

QCoro::Task<PasskeyChallenge> AuthApi::startPasskey(std::optional<QString> login) const {
  const QString path = core::ApiPath(QStringLiteral("auth/passkey/start")).str();
  // Without a login an empty object is sent, so the challenge is not bound to a typed user.
  QJsonObject body;
  if (login) body.insert(QStringLiteral("login"), *login);
  const platform::Response reply = co_await post(path, body);
  co_return PasskeyChallenge::fromReply(reply);
}

// The assertion is the whole request body, not a field inside one, so the caller must supply it in
// the form the server reads.
QCoro::Task<OnboardingReply> AuthApi::completePasskey(QJsonObject assertion) const {
  const QString path = core::ApiPath(QStringLiteral("auth/passkey/complete")).str();
  const platform::Response reply = co_await post(path, assertion);
  co_return loginReplyOf(reply, now_, "passkey");
}

QCoro::Task<BrowserStart> AuthApi::startSso(QString client, std::optional<QString> provider) const {
  const QString path = core::ApiPath(QStringLiteral("auth/oidc/start")).str();
  QJsonObject body{{QStringLiteral("client"), client}};
  if (provider) body.insert(QStringLiteral("provider"), *provider);
  const platform::Response reply = co_await post(path, body);
  co_return browserStartOf(reply);
}

// Unlike startSso, this sends the password with the start request; a wrong one therefore fails
// here, before a browser address is returned.
QCoro::Task<BrowserStart> AuthApi::startDuo(QString login, QString password, QString client) const {
  const QString path = core::ApiPath(QStringLiteral("auth/duo/start")).str();
  const QJsonObject body{
      {QStringLiteral("login"), login}, {QStringLiteral("password"), password}, {QStringLiteral("client"), client}};
  const platform::Response reply = co_await post(path, body);
  co_return browserStartOf(reply);
}

// The state and code come from the browser's return, while the binding must be the one startSso
// gave for the same attempt.
QCoro::Task<TokenReply> AuthApi::completeSso(QString state, QString code, QString binding, QString client) const {
  const QString path = core::ApiPath(QStringLiteral("auth/oidc/complete")).str();
  const QJsonObject body{{QStringLiteral("state"), state},
                         {QStringLiteral("code"), code},
                         {QStringLiteral("binding"), binding},
                         {QStringLiteral("client"), client}};
  const platform::Response reply = co_await post(path, body);
  co_return tokenReplyOf(reply, now_);
}

QCoro::Task<TokenReply> AuthApi::completeDuo(QString state, QString duoCode, QString binding, QString client) const {
  const QString path = core::ApiPath(QStringLiteral("auth/duo/complete")).str();
  const QJsonObject body{
      {QStringLiteral("state"), state}, {QStringLiteral("duo_code"), duoCode}, {QStringLiteral("client"), client}};
  // For Duo the binding travels in a header and not in the body, as it does for single sign-on.
  platform::Headers headers;
  headers.set(QStringLiteral("X-Velk-Duo-Binding"), binding);
  const platform::Response reply = co_await post(path, body, headers);
  co_return tokenReplyOf(reply, now_);
}

}  // namespace tarn::auth
