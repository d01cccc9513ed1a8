#pragma once
// The server's version and the oldest one this app works with.
//   ServerVersionInfo          GET /api/v1/version: {server_version, api_version} (either may be absent)
//   ServerVersionApi::fetch    that call through the account's REST client
//   parseVersionTriplet        "^\s*v?(\d+)\.(\d+)(?:\.(\d+))?" at the start; the rest is ignored
//   isBelowMinimumServerVersion  strictly below "1.0.0"; an unreadable or missing version never is
//   serverVersionProvider      the signed-in account's server version, none signed out or on failure
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <array>
#include <optional>

namespace tarn::core {

inline constexpr const char* kMinimumServerVersion = "1.0.0";

struct ServerVersionInfo {
  std::optional<QString> serverVersion;
  std::optional<QString> apiVersion;
  bool operator==(const ServerVersionInfo&) const = default;
};

class ServerVersionApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  // A reply that is not an object throws DecodeError; a field of another kind counts as absent.
  QCoro::Task<ServerVersionInfo> fetch() const;
};

using VersionTriplet = std::array<qint64, 3>;

std::optional<VersionTriplet> parseVersionTriplet(const std::optional<QString>& text);
bool isBelowMinimumServerVersion(const std::optional<QString>& version);

extern const platform::FutureProvider<std::optional<QString>> serverVersionProvider;

}  // namespace tarn::core
