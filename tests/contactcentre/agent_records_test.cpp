// The agent's records and the pure steps over them: the strict readers (a missing list rejects
// the whole state, a lead's free data of any kind), a queue's derived state, the card lines,
// the pause announcements, the lead's data lines, the short-key lookups and the follow-up
// groups in real time zones (a DST change included).
#include "app/contactcentre/agent/agent_records.h"
#include "app/call/public/call_feature_records.h"
#include "app/contactcentre/agent/agent_panel.h"
#include "app/contactcentre/shared/desk_hooks.h"
#include "app/contactcentre/shared/scoped_texts.h"
#include "app/core/offline/offline_cache.h"
#include "app/core/records/record_io.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace tarn::contactcentre;

namespace {

// Text that does not parse gives an empty object and no error, so a typo in a case that expects a
// rejection could go unnoticed.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// A complete queue but for its optional fields, such as answered_today and paused_reason, which
// the tests insert where they need them.
QJsonObject queue(bool loggedIn, bool available) {
  return QJsonObject{{"queue_id", "q1"},       {"name", "Sales"}, {"number", "8001"},      {"logged_in", loggedIn},
                     {"available", available}, {"agents", 3},     {"agents_available", 1}, {"waiting", QJsonArray{}}};
}

// Availability decides first: an available queue is available whether or not the agent is logged
// in. The login flag matters just for an unavailable one, where it separates statusOut from
// loggedOut.
TEST(AgentRecords, AQueuesStateComesFromItsTwoFlags) {
  struct Case {
    bool loggedIn, available;
    AgentQueueState want;
  } cases[] = {{false, true, AgentQueueState::available},
               {true, true, AgentQueueState::available},
               {false, false, AgentQueueState::loggedOut},
               {true, false, AgentQueueState::statusOut}};
  for (const Case& c : cases)
    EXPECT_EQ(AgentQueue::fromJson(queue(c.loggedIn, c.available)).state(), c.want) << c.loggedIn << c.available;
}

TEST(AgentRecords, OptionalFiguresMayBeAbsentButTheWaitingListMayNot) {
  const AgentQueue q = AgentQueue::fromJson(queue(true, true));
  EXPECT_FALSE(q.answeredToday.has_value());
  EXPECT_FALSE(q.pausedReason.has_value());
  QJsonObject noWaiting = queue(true, true);
  noWaiting.remove("waiting");
  // The status is complete apart from the queue inside it, so the error shows that one bad queue
  // rejects the whole status.
  const QJsonObject status{{"live", true}, {"queues", QJsonArray{noWaiting}}, {"status_logged_out", false}};
  EXPECT_THROW(AgentStatus::fromJson(status), tarn::core::DecodeError);
  // A reason the app does not know is kept as it came.
  QJsonObject odd = queue(true, false);
  odd.insert("paused_reason", "coffee");
  const AgentQueueRow row = agentQueueRow(AgentQueue::fromJson(odd));
  // The unknown reason selects the general text, and its raw word travels in the arguments to be
  // shown there.
  EXPECT_EQ(row.pausedKey, QStringLiteral("app.agent.paused_other"));
  EXPECT_EQ(row.pausedArgs.value("reason").toString(), QStringLiteral("coffee"));
}

// With neither figure the line is hidden. With answered_today at 5 and no missed figure it is
// shown, with 5 and a dash, so an unknown figure is not passed off as zero.
TEST(AgentRecords, TheTodayLineShowsADashForAMissingFigureAndIsLeftOutWithoutBoth) {
  QJsonObject q = queue(true, true);
  EXPECT_FALSE(agentQueueRow(AgentQueue::fromJson(q)).todayShown);
  q.insert("answered_today", 5);
  const AgentQueueRow row = agentQueueRow(AgentQueue::fromJson(q));
  EXPECT_TRUE(row.todayShown);
  EXPECT_EQ(row.todayArgs.value("answered").toInt(), 5);
  EXPECT_EQ(row.todayArgs.value("missed").toString(), QStringLiteral("–"));
  EXPECT_EQ(row.title, QStringLiteral("Sales · 8001"));
  EXPECT_EQ(row.waitingKey, QStringLiteral("app.agent.no_waiting"));
}

TEST(AgentRecords, AMissedCallsPauseIsAnnouncedOnceUntilItEnds) {
  QJsonObject paused = queue(true, false);
  paused.insert("paused_reason", "missed_calls");
  const auto status = [](const QJsonObject& q) {
    return AgentStatus::fromJson(QJsonObject{{"live", true}, {"queues", QJsonArray{q}}, {"status_logged_out", false}});
  };
  // The set carries the memory from one status to the next, so the four calls below must share it
  // and keep their order.
  QSet<QString> announced;
  EXPECT_EQ(newMissedCallPauses(announced, status(paused)).size(), 1);
  EXPECT_EQ(newMissedCallPauses(announced, status(paused)).size(), 0);
  QJsonObject other = paused;
  // The queue stays unavailable and just the reason changes. That is enough to end the
  // missed-calls pause, so the same pause counts as new in the last call.
  other.insert("paused_reason", "break");
  EXPECT_EQ(newMissedCallPauses(announced, status(other)).size(), 0);
  EXPECT_EQ(newMissedCallPauses(announced, status(paused)).size(), 1);
}

TEST(AgentRecords, APreviewLeadReadsAnyDataAndNeedsItsHoldTime) {
  // The object is left open on purpose: the loop adds a data part, which brings its own comma, and
  // then the closing brace.
  const char* base = R"({"campaign_id":"c","campaign_name":"Renewals","contact_id":"l1","number":"+44",
                          "attempts":1,"held_until":"2026-12-01T10:00:00Z","state":"preview")";
  for (const char* data : {"", R"(,"data":{"a":1})", R"(,"data":[1,2])", R"(,"data":"text")", R"(,"data":7)"}) {
    const QByteArray text = QByteArray(base) + data + "}";
    const PreviewLead lead = PreviewLead::fromJson(QJsonDocument::fromJson(text).object());
    EXPECT_EQ(lead.contactId, QStringLiteral("l1")) << data;
    // The data, whatever its kind, is kept as it came.
    EXPECT_EQ(lead.toJson().value("data"), QJsonDocument::fromJson(text).object().value("data")) << data;
  }
  // First the hold time is missing, then it is a text that is no time; both reject the lead.
  EXPECT_THROW(PreviewLead::fromJson(json(R"({"campaign_id":"c","campaign_name":"R","contact_id":"l1","number":"1",
                                               "attempts":1,"state":"preview"})")),
               tarn::core::DecodeError);
  EXPECT_THROW(PreviewLead::fromJson(json(R"({"campaign_id":"c","campaign_name":"R","contact_id":"l1","number":"1",
                                               "attempts":1,"held_until":"soon","state":"preview"})")),
               tarn::core::DecodeError);
}

