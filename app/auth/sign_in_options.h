#pragma once
// What a server offers besides a password, asked before sign-in through a plain client:
//   GET /api/v1/auth/oidc/providers -> {"providers": [{"id","name","kind"}], "sso_required"}
//   GET /api/v1/auth/passkey/config -> {"passwordless"}
// the remembered servers of the sign-in screen, and the managed configuration.
// Threading: event loop only.

#include "app/core/http/auth_exception.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QJsonObject;

namespace tarn::core {
class SecureStore;
}
namespace tarn::platform {
class HttpClient;
class TimerService;
}  // namespace tarn::platform

namespace tarn::auth {

struct SsoProvider {
  QString id;
  QString name;
  bool operator==(const SsoProvider&) const = default;
};

struct SsoProviders {
  QList<SsoProvider> providers;
  bool ssoRequired = false;
  bool operator==(const SsoProviders&) const = default;
  // Only provider objects whose id, name and kind are texts count; sso_required only when true.
  static SsoProviders fromJson(const QJsonObject& o);
};

// Both throw AuthException for an HTTP failure.
QCoro::Task<SsoProviders> fetchSsoProviders(std::shared_ptr<platform::HttpClient> plainClient, QString serverUrl);
QCoro::Task<bool> fetchPasskeyConfig(std::shared_ptr<platform::HttpClient> plainClient, QString serverUrl);

struct SignInOptions {
  bool passkey = false;
  QList<SsoProvider> providers;
  bool ssoRequired = false;  // only with at least one provider
  bool operator==(const SignInOptions&) const = default;
};

// The two probes side by side for a typed address; never fails: an address that does not
// normalise sends nothing, and a probe that fails gives its empty part. The passkey probe gets
// kPasskeyProbeLimit: a server that does not answer it must not hold the providers back.
inline constexpr std::chrono::milliseconds kPasskeyProbeLimit{3000};
QCoro::Task<SignInOptions> probeSignInOptions(std::shared_ptr<platform::HttpClient> plainClient, QString typedAddress);
QCoro::Task<SignInOptions> probeSignInOptions(std::shared_ptr<platform::HttpClient> plainClient, QString typedAddress,
                                              platform::TimerService& timers);

// The normalised address first, then the old entries that differ from it ignoring case, at
// most 8; an address that does not normalise leaves the list as it was.
QStringList rememberServer(const QStringList& list, const QString& address);
inline constexpr int kKnownServersMax = 8;

// The load and save steps of the store of recently used server addresses. This build remembers
// none between runs: the load gives an empty list whatever the store holds, and the save that
// follows each change keeps nothing.
QCoro::Task<QStringList> loadRecentServers(const core::SecureStore* store);
void saveRecentServers(core::SecureStore* store, const QStringList& servers);

// The server addresses offered on the sign-in screen: the stored list (loadRecentServers) and
// the servers signed in to during this run, newest first.
class KnownServers : public QObject {
  Q_OBJECT
 public:
  using Source = std::function<QCoro::Task<QStringList>()>;
  explicit KnownServers(QObject* parent = nullptr);
  // The recent-server store the list is loaded from and saved to (none: nothing stored).
  void setStore(core::SecureStore* store) { store_ = store; }
  // Loads the stored list once; remember() calls made before it ends are kept.
  void setSource(Source source);
  QCoro::Task<void> load();
  const QStringList& servers() const { return servers_; }
  void remember(const QString& address);

 signals:
  void changed();

 private:
  void publish(QStringList servers);
  core::SecureStore* store_ = nullptr;
  Source source_;
  QStringList servers_;
  bool loaded_ = false;
};

// The device's managed configuration. This desktop host delivers none, so it stays empty.
struct ManagedConfig {
  std::optional<QString> serverUrl;
  bool serverLocked = false;
  std::optional<QString> loginEmail;
  std::optional<QString> emailDomain;
  bool disableDeviceContacts = false;
  bool requirePasskey = false;
  bool operator==(const ManagedConfig&) const = default;
  static ManagedConfig fromMap(const QVariantMap& values);
};
inline constexpr const char* kManagedConfigChannel = "com.quorvane.velk/managed_config";
// "read" on the managed-configuration channel; no handler or an error gives the empty one.
QCoro::Task<ManagedConfig> readManagedConfig();

}  // namespace tarn::auth
