// Live captions against the stand-in server in a signed-in session (fake clock): a run starts
// on the server, lines arrive as "caption." events (those of another call are ignored), the run
// recovers after the events socket drops and gets the lines it missed in their place, the
// server's stop reasons are followed, and the transcript is appended to the call's note.
#include "app/call/public/captions.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/captions/captions_panel_state.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::call;
using namespace tarn::call::captions;
using platform::Millis;
using test::waitUntil;

namespace {

struct CaptionsSession : test::SignedInSession {
  CaptionsSession()
      : test::SignedInSession(
            {captionsControllerProvider.overrideWith([](platform::Ref& ref) { return makeCaptionsController(ref); })}) {
    server.control("POST", QStringLiteral("calls/live"),
                   QJsonObject{{"sip_call_id", "sip-1"}, {"call_id", "srv-1"}, {"direction", "outbound"}});
    server.control("POST", QStringLiteral("calls/live"), QJsonObject{{"sip_call_id", "sip-2"}, {"call_id", "srv-2"}});
    signIn();
    controller = container->read(captionsControllerProvider);
  }
  int state(const char* key) {
    return server.control("GET", QStringLiteral("state")).toObject().value(QString::fromLatin1(key)).toInt();
  }
  void line(const char* callId, int seq, int channel, const char* text, bool isFinal) {
    publish(
        QStringLiteral("caption.line"),
        QJsonObject{{"call_id", callId}, {"seq", seq}, {"channel", channel}, {"text", text}, {"is_final", isFinal}});
  }
  // A line the server captioned: how many sockets got it (none while the socket is down; the
  // server keeps it for the call's next start then).
  int captioned(int seq, const QString& text) {
    return server
        .control(
            "POST", QStringLiteral("captions/line"),
            QJsonObject{{"call_id", "srv-1"}, {"seq", seq}, {"channel", seq % 2}, {"text", text}, {"is_final", true}})
        .toObject()
        .value("sockets")
        .toInt();
  }
  // The clock moves on until the stream is back and the server was asked again.
  bool backAfterDrop(const LiveCaptions& c) {
    return waitUntil(
        [&] {
          clock.advance(Millis(500));
          return !c.state().reconnecting;
        },
        std::chrono::seconds(20));
  }
  CallInfo outgoing() {
    CallInfo c;
    c.id = QStringLiteral("sip-1");
    c.direction = CallDirection::outgoing;
    c.state = CallState::active;
    c.remoteNumber = QStringLiteral("1002");
    return c;
  }
  std::shared_ptr<CaptionsController> controller;
};

QStringList texts(const LiveCaptions& c) {
  QStringList out;
  for (const CaptionLine& l : c.state().lines)
    out << QStringLiteral("%1:%2").arg(l.speaker == CaptionSpeaker::you ? "you" : "them", l.text);
  return out;
}

TEST(CaptionsOnServer, LinesOfTheCallRecoveryAfterADropAndTheNote) {
  CaptionsSession s;
  ASSERT_TRUE(s.controller);
  test::runTask(s.controller->start(s.outgoing(), QStringLiteral("en-GB")));
  LiveCaptions* c = s.controller->captionsOf(QStringLiteral("sip-1"));
  ASSERT_TRUE(c);
  ASSERT_TRUE(waitUntil([&] { return c->state().source == CaptionSource::server && !c->state().starting; }));
  EXPECT_TRUE(c->state().on);
  EXPECT_TRUE(c->state().announced);
  EXPECT_EQ(s.state("captions.starts"), 1);
  EXPECT_EQ(s.server.control("GET", QStringLiteral("state")).toObject().value("captions.last_language").toString(),
            "en-GB");

  // A partial then its final text, the other side on channel 1, and another call's line.
  s.line("srv-1", 0, 0, "hel", false);
  s.line("srv-2", 0, 0, "not ours", true);
  s.line("srv-1", 0, 0, "Hello there", true);
  s.line("srv-1", 1, 1, "Hi", true);
  ASSERT_TRUE(waitUntil([&] { return c->state().lines.size() == 2; }));
  EXPECT_EQ(texts(*c), (QStringList{"you:Hello there", "them:Hi"}));

  // The events socket drops: reconnecting until it is back, then the server is asked again.
  s.fault(QStringLiteral("drop"));
  ASSERT_TRUE(waitUntil([&] { return c->state().reconnecting; }));
  ASSERT_TRUE(s.backAfterDrop(*c));
  EXPECT_EQ(s.state("captions.starts"), 2);
  s.line("srv-1", 2, 1, "Still there?", true);
  ASSERT_TRUE(waitUntil([&] { return c->state().lines.size() == 3; }));

  // The transcript goes after the existing note, with the version the server holds.
  s.server.setState(QJsonObject{
      {"calls.note.srv-1",
       QJsonObject{{"call_id", "srv-1"}, {"body", "Call back on Monday"}, {"version", 3}, {"visibility", "private"}}}});
  CaptionsPanelState panel;
  panel.setContainer(s.container.get());
  panel.setCallId(QStringLiteral("sip-1"));
  EXPECT_TRUE(panel.present());
  EXPECT_EQ(panel.phase(), "listening");
  EXPECT_TRUE(panel.transcript()->saveOffered());
  ui::installAppText([](const QString& key, const QVariantMap&) {
    if (key == u"app.captions.you") return QStringLiteral("You");
    if (key == u"app.captions.them") return QStringLiteral("Them");
    if (key == u"app.captions.note_heading") return QStringLiteral("Captions");
    return key;
  });
  EXPECT_EQ(test::runTask(panel.transcript()->appendToNote(QStringLiteral("Captions\nYou: Hello there"))),
            call::captions::CaptionTranscript::NoteSave::saved);
  const QJsonObject note =
      s.server.control("GET", QStringLiteral("state")).toObject().value("calls.note.srv-1").toObject();
  EXPECT_EQ(note.value("body").toString(), "Call back on Monday\n\nCaptions\nYou: Hello there");
  EXPECT_EQ(note.value("version").toInt(), 4);

  // The server's stop reasons: an error retries, another reason ends with "ended".
  s.publish(QStringLiteral("caption.stopped"), QJsonObject{{"call_id", "srv-1"}, {"reason", "error"}});
  ASSERT_TRUE(waitUntil([&] { return c->retryPending(); }))
      << c->state().on << c->state().reconnecting << s.sockets().size();
  s.clock.advance(Millis(500));
  ASSERT_TRUE(waitUntil([&] { return s.state("captions.starts") == 3 && !c->state().reconnecting; }));
  s.publish(QStringLiteral("caption.stopped"), QJsonObject{{"call_id", "srv-1"}, {"reason", "hangup_elsewhere"}});
  ASSERT_TRUE(waitUntil([&] { return !c->state().on; }));
  EXPECT_EQ(c->state().problem, CaptionProblem::ended);
  EXPECT_TRUE(panel.showRetry());
  EXPECT_EQ(texts(*c).size(), 3);  // the lines stay, final
  ui::installAppText({});
}

TEST(CaptionsOnServer, LinesSentWhileTheSocketWasDownArriveInTheirPlaceOnItsReturn) {
  CaptionsSession s;
  test::runTask(s.controller->start(s.outgoing(), QStringLiteral("en-GB")));
  LiveCaptions* c = s.controller->captionsOf(QStringLiteral("sip-1"));
  ASSERT_TRUE(waitUntil([&] { return c->state().source == CaptionSource::server && !c->state().starting; }));
  for (int seq = 0; seq < 45; ++seq) ASSERT_EQ(s.captioned(seq, QStringLiteral("line %1").arg(seq)), 1);
  ASSERT_TRUE(waitUntil([&] { return c->state().lines.size() == 45; }));

  // While the socket is down the server captions two new lines and revises one that is older
  // than the newest 40.
  s.fault(QStringLiteral("drop"));
  ASSERT_TRUE(waitUntil([&] { return c->state().reconnecting && s.sockets().isEmpty(); }));
  EXPECT_EQ(s.captioned(1, QStringLiteral("line 1, revised")), 0);
  EXPECT_EQ(s.captioned(45, QStringLiteral("line 45")), 0);
  EXPECT_EQ(s.captioned(46, QStringLiteral("line 46")), 0);
  ASSERT_TRUE(s.backAfterDrop(*c));
  EXPECT_EQ(s.state("captions.starts"), 2);

  // The start on the socket's return brought them, in the order they came: seq 46 is the last.
  ASSERT_TRUE(waitUntil([&] { return !c->state().lines.isEmpty() && c->state().lines.last().seq == 46; }))
      << texts(*c).join(", ").toStdString();
  const QList<CaptionLine>& lines = c->state().lines;
  ASSERT_EQ(lines.size(), 47) << texts(*c).join(", ").toStdString();
  for (int seq = 0; seq < 47; ++seq) EXPECT_EQ(lines[seq].seq, seq) << texts(*c).join(", ").toStdString();
  EXPECT_EQ(lines[1].text, "line 1, revised");
  EXPECT_EQ(lines[1].speaker, CaptionSpeaker::them);
}

TEST(CaptionsOnServer, AStopTellsTheServerAndTheEndOfTheCallDiscardsTheCaptions) {
  CaptionsSession s;
  test::runTask(s.controller->start(s.outgoing(), QStringLiteral("auto")));
  LiveCaptions* c = s.controller->captionsOf(QStringLiteral("sip-1"));
  ASSERT_TRUE(waitUntil([&] { return c->state().source == CaptionSource::server; }));
  EXPECT_EQ(s.server.control("GET", QStringLiteral("state")).toObject().value("captions.last_language").toString(),
            "");  // "auto" sends no language
  s.line("srv-1", 0, 0, "bye", true);
  ASSERT_TRUE(waitUntil([&] { return c->state().lines.size() == 1; }));
  test::runTask(c->stop());
  EXPECT_EQ(s.state("captions.stops"), 1);
  EXPECT_FALSE(c->state().on);
  EXPECT_EQ(c->state().problem, std::nullopt);
  s.controller->syncCalls({});
  EXPECT_EQ(s.controller->captionsOf(QStringLiteral("sip-1")), nullptr);
  ASSERT_EQ(s.controller->recentTranscripts().size(), 1);
  EXPECT_EQ(s.controller->recentTranscripts().first().lines.first().text, "bye");
  // An unknown call: the lookup's 404 forgets nothing it had and retries.
  CallInfo unknown = s.outgoing();
  unknown.id = QStringLiteral("sip-9");
  test::runTask(s.controller->start(unknown, QStringLiteral("en-US")));
  LiveCaptions* u = s.controller->captionsOf(QStringLiteral("sip-9"));
  ASSERT_TRUE(waitUntil([&] { return u->retryPending(); }));
  EXPECT_TRUE(u->state().reconnecting);
  EXPECT_FALSE(u->knownServerCallId());
}

}  // namespace