// QJsonObject hands out its keys in sorted order, so the letters in front fix the order of the
// lines. The two blank entries do not count towards the limit: three lines from c, d and e leave
// room for nine more, k00 to k08.
TEST(AgentRecords, ALeadsDataLinesSkipBlanksShowNestedValuesAsJsonAndStopAtTwelve) {
  QJsonObject data{{"a-empty", ""},
                   {"b-null", QJsonValue()},
                   {"c-nested", QJsonObject{{"x", QJsonArray{1, "y"}}}},
                   {"d-flag", true},
                   {"e-count", 3}};
  // The number is padded to two digits, so that k02 sorts before k10 and the last line can be
  // foretold.
  for (int i = 0; i < 15; ++i) data.insert(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("v"));
  const QList<LeadDataLine> lines = leadDataEntries(QJsonValue(data));
  ASSERT_EQ(lines.size(), 12);
  EXPECT_EQ(lines[0], (LeadDataLine{"c-nested", R"({"x":[1,"y"]})"}));
  EXPECT_EQ(lines[1], (LeadDataLine{"d-flag", "true"}));
  EXPECT_EQ(lines[2], (LeadDataLine{"e-count", "3"}));
  EXPECT_EQ(lines[11].key, QStringLiteral("k08"));
  // Lines come from an object's keys, so a bare array gives none, and neither does a lead without
  // data.
  EXPECT_TRUE(leadDataEntries(QJsonValue(QJsonArray{1})).isEmpty());
  EXPECT_TRUE(leadDataEntries(std::nullopt).isEmpty());
}

