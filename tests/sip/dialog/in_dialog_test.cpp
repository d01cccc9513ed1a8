// Requests inside a confirmed dialog, both ways, and the agent's bounded stop; FakeClock timers.
#include "tests/sip/dialog/dialog_fixture.h"

using namespace tarn::sip;
using namespace tarn::sip::test;
using namespace std::chrono_literals;

namespace {

// A call we placed, answered by bob (tag srv) through two proxies.
struct Confirmed : DialogFixture {
  Confirmed() {
    session = InviteSession::outgoing(ua, QStringLiteral("bob"));
    session->setCall(&call);
    inviting = launch(session->outgoingInvite().send(QStringLiteral("offer-1")));
    if (!waitForRequest("INVITE")) return;
    SipMessage ok =
        reply(lastRequest("INVITE"), 200, QStringLiteral("OK"), QStringLiteral("srv"), QStringLiteral("answer-1"));
    ok.addHeader(u"record-route", QStringLiteral("<sip:p2.invalid;lr>"));
    ok.addHeader(u"record-route", QStringLiteral("<sip:p1.invalid;lr>"));
    peer.reply(ok);
    waitForRequest("ACK");
    EXPECT_TRUE(tarn::test::waitFor("the INVITE to complete", [&] { return *inviting; }));
    call.log.clear();
  }
  // The other side's request and the agent's answer to it.
  SipMessage exchange(const SipMessage& request) {
    const auto before = peer.received.size();
    peer.reply(request);
    EXPECT_TRUE(tarn::test::waitFor("the answer to " + request.header(u"cseq").value_or(QString()), [&] {
      for (size_t i = before; i < peer.received.size(); ++i)
        if (peer.received[i].isResponse() && peer.received[i].header(u"cseq") == request.header(u"cseq")) return true;
      return false;
    }));
    for (size_t i = before; i < peer.received.size(); ++i)
      if (peer.received[i].isResponse() && peer.received[i].header(u"cseq") == request.header(u"cseq"))
        return peer.received[i];
    return SipMessage::response(0, {});
  }
  std::shared_ptr<InviteSession> session;
  RecordingCall call;
  std::shared_ptr<bool> inviting;
};

// An answer handler the test releases by hand.
struct HeldAnswer {
  InviteSession::AnswerApplier applier() {
    return [this](const QString& answer) -> QCoro::Task<void> {
      applied << answer;
      auto g = gate;
      co_await g;
    };
  }
  tarn::platform::Promise<void> gate;
  QStringList applied;
};

}  // namespace

