// INVITE dialogs against the loopback peer; every timer on the FakeClock.
#include "tests/sip/dialog/dialog_fixture.h"

#include "app/sip/message/sip_message_serialize.h"

#include <QtCore/QRegularExpression>

using namespace tarn::sip;
using namespace tarn::sip::test;

namespace {

// Caller-side setup shared by the outgoing tests. Construction sends nothing: the session exists
// in state calling until dial() launches the INVITE. The session holds only a pointer to the call,
// and members are destroyed in reverse order, so call goes before session and has to unlink
// itself, which DestroyedCallIsUnlinked checks.
struct Outgoing : DialogFixture {
  Outgoing() {
    // The extra header pairs are stored with the session and go out in its INVITE; the first test
    // reads this one back as x-velk-cli.
    session = InviteSession::outgoing(ua, QStringLiteral("bob"),
                                      {{QStringLiteral("X-Velk-Cli"), QStringLiteral("+4930123")}});
    session->setCall(&call);
  }
  // Starts the INVITE and waits for it at the peer.
  bool dial(size_t nth = 1) {
    // The INVITE task stays pending until the call is answered or fails, so it is launched rather
    // than run to its end. The flag it returns turns true on completion. Before dial() the pointer
    // is null, so tests dereference inviting only afterwards.
    inviting = launch(session->outgoingInvite().send(QStringLiteral("our-offer")));
    return waitForRequest("INVITE", nth);
  }
  std::shared_ptr<InviteSession> session;
  RecordingCall call;
  std::shared_ptr<bool> inviting;
};

// Builds a Digest challenge to the request r. Any status but 401 takes the proxy branch, so pass
// 401 or 407. The header differs too, and it decides whether the credentials come back in
// Authorization or Proxy-Authorization.
SipMessage challenge(const SipMessage& r, int status) {
  SipMessage m = reply(
      r, status, status == 401 ? QStringLiteral("Unauthorized") : QStringLiteral("Proxy Authentication Required"));
  m.addHeader(status == 401 ? u"www-authenticate" : u"proxy-authenticate",
              QStringLiteral("Digest realm=\"example.test\", nonce=\"n1\", qop=\"auth\", algorithm=MD5"));
  return m;
}

}  // namespace

