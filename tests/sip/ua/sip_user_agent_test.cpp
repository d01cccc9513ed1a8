// Client transactions and request handling of the agent; time-outs run on the FakeClock.
#include "tests/sip/ua/ua_fixture.h"

#include "app/sip/message/sip_message_serialize.h"
#include "app/sip/ua/sip_trace.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QTcpServer>

using namespace tarn::sip;
using namespace tarn::sip::test;

namespace {

// Task state seen from the test: done, and the response.
struct Pending {
  // Empty until sendRequest finishes. Time-outs and lost connections end up here as well, as 408
  // and 503 responses made by the agent.
  std::optional<SipMessage> response;
  QCoro::Task<void> task;
};

// Starts the request without waiting for its answer: a QCoro task runs at once up to its first
// suspension. The Pending lives on the heap because the coroutine writes into it through a plain
// pointer; the caller must keep it until the request is over.
std::unique_ptr<Pending> launch(SipUserAgent& ua, SipMessage request, SipUserAgent::ProvisionalCallback cb = {}) {
  auto p = std::make_unique<Pending>();
  auto* raw = p.get();
  // Captures nothing and takes everything as parameters. The lambda object is gone after this
  // statement, while parameters are kept in the coroutine's frame; a capture would dangle after
  // the first suspension.
  p->task = [](SipUserAgent& ua, SipMessage r, SipUserAgent::ProvisionalCallback cb,
               Pending* out) -> QCoro::Task<void> {
    auto sending = ua.sendRequest(std::move(r), std::move(cb));
    out->response = co_await std::move(sending);
  }(ua, std::move(request), std::move(cb), raw);
  return p;
}

// Each call gets a new Call-ID, but the From tag a1 and CSeq 1 are fixed; the tests on ACK and BYE
// count on that 1.
SipMessage request(SipUserAgent& ua, const char* method) {
  return ua.buildRequest(QString::fromLatin1(method), QStringLiteral("sip:bob@example.test"), SipUserAgent::newCallId(),
                         1, QStringLiteral("<sip:alice@example.test>;tag=a1"),
                         QStringLiteral("<sip:bob@example.test>"));
}

TEST(SipUserAgent, RequestShapeAndIdentity) {
  UaFixture f;
  const SipMessage r = request(f.ua, "INVITE");
  EXPECT_EQ(r.headerNames(), (QStringList{"via", "max-forwards", "from", "to", "call-id", "cseq", "user-agent"}));
  // The sent-by is a made-up name under .invalid, as a WebSocket client has no address at which it
  // could be reached. Answers come back on the same connection.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^SIP/2\\.0/WS [0-9a-f]{10}\\.invalid;branch=z9hG4bK[0-9a-f]{16};rport$"))
          .match(*r.header(u"via"))
          .hasMatch())
      << r.header(u"via")->toStdString();
  // Two requests must never share a branch, since answers are matched to their transaction by it.
  EXPECT_NE(topViaBranch(r), topViaBranch(request(f.ua, "INVITE")));
  EXPECT_EQ(r.header(u"cseq"), "1 INVITE");
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^[0-9a-f]{20}@[0-9a-f]{6}$")).match(SipUserAgent::newCallId()).hasMatch());
  // The part after the @ is the same for all Call-IDs of this process; the 20 digits before it
  // make each one different.
  EXPECT_TRUE(SipUserAgent::newCallId().endsWith(u'@' + SipUserAgent::processSuffix()));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^sip:[0-9a-f]{8}@[0-9a-f]{10}\\.invalid;transport=ws;ob$"))
                  .match(f.ua.outboundContact())
                  .hasMatch());
  EXPECT_EQ(f.ua.contactHeader(), u'<' + f.ua.outboundContact() + u'>');
  SipUaConfig secure = testConfig(QUrl(QStringLiteral("wss://sip.example.test/ws")));
  tarn::platform::FakeClock clock;
  // Never started: the scheme of the configured URL alone turns the Via transport from WS into
  // WSS.
  SipUserAgent wss(secure, clock, clock);
  EXPECT_TRUE(wss.viaHeader().startsWith("SIP/2.0/WSS "));
}

TEST(SipUserAgent, NoAnswerTimesOutAfter32Seconds) {
  UaFixture f;
  f.start();
  auto p = launch(f.ua, request(f.ua, "BYE"));
  // The clock may move only once the request has gone out; otherwise the 32 seconds would not be
  // measured from its sending.
  ASSERT_TRUE(f.waitForRequests(QStringLiteral("BYE"), 1));
  f.clock.advance(31999ms);
  EXPECT_FALSE(p->response);
  f.clock.advance(1ms);
  // Checked without waitUntil: the time-out completes the waiting coroutine while advance runs. At
  // 31,999 ms the request is still open, at 32,000 ms it has its 408.
  ASSERT_TRUE(p->response);
  EXPECT_EQ(p->response->statusCode(), 408);
  EXPECT_EQ(p->response->reason(), "Request Timeout");
  // The locally made 408 carries the request's own Call-ID, so a caller can treat it like an
  // answer from the network.
  EXPECT_EQ(p->response->header(u"call-id"), f.peer.requests(QStringLiteral("BYE"))[0].header(u"call-id"));
  EXPECT_EQ(f.ua.pendingTransactions(), 0);
}