TEST(InDialog, RequestsFromTheOtherSide) {
  Confirmed f;
  ASSERT_EQ(f.session->state(), SessionState::confirmed);
  QList<int> statuses;
  bool ended = false;
  QObject::connect(f.session.get(), &InviteSession::referStatus, [&](int s) { statuses << s; });
  QObject::connect(f.session.get(), &InviteSession::referStatusesEnded, [&] { ended = true; });

  SipMessage notify = f.inDialog(*f.session, "NOTIFY", 10, QStringLiteral("SIP/2.0 100 Trying\r\n"));
  notify.setHeader(u"content-type", QStringLiteral("message/sipfrag;version=2.0"));
  EXPECT_EQ(f.exchange(notify).statusCode(), 200);
  EXPECT_EQ(f.exchange(f.inDialog(*f.session, "NOTIFY", 11, QStringLiteral("SIP/2.0  200 OK"))).statusCode(), 200);
  EXPECT_EQ(f.exchange(f.inDialog(*f.session, "NOTIFY", 12, QStringLiteral("no status line"))).statusCode(), 200);
  ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
  EXPECT_EQ(statuses, (QList<int>{100, 200}));

  SipMessage info = f.inDialog(*f.session, "INFO", 13, QStringLiteral("<media_control/>"));
  info.setHeader(u"content-type", QStringLiteral("application/media_control+xml"));
  const SipMessage infoOk = f.exchange(info);
  EXPECT_EQ(infoOk.statusCode(), 200);
  EXPECT_FALSE(infoOk.hasHeader(u"contact"));
  EXPECT_EQ(infoOk.header(u"to"), *info.header(u"to"));  // our tag, not a second one
  SipMessage bare = f.inDialog(*f.session, "INFO", 14);
  bare.removeHeader(u"content-type");
  EXPECT_EQ(f.exchange(bare).statusCode(), 200);
  EXPECT_EQ(f.call.log, (QStringList{"info application/media_control+xml <media_control/>", "info  "}));

  const SipMessage refused = f.exchange(f.inDialog(*f.session, "MESSAGE", 15, QStringLiteral("hi")));
  EXPECT_EQ(refused.statusCode(), 405);
  EXPECT_EQ(refused.headerValues(u"allow").join(u", "), "INVITE, ACK, CANCEL, BYE, OPTIONS, INFO, UPDATE, NOTIFY");

  // Not above the last accepted CSeq: refused, nothing happens.
  for (qint64 n : {15, 3}) {
    const SipMessage stale = f.exchange(f.inDialog(*f.session, "INFO", n, QStringLiteral("old")));
    EXPECT_EQ(stale.statusCode(), 500);
    EXPECT_EQ(stale.reason(), "Server Internal Error");
  }
  EXPECT_EQ(f.call.log.size(), 2);

  // UPDATE without SDP refreshes the target; with SDP it is answered once by the call.
  const SipMessage updated = f.exchange(f.inDialog(*f.session, "UPDATE", 16));
  EXPECT_EQ(updated.statusCode(), 200);
  EXPECT_EQ(updated.header(u"contact"), f.ua.contactHeader());
  EXPECT_TRUE(updated.body().isEmpty());
  EXPECT_EQ(f.session->route().remoteTarget, "sip:bob@bob2.invalid;transport=ws");
  const SipMessage answered = f.exchange(f.inDialog(*f.session, "UPDATE", 17, QStringLiteral("their-offer")));
  EXPECT_EQ(answered.statusCode(), 200);
  EXPECT_EQ(answered.body(), "sdp-answer");
  EXPECT_EQ(answered.header(u"content-type"), "application/sdp");
  f.advance(5s);
  EXPECT_EQ(f.countResponses(200, "UPDATE"), 2u);
  f.call.answer.reset();
  EXPECT_EQ(f.exchange(f.inDialog(*f.session, "UPDATE", 18, QStringLiteral("x"))).statusCode(), 488);

  // Our requests now go to the refreshed target along the reversed Record-Route.
  auto info2 = launch(f.session->sendInfo(QStringLiteral("application/x"), QStringLiteral("body")));
  ASSERT_TRUE(f.waitForRequest("INFO"));
  const SipMessage ours = f.lastRequest("INFO");
  EXPECT_EQ(ours.requestUri(), "sip:bob@bob2.invalid;transport=ws");
  EXPECT_EQ(ours.headerValues(u"route"), (QStringList{"<sip:p1.invalid;lr>", "<sip:p2.invalid;lr>"}));
  EXPECT_EQ(ours.header(u"cseq"), "2 INFO");
  EXPECT_EQ(ours.header(u"content-type"), "application/x");
  EXPECT_EQ(ours.body(), "body");
  f.peer.reply(reply(ours, 200, QStringLiteral("OK")));
  ASSERT_TRUE(waitUntil([&] { return *info2; }));

  EXPECT_EQ(f.exchange(f.inDialog(*f.session, "BYE", 19)).statusCode(), 200);
  EXPECT_EQ(f.call.log.last(), "ended remote remote hangup");
  ASSERT_TRUE(waitUntil([&] { return ended; }));
  EXPECT_TRUE(f.session->transfer().statusesClosed());
  // The dialog is gone: the agent answers 481 now.
  EXPECT_EQ(f.exchange(f.inDialog(*f.session, "INFO", 20)).statusCode(), 481);
}

