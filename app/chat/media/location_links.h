#pragma once
// Links for a shared place: the place itself (Apple Maps, then OpenStreetMap) and directions to
// it (Apple Maps, then Google Maps), coordinates with six decimals; the shown label; and the
// countdown of a live share. The map itself is the design system's LocationMap.

#include "app/chat/model/chat_message.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::chat::media {

// 48.858370, -0.500000: six decimals, "." and a leading "-".
QString formatCoordinate(double degrees);
// The label trimmed; "" when blank (texts then use app.chat_x.location).
QString displayLabel(const ChatLocation& location);
// Apple Maps place link, then OpenStreetMap at zoom 17: tried in this order.
QStringList mapLinks(const ChatLocation& location);
// Apple Maps driving directions, then Google Maps directions.
QStringList directionsLinks(const ChatLocation& location);
// "47.12346, 8.50000": the picker's centre line.
QString centreCoordinatesText(double lat, double lon);

// The countdown of a live share: the text key and its count.
struct LiveEnds {
  QString key;
  qint64 count = 0;
  bool operator==(const LiveEnds&) const = default;
};
LiveEnds liveEndsText(qint64 remainingSeconds);
bool isLiveNow(const LiveLocationShare& share, const QDateTime& now);
// A "chat.live_location" event applied to the share it is for: the new share, or none when the
// event is for another share or lacks (or mistypes) what it must carry.
std::optional<LiveLocationShare> applyLiveLocationEvent(const QString& type, const QJsonObject& data,
                                                        const LiveLocationShare& current, const QDateTime& now);
// Whether newer message data replaces the share shown: an ended share is not brought back by
// data that says "active", nor an active one by data without a later position time.
bool takesNewerShare(const LiveLocationShare& current, const LiveLocationShare& incoming);
// The share as ended here, now.
LiveLocationShare stoppedShareCopy(const LiveLocationShare& share, const QDateTime& now);

}  // namespace tarn::chat::media
