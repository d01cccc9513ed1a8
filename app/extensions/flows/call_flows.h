#pragma once
// The user's call flows, automations the server keeps and runs:
//   CallFlowsApi.list     GET  call-flows                -> {items: [CallFlow]}
//   CallFlowRunApi.run    POST call-flows/{id}/run {inputs} (Idempotency-Key when given)
//                                                        -> {duplicate, run_id}
// The flow id is one encoded path segment. Failures reach the caller as the HTTP client's.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::extensions {

// Version numbers come as any JSON number; a fraction is dropped when read.
#define TARN_CALL_FLOW(F)                                              \
  F(QDateTime, createdAt, "created_at")                                \
  F(QString, description, "description")                               \
  F(QString, id, "id")                                                 \
  F(QString, name, "name")                                             \
  F(std::optional<double>, publishedVersionNo, "published_version_no") \
  F(std::optional<QString>, startsOn, "starts_on")                     \
  F(std::optional<QString>, trigger, "trigger")                        \
  F(QDateTime, updatedAt, "updated_at")                                \
  F(double, version, "version")
struct CallFlow {
  TARN_RECORD(CallFlow, TARN_CALL_FLOW)
  TARN_RECORD_JSON(CallFlow)
  std::optional<qint64> publishedVersion() const;
  qint64 versionNumber() const;
};

#define TARN_CALL_FLOW_RUN_REPLY(F) \
  F(bool, duplicate, "duplicate")   \
  F(std::optional<QString>, runId, "run_id")
struct CallFlowRunReply {
  TARN_RECORD(CallFlowRunReply, TARN_CALL_FLOW_RUN_REPLY)
  TARN_RECORD_JSON(CallFlowRunReply)
};

class CallFlowsApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<CallFlow>> list() const;
};

class CallFlowRunApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // `inputs` none is sent as {"inputs": null}.
  QCoro::Task<CallFlowRunReply> run(QString flowId, std::optional<QJsonObject> inputs,
                                    std::optional<QString> idempotencyKey) const;
};

QCoro::Task<QList<CallFlow>> listCallFlows(std::shared_ptr<core::ApiClient> api);
// Runs the flow once: a fresh idempotency key, so a retried request is not run twice.
QCoro::Task<void> runCallFlow(std::shared_ptr<core::ApiClient> api, QString flowId);
// The flows a user may start by hand: published, with the trigger "manual"; server order.
QList<CallFlow> manualCallFlows(const QList<CallFlow>& flows);

}  // namespace tarn::extensions
