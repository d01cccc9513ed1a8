#pragma once
// Who sees the user's presence, and the do-not-disturb mirror of the user's status.
//
//   loadPresencePrivacy   GET /me/presence-privacy           {"activity_scope", "status_scope"}
//   savePresencePrivacy   PUT /me/presence-privacy, If-Match "*"
// Privacy calls fail with PrivacyError only for HTTP failures.
//
// The device's do-not-disturb mode can be mirrored into the user's status where the host reports
// it. This desktop host has no such report, so deviceDndBridgeProvider yields none and nothing
// runs; the decision below is what a host that reports it would run.
// Threading: event loop only.

#include "app/contacts/my_status.h"
#include "app/core/records/record.h"
#include "app/platform/channels/device_dnd_bridge.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::platform {
struct Response;
}

namespace tarn::core {
class ApiClient;
}

namespace tarn::contacts {

// Widest first: company, department, hidden.
enum class PresenceScope { company, department, hidden };
std::optional<PresenceScope> scopeFromWire(const QString& wire);
QString scopeWire(PresenceScope scope);

struct PresencePrivacy {
  PresenceScope statusScope = PresenceScope::company;
  PresenceScope activityScope = PresenceScope::company;
  bool operator==(const PresencePrivacy&) const = default;
  // The activity is shown to nobody who cannot see the status.
  bool valid() const { return static_cast<int>(activityScope) >= static_cast<int>(statusScope); }
  QJsonObject toJson() const;
};

enum class PrivacyFailureKind { unavailable, forbidden, invalid, network };
class PrivacyError : public std::runtime_error {
 public:
  explicit PrivacyError(PrivacyFailureKind kind);
  PrivacyFailureKind kind;
};
QString privacyErrorTextKey(PrivacyFailureKind kind);

// An unrecognised scope in the reply is PrivacyError network.
PresencePrivacy presencePrivacyFromJson(const QJsonValue& body);
// The load's and the save's common step: awaits the request, turns an HTTP failure into
// PrivacyError of its kind and the reply into the two scopes; other failures pass unchanged.
QCoro::Task<PresencePrivacy> runPresencePrivacyRequest(QCoro::Task<platform::Response> request);
QCoro::Task<PresencePrivacy> loadPresencePrivacy(std::shared_ptr<core::ApiClient> api);
QCoro::Task<PresencePrivacy> savePresencePrivacy(std::shared_ptr<core::ApiClient> api, PresencePrivacy value);

// The status change body: {"kind", "status_id", "temporary"}, all three always written.
QJsonObject statusChangeBody(const std::optional<QString>& kind, const std::optional<QString>& statusId);

// The device mirror: what it remembers of a change it made, and its settings.
struct DeviceDndConfig {
  bool enabled = false;
  std::optional<QString> statusId;
  bool restore = true;
  bool operator==(const DeviceDndConfig&) const = default;
};
struct DeviceDndMemo {
  QString appliedId;
  std::optional<QString> previousId;
  bool operator==(const DeviceDndMemo&) const = default;
};
struct DeviceDndDecision {
  std::optional<QString> setStatusId;
  std::optional<DeviceDndMemo> memo;
  bool operator==(const DeviceDndDecision&) const = default;
};
// The configured status, else the first of kind dnd; none when neither exists.
const StatusDefinition* pickDndStatus(const StatusState& state, const DeviceDndConfig& config);
DeviceDndDecision decideDeviceDnd(const DeviceDndConfig& config, const std::optional<DeviceDndMemo>& memo, bool on,
                                  const StatusState& state);

using platform::DeviceDndBridge;
using platform::deviceDndBridgeProvider;

}  // namespace tarn::contacts