TEST(InDialog, ReinviteOutcomes) {
  struct Case {
    int status;
    SessionState after;
    const char* ended;  // what the call heard, or null
    bool bye;
  };
  for (const Case& c :
       {Case{491, SessionState::confirmed, nullptr, false}, Case{488, SessionState::confirmed, nullptr, false},
        Case{481, SessionState::terminated, "ended remote dialog gone", false},
        Case{408, SessionState::terminated, "ended local local hangup", true}}) {
    Confirmed f;
    auto result = std::make_shared<ReinviteResult>();
    [](std::shared_ptr<InviteSession> s, std::shared_ptr<ReinviteResult> out) -> QCoro::Task<void> {
      *out = co_await s->reoffers().reinvite(QStringLiteral("hold-offer"), {});
    }(f.session, result);
    ASSERT_TRUE(f.waitForRequest("INVITE", 2));
    const SipMessage re = f.lastRequest("INVITE");
    EXPECT_EQ(re.header(u"cseq"), "2 INVITE");
    EXPECT_EQ(re.header(u"to"), "<sip:bob@example.test>;tag=srv");
    EXPECT_EQ(re.header(u"contact"), f.ua.contactHeader());
    EXPECT_EQ(re.body(), "hold-offer");
    EXPECT_TRUE(f.session->reoffers().reinviteInProgress());
    f.peer.reply(reply(re, c.status, QStringLiteral("No")));
    ASSERT_TRUE(waitUntil([&] { return result->status != 0; }));
    EXPECT_EQ(*result, (ReinviteResult{std::nullopt, c.status}));
    EXPECT_FALSE(f.session->reoffers().reinviteInProgress());
    EXPECT_EQ(f.session->state(), c.after) << c.status;
    EXPECT_EQ(f.call.log, c.ended ? QStringList{QString::fromLatin1(c.ended)} : QStringList{}) << c.status;
    if (c.bye)
      EXPECT_TRUE(f.waitForRequest("BYE"));
    else
      EXPECT_EQ(f.countRequests("BYE"), 0u);
  }
}

TEST(InDialog, ReinviteWithChallengeIsAnsweredAndAcknowledged) {
  Confirmed f;
  HeldAnswer held;
  auto result = std::make_shared<ReinviteResult>();
  [](std::shared_ptr<InviteSession> s, std::shared_ptr<ReinviteResult> out,
     InviteSession::AnswerApplier a) -> QCoro::Task<void> {
    *out = co_await s->reoffers().reinvite(QStringLiteral("offer-2"), a);
  }(f.session, result, held.applier());
  ASSERT_TRUE(f.waitForRequest("INVITE", 2));
  SipMessage challenge = reply(f.lastRequest("INVITE"), 401, QStringLiteral("Unauthorized"));
  challenge.addHeader(u"www-authenticate",
                      QStringLiteral("Digest realm=\"example.test\", nonce=\"n2\", algorithm=MD5"));
  f.peer.reply(challenge);
  ASSERT_TRUE(f.waitForRequest("INVITE", 3));
  const SipMessage retry = f.lastRequest("INVITE");
  EXPECT_EQ(retry.header(u"cseq"), "3 INVITE");
  ASSERT_TRUE(retry.header(u"authorization"));
  EXPECT_TRUE(retry.header(u"authorization")->contains(u"uri=\"sip:bob@srv.invalid;transport=ws\""));

  f.peer.reply(reply(retry, 200, QStringLiteral("OK"), QStringLiteral("srv"), QStringLiteral("answer-2")));
  ASSERT_TRUE(waitUntil([&] { return held.applied.size() == 1; }));
  ASSERT_TRUE(f.waitForRequest("ACK", 3));  // the first 200's, the 401's, this one's
  EXPECT_EQ(f.lastRequest("ACK").header(u"cseq"), "3 ACK");
  EXPECT_EQ(result->status, 0);  // still applying
  EXPECT_TRUE(f.session->reoffers().reinviteInProgress());

  // The other side's re-INVITE meanwhile waits for our answer to be applied, then is answered.
  f.peer.reply(f.inDialog(*f.session, "INVITE", 5, QStringLiteral("their-offer")));
  f.settle();
  EXPECT_EQ(f.countResponses(491), 0u);
  EXPECT_EQ(f.countResponses(200), 0u);
  held.gate.resolve();
  ASSERT_TRUE(waitUntil([&] { return result->status == 200; }));
  EXPECT_EQ(*result, (ReinviteResult{QStringLiteral("answer-2"), 200}));
  ASSERT_TRUE(f.waitForResponse(200));
  EXPECT_EQ(f.lastResponse(200)->body(), "sdp-answer");
  EXPECT_EQ(f.call.log, (QStringList{"reoffer their-offer"}));
  // Let the unacknowledged 200 run out (then BYE and its transaction), so nothing is left waiting.
  f.advance(40s);
  f.advance(40s);
}

