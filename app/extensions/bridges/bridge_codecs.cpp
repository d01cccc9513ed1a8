/*
 * Decodes the loosely typed maps a host sends into the focus configs and memos, encodes those
 * back, and builds call log entries, car rows and car labels. Each read task goes through readDnd
 * for the raw reply and hands it to the matching decoder. A failed read and a malformed reply
 * therefore end alike, in a default config or no memo. Encoders and decoders share their key
 * names, so a key changed in one has to change in the other. Nothing is remembered between calls.
 */
#include "app/extensions/bridges/bridge_codecs.h"

#include "app/call/phone/deferred_dialer.h"
#include "app/extensions/bridges/host_bridges.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/host_map.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::extensions {

namespace {

// Folds an empty text into an absent one, so callers test one condition: an empty statusId means
// no chosen status, and an empty appliedId means no memo.
std::optional<QString> nonEmptyText(const QVariantMap& map, QStringView key) {
  const std::optional<QString> text = platform::hostText(map, key);
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

// True unless the value is exactly false.
bool flagDefaultOn(const QVariantMap& map, QStringView key) {
  // A missing key gives an invalid value, whose type is not Bool, so it counts as on. So do the
  // text "false" and the number 0.
  const QVariant v = map.value(key.toString());
  return !(v.typeId() == QMetaType::Bool && !v.toBool());
}

// The key stays in the map with a null value rather than being left out.
QVariant textOrNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

// An unknown mode counts as absent and the caller picks the consequence: a config falls back to
// "dnd", a memo without a valid applied mode is dropped.
std::optional<QString> modeOf(const QVariantMap& map, QStringView key) {
  const std::optional<QString> text = platform::hostText(map, key);
  if (!text || !isAssistantModeWire(*text)) return std::nullopt;
  return text;
}

}  // namespace

bool isAssistantModeWire(const QString& mode) {
  // Built on the first call and kept. The comparison is case-sensitive, so "DND" is not a mode.
  static const QStringList modes{QStringLiteral("screen"), QStringLiteral("dnd"), QStringLiteral("business"),
                                 QStringLiteral("spam_only"), QStringLiteral("auto")};
  return modes.contains(mode);
}

DeviceDndConfig deviceDndConfigOf(const QVariant& reply) {
  // A reply that is no map is decoded as an empty one, which gives no statusId and leaves restore
  // on.
  const QVariantMap map = platform::hostMap(reply).value_or(QVariantMap{});
  DeviceDndConfig c;
  c.enabled = platform::hostFlag(map, u"enabled");
  c.statusId = nonEmptyText(map, u"statusId");
  c.restore = flagDefaultOn(map, u"restore");
  return c;
}

QVariantMap deviceDndConfigMap(const DeviceDndConfig& c) {
  return {{"enabled", c.enabled}, {"statusId", textOrNull(c.statusId)}, {"restore", c.restore}};
}

std::optional<DeviceDndMemo> deviceDndMemoOf(const QVariant& reply) {
  const std::optional<QVariantMap> map = platform::hostMap(reply);
  if (!map) return std::nullopt;
  const std::optional<QString> applied = nonEmptyText(*map, u"appliedId");
  // The applied id is what makes a memo; a previous id alone gives none, while a missing previous
  // id is kept as none.
  if (!applied) return std::nullopt;
  return DeviceDndMemo{*applied, nonEmptyText(*map, u"previousId")};
}

QVariant deviceDndMemoMap(const std::optional<DeviceDndMemo>& memo) {
  if (!memo) return {};
  return QVariantMap{{"appliedId", memo->appliedId}, {"previousId", textOrNull(memo->previousId)}};
}

AssistantDndConfig assistantDndConfigOf(const QVariant& reply) {
  const QVariantMap map = platform::hostMap(reply).value_or(QVariantMap{});
  AssistantDndConfig c;
  c.enabled = platform::hostFlag(map, u"enabled");
  // The fallback has to be a mode that isAssistantModeWire accepts, or a config written back would
  // not read the same.
  c.mode = modeOf(map, u"mode").value_or(QStringLiteral("dnd"));
  c.restore = flagDefaultOn(map, u"restore");
  return c;
}

QVariantMap assistantDndConfigMap(const AssistantDndConfig& c) {
  return {{"enabled", c.enabled}, {"mode", c.mode}, {"restore", c.restore}};
}

std::optional<AssistantDndMemo> assistantDndMemoOf(const QVariant& reply) {
  const std::optional<QVariantMap> map = platform::hostMap(reply);
  if (!map) return std::nullopt;
  const std::optional<QString> applied = modeOf(*map, u"appliedMode");
  // Only the applied mode is required. An unknown previous mode is dropped on its own and the rest
  // of the memo survives.
  if (!applied) return std::nullopt;
  return AssistantDndMemo{*applied, platform::hostFlag(*map, u"previousOn"), modeOf(*map, u"previousMode")};
}

QVariant assistantDndMemoMap(const std::optional<AssistantDndMemo>& memo) {
  if (!memo) return {};
  return QVariantMap{{"appliedMode", memo->appliedMode},
                     {"previousOn", memo->previousOn},
                     {"previousMode", textOrNull(memo->previousMode)}};
}

namespace {
// The method name is taken by value because the coroutine may outlive the caller's string while
// suspended. The hub is a reference and must outlive the task.
QCoro::Task<std::optional<QVariant>> readDnd(platform::ChannelHub& hub, QString method) {
  try {
    auto call = hub.invoke(QString::fromLatin1(kDeviceDndChannel), method);
    const QVariant reply = co_await std::move(call);
    // Holds a value even when the reply is null, so nullopt is left to mean that the call failed.
    std::optional<QVariant> out = reply;
    co_return out;
  } catch (const std::exception&) {
    // The failure ends here, so the four readers need no handler of their own; an exception not
    // derived from std::exception still passes.
    platform::noteHandledFailure("extensions.bridges", "the device's do-not-disturb state reads as unknown");
    co_return std::nullopt;
  }
}
}  // namespace

QCoro::Task<DeviceDndConfig> readDeviceDndConfig(platform::ChannelHub& hub) {
  auto reading = readDnd(hub, QStringLiteral("config"));
  const std::optional<QVariant> reply = co_await std::move(reading);
  const DeviceDndConfig config = reply ? deviceDndConfigOf(*reply) : DeviceDndConfig{};
  co_return config;
}

QCoro::Task<std::optional<DeviceDndMemo>> readDeviceDndMemo(platform::ChannelHub& hub) {
  auto reading = readDnd(hub, QStringLiteral("memo"));
  const std::optional<QVariant> reply = co_await std::move(reading);
  const std::optional<DeviceDndMemo> memo = reply ? deviceDndMemoOf(*reply) : std::nullopt;
  co_return memo;
}

QCoro::Task<AssistantDndConfig> readAssistantFocusConfig(platform::ChannelHub& hub) {
  auto reading = readDnd(hub, QStringLiteral("assistantConfig"));
  const std::optional<QVariant> reply = co_await std::move(reading);
  const AssistantDndConfig config = reply ? assistantDndConfigOf(*reply) : AssistantDndConfig{};
  co_return config;
}

QCoro::Task<std::optional<AssistantDndMemo>> readAssistantDndMemo(platform::ChannelHub& hub) {
  auto reading = readDnd(hub, QStringLiteral("assistantMemo"));
  const std::optional<QVariant> reply = co_await std::move(reading);
  const std::optional<AssistantDndMemo> memo = reply ? assistantDndMemoOf(*reply) : std::nullopt;
  co_return memo;
}

// Method and argument are copies held by the coroutine across the wait. The task completes
// normally after a failure too, so the awaiter cannot tell whether the host took the change.
QCoro::Task<void> writeDeviceDnd(platform::ChannelHub& hub, QString method, QVariant argument) {
  try {
    auto call = hub.invoke(QString::fromLatin1(kDeviceDndChannel), method, argument);
    co_await std::move(call);
  } catch (const std::exception&) {
    platform::noteHandledFailure("extensions.bridges", "the device's do-not-disturb state was not changed");
  }
}

std::optional<QVariantMap> callLogEntryFor(const call::CallInfo& ended, const QDateTime& now) {
  const QString number = ended.remoteNumber.trimmed();
  if (number.isEmpty()) return std::nullopt;
  // The time passed in counts as the end of the call: connected 61,900 ms before it gives 61
  // seconds, the rest being cut off. A call that never connected counts 0.
  qint64 connectedMs = ended.connectedAt ? ended.connectedAt->msecsTo(now) : 0;
  // If the clock was set back during the call, the difference is negative and becomes 0.
  connectedMs = std::max<qint64>(0, connectedMs);
  QString kind;
  qint64 seconds = connectedMs / 1000;
  // Tested before the connection, so an unanswered outgoing call is still "outgoing", with 0
  // seconds.
  if (ended.direction == call::CallDirection::outgoing) {
    kind = QStringLiteral("outgoing");
  } else if (!ended.connectedAt) {
    // The user did take this call, elsewhere; going on would log it as missed.
    if (ended.endReason == types::CallEndReason::answeredElsewhere) return std::nullopt;
    const bool refused =
        ended.endReason == types::CallEndReason::rejected || ended.endReason == types::CallEndReason::declined;
    kind = refused ? QStringLiteral("rejected") : QStringLiteral("missed");
    seconds = 0;
  } else {
    kind = QStringLiteral("incoming");
  }
  // An invalid start time is written as 0.
  const qint64 startMs = ended.startedAt.isValid() ? ended.startedAt.toMSecsSinceEpoch() : 0;
  return QVariantMap{{"kind", kind},
                     {"number", number},
                     {"name", ended.remoteName.value_or(QString())},
                     {"startMs", startMs},
                     {"durationS", seconds}};
}

QList<CarRecent> carRecentsOf(const QList<recents::CallRecord>& records,
                              const QHash<QString, QString>& colleagueNames) {
  QList<CarRecent> out;
  for (const recents::CallRecord& r : records) {
    // The limit counts rows kept, not records seen: with 15 records and two without a usable
    // number among the first 14, the list still gets 12. Records are not sorted here, so the
    // caller's order decides which ones make it.
    if (out.size() >= kCarListMax) break;
    const bool outbound = r.direction == u"outbound";
    // The other party is the callee of an outbound call and otherwise the caller; the E.164 form
    // wins when there is one.
    const QString raw = outbound ? (r.calleeE164.isEmpty() ? r.callee : r.calleeE164)
                                 : (r.callerE164.isEmpty() ? r.caller : r.callerE164);
    const std::optional<QString> number = call::cleanDialNumber(raw);
    if (!number) continue;
    // An outbound record's caller name is not the other party's, so only the colleague map is
    // asked. The lookup uses the cleaned number, so the map's keys must be cleaned alike. No match
    // gives an empty text, which sanitizeWidgetText turns into none.
    const QString name = outbound || r.callerName.isEmpty() ? colleagueNames.value(*number) : r.callerName;
    CarRecent row;
    row.number = *number;
    row.name = sanitizeWidgetText(name);
    // Blocked inbound calls, and directions other than the two tested, show as incoming rather
    // than missed.
    if (outbound)
      row.kind = CarCallKind::outgoing;
    else if (r.direction == u"inbound" && r.disposition != u"answered" && !r.isBlocked())
      row.kind = CarCallKind::missed;
    else
      row.kind = CarCallKind::incoming;
    row.startedAt = r.startTime.toLocalTime();
    out.append(row);
  }
  return out;
}

QString carVoicemailFileName(const QString& messageId) {
  // Dots and slashes are replaced too, so "a/b.1" becomes "a_b_1.wav" and the name stays a single
  // path component.
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_-]"));
  QString name = messageId;
  name.replace(other, QStringLiteral("_"));
  return name + QStringLiteral(".wav");
}

QVariantMap carLabels(const std::function<std::optional<QString>(const QString& key)>& text) {
  // Left is the name the car screen gets, right the catalogue key looked up for it.
  static const std::pair<const char*, const char*> kLabels[] = {
      {"recents", "app.car.tab.recents"},
      {"favorites", "app.car.tab.favorites"},
      {"voicemail", "app.car.tab.voicemail"},
      {"emptyRecents", "app.car.empty.recents"},
      {"emptyFavorites", "app.car.empty.favorites"},
      {"emptyVoicemail", "app.car.empty.voicemail"},
      {"missed", "app.car.kind.missed"},
      {"incoming", "app.car.kind.incoming"},
      {"outgoing", "app.car.kind.outgoing"},
      {"newMessage", "app.car.voicemail_new"},
      {"unknown", "app.car.unknown"},
      {"signedOut", "app.car.signed_out"},
  };
  QVariantMap out;
  // A key without a text leaves its label out of the map, while an empty text is still inserted.
  for (const auto& [name, key] : kLabels)
    if (const std::optional<QString> t = text(QString::fromLatin1(key))) out.insert(QString::fromLatin1(name), *t);
  return out;
}

}  // namespace tarn::extensions
