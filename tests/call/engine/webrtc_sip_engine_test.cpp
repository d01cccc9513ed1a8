// The engine of one line against a loopback far end: what it sends for a placed call, how it
// treats ringing INVITEs (no microphone, a cap, marks only the server may set), transfers
// whose report never comes, and a stop that keeps its budget.
#include "tests/call/engine/engine_fixture.h"

#include "app/call/engine/media_state_sender.h"
#include "app/call/engine/sip_call.h"

using namespace tarn::call;
using namespace tarn::call::test;

namespace {

TEST(WebRtcSipEngine, PlacedCallsCarryTheirHeadersAndRefuseBadInput) {
  EngineFixture f;
  EXPECT_THROW(runTask(f.engine.call(QStringLiteral("201"))), SipEngineException);  // not started
  f.start();
  struct Case {
    const char* target;
    std::optional<QString> callerId;
    bool anonymous;
    std::optional<QString> accountCode;
    const char* requestUri;  // none: invalidTarget
    QStringList headers;     // "Name: value" expected on the INVITE
    QStringList absent;
  };
  const Case cases[] = {
      {"201", std::nullopt, false, std::nullopt, "sip:201@example.test", {}, {"x-velk-cli", "privacy"}},
      {"sip:bob@other.example",
       QStringLiteral("+493012345678"),
       true,
       QStringLiteral("42"),
       "sip:bob@other.example",
       {"x-velk-cli: +493012345678", "privacy: id", "x-velk-account-code: 42"},
       {}},
      {"201", std::nullopt, false, QStringLiteral("7"), "sip:201@example.test", {}, {"x-velk-account-code"}},
      {"201", QStringLiteral("493012345678"), false, std::nullopt, nullptr, {}, {}},
      {"two words", std::nullopt, false, std::nullopt, nullptr, {}, {}},
  };
  size_t invites = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    if (!c.requestUri) {
      try {
        runTask(f.engine.call(QString::fromLatin1(c.target), c.callerId, false, false, c.accountCode));
        ADD_FAILURE() << "accepted";
      } catch (const SipEngineException& e) {
        EXPECT_EQ(e.kind(), SipEngineErrorKind::invalidTarget);
      }
      continue;
    }
    const QString id =
        runTask(f.engine.call(QString::fromLatin1(c.target), c.callerId, false, c.anonymous, c.accountCode), 10s);
    ASSERT_TRUE(waitUntil([&] { return f.requests("INVITE").size() > invites; }, 10s));
    const SipMessage sent = f.requests("INVITE").back();
    ++invites;
    EXPECT_EQ(sent.header(u"call-id"), id);
    EXPECT_EQ(sent.requestUri(), QString::fromLatin1(c.requestUri));
    for (const QString& h : c.headers) {
      const QString name = h.section(QStringLiteral(": "), 0, 0), value = h.section(QStringLiteral(": "), 1);
      EXPECT_EQ(sent.header(name), value) << h.toStdString();
    }
    for (const QString& h : c.absent) EXPECT_FALSE(sent.hasHeader(h)) << h.toStdString();
    EXPECT_TRUE(sent.body().contains(QStringLiteral("m=audio")));
    EXPECT_EQ(f.latest[id].state, CallState::calling);
    // The far end refuses: the call ends with the reason of the status.
    f.peer.reply(replyTo(sent, 486, QStringLiteral("Busy Here")));
    EXPECT_TRUE(f.reaches(id, CallState::ended));
    EXPECT_EQ(f.latest[id].endReason, CallEndReason::busy);
    EXPECT_EQ(f.latest[id].sipCode, 486);
  }
  EXPECT_TRUE(f.engine.currentCalls().isEmpty());
}

TEST(WebRtcSipEngine, EnsureRegisteredAnswersWithinItsTimeout) {
  EngineFixture f;
  EXPECT_FALSE(runTask(f.engine.registration().ensure()));  // not started
  f.start();
  EXPECT_TRUE(runTask(f.engine.registration().ensure()));
  // The registrar stops answering and refuses the next binding: no registration within 1 s.
  f.peer.handler = [&](const SipMessage& m) {
    if (m.isRequest() && m.method() == u"REGISTER") f.peer.reply(replyTo(m, 403, QStringLiteral("Forbidden")));
  };
  runTask(f.engine.registration().reRegister());
  ASSERT_TRUE(waitUntil([&] { return f.engine.registration().status().state == RegistrationState::failed; }));
  EXPECT_EQ(f.engine.registration().status().error, RegistrationError::forbidden);
  f.peer.handler = {};
  auto [ensuring, registered] = launchValue(f.engine.registration().ensure(1000ms));
  f.advance(999ms);
  EXPECT_FALSE(ensuring->done);
  f.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return ensuring->done; }));
  EXPECT_EQ(*registered, false);
}

