// Calls through a real Kamailio on loopback: two of our agents over WebSocket, and SIPp (UDP,
// relayed by Kamailio) for what a well-behaved peer does not do. Agent timers run on a FakeClock
// so the lost-ACK case does not wait 32 real seconds; the sockets are real.
#include "tests/peers/sip_calls/call_peers.h"
#include "tests/sip/dialog/dialog_fixture.h"

using namespace tarn::sip;
using namespace tarn::sip::test;
using namespace std::chrono_literals;
using tarn::test::ProxyProcess;
using tarn::test::SippProcess;

namespace {

// The word "sendrecv" stands once in the text, so a test can make a hold offer by replacing it.
const QString kOfferA = QStringLiteral(
    "v=0\r\no=alice 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=sendrecv\r\n");
const QString kAnswerB = QStringLiteral(
    "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=sendrecv\r\n");

// One user of the proxy with its own user agent, collecting the calls that come in. The signal
// handler keeps a pointer to this object, so an Agent must stay at its address for as long as it
// lives.
struct Agent {
  Agent(const ProxyProcess& proxy, const QString& user, tarn::platform::FakeClock& clock) {
    SipUaConfig c;
    c.wsUri = proxy.wsUrl();
    c.domain = QStringLiteral("example.test");
    c.user = user;
    c.authUser = user;
    c.password = proxy.password();
    // The user's first letter completes the last group of the UUID: "a" for alice and "b" for bob
    // are both hex digits, so the ids are well formed and differ.
    c.instanceId = QStringLiteral("8f0e6a32-6d2b-4c6e-9e0e-0123456789a") + user.left(1);
    c.expires = 600;
    c.userAgent = QStringLiteral("RadaRor velk-desktop/peer-test");
    ua = std::make_unique<SipUserAgent>(c, clock, clock);
    installInviteSessions(*ua);
    QObject::connect(ua.get(), &SipUserAgent::incomingSession, [this](std::shared_ptr<SipDialog> d) {
      // A dialog that is not an InviteSession would be stored as null and still count in
      // waitForIncoming().
      incoming.append(std::dynamic_pointer_cast<InviteSession>(d));
    });
  }
  // An agent whose transport was not started has nothing to stop; otherwise the stop is given a
  // budget, so an unreachable proxy cannot hold up the end of a test.
  ~Agent() {
    if (ua->transport().isStarted()) runTask(ua->stopWithin(SipUserAgent::kStopBudget), 5s);
  }
  // The transport is started first, then the REGISTER runs as a background task. The wait looks at
  // the registration state and not at the task's flag, so a task that ended in a refusal gives
  // false.
  bool registerNow() {
    runTask(ua->start(), 10s);
    registering = launch(ua->registration().registerContact());
    return waitUntil([&] { return ua->registration().status().state == RegState::registered; }, 10s);
  }
  // n counts from 1 over the agent's whole life, since sessions are not taken out of the list: a
  // second call needs n = 2 even when the first has ended. Gives null after 10 s.
  std::shared_ptr<InviteSession> waitForIncoming(qsizetype n = 1) {
    if (!waitUntil([&] { return incoming.size() >= n; }, 10s)) return nullptr;
    return incoming[n - 1];
  }
  // Declared before the sessions, so it is destroyed after this object's references to them are
  // dropped.
  std::unique_ptr<SipUserAgent> ua;
  QList<std::shared_ptr<InviteSession>> incoming;
  std::shared_ptr<bool> registering;
};

// Gives each test its own proxy and a registered alice. A failed assertion in SetUp() keeps the
// test body from running, so tests may use alice unchecked.
class SipCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
    alice = std::make_unique<Agent>(proxy, QStringLiteral("alice"), clock);
    ASSERT_TRUE(alice->registerNow()) << proxy.log().toStdString();
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << proxy.log().right(6000).toStdString() << std::endl;
  }
  // Alice calls the target; the session and its call are kept by the test.
  std::shared_ptr<InviteSession> dial(const QString& target, RecordingCall& call) {
    auto s = newOutgoingSession(*alice->ua, target);
    s->setCall(&call);
    // The call is attached before the INVITE goes out, so the first provisional is recorded. Each
    // dial() replaces the flag, which therefore tells of the latest call alone.
    inviting = launch(s->outgoingInvite().send(kOfferA));
    return s;
  }
  static bool logged(const RecordingCall& call, qsizetype n) {
    return waitUntil([&] { return call.log.size() >= n; }, 10s);
  }

  // The order matters at the end: alice is destroyed before the proxy and the clock, both of which
  // her agent still uses while it stops.
  tarn::platform::FakeClock clock;
  ProxyProcess proxy;
  std::unique_ptr<Agent> alice;
  std::shared_ptr<bool> inviting;
};