// A provisional answer replaces the 32-second limit with one of 180 seconds: the INVITE is open
// after 32 s and after 179,999 ms, and ends with the next millisecond.
TEST(SipUserAgent, InviteTimesOut180SecondsAfterTheLastProvisional) {
  UaFixture f;
  f.start();
  f.peer.handler = [&](const SipMessage& r) {
    if (r.method() == u"INVITE") f.peer.reply(answer(r, 100, QStringLiteral("Trying"), false));
  };
  int provisionals = 0;
  auto p = launch(f.ua, request(f.ua, "INVITE"), [&](const SipMessage&) { ++provisionals; });
  // The 100 must have been handled before the clock moves, or the advance by 32 s would still hit
  // the shorter limit.
  ASSERT_TRUE(waitUntil([&] { return provisionals == 1; }));
  f.clock.advance(32s);
  EXPECT_FALSE(p->response);
  f.clock.advance(148s - 1ms);
  EXPECT_FALSE(p->response);
  f.clock.advance(1ms);
  ASSERT_TRUE(p->response);
  EXPECT_EQ(p->response->statusCode(), 408);
}

TEST(SipUserAgent, NoConnectionWithinTenSecondsIs503ServiceUnavailable) {
  QTcpServer probe;
  // Listening on port 0 lets the system pick a free port. Closing the server again leaves a port
  // where connections are refused at once, so the agent never gets a connection.
  probe.listen(QHostAddress::LocalHost, 0);
  const QUrl refused(QStringLiteral("ws://127.0.0.1:%1/").arg(probe.serverPort()));
  probe.close();
  // The fixture offers the URL of its own peer to this function; ignoring it points the agent at
  // the closed port.
  UaFixture f([&](const QUrl&) { return testConfig(refused); });
  runTask(f.ua.start());
  auto p = launch(f.ua, request(f.ua, "OPTIONS"));
  f.clock.advance(9999ms);
  f.settle();
  EXPECT_FALSE(p->response);
  f.clock.advance(1ms);
  ASSERT_TRUE(p->response);
  EXPECT_EQ(p->response->statusCode(), 503);
  // The reason phrase tells the two local 503 answers apart: this one is for a request that never
  // found a connection, "Flow Failed" for one whose connection was lost while it was pending.
  EXPECT_EQ(p->response->reason(), "Service Unavailable");
}

TEST(SipUserAgent, RequestWaitsForTheReconnection) {
  UaFixture f;
  f.start();
  f.peer.handler = [&](const SipMessage& r) {
    if (r.method() == u"MESSAGE") f.peer.reply(answer(r, 200, QStringLiteral("OK")));
  };
  f.peer.dropAll();
  // The request must be made while the agent knows that the connection is gone. Made earlier, it
  // could go out on the old flow and fail with it, as in DroppedFlowFailsEveryPendingRequest.
  ASSERT_TRUE(waitUntil([&] { return f.ua.transport().state() == TransportState::disconnected; }));
  // Held back, not refused: it goes out once the connection is up again, which here takes 500 ms
  // of the ten seconds a request may wait.
  auto p = launch(f.ua, request(f.ua, "MESSAGE"));
  f.clock.advance(500ms);  // the transport's first back-off step
  ASSERT_TRUE(waitUntil([&] { return p->response.has_value(); }));
  EXPECT_EQ(p->response->statusCode(), 200);
}

TEST(SipUserAgent, DroppedFlowFailsEveryPendingRequest) {
  UaFixture f;
  f.start();
  auto a = launch(f.ua, request(f.ua, "INFO"));
  auto b = launch(f.ua, request(f.ua, "BYE"));
  // Waiting for the BYE is enough: it was sent after the INFO on the same connection, so the INFO
  // has arrived too.
  ASSERT_TRUE(f.waitForRequests(QStringLiteral("BYE"), 1));
  EXPECT_EQ(f.ua.pendingTransactions(), 2);
  f.peer.dropAll();
  // The clock is not advanced: the loss of the connection itself ends both requests, long before
  // their 32 seconds are up.
  ASSERT_TRUE(waitUntil([&] { return a->response && b->response; }));
  for (const auto* p : {a.get(), b.get()}) {
    EXPECT_EQ(p->response->statusCode(), 503);
    EXPECT_EQ(p->response->reason(), "Flow Failed");
  }
}

TEST(SipUserAgent, FinalErrorToInviteIsAcknowledged) {
  UaFixture f;
  f.start();
  f.peer.handler = [&](const SipMessage& r) {
    if (r.method() == u"INVITE") f.peer.reply(answer(r, 486, QStringLiteral("Busy Here")));
  };
  SipMessage invite = request(f.ua, "INVITE");
  // Gives the INVITE a Route so that the test can see it copied into the ACK.
  invite.addHeader(u"route", QStringLiteral("<sip:proxy.example.test;lr>"));
  auto p = launch(f.ua, invite);
  ASSERT_TRUE(waitUntil([&] { return p->response.has_value(); }));
  EXPECT_EQ(p->response->statusCode(), 486);
  ASSERT_TRUE(f.waitForRequests(QStringLiteral("ACK"), 1));
  const SipMessage ack = f.peer.requests(QStringLiteral("ACK"))[0];
  // The ACK of a refusal belongs to the INVITE's transaction, hence the same branch, request URI
  // and CSeq number. Only the To header comes from the response, with the tag the peer put there.
  EXPECT_EQ(topViaBranch(ack), topViaBranch(invite));
  EXPECT_EQ(ack.toTag(), "srv");
  EXPECT_EQ(ack.header(u"cseq"), "1 ACK");
  EXPECT_EQ(ack.header(u"route"), "<sip:proxy.example.test;lr>");
  EXPECT_EQ(ack.requestUri(), invite.requestUri());
  EXPECT_EQ(ack.headerNames(),
            (QStringList{"via", "route", "max-forwards", "from", "to", "call-id", "cseq", "content-length"}));
}