TEST(WebRtcSipEngine, RingingCallsOpenNoMediaAndArePastEightAnsweredBusy) {
  EngineFixture f;
  f.start();
  // A flood of a hundred INVITEs at once.
  constexpr int kFlood = 100;
  for (int i = 0; i < kFlood; ++i)
    f.peer.reply(EngineFixture::invite(QStringLiteral("flood-%1@bob").arg(i), QStringLiteral("v=0\r\n")));
  ASSERT_TRUE(waitUntil([&] { return f.order.size() == kFlood; }));
  f.settle();
  QList<QString> ringing;
  for (const CallInfo& c : f.engine.currentCalls()) {
    EXPECT_EQ(c.state, CallState::incoming);
    EXPECT_EQ(f.engine.mediaSession(c.id), nullptr) << "a ringing call opened the microphone";
    ringing << c.id;
  }
  EXPECT_EQ(ringing.size(), WebRtcSipEngine::kMaxIncomingCalls);
  for (int i = WebRtcSipEngine::kMaxIncomingCalls; i < kFlood; ++i) {
    const QString id = QStringLiteral("flood-%1@bob").arg(i);
    EXPECT_TRUE(waitUntil([&] { return f.responses(486, id) == 1; })) << id.toStdString();
    EXPECT_EQ(f.latest[id].state, CallState::ended);
    EXPECT_EQ(f.latest[id].endReason, CallEndReason::busy);
  }
  // A call that ends frees its place.
  runTask(f.engine.reject(ringing.first(), true));
  EXPECT_TRUE(waitUntil([&] { return f.responses(603, ringing.first()) == 1; }));
  f.peer.reply(EngineFixture::invite(QStringLiteral("late@bob"), QStringLiteral("v=0\r\n")));
  EXPECT_TRUE(f.reaches(QStringLiteral("late@bob"), CallState::incoming));
  EXPECT_EQ(f.responses(486, QStringLiteral("late@bob")), 0u);
}

TEST(WebRtcSipEngine, AnAnswerThatCannotBeAppliedEndsTheCallAsFailed) {
  EngineFixture f;
  f.start();
  const QString bodies[] = {QString(), QStringLiteral("v=0\r\nm=audio x y\r\ngarbage\r\n")};
  size_t invites = 0;
  for (const QString& body : bodies) {
    SCOPED_TRACE(body.toStdString());
    const QString id = runTask(f.engine.call(QStringLiteral("202")), 10s);
    ASSERT_TRUE(waitUntil([&] { return f.requests("INVITE").size() > invites; }, 10s));
    const SipMessage sent = f.requests("INVITE").back();
    ++invites;
    SipMessage ok = replyTo(sent, 200, QStringLiteral("OK"), QStringLiteral("<sip:bob@bob.invalid;transport=ws>"));
    if (!body.isEmpty()) ok.addHeader(u"content-type", QStringLiteral("application/sdp"));
    ok.setBody(body);
    const size_t byes = f.requests("BYE").size();
    f.peer.reply(ok);
    ASSERT_TRUE(f.reaches(id, CallState::ended, 10s));
    EXPECT_EQ(f.latest[id].endReason, CallEndReason::failed);
    EXPECT_TRUE(waitUntil([&] { return f.requests("BYE").size() > byes; }));
  }
  EXPECT_TRUE(f.engine.currentCalls().isEmpty());
}

