#pragma once
// The company's inbound numbers (inbound routes: a dialled number and where its calls go) and
// its IVRs, and the switch of a number to another published IVR.
//   RoutingApi.listInboundRoutes   GET   /api/v1/inbound-routes ?limit=200 -> CursorPage<InboundRoute>
//   RoutingApi.patchInboundRoute   PATCH /api/v1/inbound-routes/{id} If-Match, all 13 keys (null unset)
//   IvrApi.listIvrs                GET   /api/v1/ivrs ?limit=200 -> CursorPage<IvrDefinition>
// Only the first page of each is read. Replies are read strictly (DecodeError); the repository
// functions run inside guardAdminCall, so callers see ApiError only.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::types {
struct PermissionState;
}

namespace tarn::admin {

inline constexpr int kRoutingPageSize = 200;

#define TARN_INBOUND_ROUTE(F)                                                         \
  F(QDateTime, createdAt, "created_at")                                               \
  F(std::optional<QString>, destinationAiAgentId, "destination_ai_agent_id")          \
  F(std::optional<QString>, destinationExtension, "destination_extension")            \
  F(std::optional<QString>, destinationExtensionId, "destination_extension_id")       \
  F(std::optional<QString>, destinationExternalNumber, "destination_external_number") \
  F(std::optional<QString>, destinationFlowId, "destination_flow_id")                 \
  F(QString, destinationKind, "destination_kind")                                     \
  F(std::optional<QString>, destinationRingGroupId, "destination_ring_group_id")      \
  F(std::optional<QString>, destinationScheduleId, "destination_schedule_id")         \
  F(std::optional<QString>, did, "did")                                               \
  F(bool, enabled, "enabled")                                                         \
  F(std::optional<QString>, externalPrincipal, "external_principal")                  \
  F(std::optional<QString>, externalPrincipalId, "external_principal_id")             \
  F(QString, id, "id")                                                                \
  F(QString, name, "name")                                                            \
  F(std::optional<QString>, trunkId, "trunk_id")                                      \
  F(QDateTime, updatedAt, "updated_at")                                               \
  F(qint64, version, "version")
struct InboundRoute {
  TARN_RECORD(InboundRoute, TARN_INBOUND_ROUTE)
  TARN_RECORD_JSON(InboundRoute)
};

#define TARN_IVR_DEFINITION(F)                                         \
  F(QDateTime, createdAt, "created_at")                                \
  F(QString, description, "description")                               \
  F(bool, hasDraft, "has_draft")                                       \
  F(QString, id, "id")                                                 \
  F(QString, name, "name")                                             \
  F(std::optional<qint64>, publishedVersionNo, "published_version_no") \
  F(QDateTime, updatedAt, "updated_at")                                \
  F(qint64, version, "version")
struct IvrDefinition {
  TARN_RECORD(IvrDefinition, TARN_IVR_DEFINITION)
  TARN_RECORD_JSON(IvrDefinition)
};

struct InboundRouteRow {
  QString id;
  QString name;
  std::optional<QString> did;
  QString destinationKind;
  std::optional<QString> destinationFlowId;
  std::optional<QString> destinationExtension;
  qint64 version = 0;
  bool enabled = true;
  bool operator==(const InboundRouteRow&) const = default;
};
InboundRouteRow inboundRouteRowOf(const InboundRoute& route);

struct IvrChoice {
  QString id;
  QString name;
  bool published = false;
  bool operator==(const IvrChoice&) const = default;
};
IvrChoice ivrChoiceOf(const IvrDefinition& ivr);

// The patch that points a route at an IVR: all thirteen keys, eleven of them null.
QJsonObject inboundRouteSwitchBody(const QString& ivrId);

using RoutingText = std::function<QString(const QString& key, const QVariantMap& args)>;
QString describeRouteDestination(const InboundRouteRow& row, const QList<IvrChoice>& ivrs, const RoutingText& text);

#define TARN_PROMPT(F)                      \
  F(QDateTime, createdAt, "created_at")     \
  F(qint64, durationMs, "duration_ms")      \
  F(QString, id, "id")                      \
  F(QString, kind, "kind")                  \
  F(QString, locale, "locale")              \
  F(QString, name, "name")                  \
  F(QString, path, "path")                  \
  F(qint64, sampleRate, "sample_rate")      \
  F(qint64, sizeBytes, "size_bytes")        \
  F(QString, sourceFormat, "source_format") \
  F(QDateTime, updatedAt, "updated_at")     \
  F(qint64, version, "version")
struct Prompt {
  TARN_RECORD(Prompt, TARN_PROMPT)
  TARN_RECORD_JSON(Prompt)
};

// The IVRs and the prompts (greetings) they play. Prompt audio comes back as raw bytes, never
// read as JSON; WAV bodies go up as "audio/wav".
//   listIvrs        GET  /api/v1/ivrs ?limit=200
//   listPrompts     GET  /api/v1/prompts ?kind=prompt&limit=200
//   getPromptAudio  GET  /api/v1/prompts/{id}/audio
//   createPrompt    POST /api/v1/prompts ?name&locale, the WAV as body
//   putPromptAudio  PUT  /api/v1/prompts/{id}/audio, If-Match, the WAV as body
class IvrApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<core::CursorPage<IvrDefinition>> listIvrs() const;
  QCoro::Task<core::CursorPage<Prompt>> listPrompts() const;
  QCoro::Task<QByteArray> getPromptAudio(QString id) const;
  QCoro::Task<Prompt> createPrompt(QString name, QString locale, QByteArray wav) const;
  QCoro::Task<Prompt> putPromptAudio(QString id, qint64 version, QByteArray wav) const;
};

class RoutingApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<core::CursorPage<InboundRoute>> listInboundRoutes() const;
  QCoro::Task<InboundRoute> patchInboundRoute(QString id, qint64 version, QJsonObject body) const;
};

struct InboundRoutesView {
  QList<InboundRouteRow> routes;
  QList<IvrChoice> ivrs;
  bool operator==(const InboundRoutesView&) const = default;
};

QCoro::Task<QList<InboundRouteRow>> fetchInboundRoutes(std::shared_ptr<core::ApiClient> api);
QCoro::Task<QList<IvrChoice>> fetchIvrs(std::shared_ptr<core::ApiClient> api);
// Both lists, asked for at once; either failing fails both.
QCoro::Task<InboundRoutesView> fetchInboundRoutesView(std::shared_ptr<core::ApiClient> api);
QCoro::Task<void> switchRouteToIvr(std::shared_ptr<core::ApiClient> api, InboundRouteRow row, QString ivrId);

extern const platform::FutureProvider<InboundRoutesView> inboundRoutesProvider;

// "dial_plans:read" at any reach: the numbers section exists.
bool canReadInboundRoutes(const types::PermissionState& p);
// "dial_plans:read" and "dial_plans:write": a number may be switched.
bool canSwitchInboundRoutes(const types::PermissionState& p);

}  // namespace tarn::admin
