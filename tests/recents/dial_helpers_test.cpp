/*
 * Checks the small helpers behind the dialer and the tray: matching typed keypad digits to
 * colleagues, the two tones of a key, the tray's recent calls with its missed count, and splitting
 * a name. The tests share no state: each builds its input, calls a helper and compares the result.
 */
#include "app/core/history/dial_helpers.h"

#include <gtest/gtest.h>

using namespace tarn::recents;

TEST(DialMatches, TypedDigitsAgainstNumbersAndNames) {
  const DialColleague jane{QStringLiteral("Jane"), QStringLiteral("230")};
  const DialColleague leoJa{QStringLiteral("Leo Ja"), QStringLiteral("231")};
  const DialColleague leon{QStringLiteral("Leon"), QStringLiteral("232")};
  const DialColleague zoe{QString::fromUtf8("Zoë"), QStringLiteral("241")};
  // Keypad digits spell the start of a word in the name: 52 is J-A, so it finds Jane and the Ja of
  // Leo Ja, while Leon starts with 53. One digit alone, as 5 for Jane, is too little for a name.
  // The number matches from its start, as 23 in 230.
  struct Case {
    DialColleague colleague;
    const char* typed;
    bool match;
  } cases[] = {
      {jane, "52", true}, {leoJa, "52", true}, {leon, "52", false}, {jane, "5", false},
      {zoe, "963", true}, {jane, "23", true},  {jane, "2a", false}, {leon, "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(colleagueMatchesTyped(c.colleague, QString::fromUtf8(c.typed)), c.match)
        << c.colleague.name.toStdString() << " / " << c.typed;
  // A number match comes first, even after a name match in the list.
  const DialColleague byName{QStringLiteral("Anna Berg"), QStringLiteral("500")};  // "2662" spells Anna
  const DialColleague byNumber{QStringLiteral("Bram"), QStringLiteral("2667")};
  EXPECT_EQ(findDialMatch({byName, byNumber}, QStringLiteral("266")), byNumber);
  EXPECT_EQ(findDialMatch({byName}, QStringLiteral("266")), byName);
  EXPECT_EQ(findDialMatch({byName}, QStringLiteral("9")), std::nullopt);
}

TEST(DialMatches, DtmfPairs) {
  // The low tone comes first, then the high one. A letter works in lower case, and a key is
  // exactly one character, so 12 and the empty text give nothing.
  struct Case {
    const char* key;
    std::optional<std::pair<int, int>> want;
  } cases[] = {{"1", std::make_pair(697, 1209)},
               {"5", std::make_pair(770, 1336)},
               {"#", std::make_pair(941, 1477)},
               {"d", std::make_pair(941, 1633)},
               {"*", std::make_pair(941, 1209)},
               {"x", std::nullopt},
               {"12", std::nullopt},
               {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(dtmfFrequencies(QString::fromUtf8(c.key)), c.want) << c.key;
}

namespace {
// The remote side goes into caller for inbound calls and into callee for the rest. The records
// share one start time, so a single seen mark covers them together.
CallRecord call(const char* direction, const char* disposition, const char* remote, const char* name = "") {
  CallRecord r;
  r.id = QStringLiteral("c");
  r.direction = QString::fromUtf8(direction);
  r.disposition = QString::fromUtf8(disposition);
  if (r.direction == u"inbound")
    r.caller = QString::fromUtf8(remote);
  else
    r.callee = QString::fromUtf8(remote);
  r.callerName = QString::fromUtf8(name);
  r.startTime = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
  return r;
}
}  // namespace

TEST(TraySummaryRows, RecentCallsAndMissedCount) {
  QList<CallRecord> page{call("inbound", "no_answer", "", ""),
                         call("outbound", "answered", "sip:alice@pbx"),
                         call("inbound", "answered", "+49 (30) 123-45", "\x01Inès\x02"),
                         call("internal", "answered", "204"),
                         call("inbound", "no_answer", "555"),
                         call("inbound", "answered", "556"),
                         call("inbound", "answered", "557")};
  CallRecord blocked = call("inbound", "rejected", "+4917099999");
  blocked.rejectReason = QStringLiteral("blocked_by_user");
  page.insert(1, blocked);
  const QList<TrayRecentCall> rows = trayRecentCalls(page);
  // Eight records give five rows: the first has no number and is skipped, and 556 and 557 fall
  // past the limit of five.
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[0], (TrayRecentCall{"+4917099999", "+4917099999", "in"}));  // blocked: "in", not missed
  // A SIP address with letters has no dialable number: it stays as the label and the number is
  // empty.
  EXPECT_EQ(rows[1], (TrayRecentCall{"sip:alice@pbx", "", "out"}));
  EXPECT_EQ(rows[2].label, QString::fromUtf8("Inès"));  // control characters went
  EXPECT_EQ(rows[2].number, QStringLiteral("+493012345"));
  EXPECT_EQ(rows[3].kind, QStringLiteral("out"));  // internal calls count as out
  EXPECT_EQ(rows[4].kind, QStringLiteral("missed"));
  CallRecord longName = call("inbound", "answered", "1", "");
  longName.callerName = QString(70, u'n');
  EXPECT_EQ(trayRecentCalls({longName})[0].label.size(), 64);

  // Two unanswered inbound calls count; the blocked one does not; a mark at the start is seen.
  EXPECT_EQ(unseenMissedCount(page, std::nullopt), 2);
  EXPECT_EQ(unseenMissedCount(page, page[0].startTime), 0);
  EXPECT_EQ(unseenMissedCount(page, page[0].startTime.addMSecs(-1)), 2);
}

// The first word is split off and the rest stays together; a single word leaves the second part
// empty.
TEST(PersonNames, Split) {
  EXPECT_EQ(splitPersonName(QStringLiteral("  Zoe  ")), std::make_pair(QStringLiteral("Zoe"), QString()));
  EXPECT_EQ(splitPersonName(QStringLiteral("Ana Maria Lopez")),
            std::make_pair(QStringLiteral("Ana"), QStringLiteral("Maria Lopez")));
  EXPECT_EQ(splitPersonName(QString()), std::make_pair(QString(), QString()));
}