TEST(WebRtcSipEngine, AutoAnswerAndVerifiedCallerOnlyFromTheServer) {
  EngineFixture f;
  f.start();
  const QString verifiedFrom = QStringLiteral("<sip:+4930123;verstat=TN-Validation-Passed@example.test>;tag=t1");
  struct Case {
    const char* id;
    QList<std::pair<QString, QString>> headers;
    QString from;
    bool autoAnswer;
    std::optional<QString> verstat;
  };
  const Case cases[] = {
      {"own-headers@bob",
       {{"Answer-Mode", "Auto"}, {"Alert-Info", "<urn:x>;info=alert-autoanswer"}},
       verifiedFrom,
       false,
       std::nullopt},
      {"asserted@bob",
       {{"P-Asserted-Identity", "<sip:+4930123;verstat=TN-Validation-Passed@example.test>"}, {"Answer-Mode", "Auto"}},
       verifiedFrom,
       true,
       QStringLiteral("TN-Validation-Passed")},
      {"asserted-plain@bob",
       {{"P-Asserted-Identity", "<sip:+4930123@example.test>"}},
       verifiedFrom,
       false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const QString id = QString::fromLatin1(c.id);
    f.peer.reply(EngineFixture::invite(id, QStringLiteral("v=0\r\n"), c.headers, c.from));
    ASSERT_TRUE(f.reaches(id, CallState::incoming));
    EXPECT_EQ(f.latest[id].autoAnswer, c.autoAnswer);
    EXPECT_EQ(f.latest[id].verstat, c.verstat);
  }
}

TEST(WebRtcSipEngine, CancelWhileRingingIsMissedAndAnsweringAfterwardsRefused) {
  EngineFixture f;
  f.start();
  const QString id = QStringLiteral("cancel@bob");
  const SipMessage inv = EngineFixture::invite(id, QStringLiteral("v=0\r\n"));
  f.peer.reply(inv);
  ASSERT_TRUE(f.reaches(id, CallState::incoming));
  f.peer.reply(EngineFixture::cancelOf(inv));
  ASSERT_TRUE(f.reaches(id, CallState::ended));
  EXPECT_EQ(f.latest[id].endReason, CallEndReason::missed);
  try {
    runTask(f.engine.answer(id));
    ADD_FAILURE() << "answered an ended call";
  } catch (const SipEngineException& e) {
    EXPECT_EQ(e.kind(), SipEngineErrorKind::unknownCall);
  }
}

TEST(WebRtcSipEngine, AnAnswerRingsAgainAtOnceAndACancelUnderItSaysTheAnswerCameTooLate) {
  EngineFixture f;
  f.start();
  const QString id = QStringLiteral("call-back@bob");
  f.far = runTask(f.farFactory.create({}), 10s);
  const SipMessage inv = EngineFixture::invite(id, runTask(f.far->createOffer(), 10s));
  f.peer.reply(inv);
  ASSERT_TRUE(f.reaches(id, CallState::incoming));
  ASSERT_TRUE(waitUntil([&] { return f.responses(180, id) == 1; }));
  f.answering = launch(f.engine.answer(id));
  // The proxy hears the call is being taken before the microphone and the candidates are ready.
  ASSERT_TRUE(waitUntil([&] { return f.responses(180, id) == 2; }));
  const auto answered = [&] {
    for (const SipMessage& m : f.peer.received)
      if (m.isResponse() && m.statusCode() == 200 && m.header(u"call-id") == id &&
          m.header(u"cseq")->endsWith(u"INVITE"))
        return true;
    return false;
  };
  EXPECT_FALSE(answered());
  // The proxy gave up all the same: the caller's side cancels while the answer is on its way.
  f.peer.reply(EngineFixture::cancelOf(inv));
  ASSERT_TRUE(f.reaches(id, CallState::ended));
  EXPECT_EQ(f.latest[id].endReason, CallEndReason::answerTooLate);
  EXPECT_FALSE(f.latest[id].connectedAt.has_value());
  ASSERT_TRUE(waitUntil([&] { return f.answering->done; }));
  EXPECT_FALSE(f.answering->error) << "the answer failed instead of giving way to the caller's cancel";
  // The call ends as the 487 leaves; an answer would have gone before it on the same line.
  ASSERT_TRUE(waitUntil([&] { return f.responses(487, id) == 1; }));
  EXPECT_FALSE(answered());
}

// Answered, but the media never connects: the watchdog ends the call as having no media path,
// or the caller hangs up on the silence first; neither was a call that ran, nor a missed one.
TEST(WebRtcSipEngine, AnAnsweredCallWhoseMediaNeverConnectsEndsWithItsReasonAndWasNeverTimed) {
  EngineFixture f;
  f.start();
  struct Case {
    const char* id;
    bool callerHangsUp;
    CallEndReason reason;
  } const cases[] = {{"no-path@bob", false, CallEndReason::noMediaPath},
                     // The caller had our answer (it acknowledged it): its hang-up is its own.
                     {"hung-up-on-silence@bob", true, CallEndReason::remoteHangup}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const QString id = QString::fromLatin1(c.id);
    // No connectivity check of ours is answered.
    ASSERT_TRUE(f.answeredWithoutMedia(id));
    // The 200 is no answer of the media: the call has no time to show yet.
    EXPECT_FALSE(f.latest[id].connectedAt.has_value());
    const size_t byes = f.requests("BYE").size();
    if (c.callerHangsUp)
      f.peer.reply(f.inDialog(id, "BYE", 2));
    else
      f.advance(SipCall::kConnectWatchdog + 100ms);
    ASSERT_TRUE(f.reaches(id, CallState::ended));
    EXPECT_EQ(f.latest[id].endReason, c.reason);
    for (const CallInfo& s : f.snapshots) {
      if (s.id != id) continue;
      EXPECT_FALSE(s.connectedAt.has_value()) << s.toString().toStdString();
    }
    if (!c.callerHangsUp) {
      EXPECT_TRUE(waitUntil([&] { return f.requests("BYE").size() > byes; }));
    }
  }
}

// No microphone to open, or one that fails once it captures: the call is answered, connects,
// sends (silence) and its snapshot says it has no microphone.
TEST(WebRtcSipEngine, ACallWithoutAWorkingMicrophoneIsAnsweredConnectsAndSaysItHasNone) {
  using Mic = tarn::platform::media::EngineOptions::TestMicrophone;
  for (const Mic mic : {Mic::missing, Mic::failing}) {
    SCOPED_TRACE(mic == Mic::missing ? "missing" : "failing");
    tarn::platform::media::EngineOptions ours = tarn::test::toneSource(440);
    ours.testMicrophone = mic;
    EngineFixture f(ours);
    f.start();
    const QString id = f.activeCall();
    ASSERT_FALSE(id.isEmpty()) << "the call without a microphone did not connect";
    EXPECT_EQ(f.responses(480, id), 0u);
    EXPECT_TRUE(waitUntil([&] { return f.latest[id].noMicrophone; }));
    EXPECT_TRUE(f.latest[id].connectedAt.has_value());
    // Our side still sends: the far end receives packets (of silence).
    const qint64 before = runTask(f.far->stats(), 10s).packetsReceived;
    EXPECT_TRUE(waitUntil([&] { return runTask(f.far->stats(), 10s).packetsReceived > before + 20; }, 10s));
  }
}

TEST(WebRtcSipEngine, TransferOutcomeFollowsTheFirstFinalReport) {
  struct Case {
    const char* name;
    std::optional<QString> notify;           // sipfrag body; none: no NOTIFY at all
    std::optional<TransferOutcome> outcome;  // none: transferFailed
  };
  const Case cases[] = {
      {"done", QStringLiteral("SIP/2.0 200 OK\r\n"), TransferOutcome::done},
      {"refused by the target", QStringLiteral("SIP/2.0 503 Service Unavailable\r\n"), std::nullopt},
      {"no report", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    f.start();
    const QString id = f.activeCall();
    ASSERT_FALSE(id.isEmpty());
    f.onRequest = [&](const SipMessage& m) {
      if (m.method() != u"REFER") return;
      f.peer.reply(replyTo(m, 202, QStringLiteral("Accepted")));
      if (c.notify) {
        SipMessage n = f.inDialog(id, "NOTIFY", 2, *c.notify, QStringLiteral("message/sipfrag"));
        n.addHeader(u"event", QStringLiteral("refer"));
        n.addHeader(u"subscription-state", QStringLiteral("terminated"));
        f.peer.reply(n);
      }
    };
    auto [transfer, outcome] = launchValue(f.engine.transfers().transfer(id, QStringLiteral("carol")));
    ASSERT_TRUE(waitUntil([&] { return !f.requests("REFER").empty(); }));
    EXPECT_EQ(f.requests("REFER").back().header(u"refer-to"), QStringLiteral("<sip:carol@example.test>"));
    f.settle();
    if (!c.notify) {
      EXPECT_FALSE(transfer->done);
      f.advance(WebRtcSipEngine::kTransferReportWait);
    }
    ASSERT_TRUE(waitUntil([&] { return transfer->done; }));
    if (c.outcome) {
      EXPECT_FALSE(transfer->error);
      EXPECT_EQ(*outcome, c.outcome);
      // The transferee is with the target: our dialog with it ends (RFC 5589 6.1).
      EXPECT_TRUE(waitUntil([&] { return !f.requests("BYE").empty(); }));
      EXPECT_EQ(f.latest[id].state, CallState::ended);
    } else {
      EXPECT_TRUE(f.requests("BYE").empty());
      EXPECT_EQ(f.latest[id].state, CallState::active);
      ASSERT_TRUE(transfer->error);
      try {
        std::rethrow_exception(transfer->error);
      } catch (const SipEngineException& e) {
        EXPECT_EQ(e.kind(), SipEngineErrorKind::transferFailed);
      }
    }
  }
}

TEST(WebRtcSipEngine, AttendedTransferRefersToTheOtherDialog) {
  EngineFixture f;
  f.start();
  const QString first = f.activeCall(QStringLiteral("att-1@bob"));
  ASSERT_FALSE(first.isEmpty());
  const auto firstFar = f.far;  // keeps the first call's media up
  const QString second = f.activeCall(QStringLiteral("att-2@bob"));
  ASSERT_FALSE(second.isEmpty());
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() == u"REFER") f.peer.reply(replyTo(m, 202, QStringLiteral("Accepted")));
  };
  try {
    runTask(f.engine.transfers().attendedTransfer(first, first));
    ADD_FAILURE() << "a call was transferred to itself";
  } catch (const SipEngineException& e) {
    EXPECT_EQ(e.kind(), SipEngineErrorKind::invalidState);
  }
  auto [transfer, outcome] = launchValue(f.engine.transfers().attendedTransfer(first, second));
  ASSERT_TRUE(waitUntil([&] { return !f.requests("REFER").empty(); }));
  const SipMessage refer = f.requests("REFER").back();
  EXPECT_EQ(refer.header(u"call-id"), first);
  const QString referTo = QUrl::fromPercentEncoding(refer.header(u"refer-to")->toUtf8());
  EXPECT_TRUE(referTo.startsWith(QStringLiteral("<sip:bob@example.test?Replaces=att-2@bob;to-tag=bobtag;from-tag=")))
      << referTo.toStdString();
  // Without a report the transfer counts as failed and both calls stay.
  f.advance(WebRtcSipEngine::kTransferReportWait);
  ASSERT_TRUE(waitUntil([&] { return transfer->done; }));
  ASSERT_TRUE(transfer->error);
  EXPECT_EQ(f.latest[first].state, CallState::active);
  EXPECT_EQ(f.latest[second].state, CallState::active);

  // Done: our call with the transferee ends, and so does the one with the target, which a
  // phone without Replaces leaves up.
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() != u"REFER") return;
    f.peer.reply(replyTo(m, 202, QStringLiteral("Accepted")));
    SipMessage n =
        f.inDialog(first, "NOTIFY", 3, QStringLiteral("SIP/2.0 200 OK\r\n"), QStringLiteral("message/sipfrag"));
    n.addHeader(u"event", QStringLiteral("refer"));
    n.addHeader(u"subscription-state", QStringLiteral("terminated"));
    f.peer.reply(n);
  };
  auto [done, doneOutcome] = launchValue(f.engine.transfers().attendedTransfer(first, second));
  ASSERT_TRUE(waitUntil([&] { return done->done; }));
  EXPECT_FALSE(done->error);
  EXPECT_EQ(*doneOutcome, TransferOutcome::done);
  EXPECT_TRUE(f.reaches(first, CallState::ended));
  EXPECT_TRUE(f.reaches(second, CallState::ended));
}