std::string sippLog(SippProcess& p) { return p.log().toStdString(); }

}  // namespace

TEST_F(SipCalls, TwoAgentsCallHoldResumeInfoAndHangUpEitherSide) {
  Agent bob(proxy, QStringLiteral("bob"), clock);
  ASSERT_TRUE(bob.registerNow());
  RecordingCall aliceCall, bobCall;
  // What bob's call replies to a re-INVITE. Version 2 and recvonly set it apart from kAnswerB, so
  // the checks below can tell the new answer from the first one.
  bobCall.answer = QStringLiteral(
      "v=0\r\no=bob 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=recvonly\r\n");

  // alice -> bob: the proxy's 407 is answered once, bob rings and answers.
  auto out = dial(QStringLiteral("bob"), aliceCall);
  auto in = bob.waitForIncoming();
  ASSERT_TRUE(in);
  in->setCall(&bobCall);
  EXPECT_EQ(in->remoteOffer(), kOfferA);
  EXPECT_EQ(in->route().remoteUri, "sip:alice@example.test");
  // A route set means that the proxy stays in the path, so later requests of the dialog pass
  // through it too.
  EXPECT_FALSE(in->route().routeSet.isEmpty());
  ASSERT_TRUE(logged(aliceCall, 1));
  EXPECT_EQ(aliceCall.log[0], "provisional 180");
  EXPECT_EQ(out->route().localCSeq, 2);  // INVITE, then the one with Proxy-Authorization
  // accept() is still waiting for the ACK after it has sent the 200, so it runs beside the checks
  // on alice's side.
  auto accepted = launch(in->accept(kAnswerB));
  ASSERT_TRUE(logged(aliceCall, 2));
  EXPECT_EQ(aliceCall.log[1], "answered " + kAnswerB);
  ASSERT_TRUE(waitUntil([&] { return *accepted; }, 10s)) << "the ACK did not reach bob";
  EXPECT_EQ(in->state(), SessionState::confirmed);
  EXPECT_EQ(out->route().routeSet.size(), in->route().routeSet.size());

  // Hold and resume by re-INVITE, each answered by bob's call and acknowledged.
  for (const char* direction : {"sendonly", "sendrecv"}) {
    // The first pass turns a=sendrecv into a=sendonly, the hold; the second replaces the word by
    // itself and so sends kOfferA again, the resume.
    const QString offer = QString(kOfferA).replace(QStringLiteral("sendrecv"), QString::fromLatin1(direction));
    QStringList applied;
    auto result = runTask(out->reoffers().reinvite(offer,
                                                   [&applied](const QString& answer) -> QCoro::Task<void> {
                                                     applied << answer;
                                                     co_return;
                                                   }),
                          10s);
    EXPECT_EQ(result.status, 200) << direction;
    EXPECT_EQ(result.answer, bobCall.answer);
    // The answer is handed to the callback exactly once, and it is the same text that the result
    // carries.
    EXPECT_EQ(applied, QStringList{*bobCall.answer});
    EXPECT_TRUE(waitUntil([&] { return bobCall.log.contains("reoffer " + offer); }, 5s));
  }
  // The INFO takes the way of the last ACK after it: once bob answered it, the ACK is in.
  const SipMessage infoOk = runTask(
      out->sendInfo(QStringLiteral("application/media_control+xml"), QStringLiteral("<picture_fast_update/>")), 10s);
  EXPECT_EQ(infoOk.statusCode(), 200);
  EXPECT_TRUE(
      waitUntil([&] { return bobCall.log.contains("info application/media_control+xml <picture_fast_update/>"); }, 5s));
  // 33 s lies past the 32 s after which a 200 without an ACK is given up.
  clock.advance(33s);  // both 200s were ACKed: no BYE for a missing ACK
  tarn::test::drainEvents();
  EXPECT_EQ(in->state(), SessionState::confirmed);

  // bob hangs up.
  runTask(in->hangUp(), 10s);
  ASSERT_TRUE(waitUntil([&] { return aliceCall.log.last() == "ended remote remote hangup"; }, 10s))
      << aliceCall.log.join(u'|').toStdString();
  EXPECT_EQ(bobCall.log.last(), "ended local local hangup");

  // bob -> alice, answered, alice hangs up.
  RecordingCall aliceIn, bobOut;
  // The roles are swapped: bob offers kAnswerB and alice answers with kOfferA. His INVITE has a
  // flag of its own, because the fixture's belongs to alice's dial().
  auto back = newOutgoingSession(*bob.ua, QStringLiteral("alice"));
  back->setCall(&bobOut);
  auto calling = launch(back->outgoingInvite().send(kAnswerB));
  ASSERT_TRUE(alice->waitForIncoming(1));
  auto ringing = alice->incoming[0];
  ringing->setCall(&aliceIn);
  auto accepted2 = launch(ringing->accept(kOfferA));
  ASSERT_TRUE(waitUntil([&] { return *accepted2 && *calling; }, 10s));
  runTask(ringing->hangUp(), 10s);
  ASSERT_TRUE(
      waitUntil([&] { return !bobOut.log.isEmpty() && bobOut.log.last() == "ended remote remote hangup"; }, 10s))
      << bobOut.log.join(u'|').toStdString();

  // alice -> bob again, cancelled while it rings.
  RecordingCall aliceCancel, bobMissed;
  auto cancelled = dial(QStringLiteral("bob"), aliceCancel);
  // Bob's list still holds the first call, so this one is the second.
  auto missed = bob.waitForIncoming(2);
  ASSERT_TRUE(missed);
  missed->setCall(&bobMissed);
  // A CANCEL may follow an INVITE once a provisional response has come, so the test waits for the
  // 180 before it hangs up.
  ASSERT_TRUE(logged(aliceCancel, 1));
  runTask(cancelled->hangUp(), 10s);
  ASSERT_TRUE(waitUntil([&] { return *inviting; }, 10s));
  // The INVITE ended without an answer, so the reason is "cancelled"; when a 200 beats the CANCEL
  // it is "local hangup", as in AnswerAfterCancelIsEndedWithBye.
  EXPECT_EQ(aliceCancel.log, (QStringList{"provisional 180", "ended local cancelled"}));
  ASSERT_TRUE(waitUntil([&] { return !bobMissed.log.isEmpty(); }, 10s));
  EXPECT_EQ(bobMissed.log, (QStringList{"ended remote cancelled"}));
}

