// The header's line under the room title: the peer's presence by local calendar day and the
// members of a group room.
#include "app/chat/room/room_header_lines.h"

#include "tests/chat/room/local_zone.h"

#include <gtest/gtest.h>

namespace {

using namespace tarn::chat;

// The trailing Z in the strings makes Qt::ISODate parse them as UTC, so the instant doesn't depend
// on the zone in force. A malformed string would give an invalid QDateTime, not an error.
QDateTime utc(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

// The first field is the online flag. It is false here, so the answer has to come from the
// last-seen time.
std::optional<RoomPresenceView::Peer> seenAt(const char* at) {
  return RoomPresenceView::Peer{false, ChatTime::fromDateTime(utc(at))};
}

// These two formatters are passed to presenceLine and print the value as it comes, with no zone
// conversion. The local times expected below therefore also prove that the value is already local
// when it reaches them.
QString date(const QDateTime& t) { return t.date().toString(Qt::ISODate); }
QString time(const QDateTime& t) { return t.time().toString(QStringLiteral("HH:mm")); }

TEST(HeaderLines, ThePeersPresenceCountsLocalCalendarDays) {
  // The expected keys and times hold for Berlin only, at UTC+2 in summer and UTC+1 in winter.
  // 21:59Z on 10 June is 23:59 there, so it counts as yesterday although it is only about ten
  // hours before now.
  LocalZone zone("Europe/Berlin");
  struct Case {
    const char* seen;
    const char* now;
    const char* key;
    const char* shownTime;
  };
  // 2026-03-29 is 23 hours long in Berlin; 2026-10-25 is 25 hours long.
  const Case cases[] = {
      {"2026-06-10T21:59:00Z", "2026-06-11T08:00:00Z", "app.chat_wa.last_seen_yesterday", "23:59"},
      {"2026-06-09T10:00:00Z", "2026-06-11T08:00:00Z", "app.chat_wa.last_seen_on", "12:00"},
      {"2026-06-11T06:30:00Z", "2026-06-11T08:00:00Z", "app.chat_wa.last_seen_today", "08:30"},
      {"2026-06-11T22:30:00Z", "2026-06-11T08:00:00Z", "app.chat_wa.last_seen_today", "00:30"},  // clock skew
      {"2026-03-29T10:00:00Z", "2026-03-30T08:00:00Z", "app.chat_wa.last_seen_yesterday", "12:00"},
      {"2026-03-28T10:00:00Z", "2026-03-29T08:00:00Z", "app.chat_wa.last_seen_yesterday", "11:00"},
      {"2026-10-25T10:00:00Z", "2026-10-26T08:00:00Z", "app.chat_wa.last_seen_yesterday", "11:00"},
      {"2026-10-24T10:00:00Z", "2026-10-26T08:00:00Z", "app.chat_wa.last_seen_on", "12:00"},
  };
  // In the clock skew row the peer was seen at 00:30 on 12 June, local time, while now is 10:00 on
  // 11 June. A day in the future still reads as today.
  for (const Case& c : cases) {
    const std::optional<HeaderLine> line = presenceLine(seenAt(c.seen), utc(c.now), date, time);
    // Stops the test before an empty optional is dereferenced; the streamed text tells which row
    // failed.
    ASSERT_TRUE(line) << c.seen;
    EXPECT_EQ(line->key, QString::fromLatin1(c.key)) << c.seen << " at " << c.now;
    EXPECT_EQ(line->args.value("time").toString(), QString::fromLatin1(c.shownTime)) << c.seen;
  }
  EXPECT_EQ(presenceLine(seenAt("2026-06-09T10:00:00Z"), utc("2026-06-11T08:00:00Z"), date, time)
                ->args.value("date")
                .toString(),
            "2026-06-09");
}

// The online peer's last-seen time equals now, so a last-seen line would be possible too, and the
// online key must win over it.
TEST(HeaderLines, OnlineWinsAndNoPresenceOrTimeGivesNoLine) {
  const QDateTime now = utc("2026-06-11T08:00:00Z");
  EXPECT_EQ(presenceLine(RoomPresenceView::Peer{true, ChatTime::fromDateTime(now)}, now, date, time),
            (HeaderLine{QStringLiteral("app.chat_wa.online"), {}}));
  EXPECT_FALSE(presenceLine(std::nullopt, now, date, time));
  EXPECT_FALSE(presenceLine(RoomPresenceView::Peer{false, std::nullopt}, now, date, time));
}

ChatMember member(const QString& id, const QString& name) {
  ChatMember m;
  m.userId = id;
  m.displayName = name;
  return m;
}

TEST(HeaderLines, MembersAreTrimmedSortedCaseBlindWithYouLast) {
  const QList<ChatMember> members = {member("me", "Zed Me"), member("b", "bob"), member("a", " Ann"),
                                     member("c", "Carla"),   member("d", "  "),  member("e", "Bea")};
  // "Ann" loses its leading space and the blank name "d" is dropped. "bob" sorts between "Bea" and
  // "Carla", where a case-sensitive order would put it after "Carla".
  EXPECT_EQ(membersLine(members, "me", "you", ", "), "Ann, Bea, bob, Carla, you");
  // No member has this id, so "you" doesn't appear and "Zed Me" is sorted like the others.
  EXPECT_EQ(membersLine(members, "nobody", "you", " · "), "Ann · Bea · bob · Carla · Zed Me");
}

}  // namespace

namespace {

TEST(HeaderLines, TheCreatedByLineOpensAGroupsHistoryOnly) {
  // Builds a room whose members are "me", "ann" and a blank-named one. A creator such as "gone" is
  // thus missing from the list, and ends in the same unknown line as the blank name.
  auto detail = [](const QString& kind, std::optional<QString> creator, bool systemChannel) {
    ChatRoomDetail d;
    d.room.kind = kind;
    d.room.createdBy = std::move(creator);
    if (systemChannel) d.room.systemChannel = QStringLiteral("general");
    d.members = {member("me", "Me"), member("ann", "  Ann "), member("blank", " ")};
    return std::optional<ChatRoomDetail>(d);
  };
  struct Case {
    std::optional<ChatRoomDetail> room;
    std::optional<HeaderLine> line;
  };
  const Case cases[] = {
      {detail("group", "me", false), HeaderLine{"app.chat_members.created_by_you", {}}},
      {detail("group", "ann", false), HeaderLine{"app.chat_members.created", {{"actor", "Ann"}}}},
      {detail("group", "blank", false), HeaderLine{"app.chat_members.created_unknown", {}}},
      {detail("group", "gone", false), HeaderLine{"app.chat_members.created_unknown", {}}},
      {detail("group", "ann", true), std::nullopt},
      {detail("group", std::nullopt, false), std::nullopt},
      {detail("direct", "ann", false), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  // Comparing whole optionals checks key and arguments together, and an expected nullopt matches
  // only when no line is returned.
  for (const Case& c : cases) EXPECT_EQ(createdByLine(c.room, "me"), c.line);
}

}  // namespace

TEST(HeaderLines, ASentMessageNamesTheFirstMemberOutOfOfficeWithTheirNote) {
  ChatRoomDetail detail;
  ChatMember ann;
  ann.userId = QStringLiteral("u-ann");
  ann.displayName = QStringLiteral(" Ann ");
  detail.members = {ann};
  const QDateTime until(QDate(2026, 3, 9), QTime(18, 0));
  OutOfOfficeNotice away;
  away.userId = QStringLiteral("u-ann");
  away.until = ChatTime::fromDateTime(until);
  away.message = QStringLiteral("Back on Monday");
  // The copy keeps the same end date and note, so only the user id tells the two notices apart.
  OutOfOfficeNotice other = away;
  other.userId = QStringLiteral("u-zed");
  ChatMessage sent;
  // An unset list and an empty one both give no line.
  EXPECT_FALSE(outOfOfficeAnswer(sent, detail).has_value());
  sent.outOfOffice = QList<OutOfOfficeNotice>{};
  EXPECT_FALSE(outOfOfficeAnswer(sent, detail).has_value());
  sent.outOfOffice = QList<OutOfOfficeNotice>{away, other};
  const std::optional<HeaderLine> line = outOfOfficeAnswer(sent, detail);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->key, "app.chat_collab.ooo_answer");
  EXPECT_EQ(line->args.value("name").toString(), "Ann");
  // The expected date is formatted with the default locale, so the test doesn't depend on the
  // machine's date format.
  EXPECT_EQ(line->args.value("date").toString(), QLocale().toString(until.date(), QLocale::ShortFormat));
  EXPECT_EQ(line->args.value("note").toString(), "Back on Monday");
  // Someone the room's detail does not list is named by their id.
  sent.outOfOffice = QList<OutOfOfficeNotice>{other};
  EXPECT_EQ(outOfOfficeAnswer(sent, std::nullopt)->args.value("name").toString(), "u-zed");
}