// The line break inside the value would start a new header on the wire. The agent is not even
// started, so the exception shows that the format is checked before a connection is needed; it
// reaches the caller through the task, not as a response.
TEST(SipUserAgent, UnserialisableRequestThrows) {
  UaFixture f;
  SipMessage bad = request(f.ua, "INFO");
  bad.addHeader(u"x-bad", QStringLiteral("a\r\nb"));
  EXPECT_THROW(runTask(f.ua.sendRequest(bad)), SipFormatError);
}

// The head shared by the requests the peer sends, with a fixed branch and Call-ID. Tests that need
// another transaction or call replace "z9hG4bKsrv1" or "srv-call" in the finished text, so both
// must occur there just once.
const char* kServerHead =
    "Via: SIP/2.0/WS 127.0.0.1;branch=z9hG4bKsrv1\r\nFrom: <sip:server@example.test>;tag=s1\r\n"
    "Call-ID: srv-call\r\nMax-Forwards: 70\r\n";

QString serverRequest(const char* method, const char* to, const char* cseq) {
  // The form of arg with several strings replaces all markers in one pass, so a percent sign in an
  // inserted text is not taken for a marker.
  return QStringLiteral("%1 sip:alice@example.test SIP/2.0\r\n%2To: %3\r\nCSeq: %4\r\n\r\n")
      .arg(QLatin1String(method), QLatin1String(kServerHead), QLatin1String(to), QLatin1String(cseq));
}

// Searches from the newest message back and skips the agent's own requests; empty as long as no
// response has come.
std::optional<SipMessage> lastResponse(const LoopbackSipPeer& peer) {
  for (auto it = peer.received.rbegin(); it != peer.received.rend(); ++it)
    if (it->isResponse()) return *it;
  return std::nullopt;
}

TEST(SipUserAgent, AnswersOptionsAndStrayRequests) {
  UaFixture f;
  f.start();
  f.peer.sendText(serverRequest("OPTIONS", "<sip:alice@example.test>", "5 OPTIONS"));
  ASSERT_TRUE(waitUntil([&] { return lastResponse(f.peer).has_value(); }));
  SipMessage ok = *lastResponse(f.peer);
  EXPECT_EQ(ok.statusCode(), 200);
  // Joined before comparing, so it makes no difference whether the agent sends one Allow header or
  // several.
  EXPECT_EQ(ok.headerValues(u"allow").join(QStringLiteral(", ")),
            "INVITE, ACK, CANCEL, BYE, OPTIONS, INFO, UPDATE, NOTIFY");
  EXPECT_EQ(ok.header(u"accept"), "application/sdp");
  // The request had no To tag, so the agent has to add one of its own, 8 characters long.
  EXPECT_EQ(ok.toTag()->size(), 8);
  EXPECT_EQ(ok.header(u"cseq"), "5 OPTIONS");
  EXPECT_EQ(topViaBranch(ok), "z9hG4bKsrv1");

  struct Case {
    const char* frame;
    int status;  // 0: no answer
  };
  // Requests that name an unknown dialog or transaction get 481. An ACK gets nothing even then,
  // since SIP has no response to an ACK. A bare line break and text that is not SIP are ignored
  // without closing the connection, as the OPTIONS after them shows.
  const QList<Case> cases = {
      {"\r\n", 0},
      {"garbage that is no SIP\r\n\r\n", 0},
      {"BYE sip:alice@example.test SIP/2.0\r\n%HEADTo: <sip:alice@example.test>;tag=zz\r\nCSeq: 2 BYE\r\n\r\n", 481},
      {"CANCEL sip:alice@example.test SIP/2.0\r\n%HEADTo: <sip:alice@example.test>\r\nCSeq: 1 CANCEL\r\n\r\n", 481},
      {"ACK sip:alice@example.test SIP/2.0\r\n%HEADTo: <sip:alice@example.test>;tag=zz\r\nCSeq: 1 ACK\r\n\r\n", 0},
      {"INFO sip:alice@example.test SIP/2.0\r\n%HEADTo: <sip:alice@example.test>;tag=zz\r\nCSeq: 3 INFO\r\n\r\n", 481},
  };
  // The same in text and in binary frames.
  for (const bool binary : {false, true})
    for (const Case& c : cases) {
      const size_t before = f.peer.received.size();
      const QString frame = QString::fromLatin1(c.frame).replace(QStringLiteral("%HEAD"), QLatin1String(kServerHead));
      if (binary)
        f.peer.sendBinary(frame.toUtf8());
      else
        f.peer.sendText(frame);
      // An OPTIONS after each frame shows that the frame was handled (or ignored) in order.
      f.peer.sendText(serverRequest("OPTIONS", "<sip:alice@example.test>", "9 OPTIONS"));
      ASSERT_TRUE(waitUntil([&] {
        return lastResponse(f.peer) && lastResponse(f.peer)->header(u"cseq") == u"9 OPTIONS" &&
               f.peer.received.size() > before;
      }));
      // Leaves out the answer to the OPTIONS marker, so what remains belongs to the frame under
      // test; a case with status 0 expects an empty list.
      std::vector<int> statuses;
      for (size_t i = before; i < f.peer.received.size(); ++i)
        if (f.peer.received[i].isResponse() && f.peer.received[i].cseqMethod() != u"OPTIONS")
          statuses.push_back(int(f.peer.received[i].statusCode()));
      EXPECT_EQ(statuses, c.status ? std::vector<int>{c.status} : std::vector<int>{}) << c.frame << binary;
      // Every round uses the same "9 OPTIONS" marker, so the answer of one round must not be there
      // to end the wait of the next.
      f.peer.received.clear();
    }
}

