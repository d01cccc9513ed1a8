#pragma once
// The room header's line under the title when nobody types: the peer's presence in a direct
// room, the members in a group room; and the answer that a member is out of office.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/public/chat_rooms_service.h"

#include <QtCore/QDateTime>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

namespace tarn::chat {

struct HeaderLine {
  QString key;
  QVariantMap args;  // {time, date} of a last-seen line
  bool operator==(const HeaderLine&) const = default;
};

using TimeFormat = std::function<QString(const QDateTime&)>;

// Online; else the last-seen line by calendar day in local time (yesterday also across a
// daylight-saving change; a time after now counts as today); none without presence or a
// last-seen time.
std::optional<HeaderLine> presenceLine(const std::optional<RoomPresenceView::Peer>& presence, const QDateTime& now,
                                       const TimeFormat& formatDate, const TimeFormat& formatTime);

// The line that opens a group room's history: who created it ("you", a member's name, or an
// unknown creator); none for other rooms, system channels and rooms without a creator.
std::optional<HeaderLine> createdByLine(const std::optional<ChatRoomDetail>& detail, const QString& myUserId);

// The answer to a sent message that found another member out of office: the first of them, by
// name (their id when not a member), until a local date, with their note; none without one.
std::optional<HeaderLine> outOfOfficeAnswer(const ChatMessage& sent, const std::optional<ChatRoomDetail>& detail);

// The other members' names trimmed (blank ones left out) in case-blind order, then `you` when
// the user is a member, joined with the separator.
QString membersLine(const QList<ChatMember>& members, const QString& myUserId, const QString& you,
                    const QString& separator);

}  // namespace tarn::chat