TEST(InviteSession, OutgoingCallRingsIsAnsweredAndAcknowledged) {
  Outgoing f;
  ASSERT_TRUE(f.dial());
  const SipMessage inv = f.lastRequest("INVITE");
  EXPECT_EQ(inv.requestUri(), "sip:bob@example.test");
  EXPECT_EQ(inv.header(u"to"), "<sip:bob@example.test>");
  EXPECT_EQ(inv.header(u"from"), "<sip:alice@example.test>;tag=" + f.session->localTag());
  EXPECT_EQ(f.session->localTag().size(), 10);
  EXPECT_TRUE(f.session->callId().endsWith(u'@' + SipUserAgent::processSuffix()));
  EXPECT_EQ(inv.header(u"cseq"), "1 INVITE");
  EXPECT_EQ(inv.header(u"contact"), f.ua.contactHeader());
  EXPECT_EQ(inv.header(u"supported"), "outbound");
  EXPECT_EQ(inv.header(u"x-velk-cli"), "+4930123");
  EXPECT_EQ(inv.body(), "our-offer");
  const QStringList order = inv.headerNames();
  // Only the first seven names are compared, so headers added after user-agent don't break this
  // check.
  EXPECT_EQ(order.mid(0, 7), (QStringList{"via", "max-forwards", "from", "to", "call-id", "cseq", "user-agent"}));
  // The dialog is registered by Call-ID as soon as the INVITE is out, before any remote tag is
  // known, so that responses and a later BYE can find it.
  EXPECT_EQ(f.ua.dialogs().find(f.session->callId()), f.session);

  // Three provisionals are sent but the log grows by two: a 100 is not reported to the call. The
  // 183 carries the tag srv, yet the route takes no remote tag until the 200.
  f.peer.reply(reply(inv, 100, QStringLiteral("Trying")));
  f.peer.reply(reply(inv, 183, QStringLiteral("Session Progress"), QStringLiteral("srv"), QStringLiteral("early-sdp")));
  f.peer.reply(reply(inv, 180, QStringLiteral("Ringing")));
  ASSERT_TRUE(waitUntil([&] { return f.call.log.size() == 2; }));
  EXPECT_EQ(f.session->state(), SessionState::early);
  EXPECT_FALSE(f.session->route().remoteTag);  // no early dialog is kept

  SipMessage ok = reply(inv, 200, QStringLiteral("OK"), QStringLiteral("srv"), QStringLiteral("their-answer"));
  // One header line holds two entries. The caller must split them and reverse their order, as RFC
  // 3261 asks of the side that sent the INVITE: p2, p1 here becomes the route set p1, p2.
  ok.addHeader(u"record-route", QStringLiteral("<sip:p2.invalid;lr>, <sip:p1.invalid;lr>"));
  f.peer.reply(ok);
  ASSERT_TRUE(f.waitForRequest("ACK"));
  ASSERT_TRUE(waitUntil([&] { return *f.inviting; }));
  EXPECT_EQ(f.call.log, (QStringList{"provisional 183 early-sdp", "provisional 180", "answered their-answer"}));
  EXPECT_EQ(f.session->state(), SessionState::confirmed);
  EXPECT_EQ(f.session->route().remoteTag, "srv");
  EXPECT_EQ(f.session->route().remoteTarget, "sip:bob@srv.invalid;transport=ws");
  EXPECT_EQ(f.session->route().routeSet, (QStringList{"<sip:p1.invalid;lr>", "<sip:p2.invalid;lr>"}));

  const SipMessage ack = f.lastRequest("ACK");
  // From the 200 on, requests go to the Contact of the answer and no longer to the dialled URI. To
  // keeps the dialled address and gains the remote tag.
  EXPECT_EQ(ack.requestUri(), "sip:bob@srv.invalid;transport=ws");
  EXPECT_EQ(ack.headerNames().mid(0, 7),
            (QStringList{"via", "route", "max-forwards", "from", "to", "call-id", "cseq"}));
  EXPECT_EQ(ack.headerValues(u"route"), (QStringList{"<sip:p1.invalid;lr>", "<sip:p2.invalid;lr>"}));
  EXPECT_EQ(ack.header(u"to"), "<sip:bob@example.test>;tag=srv");
  EXPECT_EQ(ack.header(u"cseq"), "1 ACK");
  // The ACK of a 2xx is a transaction of its own, so it repeats the INVITE's CSeq number but needs
  // a fresh branch.
  EXPECT_NE(topViaBranch(ack), topViaBranch(inv));

  // A retransmitted 200 gets the same ACK again.
  f.peer.reply(ok);
  ASSERT_TRUE(f.waitForRequest("ACK", 2));
  // Comparing the serialized text covers the Via branch too. An ACK built anew with another branch
  // would fail here, even with all other headers equal.
  EXPECT_EQ(serializeSipMessage(f.peer.requests(QStringLiteral("ACK"))[1]), serializeSipMessage(ack));

  // The far end hangs up.
  f.peer.reply(f.inDialog(*f.session, "BYE", 1));
  ASSERT_TRUE(f.waitForResponse(200, "BYE"));
  EXPECT_EQ(f.call.log.last(), "ended remote remote hangup");
  EXPECT_EQ(f.session->state(), SessionState::terminated);
  // The registry has let go of the dialog, while the fixture's own shared pointer keeps the
  // session readable for the checks.
  EXPECT_EQ(f.ua.dialogs().count(), 0);
}

// Spaces at the ends are trimmed, a bare number or name gets the host example.test, user@host gets
// the sip scheme, and an explicit sips scheme is kept.
TEST(InviteSession, TargetsAreNormalisedOrRefused) {
  DialogFixture f;
  EXPECT_EQ(InviteSession::outgoing(f.ua, QStringLiteral(" 0301234 "))->route().remoteUri, "sip:0301234@example.test");
  EXPECT_EQ(InviteSession::outgoing(f.ua, QStringLiteral("carol@other.test"))->route().remoteUri,
            "sip:carol@other.test");
  EXPECT_EQ(InviteSession::outgoing(f.ua, QStringLiteral("sips:carol@other.test"))->route().remoteNameAddr,
            "<sips:carol@other.test>");
  // An empty target, inner whitespace, a missing user part and angle brackets are refused while
  // the session is being created, so no request can go out for them. If nothing is thrown,
  // ADD_FAILURE reports the input.
  for (const char* bad : {"", "two words", "sip:@x", "<script>"}) {
    try {
      InviteSession::outgoing(f.ua, QString::fromLatin1(bad));
      ADD_FAILURE() << bad;
    } catch (const SipFormatError& e) {
      EXPECT_STREQ(e.what(), "not a dialable target");
    }
  }
}