// Records what the agent hands to a dialog.
class RecordingDialog : public SipDialog {
 public:
  explicit RecordingDialog(const SipMessage& invite) : callId_(*invite.header(u"call-id")) {}
  QString callId() const override { return callId_; }
  // Fixed, so that a test can address this dialog with ";tag=local1" and miss it on purpose with
  // another tag.
  QString localTag() const override { return QStringLiteral("local1"); }
  void sendRinging() override { log << QStringLiteral("ringing"); }
  void onInviteRetransmission(const SipMessage&) override { log << QStringLiteral("retransmission"); }
  void resendAck(const SipMessage& r) override { log << QStringLiteral("resendAck %1").arg(r.statusCode()); }
  void onAck(const SipMessage&) override { log << QStringLiteral("ack"); }
  void onCancel(const SipMessage&) override { log << QStringLiteral("cancel"); }
  void handleInDialogRequest(const SipMessage& r) override { log << r.method(); }
  // Finishes at once and sends nothing, so stopping the agent does not wait for an answer to a
  // BYE.
  QCoro::Task<void> hangUp() override {
    log << QStringLiteral("hangUp");
    co_return;
  }
  // Holds the calls in the order in which they came, so a test can check the sequence as well as
  // the content.
  QStringList log;

 private:
  QString callId_;
};

TEST(SipUserAgent, IncomingInviteWithoutDialogLayerIsDeclined) {
  UaFixture f;
  f.start();
  f.peer.sendText(serverRequest("INVITE", "<sip:alice@example.test>", "1 INVITE"));
  // With no factory set, the INVITE is answered twice: first the 100, which must not carry a To
  // tag, then the final 480.
  ASSERT_TRUE(waitUntil([&] { return f.peer.received.size() == 2; }));
  EXPECT_EQ(f.peer.received[0].statusCode(), 100);
  EXPECT_FALSE(f.peer.received[0].toTag());
  EXPECT_EQ(f.peer.received[1].statusCode(), 480);
}

TEST(SipUserAgent, IncomingInviteGoesToItsDialog) {
  UaFixture f;
  std::shared_ptr<RecordingDialog> dialog;
  // The factory makes the dialog, and the agent then publishes the same object through
  // incomingSession. The test keeps its own pointer, as the signal hands out only the SipDialog
  // base without the log.
  f.ua.dialogs().setIncomingDialogFactory([&](SipUserAgent&, const SipMessage& invite) {
    dialog = std::make_shared<RecordingDialog>(invite);
    return dialog;
  });
  QList<std::shared_ptr<SipDialog>> published;
  QObject::connect(&f.ua, &SipUserAgent::incomingSession, [&](std::shared_ptr<SipDialog> d) { published.append(d); });
  f.start();
  f.peer.sendText(serverRequest("INVITE", "<sip:alice@example.test>", "1 INVITE"));
  ASSERT_TRUE(waitUntil([&] { return published.size() == 1; }));
  EXPECT_EQ(published[0], dialog);
  // The dialog is published as the INVITE is read; its 100 still has the way back to make.
  ASSERT_TRUE(waitUntil([&] { return !f.peer.received.empty(); }));
  EXPECT_EQ(f.peer.received[0].statusCode(), 100);
  f.peer.sendText(serverRequest("INVITE", "<sip:alice@example.test>", "1 INVITE"));  // retransmission
  f.peer.sendText(serverRequest("ACK", "<sip:alice@example.test>;tag=local1", "1 ACK"));
  f.peer.sendText(serverRequest("INFO", "<sip:alice@example.test>;tag=local1", "2 INFO"));
  // The right Call-ID but a foreign To tag: this is refused with 481 and never reaches the dialog.
  f.peer.sendText(serverRequest("INFO", "<sip:alice@example.test>;tag=other", "3 INFO"));
  f.peer.sendText(serverRequest("CANCEL", "<sip:alice@example.test>", "1 CANCEL"));
  // No transaction has this branch any more, but the Call-ID and the 2xx to an INVITE lead to the
  // dialog, which is asked to repeat its ACK.
  f.peer.sendText(
      QStringLiteral("SIP/2.0 200 OK\r\nVia: SIP/2.0/WS x.invalid;branch=z9hG4bKgone\r\nFrom: <sip:a@x>;tag=1\r\n"
                     "To: <sip:b@x>;tag=2\r\nCall-ID: srv-call\r\nCSeq: 1 INVITE\r\n\r\n"));
  // Six entries for seven frames: the first INVITE leaves "ringing", five later frames one entry
  // each, and the INFO with the other tag none. That INFO is answered with 481 instead.
  ASSERT_TRUE(waitUntil([&] { return dialog->log.size() == 6; }));
  EXPECT_EQ(dialog->log, (QStringList{"ringing", "retransmission", "ack", "INFO", "cancel", "resendAck 200"}));
  EXPECT_EQ(f.ua.dialogs().count(), 1);
  ASSERT_TRUE(waitUntil([&] { return lastResponse(f.peer) && lastResponse(f.peer)->statusCode() == 481; }));
  EXPECT_EQ(lastResponse(f.peer)->header(u"cseq"), "3 INFO");
  runTask(f.ua.stop());
  EXPECT_EQ(dialog->log.last(), "hangUp");
  f.ua.dialogs().remove(dialog.get());
  EXPECT_EQ(f.ua.dialogs().count(), 0);
}