TEST(CaptionsOnServer, TheNoteWaitsOutARecordNotThereYetAndSaysWhenItWasCut) {
  CaptionsSession s;
  ASSERT_TRUE(s.controller);
  test::runTask(s.controller->start(s.outgoing(), QStringLiteral("en-GB")));
  LiveCaptions* c = s.controller->captionsOf(QStringLiteral("sip-1"));
  ASSERT_TRUE(c);
  ASSERT_TRUE(waitUntil([&] { return c->state().source == CaptionSource::server && !c->state().starting; }));
  CaptionsPanelState panel;
  panel.setContainer(s.container.get());
  panel.setCallId(QStringLiteral("sip-1"));
  auto noteReads = [&] {
    int n = 0;
    for (const QJsonValue& v : s.server.requests())
      if (v.toObject().value("method") == "GET" && v.toObject().value("path") == "/api/v1/cdr/srv-1/note") ++n;
    return n;
  };
  using Save = CaptionTranscript::NoteSave;
  struct Case {
    const char* what;
    int notThereYet;
    Save want;
  };
  for (const Case& k : {Case{"there after three waits", 3, Save::saved}, Case{"never there", 4, Save::failed}}) {
    s.server.clearRequests();
    s.server.setState(QJsonObject{{"calls.note.pending.srv-1", k.notThereYet}});
    auto outcome = std::make_shared<std::optional<Save>>();
    auto saving = [](CaptionTranscript* p, std::shared_ptr<std::optional<Save>> out) -> QCoro::Task<void> {
      QCoro::Task<Save> t = p->appendToNote(QStringLiteral("Captions\nYou: Hi"));
      *out = co_await std::move(t);
    }(panel.transcript(), outcome);
    // 5, 15 and 45 s between the tries, on the fake clock: a second short of each, nothing more.
    int tries = 0;
    for (const int wait : {5, 15, 45}) {
      ++tries;
      // The try got its 404 and the client now waits exactly this long.
      ASSERT_TRUE(waitUntil([&] { return s.clock.nextDue() == Millis(wait * 1000) || outcome->has_value(); }))
          << k.what << " wait " << wait;
      ASSERT_FALSE(outcome->has_value()) << k.what;
      EXPECT_EQ(noteReads(), tries) << k.what;
      s.clock.advance(Millis((wait - 1) * 1000));
      // Still waiting out its last second: a try due by now would have left its timer.
      tarn::test::drainEvents();
      EXPECT_EQ(s.clock.nextDue(), std::optional<Millis>(Millis(1000))) << k.what << " wait " << wait;
      EXPECT_EQ(noteReads(), tries) << k.what;
      s.clock.advance(Millis(1000));
    }
    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); })) << k.what;
    EXPECT_EQ(**outcome, k.want) << k.what;
  }
  // A note that ends up longer than 2000 characters is saved cut, and says so.
  s.server.setState(QJsonObject{{"calls.note.pending.srv-1", 0}});
  EXPECT_EQ(test::runTask(panel.transcript()->appendToNote(QStringLiteral("Captions\nYou: ") + QString(2100, u'a'))),
            Save::savedCut);
  const QString body = s.server.control("GET", QStringLiteral("state"))
                           .toObject()
                           .value("calls.note.srv-1")
                           .toObject()
                           .value("body")
                           .toString();
  EXPECT_EQ(body.size(), 2000);
  EXPECT_TRUE(body.startsWith("Captions\nYou: Hi\n\nCaptions"));
}

