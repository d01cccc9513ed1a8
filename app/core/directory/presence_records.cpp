/*
 * Turns presence data from the server into typed values, with one table for the status names in
 * both directions. The two sources are treated differently: a malformed snapshot throws
 * DecodeError, while a stream frame that is malformed or of another kind gives none, so one odd
 * frame does not end the stream's handling. Text frames are parsed once and passed to the overload
 * for objects, and decodeConfigChanged() tries a presence event first, so a caller that uses it
 * needs no second decoder.
 */
#include "app/core/directory/colleague_presence.h"

#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <array>
#include <utility>

namespace tarn::contacts {

namespace {

// Both lookups below read this table, so a status added to the enum needs a row here: without one
// it is written as empty text and its name from the server is not recognised.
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
  // Valid JSON with another top level, such as the list [1], gives none just like broken text.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

std::optional<QJsonObject> eventOf(const QJsonObject& o, QLatin1StringView type) {
  // Comparing whole JSON values makes a missing or non-text "op" simply unequal, so no separate
  // type check is needed.
  if (o.value(QStringLiteral("op")) != QJsonValue(QStringLiteral("event"))) return std::nullopt;
  const QJsonValue event = o.value(QStringLiteral("event"));
  if (!event.isObject() || event.toObject().value(QStringLiteral("type")).toString() != type) return std::nullopt;
  return event.toObject();
}

// Absent, null, non-text and empty values all come out as none, so a cleared note and one that was
// never sent look the same to the receiver.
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

// The match is exact, including case: "away" is found, "Away" gives none.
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
  // "items" and "truncated" are both required. Without this check a missing list would read as an
  // empty one, and a reply in the wrong shape would pass for a snapshot with nobody in it.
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
  // An event without a user or with an unknown status is dropped whole, not delivered with a
  // default status.
  if (!userId.isString() || userId.toString().isEmpty() || !status) return std::nullopt;
  // The flags count only when they are the JSON value true; a missing flag, null, 1 or "true"
  // reads as false.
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
  // A missing or non-text entity becomes empty text, which matches no name below and ends as none.
  const QString entity = data.toObject().value(QStringLiteral("entity")).toString();
  // Only the kind of change is passed on, without the event's data. A status state or schedule
  // gives MyStatusChanged; users, extensions and departments give DirectoryChanged.
  if (entity == u"user_status_state" || entity == u"user_status_schedule") return MyStatusChanged{};
  if (entity == u"user" || entity == u"extension" || entity == u"department") return DirectoryChanged{};
  return std::nullopt;
}

}  // namespace tarn::contacts
