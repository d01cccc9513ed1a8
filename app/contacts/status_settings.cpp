/*
 * Loads and saves the two presence scopes over HTTP, and decides what a switch of the device's
 * do-not-disturb mode does to the user's status. Both calls build their request in sendTo and pass
 * it to runPresencePrivacyRequest, where failures and the reply are translated. The do-not-disturb
 * functions send nothing and keep nothing: the caller carries the memo from one decision to the
 * next.
 */
#include "app/contacts/status_settings.h"

#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>

namespace tarn::contacts {

namespace {

// Parameters are taken by value because the coroutine outlives the caller's expression; references
// to temporaries would dangle once it suspends.
QCoro::Task<platform::Response> sendTo(std::shared_ptr<core::ApiClient> api, QString method, core::ApiPath path,
                                       core::OptionalPairs query = {}, platform::RequestBody body = {},
                                       core::OptionalPairs headers = {}) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  platform::RequestOptions request = group.compose(method, path, query, std::move(body), headers);
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  // Awaiting here, instead of handing the task back, keeps group and api alive in this frame until
  // the reply has arrived.
  co_return co_await std::move(sending);
}

[[noreturn]] void rethrowAsPrivacyError(std::exception_ptr error) {
  if (!platform::errorAs<platform::HttpException>(error)) std::rethrow_exception(error);
  // A failure without a status counts as 0 and ends as network, just as 401 or 500 do.
  const int status = platform::httpStatusOf(error).value_or(0);
  if (status == 400 || status == 422) throw PrivacyError(PrivacyFailureKind::invalid);
  if (status == 403) throw PrivacyError(PrivacyFailureKind::forbidden);
  if (status == 404 || status == 405 || status == 501) throw PrivacyError(PrivacyFailureKind::unavailable);
  throw PrivacyError(PrivacyFailureKind::network);
}

}  // namespace

// The match is exact and case-sensitive, so "Company" and an empty string both give nullopt.
std::optional<PresenceScope> scopeFromWire(const QString& wire) {
  if (wire == u"company") return PresenceScope::company;
  if (wire == u"department") return PresenceScope::department;
  if (wire == u"hidden") return PresenceScope::hidden;
  return std::nullopt;
}

QString scopeWire(PresenceScope scope) {
  switch (scope) {
    case PresenceScope::company:
      return QStringLiteral("company");
    case PresenceScope::department:
      return QStringLiteral("department");
    case PresenceScope::hidden:
      break;
  }
  return QStringLiteral("hidden");
}

// The keys are the ones presencePrivacyFromJson reads; change them together.
QJsonObject PresencePrivacy::toJson() const {
  return QJsonObject{{QStringLiteral("activity_scope"), scopeWire(activityScope)},
                     {QStringLiteral("status_scope"), scopeWire(statusScope)}};
}

PrivacyError::PrivacyError(PrivacyFailureKind k) : std::runtime_error("presence privacy: call failed"), kind(k) {}

QString privacyErrorTextKey(PrivacyFailureKind kind) {
  switch (kind) {
    case PrivacyFailureKind::unavailable:
      return QStringLiteral("app.privacy.unavailable");
    case PrivacyFailureKind::forbidden:
      return QStringLiteral("app.panels.forbidden");
    case PrivacyFailureKind::invalid:
      return QStringLiteral("app.panels.invalid");
    case PrivacyFailureKind::network:
      break;
  }
  return QStringLiteral("app.panels.load_failed");
}

// A body that is no object, or lacks a field, reads as an empty string and so throws too. The
// order of the scopes is not checked here; valid() tells that.
PresencePrivacy presencePrivacyFromJson(const QJsonValue& body) {
  const QJsonObject o = body.toObject();
  const std::optional<PresenceScope> status = scopeFromWire(o.value(QStringLiteral("status_scope")).toString());
  const std::optional<PresenceScope> activity = scopeFromWire(o.value(QStringLiteral("activity_scope")).toString());
  if (!status || !activity) throw PrivacyError(PrivacyFailureKind::network);
  return PresencePrivacy{*status, *activity};
}

QCoro::Task<PresencePrivacy> runPresencePrivacyRequest(QCoro::Task<platform::Response> request) {
  platform::Response reply;
  try {
    reply = co_await std::move(request);
  } catch (const platform::HttpException&) {
    // This never returns, so reply is filled whenever the line after the try is reached.
    rethrowAsPrivacyError(std::current_exception());
  }
  co_return presencePrivacyFromJson(reply.data);
}

QCoro::Task<PresencePrivacy> loadPresencePrivacy(std::shared_ptr<core::ApiClient> api) {
  co_return co_await runPresencePrivacyRequest(
      sendTo(api, QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/presence-privacy"))));
}

QCoro::Task<PresencePrivacy> savePresencePrivacy(std::shared_ptr<core::ApiClient> api, PresencePrivacy value) {
  // "*" matches whatever version the server holds, so no earlier load or ETag is needed and the
  // last save wins.
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), QStringLiteral("*")}};
  co_return co_await runPresencePrivacyRequest(sendTo(api, QStringLiteral("PUT"),
                                                      core::ApiPath(QStringLiteral("me/presence-privacy")), {},
                                                      platform::RequestBody(value.toJson()), headers));
}

QJsonObject statusChangeBody(const std::optional<QString>& kind, const std::optional<QString>& statusId) {
  return QJsonObject{{QStringLiteral("kind"), kind ? QJsonValue(*kind) : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("status_id"), statusId ? QJsonValue(*statusId) : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("temporary"), QJsonValue::Null}};
}

const StatusDefinition* pickDndStatus(const StatusState& state, const DeviceDndConfig& config) {
  // A configured id that is no longer in the list falls through to the first dnd status. The
  // returned pointer points into state.statuses and is valid only as long as that list is
  // unchanged.
  if (config.statusId)
    for (const StatusDefinition& d : state.statuses)
      if (d.id == *config.statusId) return &d;
  for (const StatusDefinition& d : state.statuses)
    if (d.kind == u"dnd") return &d;
  return nullptr;
}

// An empty setStatusId means the status is left alone; the returned memo replaces the caller's.
// config.enabled is not read here.
DeviceDndDecision decideDeviceDnd(const DeviceDndConfig& config, const std::optional<DeviceDndMemo>& memo, bool on,
                                  const StatusState& state) {
  if (on) {
    // A repeated "on" keeps the first memo. With "a" replaced by "d", deciding afresh would find
    // "d" in force and forget "a".
    if (memo) return {std::nullopt, memo};
    const StatusDefinition* target = pickDndStatus(state, config);
    if (!target) return {};
    // Already in force: no previous id is remembered, so switching off later restores nothing.
    if (state.currentStatusId == target->id) return {std::nullopt, DeviceDndMemo{target->id, std::nullopt}};
    return {target->id, DeviceDndMemo{target->id, state.currentStatusId}};
  }
  // Restores only while the applied status is still in force. With memo {"d", "a"}, current "d"
  // goes back to "a", but a "b" picked meanwhile stays. The memo is dropped either way.
  if (!memo || !config.restore || !memo->previousId || state.currentStatusId != memo->appliedId) return {};
  // The previous status may have been deleted since, so it is set only if still listed.
  for (const StatusDefinition& d : state.statuses)
    if (d.id == *memo->previousId) return {memo->previousId, std::nullopt};
  return {};
}

}  // namespace tarn::contacts