TEST_F(SipCalls, EarlyMediaThenRinging) {
  // SIPp must be bound before alice dials, since the proxy sends users named sipp* to this port.
  SippProcess sipp(QStringLiteral("uas_early_media.xml"), proxy.sippPort());
  ASSERT_TRUE(sipp.started());
  RecordingCall call;
  auto s = dial(QStringLiteral("sipp-early"), call);
  // Three entries are due: the 183 with a session description, the 180 without one, and the
  // answer.
  ASSERT_TRUE(logged(call, 3)) << call.log.join(u'|').toStdString() << sippLog(sipp);
  EXPECT_TRUE(call.log[0].startsWith(u"provisional 183 v=0")) << call.log[0].toStdString();
  // Our own descriptions use port 9, so 6000 shows that the text came from SIPp.
  EXPECT_TRUE(call.log[0].contains(u"m=audio 6000"));
  EXPECT_EQ(call.log[1], "provisional 180");
  EXPECT_TRUE(call.log[2].startsWith(u"answered v=0"));
  runTask(s->hangUp(), 10s);
  // SIPp exits with 0 when its scenario ran to the end, so this also checks what the far side
  // received.
  EXPECT_TRUE(sipp.succeeded()) << sippLog(sipp);
}

TEST_F(SipCalls, AnswerAfterCancelIsEndedWithBye) {
  SippProcess sipp(QStringLiteral("uas_cancel_then_200.xml"), proxy.sippPort());
  ASSERT_TRUE(sipp.started());
  RecordingCall call;
  auto s = dial(QStringLiteral("sipp-cancel"), call);
  ASSERT_TRUE(logged(call, 1)) << sippLog(sipp);
  runTask(s->hangUp(), 10s);  // the CANCEL goes out at once: a provisional came
  ASSERT_TRUE(waitUntil([&] { return *inviting; }, 15s)) << call.log.join(u'|').toStdString() << sippLog(sipp);
  // The late 200 is not reported as an answer: the user had already hung up, so the call sees one
  // ending and no "answered" entry.
  EXPECT_EQ(call.log, (QStringList{"provisional 180", "ended local local hangup"}));
  EXPECT_TRUE(sipp.succeeded()) << sippLog(sipp);
}

