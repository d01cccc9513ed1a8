#include "app/core/directory/colleague_presence.h"

#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/app_repository.h"
#include "app/core/http/cursor_page.h"
#include "app/core/realtime/event_hub.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <array>
#include <exception>
#include <utility>

namespace tarn::contacts {

namespace {

constexpr std::array<std::pair<PresenceStatus, const char16_t*>, 6> kWire{{
    {PresenceStatus::available, u"available"},
    {PresenceStatus::away, u"away"},
    {PresenceStatus::doNotDisturb, u"do_not_disturb"},
    {PresenceStatus::lunch, u"lunch"},
    {PresenceStatus::businessTrip, u"business_trip"},
    {PresenceStatus::offline, u"offline"},
}};

// The event object of an {"op":"event","event":{"type":<type>,...}} frame, or none.
std::optional<QJsonObject> frameObject(const QString& frame) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

std::optional<QJsonObject> eventOf(const QJsonObject& o, QLatin1StringView type) {
  if (o.value(QStringLiteral("op")) != QJsonValue(QStringLiteral("event"))) return std::nullopt;
  const QJsonValue event = o.value(QStringLiteral("event"));
  if (!event.isObject() || event.toObject().value(QStringLiteral("type")).toString() != type) return std::nullopt;
  return event.toObject();
}

std::optional<QString> nonEmptyText(const QJsonValue& v) {
  if (!v.isString() || v.toString().isEmpty()) return std::nullopt;
  return v.toString();
}

}  // namespace

QString presenceWireName(PresenceStatus status) {
  for (const auto& [s, wire] : kWire)
    if (s == status) return QString::fromUtf16(wire);
  return {};
}

std::optional<PresenceStatus> presenceStatusFromWire(const QString& wire) {
  for (const auto& [s, name] : kWire)
    if (wire == QStringView(name)) return s;
  return std::nullopt;
}

TARN_RECORD_DEFINE(PresenceEntry)

PresenceSnapshot PresenceSnapshot::fromJson(const QJsonValue& body) {
  if (!body.isObject()) throw core::DecodeError("presence snapshot: the reply is not a JSON object");
  const QJsonObject o = body.toObject();
  const QJsonValue items = o.value(QStringLiteral("items"));
  const QJsonValue truncated = o.value(QStringLiteral("truncated"));
  if (!items.isArray()) throw core::DecodeError("presence snapshot: \"items\" is missing or not a list");
  if (!truncated.isBool()) throw core::DecodeError("presence snapshot: \"truncated\" is missing or not a boolean");
  PresenceSnapshot snapshot;
  snapshot.truncated = truncated.toBool();
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) throw core::DecodeError("presence snapshot: an item is not a JSON object");
    snapshot.items.append(PresenceEntry::fromJson(v.toObject()));
  }
  return snapshot;
}

std::optional<PresenceStreamEvent> decodePresenceChanged(const QJsonObject& frame) {
  const std::optional<QJsonObject> event = eventOf(frame, QLatin1StringView("presence.changed"));
  if (!event) return std::nullopt;
  const QJsonValue dataValue = event->value(QStringLiteral("data"));
  if (!dataValue.isObject()) return std::nullopt;
  const QJsonObject data = dataValue.toObject();
  const QJsonValue statusValue = data.value(QStringLiteral("status"));
  const QJsonValue userId = data.value(QStringLiteral("user_id"));
  const std::optional<PresenceStatus> status =
      statusValue.isString() ? presenceStatusFromWire(statusValue.toString()) : std::nullopt;
  if (!userId.isString() || !status) return std::nullopt;
  DirectoryPresence presence{*status, data.value(QStringLiteral("on_call")) == QJsonValue(true),
                             data.value(QStringLiteral("mobile")) == QJsonValue(true),
                             nonEmptyText(data.value(QStringLiteral("note"))),
                             nonEmptyText(data.value(QStringLiteral("emoji")))};
  return PresenceChanged{userId.toString(), std::move(presence)};
}

std::optional<PresenceStreamEvent> decodePresenceChanged(const QString& frame) {
  const std::optional<QJsonObject> o = frameObject(frame);
  return o ? decodePresenceChanged(*o) : std::nullopt;
}

std::optional<PresenceStreamEvent> decodeConfigChanged(const QString& frame) {
  const std::optional<QJsonObject> o = frameObject(frame);
  return o ? decodeConfigChanged(*o) : std::nullopt;
}

std::optional<PresenceStreamEvent> decodeConfigChanged(const QJsonObject& frame) {
  if (std::optional<PresenceStreamEvent> presence = decodePresenceChanged(frame)) return presence;
  const std::optional<QJsonObject> event = eventOf(frame, QLatin1StringView("config.changed"));
  if (!event) return std::nullopt;
  const QJsonValue data = event->value(QStringLiteral("data"));
  if (!data.isObject()) return std::nullopt;
  const QString entity = data.toObject().value(QStringLiteral("entity")).toString();
  if (entity == u"user_status_state" || entity == u"user_status_schedule") return MyStatusChanged{};
  if (entity == u"user" || entity == u"extension" || entity == u"department") return DirectoryChanged{};
  return std::nullopt;
}

qsizetype PresenceMap::size() const {
  qsizetype n = 0;
  for (const Part& p : parts_) n += p.size();
  return n;
}