TEST(InDialog, GlareIsRefusedWithRetryAfter) {
  Confirmed f;
  auto result = std::make_shared<ReinviteResult>();
  [](std::shared_ptr<InviteSession> s, std::shared_ptr<ReinviteResult> out) -> QCoro::Task<void> {
    *out = co_await s->reoffers().reinvite(QStringLiteral("ours"), {});
  }(f.session, result);
  ASSERT_TRUE(f.waitForRequest("INVITE", 2));
  const SipMessage theirs = f.exchange(f.inDialog(*f.session, "INVITE", 7, QStringLiteral("theirs")));
  EXPECT_EQ(theirs.statusCode(), 491);
  EXPECT_EQ(theirs.reason(), "Request Pending");
  EXPECT_EQ(theirs.header(u"retry-after"), "2");
  EXPECT_FALSE(f.session->reoffers().incomingInviteInProgress());  // refused: it holds up nothing of ours
  // An UPDATE is handled even during our re-INVITE.
  EXPECT_EQ(f.exchange(f.inDialog(*f.session, "UPDATE", 8)).statusCode(), 200);
  EXPECT_TRUE(f.call.log.isEmpty());
  f.peer.reply(reply(f.lastRequest("INVITE"), 491, QStringLiteral("Request Pending")));
  ASSERT_TRUE(waitUntil([&] { return result->status == 491; }));
  EXPECT_EQ(f.session->state(), SessionState::confirmed);
}

// Our next INVITE waits while one of theirs is in progress: it is over with its ACK, or with the
// dialog's end; with none in progress nothing waits.
TEST(InDialog, OurNextInviteWaitsUntilTheirsIsOver) {
  {
    Confirmed f;
    const auto idle = launch(f.session->reoffers().incomingInvitesOver());
    f.settle();
    EXPECT_TRUE(*idle);
  }
  struct Case {
    const char* ending;
    qint64 cseq;
    SessionState after;
  };
  for (const Case& c : {Case{"ACK", 2, SessionState::confirmed}, Case{"BYE", 3, SessionState::terminated}}) {
    Confirmed f;
    f.peer.reply(f.inDialog(*f.session, "INVITE", 2, QStringLiteral("hold")));
    ASSERT_TRUE(f.waitForResponse(200));
    const auto over = launch(f.session->reoffers().incomingInvitesOver());
    f.settle();
    EXPECT_FALSE(*over) << c.ending;
    EXPECT_TRUE(f.session->reoffers().incomingInviteInProgress()) << c.ending;
    f.peer.reply(f.inDialog(*f.session, c.ending, c.cseq));
    ASSERT_TRUE(waitUntil([&] { return *over; })) << c.ending;
    EXPECT_FALSE(f.session->reoffers().incomingInviteInProgress()) << c.ending;
    EXPECT_EQ(f.session->state(), c.after) << c.ending;
  }
}

