/*
 * Builds the link lists, label and texts for a shared place, and works out how a live share
 * changes over time. The link functions share formatCoordinate and displayLabel, so a place reads
 * the same in each URL. The live share functions take the current time or remaining seconds as
 * arguments and return new values, leaving the share passed in unchanged. A caller can therefore
 * keep its current share when an event yields none.
 */
#include "app/chat/media/location_links.h"

#include <QtCore/QUrl>

#include <cmath>

namespace tarn::chat::media {

namespace {

const QString kApple = QStringLiteral("https://maps.apple.com/");
const QString kOsm = QStringLiteral("https://www.openstreetmap.org/");
const QString kGoogle = QStringLiteral("https://www.google.com");

// A URI component: everything but letters, digits and - _ . ! ~ * ' ( ) as %XX (a space %20).
QString encodeComponent(const QString& text) {
  // Qt itself leaves letters, digits and - . _ ~ as they are; the second argument adds the other
  // marks that must stay. The result is plain ASCII, so Latin-1 loses nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

}  // namespace

QString formatCoordinate(double degrees) {
  QString text = QString::number(degrees, 'f', 6);
  // A tiny negative such as -0.0000001 rounds to "-0.000000": 9 characters, 7 of them zeros, and 9
  // - 2 = 7, so the sign goes. "-10.000000" has 10 characters and 7 zeros, not 8, and keeps it.
  if (text.startsWith(u'-') && text.mid(1).count(u'0') == text.size() - 2) text.remove(0, 1);  // -0.000000
  return text;
}

QString displayLabel(const ChatLocation& location) { return location.label.value_or(QString()).trimmed(); }

QStringList mapLinks(const ChatLocation& location) {
  const QString lat = formatCoordinate(location.lat);
  const QString lon = formatCoordinate(location.lon);
  const QString label = displayLabel(location);
  // Without a label the coordinates become the search text, and their comma is encoded as %2C
  // here, unlike the one in ll.
  const QString q = encodeComponent(label.isEmpty() ? lat + u',' + lon : label);
  return {kApple + QStringLiteral("?ll=") + lat + u',' + lon + QStringLiteral("&q=") + q,
          kOsm + QStringLiteral("?mlat=") + lat + QStringLiteral("&mlon=") + lon + QStringLiteral("#map=17/") + lat +
              u'/' + lon};
}

QStringList directionsLinks(const ChatLocation& location) {
  const QString lat = formatCoordinate(location.lat);
  const QString lon = formatCoordinate(location.lon);
  return {kApple + QStringLiteral("?daddr=") + lat + u',' + lon + QStringLiteral("&dirflg=d"),
          kGoogle + QStringLiteral("/maps/dir/?api=1&destination=") + lat + QStringLiteral("%2C") + lon};
}

QString centreCoordinatesText(double lat, double lon) {
  return QString::number(lat, 'f', 5) + QStringLiteral(", ") + QString::number(lon, 'f', 5);
}

LiveEnds liveEndsText(qint64 remainingSeconds) {
  // Rounds up to whole minutes: 61 s gives (61 + 59) / 60 = 2. A share past its end gives 0, which
  // the last line shows as 1 minute.
  const qint64 minutes = remainingSeconds <= 0 ? 0 : (remainingSeconds + 59) / 60;
  // 3540 s is still 59 minutes, while 3541 s is 60 and becomes 1 hour. Hours are rounded to the
  // nearest: 89 minutes give 1, 90 give 2.
  if (minutes > 59) return {QStringLiteral("app.chatloc.live_ends_hours"), std::llround(double(minutes) / 60.0)};
  return {QStringLiteral("app.chatloc.live_ends_minutes"), std::max<qint64>(1, minutes)};
}

bool isLiveNow(const LiveLocationShare& share, const QDateTime& now) {
  // Milliseconds times 1000 match the microseconds of expiresAt. At the exact moment of expiry the
  // share is no longer live.
  return share.isActive() && now.toMSecsSinceEpoch() * 1000 < share.expiresAt.micros();
}

std::optional<LiveLocationShare> applyLiveLocationEvent(const QString& type, const QJsonObject& data,
                                                        const LiveLocationShare& current, const QDateTime& now) {
  if (type != u"chat.live_location") return std::nullopt;
  for (const char* key : {"session_id", "room_id", "message_id", "sharer_user_id", "state"})
    if (!data.value(QLatin1String(key)).isString()) return std::nullopt;
  if (data.value(QStringLiteral("session_id")).toString() != current.sessionId) return std::nullopt;
  const QJsonValue expires = data.value(QStringLiteral("expires_at_ms"));
  if (!expires.isDouble()) return std::nullopt;
  const QDateTime expiresAt = QDateTime::fromMSecsSinceEpoch(qint64(expires.toDouble()), Qt::UTC);
  if (!expiresAt.isValid()) return std::nullopt;
  LiveLocationShare next = current;
  next.sessionId = data.value(QStringLiteral("session_id")).toString();
  next.roomId = data.value(QStringLiteral("room_id")).toString();
  next.messageId = data.value(QStringLiteral("message_id")).toString();
  next.userId = data.value(QStringLiteral("sharer_user_id")).toString();
  next.state = data.value(QStringLiteral("state")).toString();
  next.expiresAt = ChatTime::fromDateTime(expiresAt);
  // A state other than "active" ends the share. An end time already known is kept, so a repeated
  // event does not move it; "active" clears it.
  if (next.state != u"active")
    next.endedAt = current.endedAt ? current.endedAt : std::optional<ChatTime>(ChatTime::fromDateTime(now.toUTC()));
  else
    next.endedAt.reset();
  auto number = [&](const char* key) -> std::optional<double> {
    const QJsonValue v = data.value(QLatin1String(key));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
  };
  // A missing or non-numeric position or accuracy keeps the last known value, but heading and
  // speed are cleared, since they describe one moment only.
  if (const auto v = number("lat")) next.lat = v;
  if (const auto v = number("lon")) next.lon = v;
  if (const auto v = number("accuracy_m")) next.accuracyM = v;
  next.heading = number("heading");
  next.speed = number("speed");
  if (const auto at = number("at_ms")) {
    const QDateTime point = QDateTime::fromMSecsSinceEpoch(qint64(*at), Qt::UTC);
    if (!point.isValid()) return std::nullopt;
    next.pointAt = ChatTime::fromDateTime(point);
  }
  return next;
}

bool takesNewerShare(const LiveLocationShare& current, const LiveLocationShare& incoming) {
  if (!current.isActive() && incoming.isActive()) return false;
  // An active update needs a strictly later position time once the shown share has one, so an
  // equal time is refused. An update that is not active skips this test and is taken.
  if (incoming.isActive() && current.pointAt &&
      (!incoming.pointAt || !(current.pointAt->micros() < incoming.pointAt->micros())))
    return false;
  return true;
}

LiveLocationShare stoppedShareCopy(const LiveLocationShare& share, const QDateTime& now) {
  LiveLocationShare copy = share;
  copy.state = QStringLiteral("stopped");
  copy.endedAt = ChatTime::fromDateTime(now.toUTC());
  return copy;
}

}  // namespace tarn::chat::media
