#pragma once
// A conference room as the server's mixer describes it to each of its calls, in the room INFO
// body: the user's own member ids, the active speaker and the members in the room's order.
// A later roster of a room replaces the earlier one by its sequence number.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::call {

struct RoomMember {
  QString id;
  QString name;    // "" when absent
  QString number;  // "" when absent
  QString user;    // the member's user id, "" when none
  bool muted = false;
  bool micMuted = false;
  bool videoOff = false;
  bool held = false;
  bool video = false;
  bool screen = false;
  bool operator==(const RoomMember&) const = default;
};

struct ConferenceRoom {
  QStringList self;  // the user's own member ids
  std::optional<QString> speaker;
  QList<RoomMember> members;
  QString roomId;
  qint64 seq = 0;
  const RoomMember* member(const QString& id) const;
  // The members that are not the user's own, in the room's order.
  QList<RoomMember> others() const;
  bool operator==(const ConferenceRoom&) const = default;
};

inline constexpr const char* kRoomType = "application/vnd.radaror.room+json";

// None unless a JSON object with "event" "room", a text "room", a whole number "seq" and a list
// "members"; members without a non-empty text "id" are skipped, a flag is set only by true.
std::optional<ConferenceRoom> parseRoomEvent(const QString& body);

}  // namespace tarn::call
