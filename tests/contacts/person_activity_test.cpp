// A person page's recent calls and last chat message: the number rule, the rows drawn from a
// call record, the day labels, the direct room's last message, and the calls read from the
// stand-in server's history for a colleague's extension and a contact's mobile.
#include "app/contacts/person_activity.h"
#include "tests/support/qt_test_support.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::contacts;
using tarn::recents::CallRecord;
using tarn::test::waitUntil;

namespace {

// Builds a call with usable defaults: answered, zero talk time and no reject reason. The start
// time is always 1 December 2026 at 09:15, so a test that depends on the day overwrites startTime
// afterwards.
CallRecord record(const QString& id, const QString& direction, const QString& caller, const QString& callee,
                  const QString& disposition = QStringLiteral("answered"), qint64 talkMs = 0,
                  const QString& reject = QString()) {
  CallRecord r;
  r.id = id;
  r.direction = direction;
  r.caller = caller;
  r.callee = callee;
  r.disposition = disposition;
  r.talkMs = talkMs;
  // An empty reject leaves rejectReason as CallRecord constructs it, so the default argument
  // stands for a call with no reason at all rather than one with an empty reason.
  if (!reject.isEmpty()) r.rejectReason = reject;
  r.startTime = QDateTime(QDate(2026, 12, 1), QTime(9, 15));
  return r;
}

// Formatting is ignored and only digits count: "(204)" and "2-0-4" both read as 204. Unequal
// numbers still match when one ends with the other and the shorter has at least seven digits, so
// 49301234567 matches 301234567, while 234567 has six digits and does not match 1234567. Text
// without digits never matches, not even itself, which keeps two blank numbers from counting as
// the same person.
TEST(PersonActivityRules, NumbersMatchByDigitsOrByTheirEndsFromSevenDigits) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"+49 30 1234567", "30 1234567", true},
      {"301234567", "+49301234567", true},
      {"204", "204", true},
      {"(204)", "2-0-4", true},
      {"123", "0123", false},
      {"234567", "1234567", false},  // one side under 7 digits
      {"", "", false},
      {"abc", "abc", false},
      {"+4930123", "+4930124", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(callNumbersMatch(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.match) << c.a << " / " << c.b;
}

TEST(PersonActivityRules, TheKeyKeepsTheNumbersThatAreNotBlankAndTheCallsKeepThePageOrder) {
  EXPECT_EQ(recentCallsKey({QStringLiteral(" 204 "), QString(), QStringLiteral("  "), QStringLiteral("+336")}),
            "204,+336");
  // With no usable number left the key is empty, not a lone comma.
  EXPECT_EQ(recentCallsKey({QString(), QStringLiteral(" ")}), "");

  // Extension 201 is one side of every record, so the other side decides whether a call belongs to
  // the person. c2 is the one to be left out, because +15555550100 is in neither wanted number. c5
  // is kept since 0033612345678 ends with the 11 digits 33612345678.
  const QList<CallRecord> page{record("c1", "inbound", "+33612345678", "201"),
                               record("c2", "outbound", "201", "+15555550100"), record("c3", "internal", "201", "204"),
                               record("c4", "inbound", "204", "201"), record("c5", "outbound", "201", "0033612345678")};
  QStringList ids;
  for (const CallRecord& r :
       callsWithNumbers(page, {QStringLiteral("204"), QStringLiteral("+33 6 12 34 56 78")}, QStringLiteral("201")))
    ids << r.id;
  // The mobile matches with its international prefix too (one digit string ends the other).
  EXPECT_EQ(ids, (QStringList{"c1", "c3", "c4", "c5"}));
  // An empty number list selects nothing; it does not mean "no filter".
  EXPECT_TRUE(callsWithNumbers(page, {}).isEmpty());
}

// Talk time is shown as minutes and seconds: 65400 ms gives "1:05", and an answered call of 499 ms
// still gives "0:00", while an unanswered one gives an empty text. An unanswered inbound call is
// "missed" only without a reject reason; with "blocked_by_user" the same call is drawn as plain
// incoming.
TEST(PersonActivityRules, ARowNamesItsDayDirectionTalkTimeAndIcon) {
  const QDateTime now(QDate(2026, 12, 1), QTime(18, 0));
  struct Case {
    CallRecord r;
    int daysBack;
    const char* dayKey;
    const char* directionKey;
    const char* talk;
    const char* kind;
  } cases[] = {
      {record("a", "inbound", "+4930123456", "201", "answered", 65400), 0, "app.screens.recents.today",
       "app.history.in", "1:05", "incoming"},
      {record("b", "inbound", "+4930123456", "201", "no_answer"), 1, "app.screens.recents.yesterday",
       "app.history.missed", "", "missed"},
      {record("c", "inbound", "+4930123456", "201", "no_answer", 0, "blocked_by_user"), 3, "", "app.history.in", "",
       "incoming"},
      {record("d", "outbound", "201", "+15555550100", "answered", 61000), 9, "", "app.history.out", "1:01", "outgoing"},
      {record("e", "internal", "201", "204", "answered", 499), 0, "app.screens.recents.today", "app.history.internal",
       "0:00", "internal"},
  };
  for (Case& c : cases) {
    // Going back whole days and then one hour puts each call at 17:00, so daysBack is also the
    // number of calendar days between the call and now. The table's value replaces the start time
    // set by record().
    c.r.startTime = now.addDays(-c.daysBack).addSecs(-3600);
    const RecentCallRow row = recentCallRow(c.r, now, QStringLiteral("en"));
    EXPECT_EQ(row.id, c.r.id);
    EXPECT_EQ(row.dayKey, c.dayKey) << c.r.id.toStdString();
    // Exactly one of the two day fields is filled: a key to translate for today and yesterday, or
    // a ready text for older days. Since both sides are compared as booleans, a row with both or
    // with neither fails.
    EXPECT_EQ(row.dayText.isEmpty(), QString::fromUtf8(c.dayKey) != "") << c.r.id.toStdString();
    EXPECT_FALSE(row.time.isEmpty());
    EXPECT_EQ(row.directionKey, c.directionKey) << c.r.id.toStdString();
    EXPECT_EQ(row.talkTime, c.talk) << c.r.id.toStdString();
    EXPECT_EQ(row.kind, c.kind) << c.r.id.toStdString();
  }
  // An older day is the locale's date.
  CallRecord old = record("f", "outbound", "201", "204");
  old.startTime = QDateTime(QDate(2026, 11, 20), QTime(10, 0));
  EXPECT_EQ(recentCallRow(old, now, QStringLiteral("en")).dayText, "Nov 20, 2026");
}

TEST(PersonActivityRules, TheDayLabelIsATimeTodayAWeekdayThisWeekThenADate) {
  const QDateTime now(QDate(2026, 12, 2), QTime(15, 0));  // a Wednesday
  // The "T" prefix shows that today's label came from this callback and not from the locale's own
  // time format.
  const auto timeOf = [](const QDateTime& t) { return QStringLiteral("T") + t.time().toString("HH:mm"); };
  const QString en = QStringLiteral("en");
  EXPECT_EQ(formatRelativeDayWith(QDateTime(QDate(2026, 12, 2), QTime(8, 5)), now, en, timeOf), "T08:05");
  // A moment later than now (another clock) is still today's time.
  EXPECT_EQ(formatRelativeDayWith(QDateTime(QDate(2026, 12, 3), QTime(1, 0)), now, en, timeOf), "T01:00");
  EXPECT_EQ(formatRelativeDayWith(QDateTime(QDate(2026, 12, 1), QTime(23, 0)), now, en, timeOf), "Tue");
  // 26 November is six days before now and still gets a weekday; 24 November, eight days before,
  // gets a date.
  EXPECT_EQ(formatRelativeDayWith(QDateTime(QDate(2026, 11, 26), QTime(9, 0)), now, en, timeOf), "Thu");
  EXPECT_EQ(formatRelativeDayWith(QDateTime(QDate(2026, 11, 24), QTime(9, 0)), now, en, timeOf), "Nov 24");
  // The year appears only when it differs from the year of now; the same day in 2026 reads "Nov
  // 24".
  EXPECT_EQ(formatRelativeDayWith(QDateTime(QDate(2025, 11, 24), QTime(9, 0)), now, en, timeOf), "Nov 24, 2025");
  EXPECT_EQ(formatRelativeDayWith(QDateTime(QDate(2026, 11, 24), QTime(9, 0)), now, QStringLiteral("de-DE"), timeOf),
            "24. Nov.");
}

TEST(PersonActivityRules, TheLocaleFallsBackToWhatTheDataHasAndLastToEnglish) {
  const auto having = [](QStringList names) { return [names](const QString& n) { return names.contains(n); }; };
  EXPECT_EQ(intlLocaleOf(QStringLiteral("de-AT"), having({"de_AT", "de"})), "de_AT");
  EXPECT_EQ(intlLocaleOf(QStringLiteral("de-AT"), having({"de"})), "de");
  // The tag is shortened from its end, so zh-Hans-CN settles on zh_Hans. Names are looked up with
  // underscores although the tag arrives with hyphens.
  EXPECT_EQ(intlLocaleOf(QStringLiteral("zh-Hans-CN"), having({"zh_Hans"})), "zh_Hans");
  EXPECT_EQ(intlLocaleOf(QStringLiteral("xx-YY"), having({"de"})), "en");
  // English is returned without being in the data, so the caller gets a name even when nothing is
  // available.
  EXPECT_EQ(intlLocaleOf(QString(), having({})), "en");
}

TEST(PersonActivityRules, TheLastMessageIsTheFirstDirectRoomsWithTheColleague) {
  // An empty preview leaves lastMessage unset, which models a direct room where nothing has been
  // written yet.
  const auto room = [](const QString& id, const QString& kind, std::optional<QString> peer, const QString& preview) {
    tarn::chat::ChatRoom r;
    r.id = id;
    r.kind = kind;
    r.peerUserId = peer;
    if (!preview.isEmpty()) {
      tarn::chat::RoomLastMessage m;
      m.preview = preview;
      r.lastMessage = m;
    }
    return r;
  };
  // The group room comes first to show that sharing a room with the colleague is not enough. Of
  // the two direct rooms with u-ines the earlier in the list wins, so the result relies on the
  // order of the rooms given.
  const QList<tarn::chat::ChatRoom> rooms{room("g", "group", QStringLiteral("u-ines"), "in a group"),
                                          room("d1", "direct", QStringLiteral("u-ines"), "latest"),
                                          room("d2", "direct", QStringLiteral("u-ines"), "older"),
                                          room("d3", "direct", QStringLiteral("u-bram"), "")};
  ASSERT_TRUE(lastDirectMessage(rooms, QStringLiteral("u-ines")).has_value());
  EXPECT_EQ(lastDirectMessage(rooms, QStringLiteral("u-ines"))->preview, "latest");
  EXPECT_FALSE(lastDirectMessage(rooms, QStringLiteral("u-bram")).has_value());
  EXPECT_FALSE(lastDirectMessage(rooms, QStringLiteral("u-zoe")).has_value());
  EXPECT_FALSE(lastDirectMessage(rooms, QString()).has_value());
}

// Each test gets its own signed-in session, because GoogleTest builds a new fixture object per
// test. State set on one test's server does not reach the next.
class PersonActivityOnServer : public ::testing::Test {
 protected:
  void SetUp() override { session.signIn(); }
  tarn::test::SignedInSession session;
};

// The demo history: an internal call to 204, and calls with +4930123456 and +4917099999.
TEST_F(PersonActivityOnServer, TheSectionListsTheCallsWithTheNumbersUpToItsLimit) {
  PersonActivity activity;
  activity.setContainer(session.container.get());
  activity.setNumbers({QStringLiteral("204"), QString()});
  activity.start();
  // The history arrives asynchronously, so the count is read only once callsShown() turns true.
  ASSERT_TRUE(waitUntil([&] { return activity.callsShown(); }));
  ASSERT_EQ(activity.callCount(), 1);
  EXPECT_EQ(activity.calls().items().at(0).id, "cdr-1004");
  EXPECT_EQ(activity.calls().items().at(0).kind, "internal");
  EXPECT_EQ(activity.calls().items().at(0).talkTime, "0:09");

  // Another person: the section waits for its own answer, then follows the limit.
  activity.setNumbers({QStringLiteral("30 123456"), QStringLiteral("+4917099999")});
  // Checked without waiting: changing the numbers must hide the former person's calls at once,
  // before the new answer is in.
  EXPECT_FALSE(activity.callsShown());
  ASSERT_TRUE(waitUntil([&] { return activity.callsShown(); }));
  QStringList ids;
  for (const RecentCallRow& r : activity.calls().items()) ids << r.id;
  // "30 123456" has eight digits and matches +4930123456 by its end, so both demo calls are
  // listed.
  EXPECT_EQ(ids, (QStringList{"cdr-1001", "cdr-1005"}));
  activity.setLimit(1);
  // The limit applies to calls already loaded, with no wait in between: two rows become one.
  EXPECT_EQ(activity.callCount(), 1);

  // No number: no section, and nothing asked.
  activity.setNumbers({QStringLiteral(" ")});
  EXPECT_FALSE(activity.callsShown());
  EXPECT_EQ(activity.callCount(), 0);
}

TEST_F(PersonActivityOnServer, AFailedHistoryReadsAsNoCalls) {
  // Set before start(), so that the first history request already meets the failure.
  session.server.setState(QJsonObject{{"calls.fail_request", 1}});
  PersonActivity activity;
  activity.setContainer(session.container.get());
  activity.setNumbers({QStringLiteral("204")});
  activity.start();
  // A failed load still ends the waiting: the section is shown with zero calls. That differs from
  // having no number, where callsShown() stays false.
  ASSERT_TRUE(waitUntil([&] { return activity.callsShown(); }));
  EXPECT_EQ(activity.callCount(), 0);
}

}  // namespace