// Bob transfers us to carol: we call her with the Replaces and Referred-By his REFER named and
// tell him how it went; a call that fails leaves our call with bob as it was.
TEST(WebRtcSipEngine, AReferIsFollowedByACallWithItsReplacesAndItsOutcomeReported) {
  EngineFixture f;
  f.start();
  const QString id = f.activeCall(QStringLiteral("xfer-1@bob"));
  ASSERT_FALSE(id.isEmpty());
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() == u"NOTIFY") f.peer.reply(replyTo(m, 200, QStringLiteral("OK")));
    if (m.method() == u"INVITE" && m.header(u"call-id") != id)
      f.peer.reply(replyTo(m, 486, QStringLiteral("Busy Here")));
  };
  SipMessage refer = f.inDialog(id, "REFER", 2);
  refer.addHeader(
      u"refer-to",
      QStringLiteral("<sip:carol@example.test?Replaces=c1%40carol%3Bto-tag%3Dct%3Bfrom-tag%3Dbt&X-Evil=1>"));
  f.peer.reply(refer);
  ASSERT_TRUE(waitUntil([&] { return f.lastResponse(202, id).has_value(); }));
  ASSERT_TRUE(waitUntil([&] { return f.requests("NOTIFY").size() == 2; }, 10s));
  const auto invites = f.requests("INVITE");
  ASSERT_FALSE(invites.empty());
  const SipMessage invite = invites.back();
  EXPECT_EQ(invite.requestUri(), "sip:carol@example.test");
  EXPECT_EQ(invite.header(u"replaces"), "c1@carol;to-tag=ct;from-tag=bt");
  EXPECT_EQ(invite.header(u"referred-by"), "\"Bob\" <sip:bob@example.test>");
  EXPECT_FALSE(invite.hasHeader(u"x-evil"));
  const auto notifies = f.requests("NOTIFY");
  EXPECT_EQ(notifies[0].body(), "SIP/2.0 100 Trying\r\n");
  EXPECT_EQ(notifies[1].body(), "SIP/2.0 486 Busy Here\r\n");
  EXPECT_EQ(notifies[1].header(u"subscription-state"), "terminated;reason=noresource");
  EXPECT_EQ(f.latest[id].state, CallState::active);
  EXPECT_TRUE(f.requests("BYE").empty());
}