TEST(SipUserAgent, AnInviteReachesItsDialogWithItsBodyInEitherFrameKind) {
  // Bytes that are no UTF-8 arrive in a binary frame as they were sent; a text frame's body as
  // its text. A bad request in a binary frame is refused as in a text one.
  struct Case {
    const char* callId;
    bool binary;
    QByteArray body;
  };
  // The explicit size of 15 counts the 14 bytes written and the literal's closing zero, so this
  // body also holds a zero byte, which must not cut it short.
  const QList<Case> cases = {{"bin-call", true, QByteArray("v=0\r\na=x:\xff\xfe\xc3\r\n", 15)},
                             {"bin-utf8", true, "v=0\r\ns=caf\xc3\xa9\r\n"},
                             {"text-call", false, "v=0\r\ns=caf\xc3\xa9\r\n"},
                             {"text-ascii", false, "v=0\r\ns=-\r\n"}};
  UaFixture f;
  QList<SipMessage> invites;
  f.ua.dialogs().setIncomingDialogFactory([&](SipUserAgent&, const SipMessage& invite) {
    invites.append(invite);
    return std::make_shared<RecordingDialog>(invite);
  });
  f.start();
  for (const Case& c : cases) {
    // The head is converted to UTF-8 first and the body appended as bytes. Going through QString,
    // the bytes FF FE C3 would be replaced and Content-Length, which counts bytes, would be wrong.
    // Each case has its own Call-ID, so that it makes a new dialog and is not taken for a repeated
    // INVITE.
    const QByteArray frame =
        serverRequest("INVITE", "<sip:alice@example.test>", "1 INVITE")
            .replace(QStringLiteral("srv-call"), QLatin1String(c.callId))
            .replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\r\nContent-Type: application/sdp\r\n"
                                                                "Content-Length: %1\r\n\r\n")
                                                     .arg(c.body.size()))
            .toUtf8() +
        c.body;
    if (c.binary)
      f.peer.sendBinary(frame);
    else
      f.peer.sendText(QString::fromUtf8(frame));
  }
  ASSERT_TRUE(waitUntil([&] { return invites.size() == cases.size(); }));
  for (qsizetype i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(invites[i].callId(), QLatin1String(cases[i].callId));
    // The bytes must be those that were sent, while the text view is their UTF-8 decoding, with
    // replacement characters for what does not decode. For the first case the two therefore
    // differ.
    EXPECT_EQ(invites[i].bodyBytes(), cases[i].body) << cases[i].callId;
    EXPECT_EQ(invites[i].body(), QString::fromUtf8(cases[i].body)) << cases[i].callId;
  }
  // Read from the raw frames: the answer copies the bad CSeq, so it does not parse itself.
  f.peer.sendBinary(serverRequest("INFO", "<sip:alice@example.test>;tag=zz", "x INFO").toUtf8());
  ASSERT_TRUE(waitUntil([&] { return !f.peer.frames.isEmpty() && f.peer.frames.last().contains(u"CSeq: x INFO"); }));
  EXPECT_TRUE(f.peer.frames.last().startsWith(u"SIP/2.0 400 Bad Request\r\n")) << f.peer.frames.last().toStdString();
}

// A request of the server's with its own top Via branch.
QString serverRequestOn(const char* branch, const char* method, const char* to, const char* cseq) {
  return serverRequest(method, to, cseq).replace(QStringLiteral("z9hG4bKsrv1"), QLatin1String(branch));
}

// The statuses of the responses the agent sent for frames, up to the answer to an OPTIONS sent
// after them. Read from the raw frames: an answer copying a bad header does not parse itself.
std::vector<int> answersTo(UaFixture& f, const QStringList& frames, QStringList* answers = nullptr) {
  // Frames already there belong to earlier calls. Starting from this count lets a test call the
  // helper again and again on one connection, although the marker is the same each time.
  const qsizetype before = f.peer.frames.size();
  for (const QString& frame : frames) f.peer.sendText(frame);
  f.peer.sendText(serverRequest("OPTIONS", "<sip:alice@example.test>", "99 OPTIONS"));
  // With the line breaks on both sides only the complete CSeq line of the marker matches. No frame
  // passed in may use this CSeq itself.
  const auto isMarker = [](const QString& frame) { return frame.contains(u"\r\nCSeq: 99 OPTIONS\r\n"); };
  EXPECT_TRUE(waitUntil([&] {
    for (qsizetype i = before; i < f.peer.frames.size(); ++i)
      if (isMarker(f.peer.frames[i])) return true;
    return false;
  }));
  std::vector<int> statuses;
  for (qsizetype i = before; i < f.peer.frames.size(); ++i) {
    const QString& frame = f.peer.frames[i];
    // Skips requests the agent sends on its own account, and the marker's answer.
    if (!frame.startsWith(u"SIP/2.0 ") || isMarker(frame)) continue;
    // "SIP/2.0 " takes 8 characters, so in "SIP/2.0 481 ..." the three from position 8 are "481".
    statuses.push_back(frame.mid(8, 3).toInt());
    if (answers) answers->append(frame);
  }
  return statuses;
}

