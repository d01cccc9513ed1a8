// The calls that ended on other accounts' lines: only those, newest first and at most 30,
// missed only when they rang out unanswered, kept across a restart and pruned with the accounts.
#include "app/call/lines/other_account_calls.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/saved_accounts.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/state/provider.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;

namespace {

// Builds a call that is already over. The remote number and name carry the id, so a test can tell
// from an entry which call it came from. connectedAt is set only for a call that was answered, and
// stays unset otherwise.
CallInfo ended(const QString& id, std::optional<QString> line, CallDirection direction, CallEndReason reason,
               bool connected = false) {
  CallInfo c;
  c.id = id;
  c.lineId = std::move(line);
  c.remoteNumber = QStringLiteral("+4930") + id;
  c.remoteName = QStringLiteral("Caller ") + id;
  c.direction = direction;
  c.state = CallState::ended;
  c.endReason = reason;
  if (connected) c.connectedAt = QDateTime::currentDateTimeUtc();
  return c;
}

// A fixed moment in whole milliseconds, so times can be compared exactly after they have been
// stored and read back.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

}  // namespace

TEST(OtherAccountCalls, OnlyCallsOfOtherLinesAreListedAndMissedMeansRangOut) {
  struct Case {
    const char* name;
    CallInfo call;
    // When this is false, the missed value of the case is not looked at.
    bool listed;
    bool missed;
  };
  // Among these cases a call counts as missed when it came in, was never connected and ended as
  // missed or cancelled. Answered elsewhere is listed but not missed, since somebody did take the
  // call. A call without a line cannot be assigned to another account and is left out, as is one
  // on the active account's line.
  const Case cases[] = {
      {"rang out on another line", ended("1", QStringLiteral("a2"), CallDirection::incoming, CallEndReason::missed),
       true, true},
      {"caller gave up", ended("2", QStringLiteral("a2"), CallDirection::incoming, CallEndReason::cancelled), true,
       true},
      {"answered elsewhere",
       ended("3", QStringLiteral("a2"), CallDirection::incoming, CallEndReason::answeredElsewhere), true, false},
      {"talked, then hung up",
       ended("4", QStringLiteral("a2"), CallDirection::incoming, CallEndReason::remoteHangup, true), true, false},
      {"placed on the other line",
       ended("5", QStringLiteral("a2"), CallDirection::outgoing, CallEndReason::localHangup), true, false},
      {"the active account's", ended("6", QStringLiteral("a1"), CallDirection::incoming, CallEndReason::missed), false,
       false},
      {"no line", ended("7", std::nullopt, CallDirection::incoming, CallEndReason::missed), false, false},
  };
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
  OtherAccountCallList& list = container.readNotifier(otherAccountCallsProvider);
  // The list is loaded from the store first, so that a late load cannot mix with the calls added
  // below.
  runTask(list.loaded());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one list that keeps growing, so the change in size is checked and not the
    // size itself.
    const qsizetype before = list.state().size();
    list.onEndedCall(c.call, QStringLiteral("a1"), kNow);
    ASSERT_EQ(list.state().size(), before + (c.listed ? 1 : 0));
    // A call that was not listed leaves an earlier case's entry in front, so there is nothing of
    // its own to compare.
    if (!c.listed) continue;
    // Every call here is given the same time, so the newest entry stands in front by the order of
    // adding.
    const OtherAccountCall& front = list.state().first();
    EXPECT_EQ(front.remote, c.call.remoteNumber);
    EXPECT_EQ(front.missed, c.missed);
    EXPECT_EQ(front.accountId, QStringLiteral("a2"));
  }
}

TEST(OtherAccountCalls, KeptAcrossARestartAtMostThirtyAndPrunedWithTheAccounts) {
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  {
    ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
    OtherAccountCallList& list = container.readNotifier(otherAccountCallsProvider);
    runTask(list.loaded());
    // Odd numbers go to a2 and even ones to a3, each call one second after the last. Adding 0 to
    // 30 makes 31 calls, one more than the list keeps.
    for (int i = 0; i < 31; ++i)
      list.onEndedCall(ended(QString::number(i), i % 2 ? QStringLiteral("a2") : QStringLiteral("a3"),
                             CallDirection::incoming, CallEndReason::missed),
                       QStringLiteral("a1"), kNow.addSecs(i));
    ASSERT_EQ(list.state().size(), kMaxOtherAccountCalls);  // the oldest went
    // Call 0 was dropped, so the list runs from call 30 ("+4930" and "30") down to call 1 ("+4930"
    // and "1").
    EXPECT_EQ(list.state().first().remote, QStringLiteral("+493030"));
    EXPECT_EQ(list.state().last().remote, QStringLiteral("+49301"));
    // Saving happens after the list itself has changed, so the test waits for the stored text
    // before the block ends and destroys the container.
    ASSERT_TRUE(tarn::test::waitUntil([&] {
      return decodeOtherAccountCalls(runTask(store.read(QStringLiteral("velk.standby_calls")))).size() == 30;
    }));
  }
  // A restart reads them back; one of the two accounts leaves the list.
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
  OtherAccountCallList& list = container.readNotifier(otherAccountCallsProvider);
  runTask(list.loaded());
  ASSERT_EQ(list.state().size(), 30);
  // The times survive storage to the millisecond, and the newest call is still in front after
  // loading.
  EXPECT_EQ(list.state().first().time.toMSecsSinceEpoch(), kNow.addSecs(30).toMSecsSinceEpoch());
  // Passes the accounts that remain. The even calls 2 to 30 belonged to a3, which makes 15 that
  // go; the odd ones 1 to 29 are the 15 of a2 that stay.
  list.onAccounts({QStringLiteral("a1"), QStringLiteral("a2")});
  EXPECT_EQ(list.state().size(), 15);
  for (const OtherAccountCall& c : list.state()) EXPECT_EQ(c.accountId, QStringLiteral("a2"));
  // The shorter list has to reach the store as well, or the entries of the removed account would
  // be back at the next start.
  ASSERT_TRUE(tarn::test::waitUntil(
      [&] { return decodeOtherAccountCalls(runTask(store.read(QStringLiteral("velk.standby_calls")))).size() == 15; }));
  // What cannot be read is skipped.
  EXPECT_TRUE(decodeOtherAccountCalls(QStringLiteral("{]")).isEmpty());
  // Entries are judged one by one. The first two are read; the third fails because its account is
  // a number, the fourth because its time 7.5 is not whole, and the fifth because it has no time.
  // An unknown direction or an absent missed flag does not cost an entry its place.
  const QList<OtherAccountCall> read = decodeOtherAccountCalls(
      QStringLiteral(R"([{"a":"a2","r":"1","d":"in","m":true,"t":5},{"a":"a2","r":"2","d":"sideways","t":6},)"
                     R"({"a":1,"r":"3","t":7},{"a":"a2","r":"4","t":7.5},{"a":"a2","r":"5"}])"));
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].direction, CallDirection::incoming);
  EXPECT_TRUE(read[0].missed);
  EXPECT_EQ(read[1].direction, CallDirection::outgoing);  // anything but "in"
  EXPECT_FALSE(read[1].missed);
  // The stored time is a count of milliseconds since 1970 (UTC).
  EXPECT_EQ(read[1].time.toMSecsSinceEpoch(), 6);
}