// A call that names one of ours in Replaces takes its place at once; one that names none is refused.
TEST(WebRtcSipEngine, AnIncomingReplacesTakesOverTheCallItNames) {
  EngineFixture f;
  f.start();
  const QString id = f.activeCall(QStringLiteral("old-1@bob"));
  ASSERT_FALSE(id.isEmpty());
  const auto oldFar = f.far;
  const QString ourTag = tarn::sip::tagParam(f.lastResponse(200, id)->header(u"to")).value_or(QString());
  f.peer.reply(EngineFixture::invite(QStringLiteral("stray@carol"), QStringLiteral("v=0\r\n"),
                                     {{QStringLiteral("Replaces"), QStringLiteral("nope@x;to-tag=a;from-tag=b")}}));
  ASSERT_TRUE(waitUntil([&] { return f.lastResponse(481, QStringLiteral("stray@carol")).has_value(); }));
  EXPECT_FALSE(f.latest.contains(QStringLiteral("stray@carol")));

  f.onRequest = [&](const SipMessage& m) {
    if (m.method() == u"BYE") f.peer.reply(replyTo(m, 200, QStringLiteral("OK")));
  };
  auto carol = runTask(f.farFactory.create({}), 10s);
  const QString offer = runTask(carol->createOffer(), 10s);
  f.peer.reply(EngineFixture::invite(
      QStringLiteral("new-1@carol"), offer,
      {{QStringLiteral("Replaces"), id + QStringLiteral(";to-tag=") + ourTag + QStringLiteral(";from-tag=bobtag")}},
      QStringLiteral("<sip:carol@example.test>;tag=bobtag")));
  ASSERT_TRUE(waitUntil([&] { return f.lastResponse(200, QStringLiteral("new-1@carol")).has_value(); }, 10s));
  runTask(carol->applyAnswer(f.lastResponse(200, QStringLiteral("new-1@carol"))->body()), 10s);
  f.peer.reply(f.inDialog(QStringLiteral("new-1@carol"), "ACK", 1));
  EXPECT_TRUE(f.reaches(QStringLiteral("new-1@carol"), CallState::active, 10s));
  EXPECT_TRUE(f.reaches(id, CallState::ended, 10s));
  ASSERT_FALSE(f.requests("BYE").empty());
  EXPECT_EQ(f.requests("BYE").back().header(u"call-id"), id);
}

TEST(WebRtcSipEngine, MediaThatFailsDuringARenegotiationIsRestartedAfterIt) {
  EngineFixture f;
  f.start();
  const QString id = f.activeCall();
  ASSERT_FALSE(id.isEmpty());
  std::vector<SipMessage> reinvites;
  std::optional<SipMessage> held;
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() != u"INVITE" || !m.header(u"to")->contains(QStringLiteral("tag="))) return;
    reinvites.push_back(m);
    if (reinvites.size() == 1)
      held = m;  // the hold re-INVITE waits for its answer
    else
      f.peer.reply(replyTo(m, 488, QStringLiteral("Not Acceptable Here")));
  };
  auto hold = launch(f.engine.setHold(id, true));
  ASSERT_TRUE(waitUntil([&] { return held.has_value(); }));
  // The media reports a failure while the hold is being negotiated: no second offer now.
  Q_EMIT f.engine.mediaSession(id)->connectionStateChanged(MediaConnectionState::failed);
  f.settle();
  EXPECT_EQ(reinvites.size(), 1u);
  f.peer.reply(replyTo(*held, 488, QStringLiteral("Not Acceptable Here")));
  ASSERT_TRUE(waitUntil([&] { return hold->done; }));
  EXPECT_TRUE(hold->error);  // holdFailed
  // Once the renegotiation is over the ICE restart follows after its delay.
  f.advance(SipCall::kIceRestartDelay - 100ms);
  EXPECT_EQ(reinvites.size(), 1u);
  f.advance(200ms);
  ASSERT_TRUE(waitUntil([&] { return reinvites.size() == 2; }));
  EXPECT_NE(reinvites[1].body().section(QStringLiteral("a=ice-ufrag:"), 1).section(u'\r', 0, 0),
            reinvites[0].body().section(QStringLiteral("a=ice-ufrag:"), 1).section(u'\r', 0, 0));
  EXPECT_TRUE(waitUntil([&] { return f.latest[id].mediaReconnecting; }));
}

// Lines of the call's log while it lives.
struct CallLog {
  static inline QStringList* lines = nullptr;
  static inline QtMessageHandler previous = nullptr;
  QStringList seen;
  CallLog() {
    lines = &seen;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
      if (lines && text.startsWith(u"call:")) lines->append(text);
      if (previous) previous(type, ctx, text);
    });
  }
  ~CallLog() {
    qInstallMessageHandler(previous);
    lines = nullptr;
  }
};