TEST(InviteSession, ProxyChallengeGetsOneRetryThenFails) {
  Outgoing f;
  ASSERT_TRUE(f.dial());
  const SipMessage first = f.lastRequest("INVITE");
  f.peer.reply(challenge(first, 407));
  ASSERT_TRUE(f.waitForRequest("INVITE", 2));
  const SipMessage second = f.lastRequest("INVITE");
  // The retry belongs to the same call: Call-ID and From, with its tag, stay the same. It is a new
  // transaction, though, so CSeq goes from 1 to 2 and the branch changes.
  EXPECT_EQ(second.header(u"cseq"), "2 INVITE");
  EXPECT_EQ(second.header(u"call-id"), first.header(u"call-id"));
  EXPECT_EQ(second.header(u"from"), first.header(u"from"));
  EXPECT_NE(topViaBranch(second), topViaBranch(first));
  ASSERT_TRUE(second.header(u"proxy-authorization"));
  EXPECT_TRUE(second.header(u"proxy-authorization")->contains(u"uri=\"sip:bob@example.test\""));
  EXPECT_FALSE(second.hasHeader(u"authorization"));
  // The 407 itself was acknowledged by the agent.
  ASSERT_TRUE(f.waitForRequest("ACK"));

  SipMessage again = challenge(second, 407);
  // A reject header of blanks only counts as absent: after trimming nothing is left, and
  // rejectText() stays empty instead of holding an empty string.
  again.addHeader(u"x-velk-reject", QStringLiteral("  "));
  f.peer.reply(again);
  ASSERT_TRUE(waitUntil([&] { return *f.inviting; }));
  // The first 407 leaves no trace in the log, since it was handled by the retry. A second
  // challenge is final, so the INVITE count stays at two.
  EXPECT_EQ(f.call.log, (QStringList{"failed 407 Proxy Authentication Required"}));
  EXPECT_EQ(f.countRequests("INVITE"), 2u);
  EXPECT_EQ(f.session->state(), SessionState::terminated);
  EXPECT_FALSE(f.session->outgoingInvite().rejectText());
  EXPECT_EQ(f.ua.dialogs().count(), 0);
}

// RFC 3261 13.2.2.4: the ACK of the answer to a challenged INVITE carries the same credentials.
TEST(InviteSession, TheAckOfAChallengedCallCarriesItsCredentials) {
  // Both challenge kinds run through the same steps, each with its own fixture, and differ in the
  // header that carries the credentials.
  for (const int status : {401, 407}) {
    SCOPED_TRACE(status);
    Outgoing f;
    ASSERT_TRUE(f.dial());
    f.peer.reply(challenge(f.lastRequest("INVITE"), status));
    ASSERT_TRUE(f.waitForRequest("INVITE", 2));
    const SipMessage second = f.lastRequest("INVITE");
    const char16_t* header = status == 401 ? u"authorization" : u"proxy-authorization";
    ASSERT_TRUE(second.header(header));
    ASSERT_TRUE(f.waitForRequest("ACK"));  // the challenge's own ACK
    f.peer.reply(reply(second, 200, QStringLiteral("OK"), QStringLiteral("srv"), QStringLiteral("their-answer")));
    ASSERT_TRUE(f.waitForRequest("ACK", 2));
    const SipMessage ack = f.lastRequest("ACK");
    EXPECT_EQ(ack.header(u"cseq"), "2 ACK");
    // The credentials are copied unchanged from the accepted INVITE, not computed again for the
    // ACK. The CSeq is 2 because the ACK follows the second INVITE.
    EXPECT_EQ(ack.header(header), second.header(header));
  }
}

TEST(InviteSession, RejectedCallKeepsTheRejectTextAndDoesNotEnd) {
  Outgoing f;
  ASSERT_TRUE(f.dial());
  SipMessage busy = reply(f.lastRequest("INVITE"), 486, QStringLiteral("Busy Here"));
  busy.addHeader(u"x-velk-reject", QStringLiteral("  in a meeting "));
  f.peer.reply(busy);
  ASSERT_TRUE(waitUntil([&] { return *f.inviting; }));
  // A refused call is logged as failed with its status, with no ended entry after it. The text
  // from the reject header is kept apart, trimmed, on the outgoing INVITE.
  EXPECT_EQ(f.call.log, (QStringList{"failed 486 Busy Here"}));
  EXPECT_EQ(f.session->outgoingInvite().rejectText(), "in a meeting");
}

TEST(InviteSession, UnansweredInviteTimesOutOnTheFakeClock) {
  Outgoing f;
  ASSERT_TRUE(f.dial());
  f.peer.reply(reply(f.lastRequest("INVITE"), 180, QStringLiteral("Ringing")));
  // The response travels over the loopback while time stands still, so the 180 has to be seen
  // before the clock is moved.
  ASSERT_TRUE(waitUntil([&] { return f.call.log.size() == 1; }));
  // The limit is 180 seconds: after 179 the INVITE is still pending, and one more second ends it
  // with a 408 made up locally, as the peer never sent one.
  f.advance(std::chrono::seconds(179));
  EXPECT_FALSE(*f.inviting);
  f.advance(std::chrono::seconds(1));
  ASSERT_TRUE(waitUntil([&] { return *f.inviting; }));
  EXPECT_EQ(f.call.log.last(), "failed 408 Request Timeout");
}

TEST(InviteSession, FlowLossFailsTheUnansweredCall) {
  Outgoing f;
  ASSERT_TRUE(f.dial());
  // No response arrives from the peer here. The lost connection itself completes the pending
  // INVITE, and the call sees it as a 503.
  f.peer.dropAll();
  ASSERT_TRUE(waitUntil([&] { return *f.inviting; }));
  EXPECT_EQ(f.call.log, (QStringList{"failed 503 Flow Failed"}));
}

