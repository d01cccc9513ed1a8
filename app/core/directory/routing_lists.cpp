#include "app/core/directory/routing_lists.h"

#include "app/core/records/record_io.h"

namespace tarn::core {

TARN_RECORD_DEFINE(QueueConfig)
TARN_RECORD_DEFINE(RingGroupRecord)
TARN_RECORD_DEFINE(ExtensionRecord)

namespace {
template <typename T>
QCoro::Task<CursorPage<T>> listPage(const RestGroup& group, const char* path, std::optional<int> limit,
                                    std::optional<QString> cursor) {
  OptionalPairs query{{QStringLiteral("limit"), limit ? std::optional(QString::number(*limit)) : std::nullopt},
                      {QStringLiteral("cursor"), cursor}};
  QCoro::Task<platform::Response> sending =
      group.send(group.compose(QStringLiteral("GET"), ApiPath(QLatin1String(path)), query));
  const platform::Response reply = co_await std::move(sending);
  co_return CursorPage<T>::fromJson(reply.data);
}
}  // namespace

QCoro::Task<CursorPage<QueueConfig>> QueuesApi::listQueues(std::optional<int> limit,
                                                           std::optional<QString> cursor) const {
  return listPage<QueueConfig>(*this, "queues", limit, std::move(cursor));
}

QCoro::Task<CursorPage<RingGroupRecord>> RingGroupsApi::list(std::optional<int> limit,
                                                             std::optional<QString> cursor) const {
  return listPage<RingGroupRecord>(*this, "ring-groups", limit, std::move(cursor));
}

QCoro::Task<CursorPage<ExtensionRecord>> ExtensionsApi::list(std::optional<int> limit,
                                                             std::optional<QString> cursor) const {
  return listPage<ExtensionRecord>(*this, "extensions", limit, std::move(cursor));
}

namespace {
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
}  // namespace

QJsonObject NewExtensionBody::toJson() const {
  return QJsonObject{{QStringLiteral("call_waiting"), orNull(callWaiting)},
                     {QStringLiteral("class_of_service"), orNull(classOfService)},
                     {QStringLiteral("display_name"), orNull(displayName)},
                     {QStringLiteral("enabled"), orNull(enabled)},
                     {QStringLiteral("kind"), orNull(kind)},
                     {QStringLiteral("may_watch"), orNull(mayWatch)},
                     {QStringLiteral("number"), orNull(number)},
                     {QStringLiteral("one_way_check"), orNull(oneWayCheck)},
                     {QStringLiteral("target_flow_id"), orNull(targetFlowId)},
                     {QStringLiteral("user_id"), orNull(userId)}};
}

QCoro::Task<ExtensionRecord> ExtensionsApi::create(NewExtensionBody body) const {
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("POST"), ApiPath(QStringLiteral("extensions")), {}, platform::RequestBody(body.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return ExtensionRecord::fromJson(objectOf(reply));
}

}  // namespace tarn::core
