/*
 * Fetches the server's call flows, starts one of them and picks out those that can be started by
 * hand. Each request is composed, sent and awaited, and its reply is decoded into records; a list
 * of the wrong shape throws instead of giving a partial result. The free functions take the shared
 * client by value, so the coroutine holds it across its wait.
 */
#include "app/extensions/flows/call_flows.h"

#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUuid>

#include <cmath>

namespace tarn::extensions {

TARN_RECORD_DEFINE(CallFlow)
TARN_RECORD_DEFINE(CallFlowRunReply)

namespace {

qint64 truncated(double v) {
  // The range check comes before the cast because converting a double that qint64 cannot hold is
  // undefined. NaN, infinities and magnitudes above 9.0e15 read as 0; 3.9 gives 3 and -3.9 gives
  // -3.
  if (!std::isfinite(v) || std::fabs(v) > 9.0e15) return 0;
  return static_cast<qint64>(std::trunc(v));
}

}  // namespace

std::optional<qint64> CallFlow::publishedVersion() const {
  // None is kept apart from 0: a number that is present but out of range reads as 0, not as
  // unpublished.
  if (!publishedVersionNo) return std::nullopt;
  return truncated(*publishedVersionNo);
}

qint64 CallFlow::versionNumber() const { return truncated(version); }

QCoro::Task<QList<CallFlow>> CallFlowsApi::list() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("call-flows"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue items = objectOf(reply).value(QStringLiteral("items"));
  if (!items.isArray()) throw core::DecodeError("call flows: \"items\" is missing or not a list");
  QList<CallFlow> flows;
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) throw core::DecodeError("call flows: an item is not an object");
    flows.append(CallFlow::fromJson(v.toObject()));
  }
  co_return flows;
}

QCoro::Task<CallFlowRunReply> CallFlowRunApi::run(QString flowId, std::optional<QJsonObject> inputs,
                                                  std::optional<QString> idempotencyKey) const {
  core::ApiPath path(QStringLiteral("call-flows"));
  path.id(flowId).seg(QStringLiteral("run"));
  const QJsonObject body{{QStringLiteral("inputs"), inputs ? QJsonValue(*inputs) : QJsonValue(QJsonValue::Null)}};
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), path, {}, platform::RequestBody(body),
                                                         {{QStringLiteral("Idempotency-Key"), idempotencyKey}}));
  const platform::Response reply = co_await std::move(sending);
  co_return CallFlowRunReply::fromJson(objectOf(reply));
}

QCoro::Task<QList<CallFlow>> listCallFlows(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<QList<CallFlow>> listing = api->group<CallFlowsApi>().list();
  QList<CallFlow> flows = co_await std::move(listing);
  co_return flows;
}

QCoro::Task<void> runCallFlow(std::shared_ptr<core::ApiClient> api, QString flowId) {
  const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QCoro::Task<CallFlowRunReply> running = api->group<CallFlowRunApi>().run(flowId, std::nullopt, key);
  // The decoded reply is dropped, duplicate flag included; the caller learns of a failure only
  // through the exception.
  co_await std::move(running);
}

// An absent trigger compares unequal to "manual", so such a flow is left out even when it is
// published.
QList<CallFlow> manualCallFlows(const QList<CallFlow>& flows) {
  QList<CallFlow> out;
  for (const CallFlow& f : flows)
    if (f.publishedVersionNo && f.trigger == QStringLiteral("manual")) out.append(f);
  return out;
}

}  // namespace tarn::extensions