TEST(InviteSession, CancelWaitsForTheFirstProvisional) {
  Outgoing f;
  ASSERT_TRUE(f.dial());
  const SipMessage inv = f.lastRequest("INVITE");
  // With no provisional received yet, hangUp() can only note the wish to cancel. It returns at
  // once, long before the INVITE finishes, so runTask() can be used.
  runTask(f.session->hangUp());
  f.peer.reply(reply(inv, 100, QStringLiteral("Trying")));
  // Checking that something was not sent needs the 100 to be fully handled first. A 100 does not
  // release the held CANCEL; the 180 below does.
  f.settle();
  EXPECT_EQ(f.countRequests("CANCEL"), 0u);
  EXPECT_TRUE(f.session->outgoingInvite().cancelRequested());
  f.peer.reply(reply(inv, 180, QStringLiteral("Ringing")));
  ASSERT_TRUE(f.waitForRequest("CANCEL"));
  const SipMessage cancel = f.lastRequest("CANCEL");
  EXPECT_EQ(cancel.requestUri(), inv.requestUri());
  // The server finds the INVITE to cancel by its branch, so the CANCEL must repeat the branch, the
  // Request-URI, the untagged To and the CSeq number, changing just the method.
  EXPECT_EQ(topViaBranch(cancel), topViaBranch(inv));
  EXPECT_EQ(cancel.header(u"to"), inv.header(u"to"));
  EXPECT_EQ(cancel.header(u"cseq"), "1 CANCEL");
  EXPECT_EQ(cancel.headerNames().mid(0, 6), (QStringList{"via", "max-forwards", "from", "to", "call-id", "cseq"}));
  f.peer.reply(reply(cancel, 200, QStringLiteral("OK")));
  // The INVITE completes with its own final response, not with the 200 to the CANCEL. Because a
  // cancel was requested, the 487 is logged as ended local cancelled and not as a failure.
  f.peer.reply(reply(inv, 487, QStringLiteral("Request Terminated")));
  ASSERT_TRUE(waitUntil([&] { return *f.inviting; }));
  EXPECT_EQ(f.call.log, (QStringList{"provisional 180", "ended local cancelled"}));
  EXPECT_EQ(f.countRequests("CANCEL"), 1u);
}

TEST(InviteSession, AnswerAfterCancelIsAcknowledgedAndEndedWithBye) {
  Outgoing f;
  ASSERT_TRUE(f.dial());
  const SipMessage inv = f.lastRequest("INVITE");
  f.peer.reply(reply(inv, 180, QStringLiteral("Ringing")));
  ASSERT_TRUE(waitUntil([&] { return f.call.log.size() == 1; }));
  f.session->outgoingInvite().requestCancel();
  ASSERT_TRUE(f.waitForRequest("CANCEL"));
  // The answer crosses the CANCEL on the wire. A 2xx sets up a dialog whatever was asked before,
  // so it has to be acknowledged and then closed with a BYE. The call never hears that it was
  // answered.
  f.peer.reply(reply(inv, 200, QStringLiteral("OK"), QStringLiteral("srv"), QStringLiteral("late-answer")));
  ASSERT_TRUE(f.waitForRequest("BYE"));
  ASSERT_EQ(f.countRequests("ACK"), 1u);
  const SipMessage bye = f.lastRequest("BYE");
  // The ACK reuses number 1 and uses up none, so the BYE is the next request of this dialog and
  // takes 2.
  EXPECT_EQ(bye.header(u"cseq"), "2 BYE");
  EXPECT_EQ(bye.header(u"to"), "<sip:bob@example.test>;tag=srv");
  EXPECT_EQ(bye.requestUri(), "sip:bob@srv.invalid;transport=ws");
  f.peer.reply(reply(bye, 200, QStringLiteral("OK")));
  ASSERT_TRUE(waitUntil([&] { return *f.inviting; }));
  EXPECT_EQ(f.call.log, (QStringList{"provisional 180", "ended local local hangup"}));
}