TEST(ScopedTexts, ShortKeysGetTheirPrefixAndMissingTextsShowTheKey) {
  const ScopedTexts texts([](const QString& key, const QVariantMap& args) {
    if (key == u"app.panels.load_failed") return QStringLiteral("Could not load");
    if (key == u"app.agent.waiting") return QStringLiteral("%1 waiting").arg(args.value("count").toInt());
    return key;  // the catalogue's answer for a key it lacks
  });
  // The prefix is left off just when the key begins with "app." itself. Neither "xapp." at the
  // start nor "app." further in counts, so both of those keys still get it.
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {{"panels.load_failed", "Could not load"},
               {"app.panels.load_failed", "Could not load"},
               {"xapp.panels.retry", "app.xapp.panels.retry"},
               {"panels.app.retry", "app.panels.app.retry"},
               {"panels.nothing", "app.panels.nothing"}};
  for (const Case& c : cases) EXPECT_EQ(texts.tr(QString::fromUtf8(c.key)), QString::fromUtf8(c.want)) << c.key;
  EXPECT_EQ(agentText(texts, "waiting", {{"count", 2}}), QStringLiteral("2 waiting"));
  // agentText puts "app.agent." in front even of a key that begins with "app.", unlike tr().
  EXPECT_EQ(agentText(texts, "app.title"), QStringLiteral("app.agent.app.title"));
}

