/*
 * Checks the rules for calls kept on the device, and the two classes that hold those calls and the
 * hidden ids. The pure functions take a list and return a new one, with the current time passed
 * in, so they are tested directly against a fixed kNow. HiddenCalls and LocalCallLog run on an
 * in-memory TextStore whose reads finish one event loop turn later. Their tests change the state
 * before a load has finished and expect both the change and the stored data to survive.
 */
#include "app/core/history/device_call_log.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMap>
#include <QtCore/QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace tarn::recents;
using tarn::test::runTask;

namespace {
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'790'000'000'000);

// The call lasts 30 seconds and ends endAgoSeconds before kNow: with the default 60 it runs from
// kNow - 90 s to kNow - 60 s.
LocalCallRecord record(const QString& id, const QString& account = {}, qint64 endAgoSeconds = 60) {
  LocalCallRecord r;
  r.id = id;
  r.account = account;
  r.remote = QStringLiteral("0301234567");
  r.start = kNow.addSecs(-endAgoSeconds - 30);
  r.end = kNow.addSecs(-endAgoSeconds);
  return r;
}

// With the defaults this is a missed call: incoming, ended by noAnswer and without connectedAt. No
// end time is set here; recordEndedCall takes it from its last argument.
EndedCall ended(const QString& id, CallDirection direction = CallDirection::incoming,
                std::optional<CallEndReason> reason = CallEndReason::noAnswer) {
  EndedCall c;
  c.id = id;
  c.direction = direction;
  c.remoteNumber = QStringLiteral("+4930123456");
  c.startedAt = kNow.addSecs(-20);
  c.endReason = reason;
  return c;
}

// A text store in memory. Like the secure store, a read answers with the value at the time it
// was asked, after a turn of the event loop.
struct MemoryText {
  QMap<QString, QString> values;
  int writes = 0;
  TextStore store() {
    // Both callbacks capture this, so the MemoryText must outlive whatever holds the store.
    return TextStore{[this](QString key) -> QCoro::Task<std::optional<QString>> {
                       // The value is copied before the wait, so a write that lands during the
                       // wait doesn't show in this read.
                       // LoadKeepsCallsRecordedMeanwhileAndPersists depends on that.
                       const std::optional<QString> value =
                           values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
                       QTimer turn;
                       turn.setSingleShot(true);
                       turn.start(0);
                       co_await qCoro(turn).waitForTimeout();
                       co_return value;
                     },
                     [this](QString key, std::optional<QString> value) -> QCoro::Task<void> {
                       // A write has no suspension point, and QCoro tasks start at once, so values
                       // is up to date as soon as the callback returns.
                       ++writes;
                       if (value)
                         values.insert(key, *value);
                       else
                         values.remove(key);
                       co_return;
                     }};
  }
};
}  // namespace

TEST(LocalCallRecordJson, RoundTripAndCompactKeys) {
  LocalCallRecord r = record(QStringLiteral("c1"), QStringLiteral("a1"));
  r.name = QStringLiteral("Inès");
  r.direction = CallDirection::incoming;
  r.missed = true;
  r.answered = r.start.addSecs(2);
  r.endReason = CallEndReason::remoteHangup;
  const QJsonObject o = r.toJson();
  EXPECT_EQ(o.keys(), (QStringList{"a", "an", "d", "e", "i", "m", "n", "r", "s", "x"}));
  EXPECT_EQ(o.value(QStringLiteral("d")).toString(), QStringLiteral("in"));
  EXPECT_EQ(o.value(QStringLiteral("x")).toString(), QStringLiteral("remoteHangup"));
  EXPECT_EQ(LocalCallRecord::fromJson(o), r);
  const QJsonObject bare = record(QStringLiteral("c2")).toJson();
  EXPECT_FALSE(bare.contains(QStringLiteral("n")) || bare.contains(QStringLiteral("an")) ||
               bare.contains(QStringLiteral("x")));
}

