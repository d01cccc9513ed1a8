#include "app/types/state/directory_presence.h"

#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"

#include <variant>

namespace tarn::types {

namespace {

struct PresenceChanged {
  QString userId;
  QJsonObject fields;
};
struct StatusRefresh {};
struct DirectoryRefresh {};
using PresenceEvent = std::variant<PresenceChanged, StatusRefresh, DirectoryRefresh>;

std::optional<PresenceEvent> decodeConfigChanged(const QJsonObject& frame) {
  if (const auto e = core::topicEventOf(frame, QStringLiteral("presence.changed"));
      e && e->type == u"presence.changed") {
    const QString user = e->data.value(QLatin1String("user_id")).toString();
    if (user.isEmpty()) return std::nullopt;
    return PresenceChanged{user, e->data};
  }
  const auto e = core::topicEventOf(frame, QStringLiteral("config.changed"));
  if (!e || e->type != u"config.changed") return std::nullopt;
  const QString entity = e->data.value(QLatin1String("entity")).toString();
  if (entity == u"user_status_state" || entity == u"user_status_schedule") return StatusRefresh{};
  if (entity == u"user" || entity == u"extension" || entity == u"department") return DirectoryRefresh{};
  return std::nullopt;
}

std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

}  // namespace

std::optional<PresenceStatus> presenceStatusByWireName(const QString& text) {
  static const std::pair<const char*, PresenceStatus> kWire[] = {
      {"available", PresenceStatus::available},         {"away", PresenceStatus::away},
      {"do_not_disturb", PresenceStatus::doNotDisturb}, {"lunch", PresenceStatus::lunch},
      {"business_trip", PresenceStatus::businessTrip},  {"offline", PresenceStatus::offline}};
  for (const auto& [wire, member] : kWire)
    if (text == QLatin1String(wire)) return member;
  return std::nullopt;
}

std::optional<DirectoryPresence> presenceOf(const QJsonObject& fields) {
  const auto status = presenceStatusByWireName(fields.value(QLatin1String("status")).toString());
  if (!status) return std::nullopt;
  return DirectoryPresence{*status, fields.value(QLatin1String("on_call")).toBool(),
                           fields.value(QLatin1String("mobile")).toBool(), optionalText(fields, "note"),
                           optionalText(fields, "emoji")};
}

const platform::Provider<PresenceListLoad> presenceListProvider(QStringLiteral("presenceListProvider"),
                                                                [](platform::Ref&) -> PresenceListLoad {
                                                                  return []() -> QCoro::Task<QList<PresenceEntry>> {
                                                                    co_return QList<PresenceEntry>{};
                                                                  };
                                                                });

DirectoryPresenceState DirectoryPresenceNotifier::build(platform::Ref& ref) {
  disposed_ = false;
  changedByEvent_.clear();
  if (!ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); })))
    return {};
  ref.watch(core::accountEpochProvider);
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  const platform::AliveGuard build = ref.alive();
  ref.keep(core::openEventStream<PresenceEvent>(*hub, QStringList{QStringLiteral("presence"), QStringLiteral("config")},
                                                decodeConfigChanged,
                                                [this, build](const core::StreamItem<PresenceEvent>& item) {
                                                  if (!build) return;
                                                  if (std::holds_alternative<core::StreamConnected>(item)) {
                                                    changedByEvent_.clear();
                                                    DirectoryPresenceState s = state();
                                                    s.live = true;
                                                    setStateIfChanged(std::move(s));
                                                    platform::detach(refresh(), QStringLiteral("presence refresh"));
                                                    return;
                                                  }
                                                  if (std::holds_alternative<core::StreamDisconnected>(item)) {
                                                    DirectoryPresenceState s = state();
                                                    s.live = false;
                                                    setStateIfChanged(std::move(s));
                                                    return;
                                                  }
                                                  const PresenceEvent& e = std::get<PresenceEvent>(item);
                                                  if (const auto* changed = std::get_if<PresenceChanged>(&e)) {
                                                    const auto presence = presenceOf(changed->fields);
                                                    if (!presence) return;
                                                    changedByEvent_.insert(changed->userId);
                                                    DirectoryPresenceState s = state();
                                                    s.byUser[changed->userId] = *presence;
                                                    setState(std::move(s));
                                                  } else if (std::holds_alternative<StatusRefresh>(e)) {
                                                    this->ref().readNotifier(statusRefreshTickProvider).bump();
                                                  } else {
                                                    this->ref().readNotifier(directoryRefreshTickProvider).bump();
                                                  }
                                                }));
  ref.onDispose([this] { disposed_ = true; });
  platform::deferred(build, [this] { platform::detach(refresh(), QStringLiteral("presence refresh")); });
  return {};
}

QCoro::Task<void> DirectoryPresenceNotifier::refresh() {
  if (disposed_) co_return;
  const platform::AliveGuard build = ref().alive();
  try {
    const PresenceListLoad load = ref().read(presenceListProvider);
    QCoro::Task<QList<PresenceEntry>> loading = load();
    const QList<PresenceEntry> entries = co_await std::move(loading);
    if (!build || disposed_) co_return;
    DirectoryPresenceState s = state();
    for (const PresenceEntry& entry : entries) {
      if (changedByEvent_.contains(entry.userId)) continue;  // the event is newer than the list
      if (const auto p = presenceOf(entry.fields)) s.byUser[entry.userId] = *p;
    }
    setStateIfChanged(std::move(s));
  } catch (...) {
    // The list stays as it was.
  }
}

const platform::NotifierProvider<DirectoryPresenceNotifier> directoryPresenceProvider(
    QStringLiteral("directoryPresenceProvider"), platform::Retention::autoDispose);
const platform::NotifierProvider<TickCounter> statusRefreshTickProvider(QStringLiteral("statusRefreshTickProvider"));
const platform::NotifierProvider<TickCounter> directoryRefreshTickProvider(
    QStringLiteral("directoryRefreshTickProvider"));

}  // namespace tarn::types