// TZ for one test, put back afterwards.
class InZone {
 public:
  // The old value is copied at once, because setenv may invalidate the pointer that getenv gave.
  // tzset makes the C library read the new zone. TZ belongs to the whole process, so nothing else
  // may depend on local time while such an object lives.
  explicit InZone(const char* zone) {
    if (const char* was = std::getenv("TZ")) before_ = was;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~InZone() {
    if (before_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", before_.c_str(), 1);
    tzset();
  }

 private:
  std::string before_;
};

// Two bounds split the groups: now, and the next local midnight. A due time equal to now is
// overdue, one second later is today, and midnight itself is upcoming; a text that is no time
// counts as overdue. On 29 March the Berlin day has 23 hours, from 23:00 UTC to 22:00 UTC, so
// adding 24 hours to its start would put the bound an hour late.
TEST(FollowUpGroups, LocalMidnightDecidesTodayInRealZonesAcrossADstChange) {
  struct Case {
    const char* zone;
    const char* now;
    const char* due;
    FollowUpGroup want;
  } cases[] = {
      // UTC+1: 23:59 local is today, 00:00 tomorrow is upcoming, a minute ago is overdue.
      {"Europe/Berlin", "2026-01-15T12:00:00Z", "2026-01-15T22:59:00Z", FollowUpGroup::today},
      {"Europe/Berlin", "2026-01-15T12:00:00Z", "2026-01-15T23:00:00Z", FollowUpGroup::upcoming},
      {"Europe/Berlin", "2026-01-15T12:00:00Z", "2026-01-15T11:59:00Z", FollowUpGroup::overdue},
      {"Europe/Berlin", "2026-01-15T12:00:00Z", "2026-01-15T12:00:00Z", FollowUpGroup::overdue},
      {"Europe/Berlin", "2026-01-15T12:00:00Z", "2026-01-15T12:00:01+00:00", FollowUpGroup::today},
      {"Europe/Berlin", "2026-01-15T12:00:00Z", "next week", FollowUpGroup::overdue},
      // The clocks go forward that night: tomorrow still starts at 00:00 CET.
      {"Europe/Berlin", "2026-03-28T12:00:00Z", "2026-03-28T22:59:00Z", FollowUpGroup::today},
      {"Europe/Berlin", "2026-03-28T12:00:00Z", "2026-03-28T23:00:00Z", FollowUpGroup::upcoming},
      // On the short day itself, tomorrow starts at 00:00 CEST (22:00 UTC, not 23:00).
      {"Europe/Berlin", "2026-03-29T12:00:00Z", "2026-03-29T21:59:00Z", FollowUpGroup::today},
      {"Europe/Berlin", "2026-03-29T12:00:00Z", "2026-03-29T22:00:00Z", FollowUpGroup::upcoming},
      // The same instants read in another zone fall elsewhere.
      {"America/New_York", "2026-01-15T12:00:00Z", "2026-01-15T23:00:00Z", FollowUpGroup::today},
      {"America/New_York", "2026-01-15T12:00:00Z", "2026-01-16T05:00:00Z", FollowUpGroup::upcoming},
  };
  for (const Case& c : cases) {
    // It needs a name: an unnamed temporary would put TZ back at the end of this statement, before
    // the group is worked out.
    const InZone zone(c.zone);
    const QDateTime now = QDateTime::fromString(QString::fromUtf8(c.now), Qt::ISODate);
    EXPECT_EQ(followUpGroupOf(QString::fromUtf8(c.due), now), c.want) << c.zone << " " << c.now << " " << c.due;
  }
}

// The agent paths go to messages while the other "me/" paths here go to me, so the first path
// segment alone does not decide the group.
TEST(AgentReads, FallIntoTheOfflineCachesGroups) {
  using tarn::types::OfflineSection;
  struct Case {
    const char* path;
    OfflineSection want;
  } cases[] = {{"me/agent", OfflineSection::messages},
               {"me/agent/dispositions", OfflineSection::messages},
               {"me/campaign-preview", OfflineSection::me},
               {"me/follow-ups", OfflineSection::me}};
  for (const Case& c : cases) EXPECT_EQ(tarn::core::cacheGroupOf(QString::fromUtf8(c.path)), c.want) << c.path;
}

// The prefix includes its last hyphen and must match in case: "flow-notice-" is enough by itself,
// "flow-notice" is not. A missing tag is no flow notice.
TEST(DeskHooks, AFlowNoticeIsToldByTheBeginningOfItsTag) {
  struct Case {
    std::optional<QString> tag;
    bool want;
  } cases[] = {{QStringLiteral("flow-notice-1"), true},
               {QStringLiteral("flow-approval-x-y"), true},
               {QStringLiteral("flow-notice-"), true},
               {QStringLiteral("Flow-notice-1"), false},
               {QStringLiteral("flow-notice"), false},
               {QStringLiteral("x-flow-notice-1"), false},
               {std::nullopt, false}};
  for (const Case& c : cases) EXPECT_EQ(isFlowNotice(c.tag), c.want) << c.tag.value_or("none").toStdString();
}

// The hub has no handler registered. There is nothing to compare: runTask passes on what a task
// throws, so an error from either call would fail the test.
TEST(DeskHooks, AHandOffWithoutAHostHandlerCompletes) {
  tarn::platform::ChannelHub hub;
  tarn::test::runTask(sendHandoff(hub, QStringLiteral("advertise"), QVariantMap{{"kind", "call"}}));
  tarn::test::runTask(sendHandoff(hub, QStringLiteral("clear")));
}

// The flag is set after schedule() has ended without an error. Both parameters are references kept
// across the wait, so the runner and the flag must outlive the task.
QCoro::Task<void> scheduleAndMark(WidgetSyncRunner& runner, bool& done) {
  co_await runner.schedule();
  done = true;
}

// The runs add up to four: the first, one rerun for the three requests made during it, the failing
// one, and the one after the failure.
TEST(DeskHooks, RequestsDuringAWidgetSyncGiveExactlyOneMoreRun) {
  int runs = 0;
  std::function<void()> release;
  bool fail = false;
  WidgetSyncRunner runner([&]() -> QCoro::Task<void> {
    // Counted before the failure, so a run that throws is in the total too.
    ++runs;
    if (fail) throw std::runtime_error("bridge failed");
    if (runs == 1) {
      // The first run waits until the test lets it end.
      QCoro::Task<void> wait = [](std::function<void()>& r) -> QCoro::Task<void> {
        bool done = false;
        // The callback points at a local of this waiting coroutine, so it may be called just while
        // the first run still waits. The loop sees the change within about five milliseconds.
        r = [&done] { done = true; };
        while (!done) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
      }(release);
      co_await std::move(wait);
    }
  });
  bool firstDone = false;
  QCoro::Task<void> first = scheduleAndMark(runner, firstDone);
  // Once `release` is filled the first run is known to be waiting, so the requests below do fall
  // into it. Calling it while empty would throw.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return bool(release); }));
  for (int i = 0; i < 3; ++i) tarn::test::runTask(runner.schedule());  // each completes at once
  EXPECT_TRUE(runner.rerunWanted());
  release();
  // The first request completes after the rerun as well, which is why the count can be checked as
  // soon as its flag is set.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return firstDone; }));
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(runner.running());
  // A failing sync clears `running`, so the next request runs at once.
  fail = true;
  EXPECT_THROW(tarn::test::runTask(runner.schedule()), std::runtime_error);
  EXPECT_FALSE(runner.running());
  fail = false;
  tarn::test::runTask(runner.schedule());
  EXPECT_EQ(runs, 4);
}

// Equal tokens give one entry, and different ones keep their order. An absent token and an empty
// one are both left out, so no revocation is asked for without a token.
TEST(DeskHooks, ASignOutRevokesEachDistinctTokenOnce) {
  EXPECT_EQ(widgetTokensToRevoke(QStringLiteral("t1"), QStringLiteral("t1")), QStringList{"t1"});
  EXPECT_EQ(widgetTokensToRevoke(QStringLiteral("t1"), QStringLiteral("t2")), (QStringList{"t1", "t2"}));
  EXPECT_TRUE(widgetTokensToRevoke(std::nullopt, QString()).isEmpty());
  tarn::platform::ProviderContainer c;
  // Code that reads this provider has to expect null.
  EXPECT_EQ(c.read(widgetSyncProvider), nullptr);  // no widgets bridge on the desktop
}

// The user's own calls on his other devices: a call without its move flag rejects the reply, one
// without a device decodes with none, and an answer time with a fraction keeps its whole part.
TEST(OwnLiveCalls, TheReplyIsStrictButForTheAnswerTimesFraction) {
  // Puts one call into an otherwise complete reply, so a rejection comes from the call itself. The
  // text added at the end closes the list and the reply.
  const auto read = [](const char* call) {
    return tarn::call::MyLiveCalls::fromJson(
        QJsonDocument::fromJson(QByteArray(R"({"devices": [{"id": "d1", "name": "Desk"}], "calls": [)") + call + "]}")
            .object());
  };
  const tarn::call::MyLiveCalls live =
      read(R"({"call_id": "c1", "direction": "inbound", "movable": true, "state": "answered",
               "answered_at_ms": 1767000000123.9})");
  ASSERT_EQ(live.calls.size(), 1);
  EXPECT_FALSE(live.calls[0].deviceId);
  // The fraction is cut off, not rounded: 1767000000123.9 gives ...123, where rounding would give
  // ...124.
  EXPECT_EQ(live.calls[0].answeredAtWholeMs(), 1767000000123);
  EXPECT_EQ(live.devices[0].name, "Desk");
  // A call that was not answered has no time at all, rather than zero. A null device id is
  // accepted like an absent one.
  EXPECT_FALSE(read(R"({"call_id": "c1", "direction": "in", "movable": false, "state": "up", "device_id": null})")
                   .calls[0]
                   .answeredAtWholeMs());
  EXPECT_THROW(read(R"({"call_id": "c1", "direction": "inbound", "state": "answered"})"), tarn::core::DecodeError);
  // The flag must be a JSON boolean; the text "yes" is not converted.
  EXPECT_THROW(read(R"({"call_id": "c1", "direction": "in", "movable": "yes", "state": "up"})"),
               tarn::core::DecodeError);
}

}  // namespace