// Of the six elements, four are dropped: an end time given as text, one out of range, a missing id
// and a bare number. ok2 stays, because only its optional fields are bad and those fall back one
// by one.
TEST(LocalCallRecordJson, BadElementsAreSkippedAlone) {
  const QString text = QStringLiteral(R"([
    {"i":"ok1","r":"200","s":1000,"e":2000},
    {"i":"text-end","r":"200","s":1000,"e":"2000"},
    {"i":"far","r":"200","s":1000,"e":9e18},
    {"r":"200","s":1000,"e":2000},
    7,
    {"i":"ok2","r":"200","s":1000,"e":2000,"d":"sideways","m":"yes","a":5,"x":"nonsense","an":"x"}
  ])");
  const QList<LocalCallRecord> read = decodeLocalCalls(text);
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].id, QStringLiteral("ok1"));
  EXPECT_EQ(read[1].id, QStringLiteral("ok2"));
  EXPECT_EQ(read[1].direction, CallDirection::outgoing);
  EXPECT_FALSE(read[1].missed);
  EXPECT_EQ(read[1].account, QString());
  EXPECT_EQ(read[1].endReason, std::nullopt);
  EXPECT_EQ(read[1].answered, std::nullopt);
  for (const char* broken : {"", "{", "{\"i\":1}", "null"})
    EXPECT_TRUE(decodeLocalCalls(QString::fromUtf8(broken)).isEmpty()) << broken;
  EXPECT_EQ(decodeLocalCalls(encodeLocalCalls(read)), read);
}

// In these cases a call is missed if it was incoming, never connected and ended with noAnswer or
// cancelled. Declining is the user's own act and doesn't count, and a call without an end reason
// isn't taken for missed either.
TEST(DeviceCallLog, MissedRule) {
  struct Case {
    CallDirection direction;
    std::optional<CallEndReason> reason;
    bool connected, missed;
  } cases[] = {
      {CallDirection::incoming, CallEndReason::noAnswer, false, true},
      {CallDirection::incoming, CallEndReason::declined, false, false},
      {CallDirection::incoming, CallEndReason::cancelled, false, true},
      {CallDirection::incoming, CallEndReason::remoteHangup, true, false},
      {CallDirection::outgoing, CallEndReason::noAnswer, false, false},
      {CallDirection::incoming, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    EndedCall call = ended(QStringLiteral("x"), c.direction, c.reason);
    if (c.connected) call.connectedAt = kNow.addSecs(-10);
    EXPECT_EQ(isMissedEndedCall(call), c.missed);
  }
}

TEST(DeviceCallLog, RecordingEndedCalls) {
  QList<LocalCallRecord> log;
  log = recordEndedCall(log, ended(QStringLiteral("c1")), QStringLiteral("a1"), kNow);
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0].account, QStringLiteral("a1"));
  EXPECT_TRUE(log[0].missed);
  EXPECT_EQ(log[0].end, kNow);
  // Another account's line: the standby log takes it.
  EndedCall other = ended(QStringLiteral("c2"));
  // A lineId other than the active account a1 makes this a foreign call, and the list comes back
  // unchanged. Calls without a lineId, such as c1 above, are filed under the active account.
  other.lineId = QStringLiteral("a2");
  EXPECT_EQ(recordEndedCall(log, other, QStringLiteral("a1"), kNow), log);
  // The same id again: one record, the newer, in front.
  log = recordEndedCall(log, ended(QStringLiteral("c3")), QStringLiteral("a1"), kNow);
  log =
      recordEndedCall(log, ended(QStringLiteral("c1"), CallDirection::outgoing), QStringLiteral("a1"), kNow.addSecs(5));
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].id, QStringLiteral("c1"));
  EXPECT_EQ(log[0].direction, CallDirection::outgoing);
  // The 101st pushes the oldest out.
  for (int i = 0; i < 100; ++i) log = recordEndedCall(log, ended(QStringLiteral("n%1").arg(i)), std::nullopt, kNow);
  // Two records plus 100 new ones make 102, so c3 and the old c1 fall off the back and n0 is the
  // oldest left.
  EXPECT_EQ(log.size(), kMaxLocalCalls);
  EXPECT_EQ(log.last().id, QStringLiteral("n0"));
  EXPECT_EQ(log.first().account, QString());
}

