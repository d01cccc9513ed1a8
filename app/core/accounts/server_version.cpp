/*
 * Reads the server's version and tells whether it is older than the supported minimum. The
 * provider fetches only with a signed-in account and a client, and turns a failed request into no
 * value plus a log line. Parsing and comparing work on plain text and treat what they cannot read
 * as unknown, not as old.
 */
#include "app/core/accounts/server_version.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

namespace tarn::core {

namespace {

std::optional<QString> textOf(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  // The kind is tested because toString() on a number would give an empty string, which would look
  // like a present value.
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

}  // namespace

QCoro::Task<ServerVersionInfo> ServerVersionApi::fetch() const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), ApiPath(QStringLiteral("version"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonObject o = objectOf(reply);
  co_return ServerVersionInfo{textOf(o, "server_version"), textOf(o, "api_version")};
}

// "v1.2" gives {1, 2, 0} and "1.2.3-rc1" gives {1, 2, 3}.
std::optional<VersionTriplet> parseVersionTriplet(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  static const QRegularExpression pattern(QStringLiteral("^\\s*v?(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
  const QRegularExpressionMatch m = pattern.match(*text);
  if (!m.hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 major = m.captured(1).toLongLong(&ok);
  if (!ok) return std::nullopt;
  const qint64 minor = m.captured(2).toLongLong(&ok);
  if (!ok) return std::nullopt;
  qint64 patch = 0;
  if (m.hasCaptured(3)) {
    patch = m.captured(3).toLongLong(&ok);
    // The pattern sets no limit on digits, so a number can overflow qint64. An overflowing patch
    // counts as 0, while major or minor make the whole text unreadable.
    if (!ok) patch = 0;
  }
  return VersionTriplet{major, minor, patch};
}

bool isBelowMinimumServerVersion(const std::optional<QString>& version) {
  const auto a = parseVersionTriplet(version);
  const auto b = parseVersionTriplet(QString::fromLatin1(kMinimumServerVersion));
  if (!a || !b) return false;
  // Arrays compare element by element as numbers: {0, 10, 5} is below {1, 0, 0}. A suffix plays no
  // part, so "1.0.0-beta" is not below.
  return *a < *b;
}

const platform::FutureProvider<std::optional<QString>> serverVersionProvider(
    QStringLiteral("serverVersionProvider"), [](platform::Ref& ref) -> QCoro::Task<std::optional<QString>> {
      const bool signedIn = ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::isSignedIn(s); }));
      if (!signedIn) co_return std::nullopt;
      std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
      if (!api) co_return std::nullopt;
      // The lambda captures `api` by reference; that holds because the pointer lives in this
      // coroutine's frame until the fetch has finished.
      QCoro::Task<platform::Outcome<ServerVersionInfo>> fetching =
          platform::outcomeOf([&api] { return api->group<ServerVersionApi>().fetch(); });
      const platform::Outcome<ServerVersionInfo> info = co_await std::move(fetching);
      if (info) co_return info.value().serverVersion;
      qInfo().noquote() << "[core] the server's version was not read:" << platform::describeError(info.failure());
      co_return std::nullopt;
    });

}  // namespace tarn::core
