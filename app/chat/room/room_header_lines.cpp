/*
 * Builds the short status lines of a room as a text key with its arguments, leaving the wording to
 * whoever shows them. The functions keep no state: the time, the user's id and the last-seen
 * formatters are passed in, and a line that does not apply comes back as nullopt. membersLine()
 * differs in giving finished text.
 */
#include "app/chat/room/room_header_lines.h"

#include <QtCore/QLocale>

#include <algorithm>

namespace tarn::chat {

namespace {
QDateTime localMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }
}  // namespace

std::optional<HeaderLine> presenceLine(const std::optional<RoomPresenceView::Peer>& presence, const QDateTime& now,
                                       const TimeFormat& formatDate, const TimeFormat& formatTime) {
  if (!presence) return std::nullopt;
  if (presence->online) return HeaderLine{QStringLiteral("app.chat_wa.online"), {}};
  if (!presence->lastSeenAt) return std::nullopt;
  const QDateTime seen = presence->lastSeenAt->dateTime().toLocalTime();
  const QDateTime today = localMidnight(now.toLocalTime().date());
  const QDateTime day = localMidnight(seen.date());
  const QVariantMap args{{QStringLiteral("time"), formatTime(seen)}, {QStringLiteral("date"), formatDate(seen)}};
  if (day < today) {
    // Local midnights are not 24 hours apart when the clocks change: yesterday can begin 23 or 25
    // hours before today. The day before it begins about 47 hours back at the least, so the
    // 36-hour limit separates the two.
    const qint64 apartMs = day.msecsTo(today);
    const bool yesterday = day == today.addSecs(-24 * 3600) || apartMs < 36LL * 3600 * 1000;
    return HeaderLine{
        yesterday ? QStringLiteral("app.chat_wa.last_seen_yesterday") : QStringLiteral("app.chat_wa.last_seen_on"),
        args};
  }
  return HeaderLine{QStringLiteral("app.chat_wa.last_seen_today"), args};
}

std::optional<HeaderLine> createdByLine(const std::optional<ChatRoomDetail>& detail, const QString& myUserId) {
  if (!detail || detail->room.kind != u"group" || detail->room.systemChannel || !detail->room.createdBy)
    return std::nullopt;
  const QString creator = *detail->room.createdBy;
  if (creator == myUserId) return HeaderLine{QStringLiteral("app.chat_members.created_by_you"), {}};
  // A creator who is no longer a member, or whose name is blank, is not matched here and falls to
  // the unknown line.
  for (const ChatMember& m : detail->members) {
    const QString name = m.displayName.trimmed();
    if (m.userId == creator && !name.isEmpty())
      return HeaderLine{QStringLiteral("app.chat_members.created"), {{QStringLiteral("actor"), name}}};
  }
  return HeaderLine{QStringLiteral("app.chat_members.created_unknown"), {}};
}

// For " bob", "Anna" and the user, with "You" and ", ", the result is "Anna, bob, You". The sort
// is stable, so names equal but for case keep the members' order.
QString membersLine(const QList<ChatMember>& members, const QString& myUserId, const QString& you,
                    const QString& separator) {
  QStringList names;
  bool mine = false;
  for (const ChatMember& m : members) {
    if (m.userId == myUserId) {
      mine = true;
      continue;
    }
    const QString name = m.displayName.trimmed();
    if (!name.isEmpty()) names.append(name);
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  if (mine) names.append(you);
  return names.join(separator);
}

std::optional<HeaderLine> outOfOfficeAnswer(const ChatMessage& sent, const std::optional<ChatRoomDetail>& detail) {
  if (!sent.outOfOffice || sent.outOfOffice->isEmpty()) return std::nullopt;
  const OutOfOfficeNotice& away = sent.outOfOffice->first();
  // Starts as the id, so the line still names someone when there is no detail or the member's name
  // is blank.
  QString name = away.userId;
  if (detail)
    for (const ChatMember& m : detail->members)
      if (m.userId == away.userId && !m.displayName.trimmed().isEmpty()) name = m.displayName.trimmed();
  const QString date = QLocale().toString(away.until.dateTime().toLocalTime().date(), QLocale::ShortFormat);
  return HeaderLine{
      QStringLiteral("app.chat_collab.ooo_answer"),
      {{QStringLiteral("name"), name}, {QStringLiteral("date"), date}, {QStringLiteral("note"), away.message}}};
}

}  // namespace tarn::chat