TEST(DeviceCallLog, AccountsAndLoading) {
  const QList<LocalCallRecord> log{record("r1", "a1"), record("r2", "a2"), record("r3")};
  const auto ids = [](const QList<LocalCallRecord>& l) {
    QStringList out;
    for (const auto& r : l) out.append(r.id);
    return out;
  };
  // The second and third arguments are the accounts before and after. a2 is gone, so r2 goes; r3
  // belongs to no account and stays as long as one is left.
  EXPECT_EQ(ids(dropRemovedAccounts(log, QStringList{"a1", "a2"}, QStringList{"a1"})), (QStringList{"r1", "r3"}));
  EXPECT_TRUE(dropRemovedAccounts(log, QStringList{"a1"}, QStringList{}).isEmpty());
  // nullopt means the earlier accounts aren't known yet. An empty current list must not wipe the
  // log then.
  EXPECT_EQ(dropRemovedAccounts(log, std::nullopt, QStringList{}), log);
  EXPECT_EQ(ids(filterLocalCalls(log, std::nullopt)), QStringList{"r3"});
  EXPECT_EQ(ids(filterLocalCalls(log, QStringLiteral("a2"))), (QStringList{"r2", "r3"}));

  // Stored records expire after 30 days: one second more drops old, while 29 days keeps fresh. r1
  // is already in the log, so its stored copy isn't added again.
  const QList<LocalCallRecord> stored{record("old", {}, 30 * 86400 + 1), record("fresh", {}, 29 * 86400),
                                      record("r1", "a1")};
  EXPECT_EQ(ids(withStored(log, stored, kNow)), (QStringList{"r1", "r2", "r3", "fresh"}));
  EXPECT_EQ(withStored(log, {record("old", {}, 31 * 86400)}, kNow), log);
}

