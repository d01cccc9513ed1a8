/*
 * Turns the JSON body of a room INFO message into a ConferenceRoom and answers lookups on its
 * member list. parseRoomEvent checks the envelope first and refuses the whole body when that is
 * wrong, then reads the members one by one and drops just the bad entries. The lookups work on the
 * finished room and change nothing.
 */
#include "app/call/media/conference_room.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

namespace tarn::call {

// The pointer leads into members, so it lasts only as long as this room and its unchanged list.
// With a repeated id the first entry wins; an unknown id gives null.
const RoomMember* ConferenceRoom::member(const QString& id) const {
  for (const RoomMember& m : members)
    if (m.id == id) return &m;
  return nullptr;
}

QList<RoomMember> ConferenceRoom::others() const {
  QList<RoomMember> out;
  for (const RoomMember& m : members)
    if (!self.contains(m.id)) out << m;
  return out;
}

std::optional<ConferenceRoom> parseRoomEvent(const QString& body) {
  if (body.isEmpty()) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  if (o.value(u"event").toString() != u"room" || !o.value(u"room").isString() || !o.value(u"members").isArray())
    return std::nullopt;
  // A JSON number is a double: only a whole one within the exact range counts.
  const QJsonValue seq = o.value(u"seq");
  // A value that is not a number becomes 0.5 and fails the whole-number test just as 7.5 does,
  // while 7.0 passes as 7.
  const double s = seq.toDouble(0.5);
  if (!seq.isDouble() || std::floor(s) != s || std::fabs(s) > 9007199254740992.0) return std::nullopt;
  ConferenceRoom room;
  room.roomId = o.value(u"room").toString();
  room.seq = static_cast<qint64>(s);
  if (o.value(u"speaker").isString()) room.speaker = o.value(u"speaker").toString();
  // A missing self reads as an empty array, and others() then returns every member.
  for (const QJsonValue& v : o.value(u"self").toArray())
    if (v.isString()) room.self << v.toString();
  for (const QJsonValue& v : o.value(u"members").toArray()) {
    if (!v.isObject()) continue;
    const QJsonObject m = v.toObject();
    const QString id = m.value(u"id").toString();
    if (!m.value(u"id").isString() || id.isEmpty()) continue;
    RoomMember member;
    member.id = id;
    member.name = m.value(u"name").toString();
    member.number = m.value(u"number").toString();
    member.user = m.value(u"user").toString();
    // toBool(false) is true only for the boolean true.
    member.video = m.value(u"video").toBool(false);
    member.muted = m.value(u"muted").toBool(false);
    member.held = m.value(u"held").toBool(false);
    member.micMuted = m.value(u"mic_muted").toBool(false);
    member.videoOff = m.value(u"video_off").toBool(false);
    member.screen = m.value(u"screen").toBool(false);
    room.members << member;
  }
  return room;
}

}  // namespace tarn::call