TEST_F(SipCalls, GlareIsRefusedAndOurRetrySucceeds) {
  SippProcess sipp(QStringLiteral("uas_glare.xml"), proxy.sippPort());
  ASSERT_TRUE(sipp.started());
  RecordingCall call;
  auto s = dial(QStringLiteral("sipp-glare"), call);
  ASSERT_TRUE(waitUntil([&] { return *inviting; }, 10s)) << sippLog(sipp);
  ASSERT_EQ(s->state(), SessionState::confirmed);
  // The refusal comes back as a status for the caller to act on. A 491 ends neither the dialog nor
  // the call, and reinvite() does not try again by itself.
  const auto first = runTask(s->reoffers().reinvite(QStringLiteral("v=0\r\na=sendonly\r\n"), {}), 15s);
  EXPECT_EQ(first.status, 491) << sippLog(sipp);
  EXPECT_EQ(s->state(), SessionState::confirmed);
  EXPECT_EQ(call.log.size(), 1)
      << call.log.join(u'|').toStdString();  // their INVITE was refused before the call saw it
  // The same offer goes out a second time in the same dialog, now that the two crossing INVITEs
  // are both settled.
  const auto retry = runTask(s->reoffers().reinvite(QStringLiteral("v=0\r\na=sendonly\r\n"), {}), 15s);
  EXPECT_EQ(retry.status, 200) << sippLog(sipp);
  runTask(s->hangUp(), 10s);
  EXPECT_TRUE(sipp.succeeded()) << sippLog(sipp);
}

TEST_F(SipCalls, SecondForkAnswerIsAcknowledgedAndEnded) {
  SippProcess sipp(QStringLiteral("uas_forked.xml"), proxy.sippPort());
  ASSERT_TRUE(sipp.started());
  RecordingCall call;
  auto s = dial(QStringLiteral("sipp-fork"), call);
  ASSERT_TRUE(waitUntil([&] { return *inviting; }, 10s)) << sippLog(sipp);
  // The second 200 is acknowledged and ended: SIPp has the BYE for it.
  ASSERT_TRUE(waitUntil([&] { return sipp.log().contains(QLatin1String("\nBYE sip:")); }, 15s)) << sippLog(sipp);
  // The one entry is the first answer; the second fork is dealt with below the call, which hears
  // nothing of it.
  EXPECT_EQ(call.log.size(), 1) << call.log.join(u'|').toStdString();
  // The session keeps the remote tag of the fork it was confirmed with, so the hang-up below ends
  // that leg and not the other.
  EXPECT_TRUE(s->route().remoteTag->contains(u"SIPpTag01"));
  EXPECT_EQ(s->state(), SessionState::confirmed);
  runTask(s->hangUp(), 10s);
  EXPECT_TRUE(sipp.succeeded()) << sippLog(sipp);
}

TEST_F(SipCalls, LostAckEndsTheAnsweredCallWithBye) {
  // Here SIPp is the caller: it sends its INVITE to the proxy's UDP port and asks for alice.
  SippProcess sipp(QStringLiteral("uac_lost_ack.xml"), proxy.sippPort(),
                   QStringLiteral("127.0.0.1:%1").arg(proxy.udpPort()), QStringLiteral("alice"));
  ASSERT_TRUE(sipp.started());
  auto in = alice->waitForIncoming();
  ASSERT_TRUE(in) << sippLog(sipp);
  RecordingCall call;
  in->setCall(&call);
  EXPECT_EQ(in->route().remoteUri, "sip:sipp@example.test");
  auto accepted = launch(in->accept(kAnswerB));
  // Time moves in half seconds with the events drained between, so that each repeat of the 200 is
  // sent and its next timer set before the clock goes on. 63 steps make 31.5 s, and the second
  // after the loop brings it to 32.5 s, past the 32 s limit. The loop ends early once the call has
  // logged something.
  for (int i = 0; i < 63 && call.log.isEmpty(); ++i) {
    clock.advance(500ms);
    tarn::test::drainEvents();
  }
  clock.advance(1000ms);
  // Without an ACK accept() still has to finish: it gives up and the call is ended from our side,
  // which the log shows as a local hang-up.
  ASSERT_TRUE(waitUntil([&] { return *accepted; }, 10s)) << sippLog(sipp);
  EXPECT_EQ(call.log, (QStringList{"ended local local hangup"}));
  EXPECT_TRUE(sipp.succeeded()) << sippLog(sipp);
}

