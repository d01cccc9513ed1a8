// The call screen's caller block: the far end named from the caller lookup, its picture, the
// quality chip and the media notices following the graded statistics of the call.
#include "tests/call/ui/call_screen_fixture.h"

using namespace tarn::call;
using namespace tarn::call::ui;
using namespace tarn::call::ui::screen_test;
using namespace std::chrono_literals;

namespace {

using CallerBlockTest = CallScreenStateTest;

// One sample of the media path, graded the way the engine grades it.
struct Sample {
  std::optional<double> jitter;
  qint64 lost, received;
  std::optional<double> rtt;
};
CallInfo graded(CallInfo c, const Sample& s) {
  c.quality = tarn::sip::gradeCallQuality(s.jitter, s.lost, s.received, s.rtt, s.received, 0,
                                          tarn::sip::QualityThresholds::defaults);
  const double loss = s.received > 0 ? double(s.lost) / double(s.lost + s.received) : 0;
  c.mos = tarn::sip::estimateMos(s.jitter, s.rtt, loss);
  return c;
}

TEST_F(CallerBlockTest, TheFarEndIsNamedFromTheCallerLookupOncePerCall) {
  books.insert(QStringLiteral("+4930123"),
               tarn::core::CallerIdentity{QStringLiteral("Ada Lovelace"), QStringLiteral("Acme · +49 30 123"), {}});
  CallInfo call = activeCall();
  call.remoteNumber = QStringLiteral("+4930123");
  call.remoteName.reset();
  show({call});
  EXPECT_EQ(screen.caller()->partyName(), QStringLiteral("Ada Lovelace"));
  EXPECT_EQ(screen.caller()->numberLine(), QStringLiteral("Acme · +49 30 123"));
  EXPECT_EQ(screen.caller()->initials(), QStringLiteral("AL"));
  EXPECT_EQ(screen.caller()->avatarName(), QStringLiteral("Ada Lovelace"));
  EXPECT_TRUE(screen.caller()->picture().isEmpty());
  // Each change of the call redraws it; the books are asked once.
  call.held = true;
  show({call});
  EXPECT_EQ(lookedUp, QStringList{QStringLiteral("+4930123")});
  // A caller nobody knows keeps the name the call brought.
  CallInfo next = activeCall();
  next.id = QStringLiteral("call-2");
  show({next});
  EXPECT_EQ(screen.caller()->partyName(), QStringLiteral("Bob"));
  EXPECT_EQ(lookedUp, (QStringList{QStringLiteral("+4930123"), QStringLiteral("1002")}));
}

TEST_F(CallerBlockTest, TheCallersStoredPictureShowsForItsCallOnly) {
  const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray("rest-of-picture");
  books.insert(QStringLiteral("+4930123"), tarn::core::CallerIdentity{QStringLiteral("Ada Lovelace"), {}, png});
  CallInfo call = activeCall();
  call.remoteNumber = QStringLiteral("+4930123");
  show({call});
  EXPECT_EQ(screen.caller()->picture(), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
  // Another call shown: its own (none), then the first again once it is back in front.
  CallInfo other = activeCall();
  other.id = QStringLiteral("call-2");
  show({other});
  EXPECT_TRUE(screen.caller()->picture().isEmpty());
  show({call});
  EXPECT_FALSE(screen.caller()->picture().isEmpty());
}

TEST_F(CallerBlockTest, QualityChipAndMediaNoticesFollowTheStatistics) {
  CallInfo c = activeCall();
  show({graded(c, {0.005, 0, 500, 0.05})});
  EXPECT_EQ(screen.caller()->chip().colour, "success");
  EXPECT_FALSE(screen.caller()->chip().showText);
  EXPECT_EQ(screen.caller()->timerText(), QStringLiteral("1:05"));
  EXPECT_EQ(screen.caller()->stateText(),
            tarn::recents::formatPhoneNumber("1002"));  // the name differs: the number stands there

  // Jitter over the warning line: fair, with its score.
  c = graded(c, {0.04, 0, 500, 0.05});
  ASSERT_EQ(c.quality, CallQuality::fair);
  show({c});
  EXPECT_EQ(screen.caller()->chip().colour, "warning");
  EXPECT_EQ(screen.caller()->chip().text, "app.screens.call.quality_fair");
  EXPECT_TRUE(screen.caller()->chip().mos.startsWith(QStringLiteral("MOS ")));

  // Heavy loss: poor.
  c = graded(c, {0.04, 100, 500, 0.5});
  ASSERT_EQ(c.quality, CallQuality::poor);
  show({c});
  EXPECT_EQ(screen.caller()->chip().colour, "danger");
  EXPECT_TRUE(screen.caller()->weakHint().isEmpty());
  EXPECT_FALSE(screen.caller()->reconnecting());

  // The engine recovers the media path on our side: the reconnecting notice replaces the state
  // line, the chip shows weak without a score, and the hint names our side.
  c.mediaReconnecting = true;
  c.weakSide = MediaWeakSide::local;
  show({c});
  EXPECT_TRUE(screen.caller()->reconnecting());
  EXPECT_EQ(screen.caller()->chip().colour, "danger");
  EXPECT_TRUE(screen.caller()->chip().mos.isEmpty());
  EXPECT_EQ(screen.caller()->weakHint(), "app.call_media.poor_connection");
  // Then the other side is the weak one.
  c.weakSide = MediaWeakSide::remote;
  show({c});
  EXPECT_EQ(screen.caller()->weakHint(), "app.call_media.remote_weak");

  // Recovered with good statistics: all back to good.
  c.mediaReconnecting = false;
  c = graded(c, {0.005, 0, 900, 0.05});
  show({c});
  EXPECT_FALSE(screen.caller()->reconnecting());
  EXPECT_TRUE(screen.caller()->weakHint().isEmpty());
  EXPECT_EQ(screen.caller()->chip().colour, "success");
}

TEST_F(CallerBlockTest, ACallWithoutAMicrophoneSaysSoWhileItLasts) {
  CallInfo c = activeCall();
  show({c});
  EXPECT_TRUE(screen.caller()->noMicrophoneText().isEmpty());
  c.noMicrophone = true;
  show({c});
  EXPECT_EQ(screen.caller()->noMicrophoneText(), "app.phone.error.microphone");
  c.state = CallState::ended;
  c.endReason = CallEndReason::remoteHangup;
  show({c});
  EXPECT_TRUE(screen.caller()->noMicrophoneText().isEmpty());
}

}  // namespace
