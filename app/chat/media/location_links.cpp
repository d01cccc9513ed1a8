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
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

}  // namespace

QString formatCoordinate(double degrees) {
  QString text = QString::number(degrees, 'f', 6);
  if (text.startsWith(u'-') && text.mid(1).count(u'0') == text.size() - 2) text.remove(0, 1);  // -0.000000
  return text;
}

QString displayLabel(const ChatLocation& location) { return location.label.value_or(QString()).trimmed(); }

QStringList mapLinks(const ChatLocation& location) {
  const QString lat = formatCoordinate(location.lat);
  const QString lon = formatCoordinate(location.lon);
  const QString label = displayLabel(location);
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
  const qint64 minutes = remainingSeconds <= 0 ? 0 : (remainingSeconds + 59) / 60;
  if (minutes > 59) return {QStringLiteral("app.chatloc.live_ends_hours"), std::llround(double(minutes) / 60.0)};
  return {QStringLiteral("app.chatloc.live_ends_minutes"), std::max<qint64>(1, minutes)};
}

bool isLiveNow(const LiveLocationShare& share, const QDateTime& now) {
  return share.isActive() && now.toMSecsSinceEpoch() * 1000 < share.expiresAt.micros();
}

}  // namespace tarn::chat::media