TEST(InDialog, AnswerFailureReachesTheCaller) {
  Confirmed f;
  bool failed = false;
  [](std::shared_ptr<InviteSession> s, bool& flag) -> QCoro::Task<void> {
    try {
      co_await s->reoffers().reinvite(QStringLiteral("o"), [](const QString&) -> QCoro::Task<void> {
        throw std::runtime_error("bad answer");
        co_return;
      });
    } catch (const std::runtime_error&) {
      flag = true;
    }
  }(f.session, failed);
  ASSERT_TRUE(f.waitForRequest("INVITE", 2));
  f.peer.reply(reply(f.lastRequest("INVITE"), 200, QStringLiteral("OK"), QStringLiteral("srv"), QStringLiteral("a")));
  ASSERT_TRUE(waitUntil([&] { return failed; }));
  EXPECT_FALSE(f.session->reoffers().reinviteInProgress());
  // Nothing waits on a guard any more.
  EXPECT_EQ(f.exchange(f.inDialog(*f.session, "INVITE", 9, QStringLiteral("x"))).statusCode(), 200);
  f.advance(40s);
  f.advance(40s);
}

TEST(InDialog, TheirReinviteIsRetransmittedUntilAckAtMost32Seconds) {
  Confirmed f;
  f.peer.reply(f.inDialog(*f.session, "INVITE", 2, QStringLiteral("hold")));
  ASSERT_TRUE(f.waitForResponse(200));
  EXPECT_EQ(f.call.log, (QStringList{"reoffer hold"}));
  f.advance(1500ms);
  ASSERT_TRUE(f.waitForResponse(200, "INVITE", 3));
  f.peer.reply(f.ackFor(*f.session, 2));
  f.settle();
  f.advance(60s);
  EXPECT_EQ(f.countResponses(200), 3u);
  EXPECT_EQ(f.session->state(), SessionState::confirmed);

  // The next one never gets its ACK: 11 sends in 32 s, then BYE instead of sending forever.
  f.peer.reply(f.inDialog(*f.session, "INVITE", 3, QStringLiteral("resume")));
  ASSERT_TRUE(f.waitForResponse(200, "INVITE", 4));
  f.advance(31999ms);
  EXPECT_EQ(f.countResponses(200), 3u + 11u);
  EXPECT_EQ(f.countRequests("BYE"), 0u);
  f.advance(1ms);
  ASSERT_TRUE(f.waitForRequest("BYE"));
  EXPECT_EQ(f.call.log.last(), "ended local local hangup");
  f.advance(60s);
  EXPECT_EQ(f.countResponses(200), 14u);
}

// Through a proxy's workers the next re-INVITE can come before the ACK of the 200 before it:
// the call goes on, the newer 200 is answered, and the late ACK stops nothing.
TEST(InDialog, AReinviteThatOvertakesTheEarlierAckKeepsTheCall) {
  Confirmed f;
  f.peer.reply(f.inDialog(*f.session, "INVITE", 2, QStringLiteral("hold")));
  ASSERT_TRUE(f.waitForResponse(200));
  f.peer.reply(f.inDialog(*f.session, "INVITE", 3, QStringLiteral("resume")));
  ASSERT_TRUE(waitUntil([&] {
    const auto last = f.lastResponse(200);
    return (last && last->cseqNumber() == 3) || f.countRequests("BYE") > 0;
  }));
  EXPECT_EQ(f.countRequests("BYE"), 0u);
  EXPECT_EQ(f.session->state(), SessionState::confirmed);

  f.peer.reply(f.ackFor(*f.session, 2));
  f.settle();
  f.advance(1500ms);
  const size_t resent = f.countResponses(200);
  EXPECT_GT(resent, 2u) << "the late ACK stopped the newer 200";
  f.peer.reply(f.ackFor(*f.session, 3));
  f.settle();
  f.advance(60s);
  EXPECT_EQ(f.countResponses(200), resent);
  EXPECT_EQ(f.countRequests("BYE"), 0u);
  EXPECT_EQ(f.session->state(), SessionState::confirmed);
}