TEST(SipUserAgent, CancelAndAckFindTheirInviteByBranch) {
  UaFixture f;
  std::shared_ptr<RecordingDialog> dialog;
  f.ua.dialogs().setIncomingDialogFactory([&](SipUserAgent&, const SipMessage& invite) {
    dialog = std::make_shared<RecordingDialog>(invite);
    return dialog;
  });
  f.start();
  // Only the agent's 100: the recording dialog sends nothing itself. For the same reason the
  // frames handed to it below expect no answers.
  EXPECT_EQ(answersTo(f, {serverRequestOn("z9hG4bKinv1", "INVITE", "<sip:alice@example.test>", "1 INVITE")}),
            std::vector<int>{100});
  ASSERT_TRUE(dialog);
  const char* local = "<sip:alice@example.test>;tag=local1";
  struct Case {
    const char* name;
    QString frame;
    const char* handled;  // what the dialog is handed, or nullptr
    std::vector<int> answers;
  };
  // The cases share one dialog and must stay in this order. The first INVITE's CANCEL is handed
  // over at the start, but after the re-INVITE with CSeq 2 the same CANCEL gets 481, since the
  // dialog then follows the newer INVITE.
  const QList<Case> cases = {
      // Same Call-ID, another transaction: not this INVITE's CANCEL.
      {"cancel of another branch",
       serverRequestOn("z9hG4bKother", "CANCEL", "<sip:alice@example.test>", "1 CANCEL"),
       nullptr,
       {481}},
      {"cancel with another cseq",
       serverRequestOn("z9hG4bKinv1", "CANCEL", "<sip:alice@example.test>", "2 CANCEL"),
       nullptr,
       {481}},
      {"cancel of the invite",
       serverRequestOn("z9hG4bKinv1", "CANCEL", "<sip:alice@example.test>", "1 CANCEL"),
       "cancel",
       {}},
      // The ACK of a non-2xx answer carries the INVITE's branch; that of a 2xx is a new
      // transaction naming the dialog's tag and the INVITE's CSeq.
      {"ack on the invite's branch",
       serverRequestOn("z9hG4bKinv1", "ACK", "<sip:alice@example.test>", "1 ACK"),
       "ack",
       {}},
      {"ack of the 2xx", serverRequestOn("z9hG4bKack1", "ACK", local, "1 ACK"), "ack", {}},
      {"ack of another branch without our tag",
       serverRequestOn("z9hG4bKack2", "ACK", "<sip:alice@example.test>;tag=other", "1 ACK"),
       nullptr,
       {}},
      {"ack with our tag and another cseq", serverRequestOn("z9hG4bKack3", "ACK", local, "7 ACK"), nullptr, {}},
      // A re-INVITE: its own ACK and CANCEL are taken from now on.
      {"re-invite", serverRequestOn("z9hG4bKre2", "INVITE", local, "2 INVITE"), "INVITE", {}},
      {"ack of the re-invite's 2xx", serverRequestOn("z9hG4bKack4", "ACK", local, "2 ACK"), "ack", {}},
      {"cancel of the re-invite", serverRequestOn("z9hG4bKre2", "CANCEL", local, "2 CANCEL"), "cancel", {}},
      {"cancel of the first invite now", serverRequestOn("z9hG4bKinv1", "CANCEL", local, "1 CANCEL"), nullptr, {481}},
  };
  for (const Case& c : cases) {
    // The log grows over all cases; only the entries added after this point belong to the current
    // one.
    const qsizetype logged = dialog->log.size();
    EXPECT_EQ(answersTo(f, {c.frame}), c.answers) << c.name;
    const QStringList handed = dialog->log.mid(logged);
    EXPECT_EQ(handed, c.handled ? QStringList{QString::fromLatin1(c.handled)} : QStringList{}) << c.name;
  }
}

