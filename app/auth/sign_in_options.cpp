#include "app/auth/sign_in_options.h"

#include "app/platform/async/timeout.h"

#include "app/core/accounts/auth_api.h"
#include "app/core/accounts/server_address.h"
#include "app/core/http/api_path.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

namespace tarn::auth {

namespace {

QCoro::Task<platform::Response> getUnauthenticated(std::shared_ptr<platform::HttpClient> client, QString serverUrl,
                                                   QString route) {
  if (!client) throw AuthException(AuthFailureKind::unreachable, QStringLiteral("no server"));
  platform::RequestOptions o = client->newRequest(QStringLiteral("GET"), core::ApiPath(route).str());
  o.baseUrl = core::combineBaseUrls(client->options()->baseUrl, serverUrl);
  std::optional<AuthException> failure;
  try {
    co_return co_await client->fetch(std::move(o));
  } catch (const platform::HttpException& e) {
    failure = authExceptionOf(e);
  }
  throw *failure;
}

QCoro::Task<bool> passkeyProbe(std::shared_ptr<platform::HttpClient> client, QString url,
                               platform::TimerService& timers) {
  QCoro::Task<bool> probing = platform::valueOr(
      [&] {
        return platform::withTimeout(fetchPasskeyConfig(std::move(client), std::move(url)), kPasskeyProbeLimit, timers);
      },
      false, "auth", "passkey configuration not read");
  co_return co_await std::move(probing);
}

QCoro::Task<SsoProviders> ssoProbe(std::shared_ptr<platform::HttpClient> client, QString url) {
  QCoro::Task<SsoProviders> probing =
      platform::valueOr([&] { return fetchSsoProviders(std::move(client), std::move(url)); }, SsoProviders{}, "auth",
                        "single sign-on providers not read");
  co_return co_await std::move(probing);
}

std::optional<QString> usableText(const QVariant& v) {
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

bool flag(const QVariant& v, bool fallback) { return v.typeId() == QMetaType::Bool ? v.toBool() : fallback; }

}  // namespace

SsoProviders SsoProviders::fromJson(const QJsonObject& o) {
  SsoProviders r;
  for (const QJsonValue& v : o.value(QStringLiteral("providers")).toArray()) {
    const QJsonObject p = v.toObject();
    const QJsonValue id = p.value(QStringLiteral("id"));
    const QJsonValue name = p.value(QStringLiteral("name"));
    const QJsonValue kind = p.value(QStringLiteral("kind"));
    if (id.isString() && name.isString() && kind.isString())
      r.providers.append(SsoProvider{id.toString(), name.toString()});
  }
  const QJsonValue required = o.value(QStringLiteral("sso_required"));
  r.ssoRequired = required.isBool() && required.toBool();
  return r;
}

QCoro::Task<SsoProviders> fetchSsoProviders(std::shared_ptr<platform::HttpClient> plainClient, QString serverUrl) {
  const platform::Response reply =
      co_await getUnauthenticated(std::move(plainClient), std::move(serverUrl), QStringLiteral("auth/oidc/providers"));
  co_return SsoProviders::fromJson(reply.data.toObject());
}

QCoro::Task<bool> fetchPasskeyConfig(std::shared_ptr<platform::HttpClient> plainClient, QString serverUrl) {
  const platform::Response reply =
      co_await getUnauthenticated(std::move(plainClient), std::move(serverUrl), QStringLiteral("auth/passkey/config"));
  const QJsonValue passwordless = reply.data.toObject().value(QStringLiteral("passwordless"));
  co_return passwordless.isBool() && passwordless.toBool();
}

QCoro::Task<SignInOptions> probeSignInOptions(std::shared_ptr<platform::HttpClient> plainClient, QString typedAddress) {
  return probeSignInOptions(std::move(plainClient), std::move(typedAddress), platform::systemTimers());
}

QCoro::Task<SignInOptions> probeSignInOptions(std::shared_ptr<platform::HttpClient> plainClient, QString typedAddress,
                                              platform::TimerService& timers) {
  const std::optional<QString> url = core::normalizeServerUrl(typedAddress);
  if (!url) co_return SignInOptions{};
  // Both start here (tasks run eagerly) and are awaited together.
  QCoro::Task<bool> passkey = passkeyProbe(plainClient, *url, timers);
  QCoro::Task<SsoProviders> sso = ssoProbe(plainClient, *url);
  SignInOptions options;
  options.passkey = co_await std::move(passkey);
  const SsoProviders providers = co_await std::move(sso);
  options.providers = providers.providers;
  options.ssoRequired = providers.ssoRequired && !providers.providers.isEmpty();
  co_return options;
}

QStringList rememberServer(const QStringList& list, const QString& address) {
  const std::optional<QString> url = core::normalizeServerUrl(address);
  if (!url) return list;
  QStringList next{*url};
  for (const QString& old : list) {
    if (next.size() >= kKnownServersMax) break;
    if (old.compare(*url, Qt::CaseInsensitive) != 0) next.append(old);
  }
  return next;
}

QCoro::Task<QStringList> loadRecentServers(const core::SecureStore*) { co_return QStringList{}; }

void saveRecentServers(core::SecureStore*, const QStringList&) {}

KnownServers::KnownServers(QObject* parent) : QObject(parent), source_([this] { return loadRecentServers(store_); }) {}

void KnownServers::publish(QStringList servers) {
  servers_ = std::move(servers);
  saveRecentServers(store_, servers_);
  emit changed();
}

void KnownServers::setSource(Source source) {
  source_ = std::move(source);
  loaded_ = false;
}

QCoro::Task<void> KnownServers::load() {
  if (loaded_ || !source_) co_return;
  loaded_ = true;
  QPointer<KnownServers> self(this);
  QCoro::Task<QStringList> reading = platform::valueOr(source_, QStringList(), "auth", "known servers not read");
  const QStringList platform = co_await std::move(reading);
  if (!self) co_return;
  // Servers remembered while the list loaded stay in front of it.
  QStringList merged = platform;
  for (auto it = servers_.crbegin(); it != servers_.crend(); ++it) merged = rememberServer(merged, *it);
  if (merged.size() > kKnownServersMax) merged = merged.mid(0, kKnownServersMax);
  if (merged == servers_) co_return;
  publish(merged);
}

void KnownServers::remember(const QString& address) {
  QStringList next = rememberServer(servers_, address);
  if (next == servers_) return;
  publish(std::move(next));
}

ManagedConfig ManagedConfig::fromMap(const QVariantMap& values) {
  ManagedConfig c;
  if (const auto server = usableText(values.value(QStringLiteral("server_url"))))
    c.serverUrl = core::normalizeServerUrl(*server);
  c.serverLocked = c.serverUrl.has_value() && flag(values.value(QStringLiteral("server_locked")), true);
  if (const auto login = usableText(values.value(QStringLiteral("login_email")))) {
    // An unexpanded placeholder of a management template is no address.
    const bool placeholder = login->contains(QLatin1String("{{")) || login->contains(u'$') || login->contains(u'%');
    if (login->contains(u'@') && !placeholder) c.loginEmail = login;
  }
  c.emailDomain = usableText(values.value(QStringLiteral("email_domain")));
  c.disableDeviceContacts = flag(values.value(QStringLiteral("disable_device_contacts")), false);
  c.requirePasskey = flag(values.value(QStringLiteral("require_passkey")), false);
  return c;
}

QCoro::Task<ManagedConfig> readManagedConfig() {
  QCoro::Task<ManagedConfig> reading = platform::valueOr(
      []() -> QCoro::Task<ManagedConfig> {
        QCoro::Task<QVariant> asking =
            platform::MethodChannel(QString::fromLatin1(kManagedConfigChannel)).invoke(QStringLiteral("read"));
        co_return ManagedConfig::fromMap((co_await std::move(asking)).toMap());
      },
      ManagedConfig{}, "auth", "nothing is managed");
  co_return co_await std::move(reading);
}

}  // namespace tarn::auth
