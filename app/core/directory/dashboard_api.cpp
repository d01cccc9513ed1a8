/*
 * Builds the GET requests, waits for their replies and decodes them into records, catching
 * nothing, so a caller gets either a whole record or the exception.
 */
#include "app/core/directory/dashboard_api.h"

#include "app/core/records/record_io.h"

namespace tarn::contacts {

TARN_RECORD_DEFINE(DeviceRegistration)
TARN_RECORD_DEFINE(ExtensionRegistrations)

QCoro::Task<ExtensionRegistrations> DashboardApi::extensionRegistrations(QString extensionId, int limit) const {
  core::ApiPath path(QStringLiteral("dashboard"));
  path.seg(QStringLiteral("extensions")).id(extensionId).seg(QStringLiteral("registrations"));
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), path, {{QStringLiteral("limit"), QString::number(limit)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return ExtensionRegistrations::fromJson(objectOf(reply));
}

QCoro::Task<PresenceSnapshot> DashboardApi::presenceSnapshot() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("presence")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  // The body is handed over without an object check of its own, because this fromJson takes a
  // plain JSON value and reports a bad shape itself.
  co_return PresenceSnapshot::fromJson(reply.data);
}

}  // namespace tarn::contacts