// Formatting is ignored and digits are compared. 0301234567 and +49 301 234 567 both end in
// 301234567, so they match, while shorter numbers have to be equal as a whole. Two texts without a
// digit don't match, even when identical.
TEST(DeviceCallLog, NumbersMatch) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"0301234567", "+49 301 234 567", true},  // national against international: the last 9 digits
      {"030123456", "+49 (0)30 123456", true},
      {"12345678", "9912345678", false},   // 8 digits: no suffix match
      {"123456789", "99123456789", true},  // 9 digits: suffix match
      {"", "", false},
      {"abc", "abc", false},
      {"200", "sip:200@pbx", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(numbersMatch(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.match) << c.a << " / " << c.b;
}

TEST(DeviceCallLog, MergeIntoServerRecords) {
  CallRecord server;
  server.id = QStringLiteral("cdr-1");
  server.direction = QStringLiteral("outbound");
  server.callee = QStringLiteral("+49 30 1234567");
  server.startTime = kNow.toUTC();
  server.tags = {};

  LocalCallRecord near = record("near");
  near.remote = QStringLiteral("0301234567");
  // One second inside the two-minute window around the server's start time; far sits one second
  // outside it.
  near.start = kNow.addSecs(-119);
  LocalCallRecord far = near;
  far.id = QStringLiteral("far");
  far.start = kNow.addSecs(-121);
  // near is taken for the call the server already lists and is dropped. The first flag cuts the
  // device calls at the oldest server record, the second keeps missed calls only.
  QList<CallRecord> merged = mergeLocalCalls({server}, {near, far}, false, false);
  ASSERT_EQ(merged.size(), 2);
  EXPECT_EQ(merged[0].id, QStringLiteral("cdr-1"));
  EXPECT_EQ(merged[1].id, QStringLiteral("local:far"));
  // Cut at the oldest server record: older device calls wait for the next page.
  EXPECT_EQ(mergeLocalCalls({server}, {far}, true, false), QList<CallRecord>{server});
  // Missed only.
  EXPECT_EQ(mergeLocalCalls({server}, {far}, false, true), QList<CallRecord>{server});

  // An unanswered localHangup reads cancelled for an outgoing call but no_answer for an incoming
  // one. An answer time outweighs it: the same outgoing localHangup then reads answered.
  struct Case {
    CallDirection direction;
    std::optional<CallEndReason> reason;
    bool answered;
    const char* disposition;
  } cases[] = {
      {CallDirection::outgoing, CallEndReason::localHangup, false, "cancelled"},
      {CallDirection::incoming, CallEndReason::localHangup, false, "no_answer"},
      {CallDirection::incoming, CallEndReason::busy, false, "busy"},
      {CallDirection::incoming, CallEndReason::declined, false, "rejected"},
      {CallDirection::outgoing, std::nullopt, false, "no_answer"},
      {CallDirection::outgoing, CallEndReason::localHangup, true, "answered"},
  };
  for (const auto& c : cases) {
    LocalCallRecord r = record("d");
    r.direction = c.direction;
    r.endReason = c.reason;
    // Talk time runs from the answer to the end: 10 s here, or 10,000 ms, of a 30 s call.
    if (c.answered) r.answered = r.end.addSecs(-10);
    const CallRecord converted = toCallRecord(r);
    EXPECT_EQ(converted.disposition, QString::fromUtf8(c.disposition));
    EXPECT_EQ(converted.talkMs, c.answered ? 10'000 : 0);
    EXPECT_EQ(converted.legCount, 1);
  }
}

TEST(HiddenCallsText, KeepsTheLast500) {
  QStringList ids;
  for (int i = 0; i < 501; ++i) ids.append(QStringLiteral("c%1").arg(i));
  const QString text = writeHiddenCalls(ids);
  EXPECT_FALSE(text.startsWith(QStringLiteral("c0,")));
  EXPECT_EQ(readHiddenCalls(text).size(), 500);
  EXPECT_EQ(readHiddenCalls(QStringLiteral("a,,b,")), (QStringList{"a", "b"}));
  EXPECT_TRUE(readHiddenCalls(std::nullopt).isEmpty());
}

TEST(HiddenCallsState, HideBeforeLoadIsMergedAndSaved) {
  MemoryText mem;
  mem.values.insert(QStringLiteral("velk.acct.a1.hidden_calls"), QStringLiteral("old1,old2"));
  HiddenCalls hidden(mem.store(), QStringLiteral("velk.acct.a1.hidden_calls"));
  // Both edits come before the stored ids are known, so they have to be remembered and applied to
  // the loaded list: old1,old2 loses old1 and gains new.
  hidden.hide(QStringLiteral("new"));
  hidden.unhide(QStringLiteral("old1"));
  EXPECT_EQ(mem.writes, 0);  // nothing is written over the stored set before it is known
  runTask(hidden.load());
  EXPECT_EQ(hidden.ids(), (QStringList{"old2", "new"}));
  EXPECT_EQ(mem.values.value(QStringLiteral("velk.acct.a1.hidden_calls")), QStringLiteral("old2,new"));
  hidden.unhide(QStringLiteral("new"));
  EXPECT_EQ(mem.values.value(QStringLiteral("velk.acct.a1.hidden_calls")), QStringLiteral("old2"));
}

TEST(LocalCallLogState, LoadKeepsCallsRecordedMeanwhileAndPersists) {
  MemoryText mem;
  mem.values.insert(QString::fromLatin1(kLocalCallsKey), encodeLocalCalls({record("s1"), record("c1")}));
  LocalCallLog log(mem.store(), [] { return kNow; });
  int changes = 0;
  QObject::connect(&log, &LocalCallLog::changed, [&] { ++changes; });
  // The task runs up to its first suspension here, so the read has already picked up s1 and c1
  // when the next line records a newer c1.
  QCoro::Task<void> loading = log.loadStored();
  log.recordEndedCall(ended(QStringLiteral("c1")), QStringLiteral("a1"));
  runTask(std::move(loading));
  ASSERT_EQ(log.records().size(), 2);
  EXPECT_EQ(log.records()[0].id, QStringLiteral("c1"));
  EXPECT_EQ(log.records()[0].account, QStringLiteral("a1"));
  EXPECT_EQ(log.records()[1].id, QStringLiteral("s1"));
  EXPECT_EQ(changes, 2);
  // Written back after the recorded call (not after the load), readable again.
  const QList<LocalCallRecord> stored = decodeLocalCalls(mem.values.value(QString::fromLatin1(kLocalCallsKey)));
  // The text was written while memory held c1 alone; s1 joined with the load, which doesn't write.
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].id, QStringLiteral("c1"));
  log.markMissedSeen();
  EXPECT_EQ(log.missedSeenAt(), kNow);
  log.accountsChanged(QStringList{"a1"}, QStringList{});
  EXPECT_TRUE(log.records().isEmpty());
}
