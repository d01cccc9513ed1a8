#pragma once
// DashboardApi: the REST group of the dashboard, kept in the account's ApiClient.
//   presenceSnapshot()              GET /api/v1/presence (no query)   -> PresenceSnapshot
//   extensionRegistrations(id, limit)  GET /api/v1/dashboard/extensions/{id}/registrations ?limit
//                                   -> ExtensionRegistrations (the SIP registrations of now)
// HTTP failures reach the caller as the client's HttpException; a reply that does not decode
// as DecodeError.

#include "app/core/directory/colleague_presence.h"
#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

namespace tarn::contacts {

#define TARN_DEVICE_REGISTRATION(F)                    \
  F(std::optional<QString>, clientKind, "client_kind") \
  F(QString, deviceId, "device_id")                    \
  F(QDateTime, expiresAt, "expires_at")                \
  F(QDateTime, registeredAt, "registered_at")          \
  F(bool, stealth, "stealth")                          \
  F(std::optional<QString>, transport, "transport")    \
  F(std::optional<QString>, userAgent, "user_agent")
struct DeviceRegistration {
  TARN_RECORD(DeviceRegistration, TARN_DEVICE_REGISTRATION)
  TARN_RECORD_JSON(DeviceRegistration)
};

#define TARN_EXTENSION_REGISTRATIONS(F)                \
  F(QString, extensionId, "extension_id")              \
  F(QList<DeviceRegistration>, items, "items")         \
  F(std::optional<QString>, nextCursor, "next_cursor") \
  F(QString, number, "number")
struct ExtensionRegistrations {
  TARN_RECORD(ExtensionRegistrations, TARN_EXTENSION_REGISTRATIONS)
  TARN_RECORD_JSON(ExtensionRegistrations)
};

class DashboardApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<PresenceSnapshot> presenceSnapshot() const;
  QCoro::Task<ExtensionRegistrations> extensionRegistrations(QString extensionId, int limit) const;
};

}  // namespace tarn::contacts