namespace {
// The captions requests since the last clear, as "METHOD path".
QStringList captionRequests(test::DevServerProcess& server) {
  QStringList out;
  for (const QJsonValue& v : server.requests()) {
    const QString path = v.toObject().value("path").toString();
    if (path.startsWith("/api/v1/ai/captions/calls/") || path == "/api/v1/calls/lookup")
      out << v.toObject().value("method").toString() + " " + path;
  }
  return out;
}
}  // namespace

TEST(CaptionsOnServer, StartRulesStopDuringAStartA404AndTheEndOfAHold) {
  CaptionsSession s;
  // A stop while the start is on its way: the server is told to stop after the start.
  s.server.addFault(QJsonObject{{"method", "POST"},
                                {"path", "/api/v1/ai/captions/calls/srv-1/start"},
                                {"mode", "delay"},
                                {"delay_ms", 400},
                                {"count", 1}});
  s.server.clearRequests();
  auto starting = s.controller->start(s.outgoing(), QStringLiteral("en-GB"));
  LiveCaptions* c = s.controller->captionsOf(QStringLiteral("sip-1"));
  ASSERT_TRUE(c);
  ASSERT_TRUE(
      waitUntil([&] { return captionRequests(s.server).contains("POST /api/v1/ai/captions/calls/srv-1/start"); }));
  test::runTask(c->stop());
  test::runTask(std::move(starting));
  // One stop at once, and one more once the start's late answer came: the server may have
  // started the captions after the first.
  ASSERT_TRUE(waitUntil([&] { return s.state("captions.stops") == 2; }));
  const QStringList sent = captionRequests(s.server);
  EXPECT_LT(sent.indexOf("POST /api/v1/ai/captions/calls/srv-1/start"),
            sent.lastIndexOf("POST /api/v1/ai/captions/calls/srv-1/stop"))
      << sent.join(", ").toStdString();
  EXPECT_FALSE(c->state().on);

  // A 404 on the start forgets the server's id of the call: the retry looks it up again.
  s.server.addFault(QJsonObject{{"method", "POST"},
                                {"path", "/api/v1/ai/captions/calls/srv-1/start"},
                                {"mode", "fail"},
                                {"status", 404},
                                {"count", 1}});
  s.server.clearRequests();
  test::runTask(s.controller->start(s.outgoing(), QStringLiteral("en-GB")));
  ASSERT_TRUE(waitUntil([&] { return c->retryPending(); }));
  EXPECT_FALSE(c->knownServerCallId());
  s.clock.advance(Millis(500));
  ASSERT_TRUE(waitUntil([&] { return c->state().source == CaptionSource::server && !c->state().starting; }));
  // The first start used the id it knew; only the retry asked for it again.
  EXPECT_EQ(captionRequests(s.server).count("POST /api/v1/calls/lookup"), 1);
  EXPECT_TRUE(c->knownServerCallId());

  // On hold while a retry waits: when the hold ends the captions restart at once, not at the
  // retry's time.
  c->setPaused(true, false);
  s.publish(QStringLiteral("caption.stopped"), QJsonObject{{"call_id", "srv-1"}, {"reason", "error"}});
  ASSERT_TRUE(waitUntil([&] { return c->retryPending(); }));
  const int starts = s.state("captions.starts");
  c->setPaused(false, false);
  ASSERT_TRUE(waitUntil([&] { return s.state("captions.starts") == starts + 1; }));
  EXPECT_FALSE(c->retryPending());
}