TEST(InDialog, OfferlessReinviteUsesOurOfferAndTheAckAnswer) {
  Confirmed f;
  f.peer.reply(f.inDialog(*f.session, "INVITE", 4));
  ASSERT_TRUE(f.waitForResponse(200));
  EXPECT_EQ(f.lastResponse(200)->body(), "sdp-offer");
  f.peer.reply(f.ackFor(*f.session, 4, QStringLiteral("their-answer")));
  ASSERT_TRUE(waitUntil([&] { return f.call.log.size() == 2; }));
  EXPECT_EQ(f.call.log, (QStringList{"offerForReinvite", "ackSdp their-answer"}));

  f.call.offer.reset();
  EXPECT_EQ(f.exchange(f.inDialog(*f.session, "INVITE", 5)).statusCode(), 488);
  f.session->setCall(nullptr);
  EXPECT_EQ(f.exchange(f.inDialog(*f.session, "INVITE", 6, QStringLiteral("x"))).statusCode(), 488);
}

TEST(InDialog, ReferForBlindAndAttendedTransfer) {
  Confirmed f;
  auto status = std::make_shared<int>(0);
  [](std::shared_ptr<InviteSession> s, std::shared_ptr<int> out) -> QCoro::Task<void> {
    *out = co_await s->transfer().refer(QStringLiteral("carol"));
  }(f.session, status);
  ASSERT_TRUE(f.waitForRequest("REFER"));
  SipMessage refer = f.lastRequest("REFER");
  EXPECT_EQ(refer.header(u"refer-to"), "<sip:carol@example.test>");
  EXPECT_EQ(refer.header(u"contact"), f.ua.contactHeader());
  EXPECT_TRUE(refer.body().isEmpty());
  SipMessage challenge = reply(refer, 407, QStringLiteral("Proxy Authentication Required"));
  challenge.addHeader(u"proxy-authenticate",
                      QStringLiteral("Digest realm=\"example.test\", nonce=\"n3\", qop=\"auth\""));
  f.peer.reply(challenge);
  ASSERT_TRUE(f.waitForRequest("REFER", 2));
  refer = f.lastRequest("REFER");
  EXPECT_EQ(refer.header(u"cseq"), "3 REFER");
  ASSERT_TRUE(refer.header(u"proxy-authorization"));
  f.peer.reply(reply(refer, 202, QStringLiteral("Accepted")));
  ASSERT_TRUE(waitUntil([&] { return *status == 202; }));

  // Attended: the other call's dialog goes into Replaces, percent-encoded.
  auto other = InviteSession::incoming(f.ua, DialogFixture::inviteFromBob(QStringLiteral("abc@host")));
  [](std::shared_ptr<InviteSession> s, std::shared_ptr<InviteSession> r,
     std::shared_ptr<int> out) -> QCoro::Task<void> {
    *out = co_await s->transfer().refer(QStringLiteral("sip:dave@example.test"), r);
  }(f.session, other, status);
  ASSERT_TRUE(f.waitForRequest("REFER", 3));
  EXPECT_EQ(f.lastRequest("REFER").header(u"refer-to"),
            "<sip:dave@example.test?Replaces=abc%40host%3Bto-tag%3Dbobtag%3Bfrom-tag%3D" + other->localTag() + ">");
  f.peer.reply(reply(f.lastRequest("REFER"), 603, QStringLiteral("Decline")));
  ASSERT_TRUE(waitUntil([&] { return *status == 603; }));

  bool refused = false;
  [](std::shared_ptr<InviteSession> s, bool& flag) -> QCoro::Task<void> {
    try {
      co_await s->transfer().refer(QStringLiteral("not dialable"));
    } catch (const SipFormatError& e) {
      flag = QString::fromLatin1(e.what()) == u"not a dialable target";
    }
  }(f.session, refused);
  EXPECT_TRUE(refused);
}