// A hold asked for while the far end's re-INVITE still waits for its ACK sends no INVITE of ours
// (it would meet a 491): the hold's re-INVITE goes once the far end acknowledged.
TEST(WebRtcSipEngine, AHoldAskedForWhileTheFarEndsReinviteAwaitsItsAckIsOfferedAfterTheAck) {
  EngineFixture f;
  f.start();
  const QString id = f.activeCall();
  ASSERT_FALSE(id.isEmpty());
  CallLog log;
  std::vector<SipMessage> reinvites;
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() == u"INVITE" && m.header(u"to")->contains(QStringLiteral("tag="))) reinvites.push_back(m);
  };
  f.peer.reply(f.inDialog(id, "INVITE", 2, runTask(f.far->createOffer(), 10s)));
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto ok = f.lastResponse(200, id);
        return ok && ok->cseqNumber() == 2;
      },
      10s));
  auto hold = launch(f.engine.setHold(id, true));
  ASSERT_TRUE(waitUntil(
      [&] { return log.seen.contains(u"call: the re-INVITE waits for the other side's INVITE to end"); }, 10s));
  EXPECT_TRUE(reinvites.empty());
  runTask(f.far->applyAnswer(f.lastResponse(200, id)->body()), 10s);
  f.peer.reply(f.inDialog(id, "ACK", 2));
  ASSERT_TRUE(waitUntil([&] { return reinvites.size() == 1; }, 10s));
  EXPECT_TRUE(reinvites[0].body().contains(QStringLiteral("a=sendonly")));
  SipMessage ok =
      replyTo(reinvites[0], 200, QStringLiteral("OK"), QStringLiteral("<sip:bob@bob.invalid;transport=ws>"));
  ok.addHeader(u"content-type", QStringLiteral("application/sdp"));
  ok.setBody(runTask(f.far->answerOffer(reinvites[0].body()), 10s));
  f.peer.reply(ok);
  ASSERT_TRUE(waitUntil([&] { return hold->done; }, 10s));
  EXPECT_FALSE(hold->error);
  EXPECT_TRUE(f.reaches(id, CallState::held));
}

TEST(WebRtcSipEngine, MediaThatFailsBeforeTheFarEndAcknowledgedOurAnswerIsRestartedOnlyAfterTheAck) {
  EngineFixture f;
  f.start();
  const QString id = QStringLiteral("late-ack@bob");
  f.far = runTask(f.farFactory.create({}), 10s);
  const QString offer = runTask(f.far->createOffer(), 10s);
  f.peer.reply(EngineFixture::invite(id, offer));
  ASSERT_TRUE(f.reaches(id, CallState::incoming));
  std::vector<SipMessage> reinvites;
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() == u"INVITE" && m.header(u"to")->contains(QStringLiteral("tag="))) reinvites.push_back(m);
  };
  f.answering = launch(f.engine.answer(id));
  ASSERT_TRUE(waitUntil([&] { return f.lastResponse(200, id).has_value(); }, 10s));
  // The far end is slow to acknowledge and the media gives up meanwhile: no new INVITE yet.
  Q_EMIT f.engine.mediaSession(id)->connectionStateChanged(MediaConnectionState::failed);
  f.advance(SipCall::kIceRestartDelay + 500ms);
  EXPECT_TRUE(reinvites.empty());
  f.peer.reply(f.inDialog(id, "ACK", 1));
  ASSERT_TRUE(waitUntil([&] { return f.answering->done; }));
  // Acknowledged: the restart follows after its delay.
  f.advance(SipCall::kIceRestartDelay + 100ms);
  EXPECT_TRUE(waitUntil([&] { return reinvites.size() == 1; })) << reinvites.size();
}

TEST(WebRtcSipEngine, MediaStateGoesBothWaysInInfo) {
  EngineFixture f;
  f.start();
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() == u"INFO") f.peer.reply(replyTo(m, 200, QStringLiteral("OK")));
  };
  const QString id = f.activeCall();
  ASSERT_FALSE(id.isEmpty());
  // Active: our state goes out at once.
  f.advance(0ms);
  ASSERT_TRUE(waitUntil([&] { return f.requests("INFO").size() == 1; }));
  const SipMessage first = f.requests("INFO").front();
  EXPECT_EQ(first.header(u"content-type"), QString::fromLatin1(kMediaStateType));
  EXPECT_EQ(first.body(), encodeMediaState(MediaState{false, true}));
  // Muting is told after the debounce.
  f.engine.setMuted(id, true);
  f.advance(MediaStateSender::kDebounce);
  ASSERT_TRUE(waitUntil([&] { return f.requests("INFO").size() == 2; }));
  EXPECT_EQ(f.requests("INFO").back().body(), encodeMediaState(MediaState{true, true}));
  // The far end's state shows on the call.
  f.peer.reply(f.inDialog(id, "INFO", 2, QStringLiteral(R"({"event":"media-state","muted":true,"video_off":true})"),
                          QStringLiteral("Application/VND.radaror.media-state+json; charset=utf-8")));
  ASSERT_TRUE(waitUntil([&] { return f.latest[id].remoteMuted == true; }));
  EXPECT_EQ(f.latest[id].remoteVideoOff, true);
}

