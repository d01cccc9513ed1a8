#include "app/contacts/status_settings.h"

#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/http/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace tarn::contacts {

TARN_RECORD_DEFINE(ExecutiveStatus)
TARN_RECORD_DEFINE(ExecutiveLink)
TARN_RECORD_DEFINE(AssistantLink)
TARN_RECORD_DEFINE(ExecutiveSettings)

namespace {

constexpr int kExecutivePageLimit = 100;
constexpr int kExecutivePages = 20;

QCoro::Task<platform::Response> sendTo(std::shared_ptr<core::ApiClient> api, QString method, core::ApiPath path,
                                       core::OptionalPairs query = {}, platform::RequestBody body = {},
                                       core::OptionalPairs headers = {}) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  platform::RequestOptions request = group.compose(method, path, query, std::move(body), headers);
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  co_return co_await std::move(sending);
}

QJsonObject bodyObject(const platform::Response& r) {
  if (r.data.isObject()) return r.data.toObject();
  const QJsonDocument doc = QJsonDocument::fromJson(r.bytes);
  return doc.isObject() ? doc.object() : QJsonObject();
}

[[noreturn]] void rethrowAsPrivacyError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::HttpException& e) {
    const int status = e.response ? e.response->statusCode : 0;
    if (status == 400 || status == 422) throw PrivacyError(PrivacyFailureKind::invalid);
    if (status == 403) throw PrivacyError(PrivacyFailureKind::forbidden);
    if (status == 404 || status == 405 || status == 501) throw PrivacyError(PrivacyFailureKind::unavailable);
    throw PrivacyError(PrivacyFailureKind::network);
  }
}

}  // namespace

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
    rethrowAsPrivacyError(std::current_exception());
  }
  co_return presencePrivacyFromJson(reply.data);
}

QCoro::Task<PresencePrivacy> loadPresencePrivacy(std::shared_ptr<core::ApiClient> api) {
  co_return co_await runPresencePrivacyRequest(
      sendTo(api, QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/presence-privacy"))));
}

QCoro::Task<PresencePrivacy> savePresencePrivacy(std::shared_ptr<core::ApiClient> api, PresencePrivacy value) {
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), QStringLiteral("*")}};
  co_return co_await runPresencePrivacyRequest(sendTo(api, QStringLiteral("PUT"),
                                                      core::ApiPath(QStringLiteral("me/presence-privacy")), {},
                                                      platform::RequestBody(value.toJson()), headers));
}

bool isKnownScreening(const QString& mode) { return mode == u"off" || mode == u"external" || mode == u"all"; }

ExecLoadError execLoadErrorOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::HttpException& e) {
    ExecLoadError out{core::isServerOutdated(e), {}};
    if (e.response) {
      const QString detail = bodyObject(*e.response).value(QStringLiteral("detail")).toString().trimmed();
      out.message =
          !detail.isEmpty() && detail.size() <= 300 ? detail : QStringLiteral("HTTP %1").arg(e.response->statusCode);
    } else {
      out.message = e.message.isEmpty() ? QStringLiteral("HttpException") : e.message;
    }
    return out;
  } catch (const std::exception& e) {
    return ExecLoadError{false, QString::fromUtf8(e.what())};
  } catch (...) {
    return ExecLoadError{false, QStringLiteral("unknown failure")};
  }
}