TEST(InviteSession, SecondForkAnswerIsAcknowledgedAndEnded) {
  Outgoing f;
  ASSERT_TRUE(f.dial());
  const SipMessage inv = f.lastRequest("INVITE");
  f.peer.reply(reply(inv, 200, QStringLiteral("OK"), QStringLiteral("fork1"), QStringLiteral("a1")));
  ASSERT_TRUE(f.waitForRequest("ACK"));
  // The same INVITE is answered again under another To tag, which makes it a second dialog and not
  // a retransmission. The first answer wins; this one gets an ACK and a BYE built from its own
  // tag, Contact and route.
  SipMessage second = reply(inv, 200, QStringLiteral("OK"), QStringLiteral("fork2"), QStringLiteral("a2"));
  second.addHeader(u"record-route", QStringLiteral("<sip:p9.invalid;lr>"));
  f.peer.reply(second);
  ASSERT_TRUE(f.waitForRequest("BYE"));
  ASSERT_EQ(f.countRequests("ACK"), 2u);
  const SipMessage ack2 = f.lastRequest("ACK");
  EXPECT_EQ(ack2.requestUri(), "sip:bob@fork2.invalid;transport=ws");
  EXPECT_EQ(ack2.header(u"to"), "<sip:bob@example.test>;tag=fork2");
  EXPECT_EQ(ack2.header(u"route"), "<sip:p9.invalid;lr>");
  EXPECT_EQ(ack2.header(u"cseq"), "1 ACK");
  const SipMessage bye = f.lastRequest("BYE");
  EXPECT_EQ(bye.header(u"to"), "<sip:bob@example.test>;tag=fork2");
  // The INVITE was number 1 in both dialogs, so the BYE to the second fork takes 2 without moving
  // the first dialog's count.
  EXPECT_EQ(bye.header(u"cseq"), "2 BYE");
  EXPECT_EQ(bye.requestUri(), "sip:bob@fork2.invalid;transport=ws");
  // A retransmission of the second fork's 200 gets its ACK again, and no second BYE.
  f.peer.reply(second);
  ASSERT_TRUE(f.waitForRequest("ACK", 3));
  EXPECT_EQ(serializeSipMessage(f.lastRequest("ACK")), serializeSipMessage(ack2));
  f.peer.reply(reply(bye, 200, QStringLiteral("OK")));
  f.settle();
  EXPECT_EQ(f.countRequests("BYE"), 1u);
  // The first fork's dialog is untouched.
  EXPECT_EQ(f.session->state(), SessionState::confirmed);
  EXPECT_EQ(f.session->route().remoteTag, "fork1");
  EXPECT_EQ(f.call.log, (QStringList{"answered a1"}));
}

TEST(InviteSession, OperationsOutOfStateDoNothing) {
  Outgoing f;
  runTask(f.session->bye());
  runTask(f.session->accept(QStringLiteral("x")));
  f.session->reject(486, QStringLiteral("Busy Here"));
  // With no dialog set up, operations that return a status answer 481 themselves, without asking
  // the peer. bye(), accept() and reject() return silently, and the state stays calling.
  EXPECT_EQ(runTask(f.session->reoffers().reinvite(QStringLiteral("o"), {})), (ReinviteResult{std::nullopt, 481}));
  EXPECT_EQ(runTask(f.session->transfer().refer(QStringLiteral("carol"))), 481);
  EXPECT_EQ(runTask(f.session->sendInfo(QStringLiteral("text/plain"), QStringLiteral("x"))).statusCode(), 481);
  f.settle();
  EXPECT_TRUE(f.peer.received.empty() || f.countRequests("INVITE") == 0u);
  EXPECT_EQ(f.session->state(), SessionState::calling);
  EXPECT_TRUE(f.call.log.isEmpty());
}

TEST(InviteSession, DestroyedCallIsUnlinked) {
  Outgoing f;
  {
    RecordingCall temporary;
    f.session->setCall(&temporary);
    EXPECT_EQ(f.session->call(), &temporary);
  }
  // The call's destructor clears the session's pointer. The rejected INVITE that follows then has
  // to run to its end with nobody listening.
  EXPECT_EQ(f.session->call(), nullptr);
  ASSERT_TRUE(f.dial());
  f.peer.reply(reply(f.lastRequest("INVITE"), 486, QStringLiteral("Busy Here")));
  ASSERT_TRUE(waitUntil([&] { return *f.inviting; }));
}

// --- incoming