TEST(WebRtcSipEngine, TheRoomsRosterReachesTheCallNewestFirst) {
  EngineFixture f;
  f.start();
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() == u"INFO") f.peer.reply(replyTo(m, 200, QStringLiteral("OK")));
  };
  const QString id = f.activeCall();
  ASSERT_FALSE(id.isEmpty());
  f.advance(0ms);
  ASSERT_TRUE(waitUntil([&] { return f.requests("INFO").size() == 1; }));
  const auto room = [](const char* roomId, int seq, const char* members) {
    return QStringLiteral(R"({"event":"room","room":"%1","seq":%2,"self":["me"],"members":[%3]})")
        .arg(QLatin1String(roomId))
        .arg(seq)
        .arg(QLatin1String(members));
  };
  const QString type = QStringLiteral("application/vnd.radaror.room+json");
  f.peer.reply(f.inDialog(id, "INFO", 2,
                          room("r1", 4, R"({"id":"me"},{"id":"b","name":"Bo","held":true},{"id":"c","screen":true})"),
                          type));
  ASSERT_TRUE(waitUntil([&] { return f.latest[id].room.has_value(); }));
  EXPECT_EQ(f.latest[id].room->roomId, QStringLiteral("r1"));
  ASSERT_EQ(f.latest[id].room->members.size(), 3);
  EXPECT_TRUE(f.latest[id].room->members[1].held);
  EXPECT_EQ(f.engine.video().roster(id).room, f.latest[id].room);
  // Joining a room tells it our media state at once.
  f.advance(0ms);
  ASSERT_TRUE(waitUntil([&] { return f.requests("INFO").size() == 2; }));
  // An older roster is ignored; a newer one of the same room replaces it without a new state.
  f.peer.reply(f.inDialog(id, "INFO", 3, room("r1", 3, R"({"id":"me"})"), type));
  f.peer.reply(f.inDialog(id, "INFO", 4, room("r1", 5, R"({"id":"me"},{"id":"b"})"), type));
  ASSERT_TRUE(waitUntil([&] { return f.latest[id].room && f.latest[id].room->seq == 5; }));
  EXPECT_EQ(f.latest[id].room->members.size(), 2);
  f.advance(0ms);
  EXPECT_EQ(f.requests("INFO").size(), 2u);
  // A body that is no roster changes nothing.
  f.peer.reply(
      f.inDialog(id, "INFO", 5, QStringLiteral(R"({"event":"room","room":"r2","seq":"9","members":[]})"), type));
  f.settle();
  EXPECT_EQ(f.latest[id].room->seq, 5);
}

TEST(WebRtcSipEngine, AFarEndAskingForAnIceRestartMarksOurSideWeakUntilTheMediaIsHealthy) {
  EngineFixture f;
  f.start();
  const QString id = f.activeCall();
  ASSERT_FALSE(id.isEmpty());
  std::vector<SipMessage> reinvites;
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() == u"INFO") {
      f.peer.reply(replyTo(m, 200, QStringLiteral("OK")));
    } else if (m.method() == u"INVITE" && m.header(u"to")->contains(QStringLiteral("tag="))) {
      reinvites.push_back(m);
      const QString answer = runTask(f.far->answerOffer(m.body()), 10s);
      SipMessage ok = replyTo(m, 200, QStringLiteral("OK"), QStringLiteral("<sip:bob@bob.invalid;transport=ws>"));
      ok.addHeader(u"content-type", QStringLiteral("application/sdp"));
      ok.setBody(answer);
      f.peer.reply(ok);
    }
  };
  QList<HandoverReport> reports;
  QObject::connect(&f.engine, &WebRtcSipEngine::handoverReported, [&](const HandoverReport& r) { reports << r; });
  f.peer.reply(f.inDialog(id, "INFO", 2, QStringLiteral(R"({"request":"ice-restart"})"),
                          QStringLiteral("application/vnd.radaror.media-control+json")));
  ASSERT_TRUE(
      waitUntil([&] { return f.latest[id].mediaReconnecting && f.latest[id].weakSide == MediaWeakSide::local; }));
  ASSERT_TRUE(waitUntil([&] { return reinvites.size() == 1; }, 10s));
  ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }, 10s));
  EXPECT_EQ(reports.front().outcome, HandoverOutcome::recovered);
  // The path is back, but our side stays marked until the health check finds the media moving.
  EXPECT_TRUE(f.latest[id].mediaReconnecting);
  for (int i = 0; i < 6 && f.latest[id].mediaReconnecting; ++i) {
    // The check looks for packets come in since the last one: real ones arrive between the two.
    ASSERT_TRUE(f.packetsComeAfter(id, f.packetsIn(id)));
    f.advance(SipCall::kHealthInterval);
  }
  EXPECT_FALSE(f.latest[id].mediaReconnecting);
  EXPECT_EQ(f.latest[id].weakSide, MediaWeakSide::unknown);
  EXPECT_EQ(f.latest[id].state, CallState::active);
}

TEST(WebRtcSipEngine, ActiveCallsAreGradedFromTheirMediaEveryFiveSeconds) {
  EngineFixture f;
  f.start();
  const QString id = f.activeCall();
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(f.latest[id].quality, CallQuality::unknown);
  // A second of real packets to grade.
  ASSERT_TRUE(f.packetsComeAfter(id, 50));
  f.advance(SipCall::kQualityInterval);
  ASSERT_TRUE(waitUntil([&] { return f.latest[id].quality != CallQuality::unknown; }));
  EXPECT_EQ(f.latest[id].quality, CallQuality::good);  // loopback loses nothing
  ASSERT_TRUE(f.latest[id].mos);
  EXPECT_GT(*f.latest[id].mos, 4.0);
  // While the media is being recovered the grade is poor, whatever the counters say.
  Q_EMIT f.engine.mediaSession(id)->connectionStateChanged(MediaConnectionState::failed);
  ASSERT_TRUE(waitUntil([&] { return f.latest[id].mediaReconnecting; }));
  // Packets keep coming, so the counters alone would grade it well.
  ASSERT_TRUE(f.packetsComeAfter(id, f.packetsIn(id) + 25));
  f.advance(SipCall::kQualityInterval);
  EXPECT_TRUE(waitUntil([&] { return f.latest[id].quality == CallQuality::poor; }));
}