TEST(SipUserAgent, ForkedSecondAnswerGetsItsOwnAckAndBye) {
  UaFixture f;
  f.start();
  SipMessage invite = request(f.ua, "INVITE");
  invite.addHeader(u"route", QStringLiteral("<sip:edge.example.test;lr>"));
  invite.addHeader(u"proxy-authorization", QStringLiteral("Digest username=\"alice\", response=\"0f\""));
  // Builds a 2xx to the same INVITE from another callee. The branch and Call-ID stay the same, so
  // only the To tag tells the forks apart, while the Contact gives the address to which the ACK
  // and BYE must go.
  auto answerFrom = [&](const char* tag, const char* host) {
    SipMessage ok = answer(invite, 200, QStringLiteral("OK"), false);
    ok.setHeader(u"to", *invite.header(u"to") + QStringLiteral(";tag=") + QLatin1String(tag));
    ok.addHeader(u"record-route", QStringLiteral("<sip:p2.example.test;lr>, <sip:p1.example.test;lr>"));
    ok.addHeader(u"contact", QStringLiteral("<sip:bob@%1;transport=ws>").arg(QLatin1String(host)));
    return ok;
  };
  f.peer.handler = [&](const SipMessage& r) {
    if (r.method() == u"INVITE") f.peer.reply(answerFrom("fork1", "one.invalid"));
  };
  auto p = launch(f.ua, invite);
  ASSERT_TRUE(waitUntil([&] { return p->response.has_value(); }));
  EXPECT_EQ(p->response->toTag(), "fork1");
  // No dialog layer here: the first fork's ACK is nobody's business but the second fork's 2xx
  // still gets its ACK and BYE from the agent.
  f.peer.handler = [&](const SipMessage& r) {
    if (r.method() == u"BYE") f.peer.reply(answer(r, 200, QStringLiteral("OK"), false));
  };
  const SipMessage second = answerFrom("fork2", "two.invalid");
  // Sent after the INVITE has already been completed by the first fork, so it cannot reach the
  // caller through the pending request any more.
  f.peer.reply(second);
  ASSERT_TRUE(f.waitForRequests(QStringLiteral("BYE"), 1));
  // Exactly one: the ACK for fork1 is left to a dialog, and none exists here.
  ASSERT_EQ(f.peer.requests(QStringLiteral("ACK")).size(), 1u);
  const SipMessage ack = f.peer.requests(QStringLiteral("ACK"))[0];
  EXPECT_EQ(ack.requestUri(), "sip:bob@two.invalid;transport=ws");
  EXPECT_EQ(ack.header(u"to"), "<sip:bob@example.test>;tag=fork2");
  EXPECT_EQ(ack.header(u"from"), invite.header(u"from"));
  // The route set is the Record-Route list of the response in reverse: p2, p1 becomes p1, p2. The
  // INVITE's own Route to the edge proxy is not reused.
  EXPECT_EQ(ack.headerValues(u"route"), (QStringList{"<sip:p1.example.test;lr>", "<sip:p2.example.test;lr>"}));
  EXPECT_EQ(ack.header(u"cseq"), "1 ACK");
  // The ACK cannot be challenged, as it gets no response, so it has to carry the INVITE's
  // credentials from the start.
  EXPECT_EQ(ack.header(u"proxy-authorization"), invite.header(u"proxy-authorization"));
  EXPECT_NE(topViaBranch(ack), topViaBranch(invite));  // the ACK of a 2xx is a transaction of its own
  const SipMessage bye = f.peer.requests(QStringLiteral("BYE"))[0];
  EXPECT_EQ(bye.requestUri(), ack.requestUri());
  EXPECT_EQ(bye.header(u"to"), ack.header(u"to"));
  EXPECT_EQ(bye.headerValues(u"route"), ack.headerValues(u"route"));
  EXPECT_EQ(bye.header(u"call-id"), invite.header(u"call-id"));
  // The BYE is a new request in the second fork's dialog and takes the number after the INVITE's
  // 1; the ACK keeps the 1.
  EXPECT_EQ(bye.header(u"cseq"), "2 BYE");
  ASSERT_TRUE(waitUntil([&] { return f.ua.pendingTransactions() == 0; }));

  // Its retransmission: the same ACK, no second BYE; the first fork's retransmission is the
  // dialog's (none here), so nothing.
  f.peer.reply(second);
  f.peer.reply(answerFrom("fork1", "one.invalid"));
  ASSERT_TRUE(f.waitForRequests(QStringLiteral("ACK"), 2));
  f.settle();
  // Compared as complete text including the branch: the agent repeats the ACK it sent before and
  // does not build a new one.
  EXPECT_EQ(serializeSipMessage(f.peer.requests(QStringLiteral("ACK")).back()), serializeSipMessage(ack));
  EXPECT_EQ(f.peer.requests(QStringLiteral("ACK")).size(), 2u);
  EXPECT_EQ(f.peer.requests(QStringLiteral("BYE")).size(), 1u);

  // 32 s after the first 2xx the INVITE is over: a late fork finds nothing to belong to.
  f.clock.advance(SipUserAgent::kForkWindow);
  f.peer.reply(answerFrom("fork3", "three.invalid"));
  f.settle();
  EXPECT_EQ(f.peer.requests(QStringLiteral("ACK")).size(), 2u);
  EXPECT_EQ(f.peer.requests(QStringLiteral("BYE")).size(), 1u);
}

QString tortureText(const char* name) {
  QFile file(tarn::test::testDataPath(QStringLiteral("sip-torture/%1.dat").arg(QLatin1String(name))));
  // A non-fatal check, because ASSERT cannot be used in a function that returns a value. If the
  // file cannot be opened, the text is empty and the test goes on with the failure recorded.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

// What the agent does with each invalid message of RFC 4475 3.1.2 (the reasons are in
// tests/sip/message/sip_torture_test.cpp): refused requests are answered, refused responses
// dropped, the leniently taken ones handled as any other.
TEST(SipUserAgent, InvalidTortureMessagesAreAnsweredOrDropped) {
  UaFixture f;
  f.start();
  // The lists hold the agent's answers in order. 100 and 480 together mean that an INVITE was
  // accepted as valid and then declined for want of a dialog layer; an empty list means that the
  // message was dropped.
  const struct {
    const char* file;
    std::vector<int> answers;
  } cases[] = {
      {"badinv01", {400}},      {"clerr", {400}},      {"ncl", {400}},          {"scalar02", {400}},
      {"scalarlg", {}},         {"quotbal", {400}},    {"ltgtruri", {400}},     {"lwsruri", {400}},
      {"lwsstart", {100, 480}}, {"trws", {400}},       {"escruri", {100, 480}}, {"baddate", {100, 480}},
      {"regbadct", {400}},      {"badaspec", {200}},   {"baddn", {400}},        {"badvers", {505}},
      {"mismatch01", {400}},    {"mismatch02", {501}}, {"bigcode", {}},
  };
  for (const auto& c : cases) {
    QStringList sent;
    EXPECT_EQ(answersTo(f, {tortureText(c.file)}, &sent), c.answers) << c.file;
    if (c.answers.size() != 1 || c.answers[0] < 400) continue;  // taken, not refused
    // A final answer with a To tag, and the request's Call-ID and CSeq as they came.
    const QString& refusal = sent[0];
    const QString torture = tortureText(c.file);
    // Takes the first line that starts with the name, in any case, and returns the trimmed rest.
    // It works on raw text because a refusal may copy a header that does not parse. Folded lines
    // are not joined, and a missing header gives an empty string.
    const auto line = [](const QString& text, QStringView name) {
      for (const QString& l : text.split(QStringLiteral("\r\n")))
        if (l.startsWith(name, Qt::CaseInsensitive)) return l.mid(name.size()).trimmed();
      return QString();
    };
    EXPECT_EQ(line(refusal, u"Call-ID:"), line(torture, u"Call-ID:")) << c.file;
    EXPECT_EQ(line(refusal, u"CSeq:"), line(torture, u"CSeq:")) << c.file;
    EXPECT_TRUE(line(refusal, u"To:").contains(u";tag=")) << c.file;
    const char* reason = c.answers[0] == 501   ? "501 Not Implemented"
                         : c.answers[0] == 505 ? "505 Version Not Supported"
                                               : "400 Bad Request";
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("SIP/2.0 ") + QLatin1String(reason))) << c.file;
    // Allow must be there with 501, where it tells the sender which methods are known, and must be
    // missing from the other refusals.
    EXPECT_EQ(line(refusal, u"Allow:").isEmpty(), c.answers[0] != 501) << c.file;
  }
}