// Transfers to a third user agent: alice calls a SIPp transferee and REFERs it to bob; the
// transferee's twin calls bob through the proxy, and alice hears of it in the NOTIFYs (100, then
// 200) and hangs up her leg. Blind, and attended: alice talked to bob first, and the call to bob
// carries the Replaces that names alice's dialog with him.
TEST_F(SipCalls, TransfersTakeTheFarEndToAThirdAgent) {
  Agent bob(proxy, QStringLiteral("bob"), clock);
  ASSERT_TRUE(bob.registerNow());
  for (const bool attended : {false, true}) {
    SCOPED_TRACE(attended ? "attended" : "blind");
    // The address of the TCP link over which the two SIPp runs pass commands to each other; both
    // get the same one.
    const QString twin = QStringLiteral("127.0.0.1:%1").arg(tarn::test::freeTcpPort());
    // The twin listens for the transferee's commands, so it starts first.
    SippProcess target(
        attended ? QStringLiteral("uac_transfer_target_replaces.xml") : QStringLiteral("uac_transfer_target.xml"),
        tarn::test::freeUdpPort(), QStringLiteral("127.0.0.1:%1").arg(proxy.udpPort()), {},
        {QStringLiteral("-3pcc"), twin});
    SippProcess transferee(QStringLiteral("uas_transferee.xml"), proxy.sippPort(), {}, {},
                           {QStringLiteral("-3pcc"), twin});
    ASSERT_TRUE(target.started() && transferee.started());

    // Attended: alice's call with bob comes first.
    RecordingCall consultCall, bobConsulted;
    // Both stay null in the blind pass. The null consult given to refer() below is what makes that
    // transfer a blind one.
    std::shared_ptr<InviteSession> consult, consulted;
    if (attended) {
      consult = newOutgoingSession(*alice->ua, QStringLiteral("bob"));
      consult->setCall(&consultCall);
      auto calling = launch(consult->outgoingInvite().send(kOfferA));
      // Bob serves both passes and his list keeps growing, so the wait is for one more than it
      // holds: in the attended pass he already has the blind pass's call, and this is number 2.
      consulted = bob.waitForIncoming(bob.incoming.size() + 1);
      ASSERT_TRUE(consulted);
      consulted->setCall(&bobConsulted);
      auto accepted = launch(consulted->accept(kAnswerB));
      ASSERT_TRUE(waitUntil([&] { return *accepted && *calling; }, 10s));
    }

    RecordingCall aliceCall, bobCall;
    auto out = dial(QStringLiteral("sipp-xfer"), aliceCall);
    ASSERT_TRUE(waitUntil([&] { return !aliceCall.log.isEmpty() && aliceCall.log.last().startsWith("answered"); }, 10s))
        << aliceCall.log.join(u'|').toStdString() << sippLog(transferee);
    QList<int> statuses;
    // Connected before the REFER is sent, so that the first NOTIFY is not missed.
    QObject::connect(out.get(), &InviteSession::referStatus, [&](int s) { statuses << s; });

    const qsizetype before = bob.incoming.size();
    // 202 says that the transferee took the request; whether bob was reached comes later, through
    // the statuses.
    EXPECT_EQ(runTask(out->transfer().refer(QStringLiteral("bob"), consult), 10s), 202);
    auto in = bob.waitForIncoming(before + 1);
    ASSERT_TRUE(in) << sippLog(transferee) << sippLog(target);
    in->setCall(&bobCall);
    EXPECT_EQ(in->route().remoteUri, "sip:sipp-xfer@example.test");
    const std::optional<QString> replaces = in->inviteRequest()->header(u"replaces");
    if (attended) {
      ASSERT_TRUE(replaces);
      // The tags are named from the view of the one who receives Replaces: to-tag is bob's own,
      // which alice knows as her remote tag, and from-tag is alice's local one. Swapped, they
      // would not match the dialog on bob's side.
      EXPECT_EQ(*replaces, consult->callId() + QStringLiteral(";to-tag=") + *consult->route().remoteTag +
                               QStringLiteral(";from-tag=") + consult->localTag());
      EXPECT_EQ(consulted->callId(), consult->callId());
    } else {
      EXPECT_FALSE(replaces);
    }
    auto accepted = launch(in->accept(kAnswerB));
    ASSERT_TRUE(waitUntil([&] { return *accepted; }, 10s)) << "the ACK did not reach bob" << sippLog(target);
    // 100 reports that the transferee's call is under way and 200 that bob answered it, so the
    // second can come after accept() above.
    ASSERT_TRUE(waitUntil(
        [&] {
          return statuses == QList<int>{100, 200};
        },
        10s))
        << statuses.size() << sippLog(transferee);

    // All legs are ended before the verdicts are read, because succeeded() waits for the SIPp
    // processes to exit.
    runTask(out->hangUp(), 10s);
    runTask(in->hangUp(), 10s);
    if (consult) runTask(consult->hangUp(), 10s);
    EXPECT_TRUE(transferee.succeeded()) << sippLog(transferee);
    EXPECT_TRUE(target.succeeded()) << sippLog(target);
    EXPECT_EQ(aliceCall.log.last(), "ended local local hangup");
  }
}
