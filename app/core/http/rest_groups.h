#pragma once
// The REST groups of the platform's own feature areas, reached through an ApiClient:
//   accountApi(api)  AccountApi  account, users, sessions, login alerts, policies, call quality
//   callsApi(api)    CallsApi    operations on calls (/api/v1/calls/…) and /api/v1/me/live-calls
//   crmApi(api)      CrmApi      CRM screen-pop resolution and search
//   vipApi(api)      VipApi      the user's VIP callers and office status
//     officeStatus()  GET /api/v1/me/office-status -> OfficeStatus
// Each group is made on first use and kept by its ApiClient; features add their operations.
// A feature with a server resource of its own declares its group itself.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/core/records/server_time.h"
#include "app/types/enums/server_model_enums.h"
#include "app/types/enums/wire_enum.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {

class AccountApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
};

class CallsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
};

class CrmApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
};

#define TARN_OFFICE_SITE(F)                             \
  F(qint64, liveDevices, "live_devices")                \
  F(QString, name, "name")                              \
  F(qint64, peakDevices, "peak_devices")                \
  F(std::optional<records::ServerTime>, since, "since") \
  F(std::optional<QString>, siteId, "site_id")          \
  F(types::WireEnum<types::OfficeState>, state, "state")

struct OfficeSite {
  TARN_RECORD(OfficeSite, TARN_OFFICE_SITE)
  TARN_RECORD_JSON(OfficeSite)
};

#define TARN_OFFICE_STATUS(F)        \
  F(bool, offline, "offline")        \
  F(bool, ringMobile, "ring_mobile") \
  F(QList<OfficeSite>, sites, "sites")

struct OfficeStatus {
  TARN_RECORD(OfficeStatus, TARN_OFFICE_STATUS)
  TARN_RECORD_JSON(OfficeStatus)
};

class VipApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<OfficeStatus> officeStatus(platform::CancelToken cancel = {}) const;
};

inline AccountApi& accountApi(ApiClient& api) { return api.group<AccountApi>(); }
inline CallsApi& callsApi(ApiClient& api) { return api.group<CallsApi>(); }
inline CrmApi& crmApi(ApiClient& api) { return api.group<CrmApi>(); }
inline VipApi& vipApi(ApiClient& api) { return api.group<VipApi>(); }

}  // namespace tarn::core