TEST(SipUserAgent, BuildResponse) {
  const SipMessage req = parseSipMessage(QStringLiteral(
      "INVITE sip:a@x SIP/2.0\r\nVia: SIP/2.0/WS p1;branch=z9hG4bK1\r\nVia: SIP/2.0/WS p2;branch=z9hG4bK2\r\n"
      "Record-Route: <sip:rr1;lr>\r\nRecord-Route: <sip:rr2;lr>\r\nFrom: <sip:b@x>;tag=f\r\nTo: <sip:a@x>\r\n"
      "Call-ID: c\r\nCSeq: 4 INVITE\r\nContact: <sip:b@y>\r\nContent-Length: 3\r\n\r\nabc"));
  const SipMessage ringing = buildResponse(req, 180, QStringLiteral("Ringing"), QStringLiteral("t1"));
  // Both Via and both Record-Route headers are copied, so that the answer finds its way back and
  // the caller learns the route. The request's Contact, Content-Length and body must not be
  // copied.
  EXPECT_EQ(ringing.headerNames(), (QStringList{"via", "record-route", "from", "to", "call-id", "cseq"}));
  EXPECT_EQ(ringing.headerValues(u"via").size(), 2);
  EXPECT_EQ(ringing.headerValues(u"record-route").size(), 2);
  EXPECT_EQ(ringing.header(u"to"), "<sip:a@x>;tag=t1");
  EXPECT_EQ(ringing.body(), "");
  // A 100 never gets a To tag, even when one is passed in.
  EXPECT_FALSE(buildResponse(req, 100, QStringLiteral("Trying"), QStringLiteral("t1")).toTag());
  // A refusal sets up no dialog, so it needs no Record-Route.
  EXPECT_FALSE(buildResponse(req, 486, QStringLiteral("Busy"), {}).hasHeader(u"record-route"));
  SipMessage tagged = req;
  tagged.setHeader(u"to", QStringLiteral("<sip:a@x>;tag=old"));
  // A tag already in the request names an existing dialog and wins over the one passed in.
  EXPECT_EQ(buildResponse(tagged, 200, QStringLiteral("OK"), QStringLiteral("new")).toTag(), "old");
  // A response made up for the agent's own caller has just the top Via, as a received one would
  // have after the proxies removed theirs.
  const SipMessage local = SipUserAgent::localResponse(req, 503, QStringLiteral("Flow Failed"));
  EXPECT_EQ(local.headerNames(), (QStringList{"via", "from", "to", "call-id", "cseq"}));
  EXPECT_EQ(local.headerValues(u"via").size(), 1);
}

TEST(SipTrace, NoSecretsInTraceLines) {
  // The push token also stands in the request URI, so redacting the headers alone would not be
  // enough.
  SipMessage m = SipMessage::request(QStringLiteral("REGISTER"), QStringLiteral("sip:x;pn-prid=abcdef0123"));
  m.addHeader(u"authorization", QStringLiteral("Digest username=\"alice\", response=\"0123456789abcdef\""));
  m.addHeader(u"proxy-authorization", QStringLiteral("Digest response=\"fedcba\""));
  m.addHeader(u"X-Velk-Account-Code", QStringLiteral("864209"));
  m.addHeader(u"contact", QStringLiteral("<sip:u@h.invalid;transport=ws;pn-provider=apns;pn-param=topic.voip;"
                                         "pn-prid=deadbeefcafe;velk-apns-env=sandbox>;+sip.ice"));
  const QString t = traceText(m);
  for (const char* secret : {"0123456789abcdef", "fedcba", "864209", "deadbeefcafe", "topic.voip", "abcdef0123"})
    EXPECT_FALSE(t.contains(QLatin1String(secret))) << secret << "\n" << t.toStdString();
  // Redaction works on single parameters: the provider stays readable for diagnosis, while the
  // token and the topic beside it are gone.
  EXPECT_TRUE(t.contains(QStringLiteral("pn-provider=apns")));
  EXPECT_TRUE(t.contains(QStringLiteral("<redacted>")));
  // Text that failed to parse is traced too and has to be covered without header objects to go by:
  // the token must vanish from the first line.
  EXPECT_FALSE(traceUnparsed(QStringLiteral("X sip:a;pn-prid=deadbeefcafe\r\nAuthorization: Digest response=\"1\""))
                   .contains(u"dead"));
  // An Authorization line is left out completely here, name included, not just its value.
  EXPECT_FALSE(traceUnparsed(QStringLiteral("X\r\nAuthorization: Digest response=\"1\"")).contains(u"Authorization"));
}

}  // namespace