TEST(InviteSession, IncomingCallRingsAndIsAccepted) {
  DialogFixture f;
  auto s = f.receive(DialogFixture::inviteFromBob(QStringLiteral("in-1@x")));
  ASSERT_TRUE(s);
  RecordingCall call;
  s->setCall(&call);
  ASSERT_TRUE(f.waitForResponse(180));
  const SipMessage ringing = *f.lastResponse(180);
  EXPECT_EQ(ringing.header(u"to"), "<sip:alice@example.test>;tag=" + s->localTag());
  EXPECT_EQ(ringing.header(u"contact"), f.ua.contactHeader());
  // The Record-Route entries must be echoed in order, so that the caller can build its own route
  // set from them. The called side keeps them as received, p1 then p2, with no reversal.
  EXPECT_EQ(ringing.headerValues(u"record-route"), (QStringList{"<sip:p1.invalid;lr>", "<sip:p2.invalid;lr>"}));
  EXPECT_EQ(f.countResponses(100), 1u);
  EXPECT_FALSE(s->isOutgoing());
  EXPECT_EQ(s->state(), SessionState::early);
  EXPECT_EQ(s->route().remoteUri, "sip:bob@example.test");
  EXPECT_EQ(s->route().remoteNameAddr, "\"Bob\" <sip:bob@example.test>");
  EXPECT_EQ(s->route().remoteTag, "bobtag");
  EXPECT_EQ(s->route().remoteTarget, "sip:bob@bob.invalid;transport=ws");
  EXPECT_EQ(s->route().routeSet, (QStringList{"<sip:p1.invalid;lr>", "<sip:p2.invalid;lr>"}));
  EXPECT_EQ(s->route().remoteCSeq, 1);
  EXPECT_EQ(s->remoteOffer(), "bob-offer");

  // A retransmitted INVITE gets the 180 again.
  f.peer.reply(DialogFixture::inviteFromBob(QStringLiteral("in-1@x")));
  ASSERT_TRUE(f.waitForResponse(180, "INVITE", 2));
  EXPECT_EQ(f.incoming.size(), 1);

  // accept() finishes when the ACK arrives, not when the 200 is sent, so it must be launched. The
  // state is already confirmed in between, and a repeated INVITE now gets the 200 instead of the
  // 180.
  auto accepted = launch(s->accept(QStringLiteral("our-answer")));
  ASSERT_TRUE(f.waitForResponse(200));
  const SipMessage ok = *f.lastResponse(200);
  EXPECT_EQ(ok.body(), "our-answer");
  EXPECT_EQ(ok.header(u"content-type"), "application/sdp");
  EXPECT_EQ(ok.headerValues(u"allow").join(u", "), "INVITE, ACK, CANCEL, BYE, OPTIONS, INFO, UPDATE, NOTIFY");
  EXPECT_EQ(s->state(), SessionState::confirmed);
  f.peer.reply(DialogFixture::inviteFromBob(QStringLiteral("in-1@x")));
  ASSERT_TRUE(f.waitForResponse(200, "INVITE", 2));

  f.peer.reply(DialogFixture::ackFor(*s, 1, QStringLiteral("ignored")));
  ASSERT_TRUE(waitUntil([&] { return *accepted; }));
  // 40 seconds go past the 32 after which a missing ACK would end the call, so both the resend
  // timer and the final timeout are shown to have stopped.
  f.advance(std::chrono::seconds(40));
  EXPECT_EQ(f.countResponses(200), 2u);  // no retransmission after the ACK
  EXPECT_EQ(f.countRequests("BYE"), 0u);
  EXPECT_TRUE(call.log.isEmpty());  // the INVITE had an offer: the ACK's body is not an answer

  // Our hang-up.
  auto hanging = launch(s->hangUp());
  ASSERT_TRUE(f.waitForRequest("BYE"));
  const SipMessage bye = f.lastRequest("BYE");
  EXPECT_EQ(bye.requestUri(), "sip:bob@bob.invalid;transport=ws");
  EXPECT_EQ(bye.headerValues(u"route"), (QStringList{"<sip:p1.invalid;lr>", "<sip:p2.invalid;lr>"}));
  EXPECT_EQ(bye.header(u"from"), "<sip:alice@example.test>;tag=" + s->localTag());
  EXPECT_EQ(bye.header(u"to"), "\"Bob\" <sip:bob@example.test>;tag=bobtag");
  // The INVITE was the peer's request and counts in the peer's sequence. Our side has sent none in
  // this dialog, so its own numbering starts at 1.
  EXPECT_EQ(bye.header(u"cseq"), "1 BYE");
  EXPECT_EQ(bye.headerNames().mid(0, 8),
            (QStringList{"via", "max-forwards", "from", "to", "call-id", "cseq", "user-agent", "route"}));
  // The call is told about the hang-up before the peer has answered the BYE; hangUp() itself is
  // still pending then.
  EXPECT_EQ(call.log, (QStringList{"ended local local hangup"}));
  f.peer.reply(reply(bye, 200, QStringLiteral("OK")));
  ASSERT_TRUE(waitUntil([&] { return *hanging; }));
}

