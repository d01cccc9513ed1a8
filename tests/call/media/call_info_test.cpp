/*
 * Checks the call value type and the functions around it: copies with replacements, liveness,
 * state changes, the text form and the reading of a remote address. The copy and state tests start
 * from one filled-in outgoing call, so that a field lost on the way shows up in a comparison. A
 * state change returns an optional new call, which the state test feeds into the next change, with
 * times it chooses itself rather than the clock's.
 */
#include "app/call/media/call_info.h"

#include <gtest/gtest.h>

using namespace tarn::call;

namespace {
const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1700000000000);

CallInfo sample() {
  CallInfo c =
      outgoingCall(QStringLiteral("abc@host"), QStringLiteral("sip:1001@pbx.test"), QStringLiteral("Ann"), kStart);
  // Both pending flags hold a value here, and false is not the same as empty: the clear flags need
  // something to remove.
  return c.copyWith({.quality = CallQuality::fair, .mos = 3.9, .videoPending = true, .holdPending = false});
}
}  // namespace

TEST(CallInfo, CopyWithoutReplacementsIsEqualFieldByField) {
  const CallInfo c = sample();
  EXPECT_EQ(c.copyWith(), c);
  // Compared by itself too, since an operator== that skipped mos would let the line above pass.
  EXPECT_EQ(c.copyWith().mos, 3.9);
}

TEST(CallInfo, ClearFlagsWinOverReplacements) {
  const CallInfo c = sample();
  EXPECT_FALSE(c.copyWith({.videoPending = true, .clearVideoPending = true}).videoPending.has_value());
  // The sample holds false and the replacement says true; clearing must leave neither.
  EXPECT_FALSE(c.copyWith({.holdPending = true, .clearHoldPending = true}).holdPending.has_value());
  // A replacement left empty keeps the value; it cannot clear a nullable field.
  EXPECT_EQ(c.copyWith({.muted = true}).videoPending, std::optional<bool>(true));
}

TEST(CallInfo, WithLineChangesOnlyTheLine) {
  const CallInfo c = sample();
  CallInfo tagged = c.withLine(QStringLiteral("acct-2"));
  EXPECT_EQ(tagged.lineId, QStringLiteral("acct-2"));
  EXPECT_EQ(tagged.mos, c.mos);
  EXPECT_EQ(tagged.quality, c.quality);
  // With the old line put back the copies must be equal again, which covers the other compared
  // fields without naming them.
  tagged.lineId = c.lineId;
  EXPECT_EQ(tagged, c);
}

TEST(CallInfo, LiveTable) {
  // In these rows early media makes an outgoing call live while it is calling or ringing, but not
  // while connecting, and it never does so for an incoming call. Active and held are live without
  // it.
  struct Case {
    CallDirection dir;
    CallState state;
    bool early;
    bool live;
    bool callLive;  // not ended: there is a call to act on
  } cases[] = {
      {CallDirection::outgoing, CallState::ringing, false, false, true},
      {CallDirection::outgoing, CallState::ringing, true, true, true},
      {CallDirection::outgoing, CallState::calling, true, true, true},
      {CallDirection::incoming, CallState::incoming, true, false, true},
      {CallDirection::incoming, CallState::ringing, true, false, true},
      {CallDirection::incoming, CallState::active, false, true, true},
      {CallDirection::outgoing, CallState::held, false, true, true},
      {CallDirection::outgoing, CallState::connecting, true, false, true},
      {CallDirection::outgoing, CallState::ended, true, false, false},
      {CallDirection::incoming, CallState::ended, false, false, false},
  };
  for (const auto& k : cases) {
    CallInfo c;
    c.direction = k.dir;
    c.state = k.state;
    c.earlyMedia = k.early;
    // The text form leaves earlyMedia out; without it here the two outgoing ringing rows would
    // fail with the same message.
    EXPECT_EQ(c.isLive(), k.live) << c.toString().toStdString() << " early=" << k.early;
    EXPECT_EQ(isCallLive(c), k.callLive) << c.toString().toStdString();
  }
}

TEST(CallInfo, StateRulesStampConnectedOnceTheMediaFlowsAndStopAfterEnded) {
  const QDateTime t1 = kStart.addSecs(3), t2 = kStart.addSecs(9), t3 = kStart.addSecs(20);
  // A 200 whose media never came up: no connected time, so nothing records it as answered.
  CallInfo never = *changeState(sample(), CallState::connecting, t1);
  EXPECT_FALSE(never.connectedAt.has_value());
  EXPECT_FALSE(changeState(never, CallState::ended, t3, CallEndReason::noMediaPath)->connectedAt.has_value());
  // Held as the media came up counts as well.
  EXPECT_EQ(changeState(never, CallState::held, t2)->connectedAt, t2);
  // Branches off the connecting call again, so the stamp comes from this change to active: t2, 9 s
  // after the start.
  CallInfo c = *changeState(never, CallState::active, t2);
  c = *changeState(c, CallState::held, t3);
  c = *changeState(c, CallState::active, t3);
  // The hold and the resume at 20 s must not move the stamp from 9 s.
  EXPECT_EQ(c.connectedAt, t2);
  c = *changeState(c, CallState::ended, t2, CallEndReason::remoteHangup);
  EXPECT_EQ(c.endReason, CallEndReason::remoteHangup);
  EXPECT_FALSE(changeState(c, CallState::active, t2).has_value());
  // Even a second end is refused, so a later reason cannot replace remoteHangup.
  EXPECT_FALSE(changeState(c, CallState::ended, t2, CallEndReason::failed).has_value());
}

TEST(CallInfo, TextFormHasDirectionStateAndReasonOnly) {
  CallInfo c;
  c.id = QStringLiteral("x");
  c.direction = CallDirection::incoming;
  // Number, name and note are filled in so that a text form which leaked them would break the
  // exact comparison below.
  c.remoteNumber = QStringLiteral("+15550100");
  c.remoteName = QStringLiteral("Secret Name");
  c.note = QStringLiteral("private note");
  c.state = CallState::ended;
  c.endReason = CallEndReason::missed;
  EXPECT_EQ(c.toString(), QStringLiteral("CallInfo(incoming ended missed)"));
  EXPECT_EQ(outgoingCall(QStringLiteral("y"), QStringLiteral("sip:1@h"), {}, kStart).toString(),
            QStringLiteral("CallInfo(outgoing calling)"));
}

TEST(CallInfo, RemoteNumberAndNameTable) {
  // Parameters inside the user part are cut off at the semicolon; an address without a user part,
  // or with the tel scheme, comes back whole.
  const std::pair<const char*, const char*> numbers[] = {
      {"sip:1001@pbx.test", "1001"},
      {"sips:alice;user=phone@pbx.test", "alice"},
      {"sip:pbx.test", "sip:pbx.test"},
      {"tel:+15550100", "tel:+15550100"},
  };
  for (const auto& [uri, number] : numbers)
    EXPECT_EQ(remoteNumberOf(QString::fromUtf8(uri)), QString::fromUtf8(number)) << uri;
  // An escaped quote does not end the name, and its backslash stays in the result.
  EXPECT_EQ(displayNameOf(QStringLiteral("\"Ann \\\"A\\\" B\" <sip:1@h>")), QStringLiteral("Ann \\\"A\\\" B"));
  EXPECT_EQ(displayNameOf(QStringLiteral("  Bob Smith <sip:1@h>")), QStringLiteral("Bob Smith"));
  EXPECT_FALSE(displayNameOf(QStringLiteral("<sip:1@h>")).has_value());
  EXPECT_FALSE(displayNameOf(QStringLiteral("sip:1@h")).has_value());
}
