#pragma once
// The signed-in user's profile (GET /api/v1/me): who the user is, the permission grants, the
// regional settings, the client versions the server accepts and recommends, feature flags.
// The reader is strict: a missing required key or a value of the wrong kind throws DecodeError.
// toJson writes every key of the record, absent ones as null.
//   MeApi::fetchMe()  GET /api/v1/me -> MeProfile

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {

#define TARN_PERMISSION_GRANT(F)                                    \
  F(std::optional<QList<QString>>, departmentIds, "department_ids") \
  F(QString, key, "key")                                            \
  F(QString, reach, "reach")

struct PermissionGrant {
  TARN_RECORD(PermissionGrant, TARN_PERMISSION_GRANT)
  TARN_RECORD_JSON(PermissionGrant)
};

#define TARN_REGION(F)                            \
  F(std::optional<QString>, country, "country")   \
  F(std::optional<QString>, currency, "currency") \
  F(QString, language, "language")                \
  F(std::optional<QString>, numberFormat, "number_format")

struct Region {
  TARN_RECORD(Region, TARN_REGION)
  TARN_RECORD_JSON(Region)
};

#define TARN_ME_PROFILE(F)                                                    \
  F(std::optional<QString>, apiKeyId, "api_key_id")                           \
  F(std::optional<QString>, appMinVersion, "app_min_version")                 \
  F(std::optional<QString>, appRecommendedVersion, "app_recommended_version") \
  F(std::optional<bool>, copilotAvailable, "copilot_available")               \
  F(std::optional<QString>, displayName, "display_name")                      \
  F(std::optional<QString>, email, "email")                                   \
  F(std::optional<bool>, mspPartner, "msp_partner")                           \
  F(std::optional<bool>, ownRecordings, "own_recordings")                     \
  F(QList<PermissionGrant>, permissions, "permissions")                       \
  F(std::optional<Region>, region, "region")                                  \
  F(QString, scope, "scope")                                                  \
  F(std::optional<bool>, secondFactor, "second_factor")                       \
  F(QString, subject, "subject")                                              \
  F(std::optional<QList<QString>>, systemRoles, "system_roles")               \
  F(std::optional<QString>, tenantId, "tenant_id")                            \
  F(QString, userId, "user_id")                                               \
  F(std::optional<bool>, voiceNoteTranscripts, "voice_note_transcripts")

struct MeProfile {
  TARN_RECORD(MeProfile, TARN_ME_PROFILE)
  TARN_RECORD_JSON(MeProfile)
};

class MeApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<MeProfile> fetchMe(platform::CancelToken cancel = {}) const;
  // The same request, its reply not read (wakes a token refresh when the access token expired).
  QCoro::Task<void> touchMe(platform::CancelToken cancel = {}) const;
};

}  // namespace tarn::core