TEST(WebRtcSipEngine, ANetworkChangeWaitsForACallBeingSetUp) {
  EngineFixture f;
  f.start();
  const QString id = runTask(f.engine.call(QStringLiteral("202")), 10s);
  ASSERT_TRUE(waitUntil([&] { return f.requests("INVITE").size() == 1; }, 10s));
  const size_t registers = f.requests("REGISTER").size();
  runTask(f.engine.networkChanged());
  f.advance(WebRtcSipEngine::kNetworkChangePoll * 3);
  EXPECT_EQ(f.requests("REGISTER").size(), registers) << "the line moved while its INVITE was under way";
  f.peer.reply(replyTo(f.requests("INVITE").back(), 486, QStringLiteral("Busy Here")));
  ASSERT_TRUE(f.reaches(id, CallState::ended));
  f.advance(WebRtcSipEngine::kNetworkChangePoll);
  // A new flow and a new registration on it.
  EXPECT_TRUE(waitUntil([&] {
    f.advance(100ms);
    return f.requests("REGISTER").size() > registers;
  }));
}

TEST(WebRtcSipEngine, StopKeepsItsBudgetWhenNobodyAnswers) {
  EngineFixture f;
  f.start();
  const QString id = f.activeCall();
  ASSERT_FALSE(id.isEmpty());
  // From now on the far end and the registrar are silent.
  f.peer.handler = {};
  auto stopping = launch(f.engine.stop());
  ASSERT_TRUE(waitUntil([&] { return !f.requests("BYE").empty(); }));
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& r : f.requests("REGISTER"))
      if (r.header(u"expires") == QStringLiteral("0")) return true;
    return false;
  }));
  EXPECT_FALSE(stopping->done);
  for (int i = 0; i < 20 && !stopping->done; ++i) f.advance(100ms);
  EXPECT_TRUE(stopping->done) << "the stop outlived its 2 s budget";
  EXPECT_EQ(f.latest[id].endReason, CallEndReason::localHangup);
  EXPECT_EQ(f.engine.registration().status().state, RegistrationState::unregistered);
}

}  // namespace

TEST(WebRtcSipEngine, AHoldAskedForWhileTheMediaStillConnectsIsNegotiatedAndKept) {
  EngineFixture f;
  f.start();
  const QString id = QStringLiteral("early-hold@bob");
  // Acknowledged, but the far end has not taken our answer yet: no media path.
  ASSERT_TRUE(f.answeredWithoutMedia(id));
  f.settle();
  ASSERT_EQ(f.latest[id].state, CallState::connecting);

  std::optional<SipMessage> reinvite;
  f.onRequest = [&](const SipMessage& m) {
    if (m.method() == u"INVITE" && m.header(u"to")->contains(QStringLiteral("tag="))) reinvite = m;
  };
  auto hold = launch(f.engine.setHold(id, true));
  ASSERT_TRUE(waitUntil([&] { return reinvite.has_value(); }, 10s));
  EXPECT_TRUE(reinvite->body().contains(QStringLiteral("a=sendonly")));
  EXPECT_EQ(f.latest[id].holdPending, true);
  auto answerer = runTask(f.farFactory.create({}), 10s);
  SipMessage ok = replyTo(*reinvite, 200, QStringLiteral("OK"), QStringLiteral("<sip:bob@bob.invalid;transport=ws>"));
  ok.addHeader(u"content-type", QStringLiteral("application/sdp"));
  ok.setBody(runTask(answerer->answerOffer(reinvite->body()), 10s));
  f.peer.reply(ok);
  ASSERT_TRUE(waitUntil([&] { return hold->done; }, 10s));
  EXPECT_FALSE(hold->error);
  EXPECT_TRUE(f.reaches(id, CallState::held));
  EXPECT_TRUE(f.latest[id].held);
  EXPECT_FALSE(f.latest[id].holdPending.has_value());
  // The media connecting afterwards leaves the call held.
  Q_EMIT f.engine.mediaSession(id)->connectionStateChanged(MediaConnectionState::connected);
  f.settle();
  EXPECT_EQ(f.latest[id].state, CallState::held);
}

TEST(WebRtcSipEngine, AStartOvertakenByAStopAndAnotherStartLeavesOneRegisteredLine) {
  EngineFixture f;
  // The first start is still connecting when the stop and the second start come.
  auto first = launch(f.engine.start(f.account));
  auto stopping = launch(f.engine.stop());
  auto second = launch(f.engine.start(f.account));
  ASSERT_TRUE(waitUntil([&] { return first->done && stopping->done && second->done; }, 5s));
  ASSERT_TRUE(waitUntil([&] { return f.engine.registration().status().state == RegistrationState::registered; }, 5s));
  f.settle();
  EXPECT_EQ(f.engine.registration().status().state, RegistrationState::registered);
}

// The app may end while a call is still being set up: the call's own work goes on after the
// engine went (its offer fails with the media closed) and must not touch the engine again.
TEST(WebRtcSipEngine, AnEngineThatGoesWhileItsCallIsSetUpIsNotTouchedByTheCallAfterwards) {
  EngineFixture f;
  auto engine = std::make_unique<WebRtcSipEngine>(f.media);
  runTask(engine->start(f.account), 5s);
  ASSERT_TRUE(waitUntil([&] { return engine->registration().status().state == RegistrationState::registered; }, 5s));
  const QString id = runTask(engine->call(QStringLiteral("201")));
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(f.requests("INVITE").empty());  // still gathering for the offer
  engine.reset();
  for (int i = 0; i < 20; ++i) f.advance(500ms);
  EXPECT_TRUE(f.requests("INVITE").empty());
}
