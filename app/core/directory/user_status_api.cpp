/*
 * Reads and changes the status of a user named by id. Both calls build the same path with
 * statusPath and decode the full StatusState from the reply, so after a change the caller can
 * replace its old state without a second request.
 */
#include "app/core/directory/user_status_api.h"

namespace tarn::core {

namespace {
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
ApiPath statusPath(const QString& userId) {
  return ApiPath(QStringLiteral("users")).id(userId).seg(QStringLiteral("status"));
}
}  // namespace

// durationSecs is written even at its default 0, and until as null when unset.
QJsonObject TemporaryStatusChange::toJson() const {
  return QJsonObject{{QStringLiteral("duration_secs"), durationSecs},
                     {QStringLiteral("status_id"), statusId},
                     {QStringLiteral("until"), orNull(until)}};
}

QJsonObject StatusChange::toJson() const {
  // A default-constructed QJsonValue is JSON null, so an unset temporary matches what orNull
  // writes for the other two keys.
  return QJsonObject{{QStringLiteral("kind"), orNull(kind)},
                     {QStringLiteral("status_id"), orNull(statusId)},
                     {QStringLiteral("temporary"), temporary ? QJsonValue(temporary->toJson()) : QJsonValue()}};
}

QCoro::Task<StatusState> StatusApi::getUserStatus(QString userId) const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), statusPath(userId)));
  const platform::Response reply = co_await std::move(sending);
  co_return StatusState::fromJson(objectOf(reply));
}

QCoro::Task<StatusState> StatusApi::patchUserStatus(QString userId, StatusChange change) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PATCH"), statusPath(userId), {}, platform::RequestBody(change.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return StatusState::fromJson(objectOf(reply));
}

}  // namespace tarn::core