TEST(InDialog, ReferTargetsAndReplacesAreReadStrictly) {
  struct ReferCase {
    const char* value;
    std::optional<ReferTarget> target;
  };
  const ReferCase refers[] = {
      {"<sip:carol@example.test>", ReferTarget{QStringLiteral("sip:carol@example.test"), std::nullopt}},
      {"sip:carol@example.test", ReferTarget{QStringLiteral("sip:carol@example.test"), std::nullopt}},
      {"\"Carol\" <sips:carol@example.test;transport=ws?Subject=hi&replaces=a%40b%3Bto-tag%3Dt%3Bfrom-tag%3Df>;x=1",
       ReferTarget{QStringLiteral("sips:carol@example.test;transport=ws"), QStringLiteral("a@b;to-tag=t;from-tag=f")}},
      {"<tel:+15551234567>", std::nullopt},
      {"<http://carol@example.test/>", std::nullopt},
      {"<sip:example.test>", std::nullopt},
  };
  for (const ReferCase& c : refers) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parseReferTo(QString::fromUtf8(c.value)), c.target);
  }
  struct ReplacesCase {
    const char* value;
    std::optional<ReplacesId> id;
  };
  const ReplacesCase replaces[] = {
      {"a@b;to-tag=t;from-tag=f", ReplacesId{QStringLiteral("a@b"), QStringLiteral("t"), QStringLiteral("f")}},
      {" a@b ; FROM-TAG=f;early-only;to-tag=t",
       ReplacesId{QStringLiteral("a@b"), QStringLiteral("t"), QStringLiteral("f")}},
      {"a@b;to-tag=t", std::nullopt},
      {";to-tag=t;from-tag=f", std::nullopt},
      {"a@b;to-tag=t;from-tag=f\r\nX-Injected: 1", std::nullopt},
  };
  for (const ReplacesCase& c : replaces) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parseReplaces(QString::fromUtf8(c.value)), c.id);
  }
}