QCoro::Task<QList<ExecutiveLink>> listAllExecutives(std::shared_ptr<core::ApiClient> api) {
  QList<ExecutiveLink> all;
  std::optional<QString> cursor;
  for (int page = 0; page < kExecutivePages; ++page) {
    const core::OptionalPairs query{{QStringLiteral("cursor"), cursor},
                                    {QStringLiteral("limit"), QString::number(kExecutivePageLimit)}};
    QCoro::Task<platform::Response> sending =
        sendTo(api, QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/executives")), query);
    const platform::Response reply = co_await std::move(sending);
    const auto items = core::RestGroup::objectOf(reply).value(QStringLiteral("items")).toArray();
    for (const QJsonValue& v : items) all.append(ExecutiveLink::fromJson(v.toObject()));
    const QJsonValue next = core::RestGroup::objectOf(reply).value(QStringLiteral("next_cursor"));
    if (!next.isString() || next.toString().isEmpty()) break;
    cursor = next.toString();
  }
  co_return all;
}

QCoro::Task<ExecutiveSettings> getExecutiveSettings(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<platform::Response> sending =
      sendTo(api, QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/executive")));
  const platform::Response reply = co_await std::move(sending);
  co_return ExecutiveSettings::fromJson(core::RestGroup::objectOf(reply));
}

QCoro::Task<ExecOverview> loadExecOverview(std::shared_ptr<core::ApiClient> api) {
  ExecOverview out;
  // Both requests are under way together; each failure is kept on its own side.
  QCoro::Task<ExecutiveSettings> settings = getExecutiveSettings(api);
  QCoro::Task<QList<ExecutiveLink>> executives = listAllExecutives(api);
  try {
    out.settings = co_await std::move(settings);
  } catch (...) {
    out.settingsError = execLoadErrorOf(std::current_exception());
  }
  try {
    out.executives = co_await std::move(executives);
  } catch (...) {
    out.executivesError = execLoadErrorOf(std::current_exception());
  }
  co_return out;
}

QCoro::Task<ExecutiveSettings> setScreening(std::shared_ptr<core::ApiClient> api, QString mode) {
  if (!isKnownScreening(mode)) throw std::logic_error("screening: a value without a wire form cannot be written");
  const QJsonObject body{{QStringLiteral("private_callers"), QJsonValue::Null}, {QStringLiteral("screening"), mode}};
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), QStringLiteral("*")}};
  QCoro::Task<platform::Response> sending =
      sendTo(api, QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("me/executive")), {},
             platform::RequestBody(body), headers);
  const platform::Response reply = co_await std::move(sending);
  co_return ExecutiveSettings::fromJson(core::RestGroup::objectOf(reply));
}

QJsonObject statusChangeBody(const std::optional<QString>& kind, const std::optional<QString>& statusId) {
  return QJsonObject{{QStringLiteral("kind"), kind ? QJsonValue(*kind) : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("status_id"), statusId ? QJsonValue(*statusId) : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("temporary"), QJsonValue::Null}};
}

QCoro::Task<void> switchExecutiveDnd(std::shared_ptr<core::ApiClient> api, QString userId, bool dnd) {
  const QJsonObject body = statusChangeBody(dnd ? QStringLiteral("dnd") : QStringLiteral("available"), std::nullopt);
  QCoro::Task<platform::Response> sending =
      sendTo(api, QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("me/executives")).id(userId).seg("status"), {},
             platform::RequestBody(body));
  (void)co_await std::move(sending);
}

const StatusDefinition* pickDndStatus(const StatusState& state, const DeviceDndConfig& config) {
  if (config.statusId)
    for (const StatusDefinition& d : state.statuses)
      if (d.id == *config.statusId) return &d;
  for (const StatusDefinition& d : state.statuses)
    if (d.kind == u"dnd") return &d;
  return nullptr;
}

DeviceDndDecision decideDeviceDnd(const DeviceDndConfig& config, const std::optional<DeviceDndMemo>& memo, bool on,
                                  const StatusState& state) {
  if (on) {
    if (memo) return {std::nullopt, memo};
    const StatusDefinition* target = pickDndStatus(state, config);
    if (!target) return {};
    if (state.currentStatusId == target->id) return {std::nullopt, DeviceDndMemo{target->id, std::nullopt}};
    return {target->id, DeviceDndMemo{target->id, state.currentStatusId}};
  }
  if (!memo || !config.restore || !memo->previousId || state.currentStatusId != memo->appliedId) return {};
  for (const StatusDefinition& d : state.statuses)
    if (d.id == *memo->previousId) return {memo->previousId, std::nullopt};
  return {};
}

const platform::Provider<std::shared_ptr<DeviceDndBridge>> deviceDndBridgeProvider(
    QStringLiteral("deviceDndBridgeProvider"), [](platform::Ref&) { return std::shared_ptr<DeviceDndBridge>(); });

}  // namespace tarn::contacts