TEST(InviteSession, MissingAckRetransmitsElevenTimesThenByes) {
  DialogFixture f;
  auto s = f.receive(DialogFixture::inviteFromBob(QStringLiteral("in-2@x")));
  ASSERT_TRUE(s);
  RecordingCall call;
  s->setCall(&call);
  auto accepted = launch(s->accept(QStringLiteral("our-answer")));
  ASSERT_TRUE(f.waitForResponse(200));
  // Each pair is a step in milliseconds and the total of 200s expected after it. The gaps double
  // from 500 ms to a ceiling of 4 s, which puts the sends at 0, 500, 1500, 3500, 7500 and so on up
  // to 31500. The steps of 499 and 999 stop 1 ms short to catch a resend that comes too early.
  const QList<std::pair<int, size_t>> schedule = {{499, 1},  {1, 2},    {999, 2},  {1, 3},    {2000, 4},  {4000, 5},
                                                  {4000, 6}, {4000, 7}, {4000, 8}, {4000, 9}, {4000, 10}, {4000, 11}};
  for (const auto& [step, expected] : schedule) {
    f.advance(std::chrono::milliseconds(step));
    // Waiting for at least the expected number lets the message arrive; the exact comparison after
    // it catches one too many.
    ASSERT_TRUE(waitUntil([&] { return f.countResponses(200) >= expected; }));
    EXPECT_EQ(f.countResponses(200), expected) << f.clock.monotonic().count();
  }
  EXPECT_EQ(f.clock.monotonic().count(), 31500);
  // This stops at 31999 ms. The next millisecond reaches 32 seconds, 64 times the first 500 ms
  // gap, where waiting for the ACK is given up and the call is ended with a BYE.
  f.advance(std::chrono::milliseconds(499));
  EXPECT_EQ(f.countRequests("BYE"), 0u);
  EXPECT_FALSE(*accepted);
  f.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(f.waitForRequest("BYE"));
  EXPECT_EQ(call.log, (QStringList{"ended local local hangup"}));
  f.peer.reply(reply(f.lastRequest("BYE"), 200, QStringLiteral("OK")));
  ASSERT_TRUE(waitUntil([&] { return *accepted; }));
  f.advance(std::chrono::seconds(10));
  EXPECT_EQ(f.countResponses(200, "INVITE"), 11u);
}

TEST(InviteSession, OfferlessInviteTakesTheAnswerFromTheAck) {
  DialogFixture f;
  // The null body makes this an INVITE without an offer. The roles then swap: the text given to
  // accept() is the offer, and the body of the first ACK is passed to the call as the answer.
  auto s = f.receive(DialogFixture::inviteFromBob(QStringLiteral("in-3@x"), QString()));
  ASSERT_TRUE(s);
  RecordingCall call;
  s->setCall(&call);
  auto accepted = launch(s->accept(QStringLiteral("our-offer")));
  ASSERT_TRUE(f.waitForResponse(200));
  f.peer.reply(DialogFixture::ackFor(*s, 1, QStringLiteral("their-answer")));
  ASSERT_TRUE(waitUntil([&] { return *accepted; }));
  EXPECT_EQ(call.log, (QStringList{"ackSdp their-answer"}));
  // A second ACK changes nothing.
  f.peer.reply(DialogFixture::ackFor(*s, 1, QStringLiteral("again")));
  f.settle();
  EXPECT_EQ(call.log.size(), 1);
}

TEST(InviteSession, CancelEndsTheRingingCall) {
  struct Case {
    const char* reason;  // Reason header, or null
    const char* expected;
  };
  // Only protocol SIP with a cause of exactly 200 means the call was answered elsewhere. Blanks
  // around the semicolon and the equals sign are tolerated, 2000 must not match as a prefix, and a
  // Q.850 cause is treated as a plain cancel.
  for (const Case& c :
       {Case{nullptr, "ended remote cancelled"},
        Case{"SIP;cause=200;text=\"Call completed elsewhere\"", "ended remote answered elsewhere"},
        Case{"SIP ;cause = 200", "ended remote answered elsewhere"}, Case{"SIP;cause=2000", "ended remote cancelled"},
        Case{"Q.850;cause=16", "ended remote cancelled"}}) {
    DialogFixture f;
    const SipMessage inv = DialogFixture::inviteFromBob(QStringLiteral("in-c@x"));
    auto s = f.receive(inv);
    ASSERT_TRUE(s);
    RecordingCall call;
    s->setCall(&call);
    SipMessage cancel = SipMessage::request(QStringLiteral("CANCEL"), inv.requestUri());
    // A CANCEL is matched to its INVITE by the Via branch, so these headers are copied from the
    // INVITE and not made up.
    for (const char* h : {"via", "from", "to", "call-id"})
      cancel.addHeader(QString::fromLatin1(h), *inv.header(QString::fromLatin1(h)));
    cancel.addHeader(u"cseq", QStringLiteral("1 CANCEL"));
    if (c.reason) cancel.addHeader(u"reason", QString::fromLatin1(c.reason));
    f.peer.reply(cancel);
    ASSERT_TRUE(f.waitForResponse(487));
    // Two transactions are answered: the CANCEL gets its own 200 and the INVITE gets the 487,
    // which carries the same local tag as the rest of the dialog.
    EXPECT_EQ(f.countResponses(200, "CANCEL"), 1u);
    EXPECT_EQ(call.log, (QStringList{QString::fromLatin1(c.expected)})) << c.reason;
    EXPECT_EQ(f.lastResponse(487)->header(u"to"), "<sip:alice@example.test>;tag=" + s->localTag());
    EXPECT_EQ(f.ua.dialogs().count(), 0);
    // Answering is over; the INVITE's retransmission now finds no dialog.
    runTask(s->accept(QStringLiteral("late")));
    EXPECT_EQ(f.countResponses(200, "INVITE"), 0u);
  }
}