// The far end transfers us: the REFER is taken once at a time and its progress goes back as
// NOTIFYs of the subscription it made, the last one ending it.
TEST(InDialog, AReferWeTakeIsAcceptedAndItsProgressNotified) {
  Confirmed f;
  SipMessage refer = f.inDialog(*f.session, "REFER", 10);
  refer.addHeader(u"refer-to", QStringLiteral("<sip:carol@example.test?Replaces=c%40h%3Bto-tag%3Dx%3Bfrom-tag%3Dy>"));
  refer.addHeader(u"referred-by", QStringLiteral("<sip:bob@example.test>"));
  const SipMessage accepted = f.exchange(refer);
  EXPECT_EQ(accepted.statusCode(), 202);
  EXPECT_EQ(accepted.header(u"contact"), f.ua.contactHeader());
  EXPECT_EQ(f.call.log, (QStringList{"refer sip:carol@example.test c@h;to-tag=x;from-tag=y <sip:bob@example.test>"}));
  ASSERT_TRUE(f.waitForRequest("NOTIFY"));
  const SipMessage trying = f.lastRequest("NOTIFY");
  EXPECT_EQ(trying.header(u"event"), "refer;id=10");
  EXPECT_EQ(trying.header(u"subscription-state"), "active;expires=60");
  EXPECT_EQ(trying.header(u"content-type"), "message/sipfrag;version=2.0");
  EXPECT_EQ(trying.body(), "SIP/2.0 100 Trying\r\n");
  f.peer.reply(reply(trying, 200, QStringLiteral("OK")));

  SipMessage second = f.inDialog(*f.session, "REFER", 11);
  second.addHeader(u"refer-to", QStringLiteral("<sip:dave@example.test>"));
  EXPECT_EQ(f.exchange(second).statusCode(), 603);  // one transfer at a time

  auto done = launch(f.session->transfer().notifyRefer(486, true));
  ASSERT_TRUE(f.waitForRequest("NOTIFY", 2));
  const SipMessage final = f.lastRequest("NOTIFY");
  EXPECT_EQ(final.body(), "SIP/2.0 486 Busy Here\r\n");
  EXPECT_EQ(final.header(u"subscription-state"), "terminated;reason=noresource");
  f.peer.reply(reply(final, 200, QStringLiteral("OK")));
  ASSERT_TRUE(waitUntil([&] { return *done; }));
  auto late = launch(f.session->transfer().notifyRefer(200, true));
  ASSERT_TRUE(waitUntil([&] { return *late; }));
  EXPECT_EQ(f.countRequests("NOTIFY"), 2u);

  // Refused: no single SIP target (400), or the call will not take it (603).
  struct Case {
    QStringList referTo;
    bool take;
    int status;
  };
  const Case cases[] = {
      {{}, true, 400},
      {{"<sip:a@example.test>", "<sip:b@example.test>"}, true, 400},
      {{"<tel:+15551234567>"}, true, 400},
      {{"<sip:a@example.test>"}, false, 603},
  };
  qint64 cseq = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    f.call.takeRefer = c.take;
    SipMessage r = f.inDialog(*f.session, "REFER", cseq++);
    for (const QString& v : c.referTo) r.addHeader(u"refer-to", v);
    EXPECT_EQ(f.exchange(r).statusCode(), c.status);
  }
  EXPECT_EQ(f.countRequests("NOTIFY"), 2u);
}

TEST(InDialog, StopIsBoundedWhenByeGetsNoAnswer) {
  Confirmed f;
  auto second = f.receive(DialogFixture::inviteFromBob(QStringLiteral("in-s@x")));
  ASSERT_TRUE(second);
  auto stopped = launch(f.ua.stop());
  ASSERT_TRUE(f.waitForRequest("BYE"));
  ASSERT_TRUE(f.waitForResponse(486));  // the ringing one is refused at once
  EXPECT_EQ(f.call.log, (QStringList{"ended local local hangup"}));
  f.advance(999ms);
  EXPECT_FALSE(*stopped);
  f.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return *stopped; }));
  EXPECT_EQ(f.ua.transport().state(), TransportState::disconnected);
  EXPECT_LE(f.clock.monotonic().count(), 1000);
}

TEST(InDialog, StopWithinTheEngineBudgetIncludesTheUnregister) {
  Confirmed f;
  int registers = 0;
  f.peer.handler = [&](const SipMessage& m) {
    if (m.method() != u"REGISTER") return;
    if (registers++ > 0) return;  // the removal gets no answer
    SipMessage ok = reply(m, 200, QStringLiteral("OK"));
    ok.addHeader(u"contact", *m.header(u"contact") + QStringLiteral(";expires=600"));
    f.peer.reply(ok);
  };
  auto registering = launch(f.ua.registration().registerContact());
  ASSERT_TRUE(waitUntil([&] { return f.ua.registration().status().state == RegState::registered; }));
  const auto start = f.clock.monotonic();
  auto stopped = launch(f.ua.stopWithin(SipUserAgent::kStopBudget));
  ASSERT_TRUE(f.waitForRequest("BYE"));
  f.advance(1000ms);
  ASSERT_TRUE(f.waitForRequest("REGISTER", 2));
  EXPECT_EQ(f.lastRequest("REGISTER").header(u"expires"), "0");
  f.advance(499ms);
  EXPECT_FALSE(*stopped);
  f.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return *stopped; }));
  EXPECT_LE((f.clock.monotonic() - start).count(), SipUserAgent::kStopBudget.count());
}