QStringList PresenceMap::changed(const PresenceMap& before, const PresenceMap& after, qsizetype most) {
  QStringList out;
  for (size_t i = 0; i < kParts && out.size() <= most; ++i) {
    const Part& was = before.parts_[i];
    const Part& now = after.parts_[i];
    if (was.isSharedWith(now)) continue;
    for (auto it = now.cbegin(); it != now.cend() && out.size() <= most; ++it) {
      const auto old = was.constFind(it.key());
      if (old == was.constEnd() || !(*old == it.value())) out.append(it.key());
    }
    for (auto it = was.cbegin(); it != was.cend() && out.size() <= most; ++it)
      if (!now.contains(it.key())) out.append(it.key());
  }
  return out;
}

const platform::NotifierProvider<RefreshCounter> statusRefreshCounter(QStringLiteral("statusRefreshCounter"));
const platform::NotifierProvider<RefreshCounter> directoryRefreshCounter(QStringLiteral("directoryRefreshCounter"));

DirectoryPresenceState DirectoryPresenceNotifier::build(platform::Ref& ref) {
  // A new account (a new repository) starts from an empty map and loads its own snapshot.
  (void)ref.watch(appRepositoryProvider);
  touched_.clear();
  platform::detach(refresh(), QStringLiteral("[contacts] presence snapshot"));
  return {};
}

void DirectoryPresenceNotifier::onFrame(const QString& frame) {
  if (std::optional<PresenceStreamEvent> event = decodeConfigChanged(frame)) handle(*event);
}

void DirectoryPresenceNotifier::handle(const PresenceStreamEvent& event) {
  if (const auto* changed = std::get_if<PresenceChanged>(&event)) {
    touched_.insert(changed->userId);
    DirectoryPresenceState next = state();
    next.presence.insert(changed->userId, changed->presence);
    setState(std::move(next));
  } else if (std::holds_alternative<MyStatusChanged>(event)) {
    ref().readNotifier(statusRefreshCounter).bump();
  } else if (std::holds_alternative<DirectoryChanged>(event)) {
    ref().readNotifier(directoryRefreshCounter).bump();
  } else if (std::holds_alternative<PresenceStreamDown>(event)) {
    DirectoryPresenceState next = state();
    next.live = false;
    setStateIfChanged(std::move(next));
  } else if (std::holds_alternative<PresenceStreamUp>(event)) {
    touched_.clear();
    DirectoryPresenceState next = state();
    next.live = true;
    setStateIfChanged(std::move(next));
    platform::detach(refresh(), QStringLiteral("[contacts] presence snapshot"));
  }
}

QCoro::Task<void> DirectoryPresenceNotifier::refresh() {
  // Ends at a rebuild too, so an old account's reply is dropped.
  const platform::AliveGuard alive = ref().alive();
  const std::shared_ptr<AppRepository> repository = ref().read(appRepositoryProvider);
  PresenceSnapshot snapshot;
  try {
    QCoro::Task<PresenceSnapshot> fetching = repository->fetchPresence();
    snapshot = co_await std::move(fetching);
  } catch (const std::exception& e) {
    // The map stays as it was; the next subscription or refresh tries again.
    qInfo().noquote() << "[contacts] presence snapshot not loaded:" << e.what();
    co_return;
  }
  if (!alive || !hasState()) co_return;
  DirectoryPresenceState next = state();
  for (const PresenceEntry& row : snapshot.items) {
    const std::optional<PresenceStatus> status = presenceStatusFromWire(row.status);
    if (!status || touched_.contains(row.userId)) continue;
    next.presence.insert(row.userId, DirectoryPresence{*status, row.onCall, row.mobile, row.note, row.emoji});
  }
  if (snapshot.truncated)
    qWarning().noquote() << "[contacts] the presence snapshot is truncated; colleagues beyond it show their last"
                         << "known presence";
  next.snapshotTruncated = snapshot.truncated;
  setStateIfChanged(std::move(next));
}

QCoro::Task<void> DirectoryPresenceNotifier::refreshPresence() {
  touched_.clear();
  return refresh();
}

const platform::NotifierProvider<DirectoryPresenceNotifier> directoryPresenceProvider(
    QStringLiteral("directoryPresenceProvider"));

}  // namespace tarn::contacts

namespace tarn::contacts {

const platform::Provider<bool> presenceFeedProvider(QStringLiteral("presenceFeedProvider"), [](platform::Ref& ref) {
  if (!ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); })))
    return false;
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  if (!hub) return false;
  platform::ProviderContainer& container = ref.container();
  const platform::AliveGuard build = ref.alive();
  ref.keep(core::openEventStream<PresenceStreamEvent>(
      *hub, kPresenceStreamTopics, [](const QJsonObject& frame) { return decodeConfigChanged(frame); },
      [&container, build](const core::StreamItem<PresenceStreamEvent>& item) {
        if (!build) return;
        DirectoryPresenceNotifier& presence = container.readNotifier(directoryPresenceProvider);
        if (std::holds_alternative<core::StreamConnected>(item))
          presence.onStreamUp();
        else if (std::holds_alternative<core::StreamDisconnected>(item))
          presence.onStreamDown();
        else
          presence.handle(std::get<PresenceStreamEvent>(item));
      }));
  return true;
});

QString presenceDot(const DirectoryPresence* presence) {
  if (!presence) return QStringLiteral("offline");
  if (presence->onCall) return QStringLiteral("busy");
  switch (presence->status) {
    case PresenceStatus::available:
      return QStringLiteral("available");
    case PresenceStatus::doNotDisturb:
      return QStringLiteral("dnd");
    case PresenceStatus::away:
    case PresenceStatus::lunch:
    case PresenceStatus::businessTrip:
      return QStringLiteral("away");
    case PresenceStatus::offline:
      break;
  }
  return QStringLiteral("offline");
}

}  // namespace tarn::contacts
