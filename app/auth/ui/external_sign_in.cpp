#include "app/auth/ui/external_sign_in.h"

#include "app/auth/auth_controller.h"
#include "app/core/accounts/auth_api.h"
#include "app/core/accounts/server_address.h"
#include "app/core/http/client_chain.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::auth {

namespace {

QString queryValue(const QUrl& link, const char* name) {
  return QUrlQuery(link).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

bool isReturnLink(const QUrl& link, const char* host) {
  return link.scheme().toLower() == u"velk" && link.host().toLower() == QLatin1String(host);
}

QCoro::Task<QString> fetchEmail(QString baseUrl, QString accessToken) {
  auto client = core::buildPlainClient();
  platform::RequestOptions o = client->newRequest(QStringLiteral("GET"), QStringLiteral("/api/v1/me"));
  o.baseUrl = baseUrl;
  o.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accessToken);
  std::optional<AuthException> failure;
  try {
    const platform::Response me = co_await client->fetch(std::move(o));
    co_return me.data.toObject().value(QStringLiteral("email")).toString();
  } catch (const platform::HttpException& e) {
    failure = authExceptionOf(e);
  }
  throw *failure;
}

}  // namespace

QString clientString(const QString& appVersion) {
  return QStringLiteral("TarnPhone/%1 (Linux)").arg(appVersion.isEmpty() ? QStringLiteral("0.0.0") : appVersion);
}

ExternalSignIn::ExternalSignIn(AuthController& auth, QString appVersion, OpenUrl openUrl, QObject* parent)
    : QObject(parent), auth_(auth), version_(std::move(appVersion)), open_(std::move(openUrl)) {}

bool ExternalSignIn::startSso(const QString& serverUrl, const QString& binding, const QUrl& authorisationUrl) {
  const auto base = core::normalizeServerUrl(serverUrl);
  sso_.reset();
  ssoWaiting_ = false;
  ssoFailed_ = false;
  ssoAddress_.clear();
  ssoAddressCopied_ = false;
  if (!base || !authorisationUrl.isValid()) {
    ssoFailed_ = true;
  } else {
    sso_ = Attempt{*base, binding, {}};
    if (open_ && open_(authorisationUrl))
      ssoWaiting_ = true;
    else
      ssoAddress_ = authorisationUrl.toString(QUrl::FullyEncoded);
  }
  emit changed();
  return ssoWaiting_;
}

void ExternalSignIn::cancelSso() {
  sso_.reset();
  ssoWaiting_ = false;
  ssoFailed_ = false;
  ssoAddress_.clear();
  ssoAddressCopied_ = false;
  emit changed();
}

bool ExternalSignIn::copySsoAddress() {
  if (!ssoNoBrowser()) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(ssoAddress_);
  ssoAddressCopied_ = true;
  emit changed();
  return true;
}

bool ExternalSignIn::startDuo(const QString& serverUrl, const QString& login, const QString& binding,
                              const QUrl& authorisationUrl) {
  const auto base = core::normalizeServerUrl(serverUrl);
  duo_.reset();
  if (base && authorisationUrl.isValid() && open_ && open_(authorisationUrl)) duo_ = Attempt{*base, binding, login};
  emit changed();
  return duo_.has_value();
}

void ExternalSignIn::cancelDuo() {
  if (!duo_) return;
  duo_.reset();
  emit changed();
}

QCoro::Task<bool> ExternalSignIn::beginSso(QString serverUrl, std::optional<QString> provider) {
  const auto base = core::normalizeServerUrl(serverUrl);
  if (!base) throw AuthException(AuthFailureKind::unreachable, QStringLiteral("invalid server address"));
  QPointer<ExternalSignIn> self(this);
  const AuthApi api(core::buildPlainClient(), *base);
  const QString client = clientString(version_);
  const BrowserStart start = co_await api.startSso(client, provider);
  if (!self) co_return false;
  co_return startSso(*base, start.binding, start.authorisationUrl);
}

QCoro::Task<bool> ExternalSignIn::beginDuo(QString serverUrl, QString login, QString password) {
  const auto base = core::normalizeServerUrl(serverUrl);
  if (!base) throw AuthException(AuthFailureKind::unreachable, QStringLiteral("invalid server address"));
  QPointer<ExternalSignIn> self(this);
  const AuthApi api(core::buildPlainClient(), *base);
  const QString client = clientString(version_);
  const BrowserStart start = co_await api.startDuo(login, password, client);
  if (!self) co_return false;
  co_return startDuo(*base, login, start.binding, start.authorisationUrl);
}

QCoro::Task<bool> ExternalSignIn::handleSsoReturn(QUrl link) {
  if (!isReturnLink(link, "sso") || !sso_) co_return false;
  const Attempt attempt = *sso_;
  QPointer<ExternalSignIn> self(this);
  const QString code = queryValue(link, "code");
  const QString state = queryValue(link, "state");
  bool failed = code.isEmpty() || state.isEmpty();
  std::optional<TokenReply> reply;
  QString email;
  if (!failed) {
    try {
      const AuthApi api(core::buildPlainClient(), attempt.serverUrl);
      const QString client = clientString(version_);
      const QString binding = attempt.binding;
      reply = co_await api.completeSso(state, code, binding, client);
      const QString server = attempt.serverUrl;
      const QString access = reply->tokens.accessToken.reveal();
      email = co_await fetchEmail(server, access);
    } catch (const AuthException& e) {
      qInfo().noquote() << "[auth] single sign-on failed:" << types::toText(e.kind);
      failed = true;
    }
  }
  if (!self) co_return true;
  sso_.reset();
  ssoWaiting_ = false;
  ssoFailed_ = failed;
  ssoAddress_.clear();
  ssoAddressCopied_ = false;
  emit changed();
  if (!failed) co_await auth_.completeExternalSignIn(email, attempt.serverUrl, *reply, types::SignInMethod::sso);
  co_return true;
}

QCoro::Task<bool> ExternalSignIn::handleDuoReturn(QUrl link) {
  if (!isReturnLink(link, "duo") || !duo_) co_return false;
  const Attempt attempt = *duo_;
  duo_.reset();
  emit changed();
  const QString duoCode = queryValue(link, "duo_code");
  const QString state = queryValue(link, "state");
  if (duoCode.isEmpty() || state.isEmpty()) {
    auth_.signOutWith(AuthException(AuthFailureKind::duoInvalid));
    co_return true;
  }
  std::optional<TokenReply> reply;
  std::optional<AuthException> failure;
  try {
    const AuthApi api(core::buildPlainClient(), attempt.serverUrl);
    const QString client = clientString(version_);
    const QString binding = attempt.binding;
    reply = co_await api.completeDuo(state, duoCode, binding, client);
  } catch (const AuthException& e) {
    failure = e;
  }
  if (failure) {
    auth_.signOutWith(*failure);
    co_return true;
  }
  co_await auth_.completeExternalSignIn(attempt.login, attempt.serverUrl, *reply, types::SignInMethod::password);
  co_return true;
}

}  // namespace tarn::auth