TEST(InviteSession, HangUpWhileRingingRejectsBusy) {
  DialogFixture f;
  auto s = f.receive(DialogFixture::inviteFromBob(QStringLiteral("in-4@x")));
  ASSERT_TRUE(s);
  RecordingCall call;
  s->setCall(&call);
  runTask(s->hangUp());
  ASSERT_TRUE(f.waitForResponse(486));
  // Hanging up a ringing incoming call sends a 486 and also tells the call. A plain reject() sends
  // the given status and leaves it to the code calling it to tell the call.
  EXPECT_EQ(call.log, (QStringList{"ended local rejected"}));
  runTask(s->hangUp());  // terminated: nothing
  EXPECT_EQ(call.log.size(), 1);

  // reject() alone tells the call nothing; a retransmitted INVITE gets the final response again.
  auto t = f.receive(DialogFixture::inviteFromBob(QStringLiteral("in-5@x")));
  ASSERT_TRUE(t);
  RecordingCall other;
  t->setCall(&other);
  t->reject(603, QStringLiteral("Decline"));
  ASSERT_TRUE(f.waitForResponse(603));
  EXPECT_TRUE(other.log.isEmpty());
  EXPECT_EQ(f.ua.dialogs().count(), 0);
}

TEST(InviteSession, VendorDataOfAnIncomingInvite) {
  struct Case {
    QList<std::pair<QString, QString>> headers;
    bool autoAnswer;
  };
  // A repeated header counts if any of its values asks for auto answer, and letter case and outer
  // blanks are ignored. answer-after must be exactly 0: 05 is refused, while a further parameter
  // after the 0 does no harm.
  const QList<Case> autoCases = {
      {{{"Alert-Info", "<http://x>;info=alert-autoanswer"}}, true},
      {{{"Alert-Info", "<http://x>"}, {"Alert-Info", "<http://y>;Info=Alert-AutoAnswer"}}, true},
      {{{"Call-Info", "<sip:x>;answer-after=0"}}, true},
      {{{"Call-Info", "<sip:x>;answer-after=05"}}, false},
      {{{"Call-Info", "<sip:x>;answer-after=0;x=1"}}, true},
      {{{"Answer-Mode", " Auto "}}, true},
      {{{"Answer-Mode", "Manual"}}, false},
      {{}, false},
  };
  for (const Case& c : autoCases) {
    SipMessage inv = DialogFixture::inviteFromBob(QStringLiteral("v@x"));
    for (const auto& [n, v] : c.headers) inv.addHeader(n.toLower(), v);
    EXPECT_EQ(isAutoAnswerRequested(inv), c.autoAnswer)
        << (c.headers.isEmpty() ? "" : c.headers[0].second.toStdString());
  }

  DialogFixture f;
  SipMessage inv = DialogFixture::inviteFromBob(QStringLiteral("in-v@x"));
  // The UUID is trimmed and lowered before it is stored. A value that does not parse, like the
  // next header's, leaves its field empty and does not refuse the call.
  inv.addHeader(u"x-velk-call-uuid", QStringLiteral(" 0F8FAD5B-D9CB-469F-A165-70867728950E "));
  inv.addHeader(u"x-velk-screened", QStringLiteral("not-a-uuid"));
  // The note is percent-decoded, and line breaks must not survive: %0A%0D together become one
  // space. A plus sign stays a plus, since this is not form encoding.
  inv.addHeader(u"x-velk-note", QStringLiteral("Re%3A%20invoice%0A%0D42+"));
  // verstat sits among the parameters of the user part, so its value ends at the @ and user=phone
  // after the host is not part of it.
  inv.addHeader(u"p-asserted-identity",
                QStringLiteral("<sip:+4930123;verstat=TN-Validation-Passed@example.test;user=phone>"));
  inv.addHeader(u"answer-mode", QStringLiteral("auto"));
  auto s = f.receive(inv);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->facts().callUuid, "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_FALSE(s->facts().screenedId);
  EXPECT_EQ(s->facts().note, "Re: invoice 42+");
  EXPECT_EQ(s->facts().verstat, "TN-Validation-Passed");
  EXPECT_TRUE(s->facts().autoAnswer);

  SipMessage fromOnly = DialogFixture::inviteFromBob(QStringLiteral("w@x"));
  // Without P-Asserted-Identity the From header is searched. The parameter name matches in any
  // letter case, while the value keeps its own.
  fromOnly.setHeader(u"from", QStringLiteral("<sips:+1555;VERSTAT=No-TN-Validation@example.test>;tag=z"));
  EXPECT_EQ(parseVerstat(fromOnly), "No-TN-Validation");
  EXPECT_FALSE(parseVerstat(DialogFixture::inviteFromBob(QStringLiteral("w@x"))));
  // Every tag parameter goes, whatever its letter case or the blank before it, and other
  // parameters stay in place.
  EXPECT_EQ(withoutTagParams(QStringLiteral("<sip:a@b>;tag=1;x=y; TAG=2")), "<sip:a@b>;x=y");
}
