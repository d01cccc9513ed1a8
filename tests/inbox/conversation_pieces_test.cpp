// What the team conversation and the SMS thread share: the day line and run of a row, the poll
// tick with its pace while the stream is live, and the screen's shown life.

#include "app/inbox/conversation_days.h"
#include "app/inbox/conversation_shown.h"
#include "app/inbox/conversation_ticks.h"
#include "app/platform/async/fake_clock.h"

#include <QtCore/QLocale>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::inbox;

// Each case gives the row's own day, the day of the loaded message before it (nullopt when none is
// loaded), whether older pages remain, and then the line expected. The key names today or
// yesterday; an earlier day has an empty key and carries its date as text.
TEST(ConversationDays, TheDayLineStandsAboveEachDaysFirstLoadedMessage) {
  const QDate today(2026, 12, 20);
  const QDate older(2026, 11, 2);
  struct Case {
    const char* name;
    QDate day;
    std::optional<QDate> olderDay;
    bool hasOlder;
    bool newDay;
    QString key;
    QString text;
  };
  // Built through QLocale rather than written out, since the long format differs with the locale
  // the test runs under.
  const QString longDate = QLocale().toString(older, QLocale::LongFormat);
  const Case cases[] = {
      {"the oldest of all", today, std::nullopt, false, true, "app.screens.recents.today", ""},
      {"the oldest loaded, older pages left", today, std::nullopt, true, false, "", ""},
      {"after one of the same day", today, today, true, false, "app.screens.recents.today", ""},
      {"after one of the day before", today, today.addDays(-1), true, true, "app.screens.recents.today", ""},
      {"yesterday", today.addDays(-1), older, false, true, "app.screens.recents.yesterday", ""},
      {"an earlier day", older, older.addDays(-3), false, true, "", longDate},
  };
  // newDay and the key are separate answers. After a message of the same day newDay is false, yet
  // the key is still filled. With older pages left and nothing loaded before the row, both stay
  // empty, as the day may have begun on a page not yet loaded.
  for (const Case& c : cases) {
    const DayLine line = dayLineOf(c.day, c.olderDay, c.hasOlder, today);
    EXPECT_EQ(line.newDay, c.newDay) << c.name;
    EXPECT_EQ(line.dayKey, c.key) << c.name;
    EXPECT_EQ(line.dayText, c.text) << c.name;
  }
  // The first flag joins the row to the one before it, the second to the one after: joined to
  // neither is a run of one, joined to both is its middle.
  EXPECT_EQ(runOf(false, false), "single");
  EXPECT_EQ(runOf(false, true), "first");
  EXPECT_EQ(runOf(true, true), "middle");
  EXPECT_EQ(runOf(true, false), "last");
}

// The tick number counts on from the start and does not begin again when the stream goes live. Two
// ticks poll while not live; of ticks 3 to 6 only 3 and 6 are multiples of 3, so the total is 2 +
// 2 = 4. Counted from going live, only one of those four would poll.
TEST(ConversationTicks, EveryTickPollsButWhileLiveOnlyEveryNthAndNoneAfterTheEnd) {
  platform::FakeClock clock;
  platform::Lifetime life;
  bool live = false;
  int polls = 0;
  ConversationTicks ticks;
  ticks.start(
      &clock, &clock, platform::Millis(5000), 3, life.guard(), [&] { return live; }, [&] { ++polls; });
  EXPECT_EQ(ticks.timers(), &clock);
  EXPECT_EQ(ticks.today(), clock.now().date());
  clock.advance(platform::Millis(10000));  // ticks 1 and 2
  EXPECT_EQ(polls, 2);
  live = true;
  clock.advance(platform::Millis(20000));  // ticks 3 to 6: the 3rd and the 6th poll
  EXPECT_EQ(ticks.ticks(), 6);
  EXPECT_EQ(polls, 4);
  // Ending the lifetime stops the counting as well as the polling: three more periods pass and the
  // tick number stays at 6.
  life.end();
  clock.advance(platform::Millis(15000));
  EXPECT_EQ(ticks.ticks(), 6);
  EXPECT_EQ(polls, 4);
}

// Timers and clock set before start() are kept over the ones start() is given, so a test can place
// its fakes before the screen starts itself.
TEST(ConversationTicks, OnePollRunsAtATimeAndATestsFakesWin) {
  platform::FakeClock mine, theirs;
  ConversationTicks ticks;
  ticks.setTimers(&mine);
  ticks.setClock(&mine);
  ticks.start(
      &theirs, &theirs, platform::Millis(5000), 2, platform::AliveGuard(), [] { return false; }, [] {});
  EXPECT_EQ(ticks.timers(), &mine);
  EXPECT_EQ(ticks.clock(), &mine);
  // claimPoll() succeeds for one caller and refuses the next until pollDone() gives the claim
  // back. A poll that never called pollDone() would block those after it.
  EXPECT_TRUE(ticks.claimPoll());
  EXPECT_TRUE(ticks.polling());
  EXPECT_FALSE(ticks.claimPoll());
  ticks.pollDone();
  EXPECT_TRUE(ticks.claimPoll());
}

// begin() and end() report whether they changed anything, so a repeated call, or an end before any
// begin, returns false. started() stays true after the end, while showing() does not.
TEST(ConversationShown, StartsOnceAndEndsOnce) {
  ConversationShown shown;
  EXPECT_FALSE(shown.showing());
  EXPECT_FALSE(shown.end());
  // Taken before begin() and read after end(): the guard follows the shown life, so work that
  // holds it can tell that the screen has gone.
  const platform::AliveGuard guard = shown.guard();
  EXPECT_TRUE(shown.begin());
  EXPECT_FALSE(shown.begin());
  EXPECT_TRUE(shown.showing());
  EXPECT_TRUE(shown.end());
  EXPECT_FALSE(shown.end());
  EXPECT_FALSE(shown.showing());
  EXPECT_TRUE(shown.started());
  EXPECT_FALSE(guard);
}
