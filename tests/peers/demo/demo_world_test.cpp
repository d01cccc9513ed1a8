// The demo world of scripts/run on loopback: its Kamailio configuration over secure WebSocket
// with a certificate made for the run, the demo colleagues program, and a line of the app's own
// engine as the demo user (201, sending a 1000 Hz tone). Each colleague acts as the README says:
// the echo line sends our own tone back, the tone line plays its tone (each on a call at the
// stand-in server meanwhile), the desk phone behind the relay sends our tone back, the busy and unanswered
// lines end with their reasons, the call-back colleague calls us back. A line that trusts only
// what a release build trusts is refused by the demo certificate and says so.
#include "tests/peers/demo/demo_world.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/core/support/flavor.h"
#include "tests/call/media/session_pair.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tools/demo_colleagues/e2e_device.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslSocket>

#include <iostream>

using namespace tarn::call;
using namespace std::chrono_literals;
using tarn::test::runTask;
using tarn::test::waitUntil;
using tarn::test::WssProxy;

namespace {

constexpr double kOurTone = 1000;
constexpr double kToneLine = 440;
constexpr double kCallBackTone = 660;

struct Line {
  Line(const WssProxy& proxy, std::optional<QByteArray> trusted)
      : media(nullptr, tarn::test::worldMedia(kOurTone)), engine(media) {
    account.wsUri = proxy.wssUrl();
    account.trustedCertificate = std::move(trusted);
    account.domain = QStringLiteral("pbx.demo.test");
    account.user = QStringLiteral("201");
    account.authUser = QStringLiteral("201-1");
    account.password = tarn::types::SecretText(proxy.password());
    account.instanceId = QStringLiteral("6b1c2a52-7d3e-4f1a-9b0c-000000000201");
    account.userAgentText = sipUserAgentText(QStringLiteral("demo-test"));
    QObject::connect(&engine, &WebRtcSipEngine::callUpdated, [this](const CallInfo& info) {
      if (!latest.contains(info.id)) order << info.id;
      latest[info.id] = info;
    });
  }
  ~Line() { runTask(engine.dispose(), 10s); }
  bool reaches(const QString& id, CallState state, std::chrono::milliseconds limit = 15s) const {
    return waitUntil([&] { return latest.contains(id) && latest[id].state == state; }, limit);
  }
  bool hears(const QString& id, double hz) {
    auto* session = engine.mediaSession(id);
    return session && tarn::test::hears(*session, hz);
  }
  SipAccountConfig account;
  MediaSessionFactory media;
  WebRtcSipEngine engine;
  QHash<QString, CallInfo> latest;
  QList<QString> order;
};

class DemoLines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    standIn = new tarn::test::DevServerProcess({QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")});
    world = new tarn::test::DemoWorld;
    const QString why = world->start(standIn->baseUrl(), true);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString() << world->log();
  }
  static void TearDownTestSuite() {
    // The colleagues unregister their lines and end by themselves on a TERM.
    EXPECT_TRUE(world->stop());
    delete world;
    delete standIn;
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << world->log() << std::endl;
  }
  std::unique_ptr<Line> registeredLine() {
    auto line = std::make_unique<Line>(world->proxy(), world->proxy().certificate());
    runTask(line->engine.start(line->account), 15s);
    if (!waitUntil([&] { return line->engine.registration().status().state == RegistrationState::registered; }, 10s))
      return nullptr;
    return line;
  }

  // Whether the stand-in holds `userId` on a call (or not) in its presence list.
  static bool onCallAtStandIn(const char* userId, bool onCall) {
    return waitUntil(
        [&] {
          const QJsonValue entry = standIn->state()[QStringLiteral("presence.overrides")][QLatin1String(userId)];
          return entry.isObject() && entry[QStringLiteral("on_call")].toBool() == onCall;
        },
        10s);
  }

  static inline tarn::test::DevServerProcess* standIn = nullptr;
  static inline tarn::test::DemoWorld* world = nullptr;
};

TEST_F(DemoLines, TheEchoLineSendsBackWhatItHearsAndTheToneLinePlaysItsTone) {
  auto line = registeredLine();
  ASSERT_TRUE(line);
  struct Case {
    const char* number;
    double heard;
    const char* userId;
  };
  EXPECT_TRUE(onCallAtStandIn("u-busy", true));  // always on another call
  for (const Case c : {Case{"600", kOurTone, "u-echo"}, Case{"601", kToneLine, "u-tone"}}) {
    SCOPED_TRACE(c.number);
    const QString id = runTask(line->engine.call(QString::fromLatin1(c.number)), 15s);
    ASSERT_TRUE(line->reaches(id, CallState::active));
    EXPECT_TRUE(line->hears(id, c.heard));
    // The colleague is on a call at the stand-in while it lasts.
    EXPECT_TRUE(onCallAtStandIn(c.userId, true));
    runTask(line->engine.hangUp(id), 10s);
    ASSERT_TRUE(line->reaches(id, CallState::ended));
    EXPECT_EQ(line->latest[id].endReason, CallEndReason::localHangup);
    EXPECT_TRUE(onCallAtStandIn(c.userId, false));
  }
}

// 606 is a plain SIP phone over UDP that knows only PCMU: the world's rtpengine turns the
// engine's WebRTC into plain RTP and back, and the phone sends back what it hears.
TEST_F(DemoLines, TheDeskPhoneBehindTheRelaySendsBackWhatItHears) {
  auto line = registeredLine();
  ASSERT_TRUE(line);
  const QString id = runTask(line->engine.call(QStringLiteral("606")), 15s);
  ASSERT_TRUE(line->reaches(id, CallState::active));
  EXPECT_TRUE(line->hears(id, kOurTone));
  runTask(line->engine.hangUp(id), 10s);
  ASSERT_TRUE(line->reaches(id, CallState::ended));
  EXPECT_EQ(line->latest[id].endReason, CallEndReason::localHangup);
}

TEST_F(DemoLines, TheBusyAndTheUnansweredLinesEndWithTheirReasons) {
  auto line = registeredLine();
  ASSERT_TRUE(line);
  struct Case {
    const char* number;
    CallEndReason reason;
  };
  for (const Case c : {Case{"602", CallEndReason::busy}, Case{"603", CallEndReason::noAnswer}}) {
    SCOPED_TRACE(c.number);
    const QString id = runTask(line->engine.call(QString::fromLatin1(c.number)), 15s);
    // The proxy gives up on an unanswered call after 20 s.
    ASSERT_TRUE(line->reaches(id, CallState::ended, 40s));
    EXPECT_EQ(line->latest[id].endReason, c.reason);
  }
}

TEST_F(DemoLines, TheCallBackColleagueCallsBack) {
  auto line = registeredLine();
  ASSERT_TRUE(line);
  const QString asked = runTask(line->engine.call(QStringLiteral("604")), 15s);
  ASSERT_TRUE(line->reaches(asked, CallState::active));
  ASSERT_TRUE(line->reaches(asked, CallState::ended));
  EXPECT_EQ(line->latest[asked].endReason, CallEndReason::remoteHangup);

  ASSERT_TRUE(waitUntil([&] { return line->order.size() >= 2; }, 15s));
  const QString back = line->order[1];
  ASSERT_TRUE(line->reaches(back, CallState::incoming));
  EXPECT_EQ(line->latest[back].remoteNumber, QStringLiteral("604"));
  runTask(line->engine.answer(back), 15s);
  ASSERT_TRUE(line->reaches(back, CallState::active));
  EXPECT_TRUE(line->hears(back, kCallBackTone));
  runTask(line->engine.hangUp(back), 10s);
}

// The second demo account answers in its direct room: a reply and a reaction to every message,
// a reply in the thread of every second one; "call me" brings a call from the call-back colleague.
TEST_F(DemoLines, TheChatColleagueAnswersReactsRepliesInTheThreadAndCallsBackWhenAsked) {
  const tarn::test::DevServerProcess::Plain login =
      standIn->plain("POST", QStringLiteral("/api/v1/auth/login"), R"({"login":"demo@example.com","password":"demo"})");
  ASSERT_EQ(login.status, 200) << login.body.toStdString();
  const QByteArray token = QJsonDocument::fromJson(login.body)[QStringLiteral("access_token")].toString().toUtf8();
  const QString room = QStringLiteral("/api/v1/chat/rooms/room-dm-alex/messages");
  const auto messages = [&] {
    return QJsonDocument::fromJson(
               standIn->plain("GET", room + QStringLiteral("?limit=50"), {}, token).body)[QStringLiteral("items")]
        .toArray();
  };
  const auto post = [&](const QByteArray& body) {
    const auto r = standIn->plain("POST", room, body, token);
    return QJsonDocument::fromJson(r.body).object();
  };
  const auto fromAlex = [&](const std::function<bool(const QJsonObject&)>& what) {
    for (const QJsonValue& m : messages())
      if (m[QStringLiteral("sender_user_id")].toString() == u"u-alex" && what(m.toObject())) return true;
    return false;
  };
  // Alex has read the room (where it stands) before the first message goes.
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const QJsonValue& r : standIn->requests())
          if (r[QStringLiteral("path")].toString().endsWith(u"room-dm-alex/messages")) return true;
        return false;
      },
      15s));

  const QJsonObject first = post(R"({"body":"Hello Alex","client_id":"c-1"})");
  ASSERT_FALSE(first.value(QStringLiteral("id")).toString().isEmpty());
  EXPECT_TRUE(waitUntil(
      [&] {
        return fromAlex(
            [](const QJsonObject& m) { return m[QStringLiteral("body")].toString().contains(u"Hello Alex"); });
      },
      15s));
  EXPECT_TRUE(waitUntil(
      [&] {
        for (const QJsonValue& m : messages())
          if (m[QStringLiteral("id")] == first[QStringLiteral("id")] &&
              !m[QStringLiteral("reactions")].toArray().isEmpty())
            return true;
        return false;
      },
      15s));
  const QJsonObject second = post(R"({"body":"And a second one","client_id":"c-2"})");
  EXPECT_TRUE(waitUntil(
      [&] {
        return fromAlex(
            [&](const QJsonObject& m) { return m[QStringLiteral("parent_id")] == second[QStringLiteral("id")]; });
      },
      15s));

  auto line = registeredLine();
  ASSERT_TRUE(line);
  post(R"({"body":"Please call me","client_id":"c-3"})");
  ASSERT_TRUE(waitUntil([&] { return !line->order.isEmpty(); }, 20s));
  const QString call = line->order.front();
  ASSERT_TRUE(line->reaches(call, CallState::incoming));
  EXPECT_EQ(line->latest[call].remoteNumber, QStringLiteral("604"));
  runTask(line->engine.reject(call, true), 10s);
}

// In the direct room with Alex, turned encrypted by the demo user's device, the colleague's own
// MLS device (in the colleagues program) reads the user's message and answers encrypted; the
// server holds only ciphertext both ways.
TEST_F(DemoLines, TheChatColleaguesOwnDeviceReadsAndAnswersInAnEncryptedRoom) {
  ASSERT_TRUE(waitUntil([&] { return world->output().contains("colleagues: chat device dev-alex-demo ready"); }, 20s));
  const QString roomId = QStringLiteral("room-dm-alex");
  tarn::demo::E2eDevice demo(standIn->baseUrl(), QStringLiteral("u-demo"), QStringLiteral("dev-demo-test"));
  runTask(demo.start(QStringLiteral("demo@example.com"), QStringLiteral("demo")), 15s);
  runTask(demo.session()->groups().enableRoom(roomId, QStringLiteral("*")), 15s);
  ASSERT_TRUE(demo.inGroup(roomId));

  const std::optional<QString> sealed = runTask(demo.seal(roomId, QStringLiteral("The door code is 4711")), 10s);
  ASSERT_TRUE(sealed);
  const QByteArray token = standIn->signIn();
  const QString messages = QStringLiteral("/api/v1/chat/rooms/room-dm-alex/messages");
  // The colleague answers only what comes after its first look at the room.
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const QJsonValue& r : standIn->requests())
          if (r[QStringLiteral("method")].toString() == u"GET" && r[QStringLiteral("path")].toString() == messages)
            return true;
        return false;
      },
      20s));
  const QJsonObject body{{"body", *sealed}, {"encrypted", true}, {"client_id", "c-sealed-1"}};
  ASSERT_EQ(standIn->plain("POST", messages, QJsonDocument(body).toJson(QJsonDocument::Compact), token).status, 201);
  QJsonObject answer;
  ASSERT_TRUE(waitUntil(
      [&] {
        const QJsonArray items =
            QJsonDocument::fromJson(standIn->plain("GET", messages + QStringLiteral("?limit=20"), {}, token).body)
                .object()
                .value(QStringLiteral("items"))
                .toArray();
        for (const QJsonValue& m : items)
          if (m[QStringLiteral("sender_user_id")].toString() == u"u-alex" && m[QStringLiteral("encrypted")].toBool())
            answer = m.toObject();
        return !answer.isEmpty();
      },
      20s))
      << world->log();
  EXPECT_FALSE(answer.value(QStringLiteral("body")).toString().contains(u"4711"));
  const std::optional<QString> read =
      runTask(demo.read(roomId, answer.value(QStringLiteral("body")).toString(),
                        answer.value(QStringLiteral("id")).toString(), QStringLiteral("u-alex")),
              10s);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, QStringLiteral("Got it (encrypted): \u201CThe door code is 4711\u201D"));
}

// The chat colleague's device kept in a state file (as scripts/run keeps it in the world's
// folder): a new start on that file is still in the encrypted room it joined, reads what is
// written there and answers so that the other side reads it; the file is the owner's alone.
TEST(DemoChatDevice, KeptInAFileItStillReadsItsEncryptedRoomAfterARestart) {
  tarn::test::DevServerProcess server({QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")});
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("chat-device.json"));
  const QString roomId = QStringLiteral("room-dm-alex");
  const auto alexDevice = [&] {
    auto device = std::make_unique<tarn::demo::E2eDevice>(server.baseUrl(), QStringLiteral("u-alex"),
                                                          QStringLiteral("dev-alex-kept"), file);
    runTask(device->start(QStringLiteral("alex@example.com"), QStringLiteral("alex")), 15s);
    return device;
  };
  tarn::demo::E2eDevice demo(server.baseUrl(), QStringLiteral("u-demo"), QStringLiteral("dev-demo-test"));
  std::unique_ptr<tarn::demo::E2eDevice> alex = alexDevice();
  runTask(demo.start(QStringLiteral("demo@example.com"), QStringLiteral("demo")), 15s);
  runTask(demo.session()->groups().enableRoom(roomId, QStringLiteral("*")), 15s);
  runTask(alex->drainInbox(), 15s);
  ASSERT_TRUE(alex->inGroup(roomId));
  const std::optional<QString> first = runTask(demo.seal(roomId, QStringLiteral("before the restart")), 10s);
  ASSERT_TRUE(first);
  EXPECT_EQ(runTask(alex->read(roomId, *first, QStringLiteral("m-1"), QStringLiteral("u-demo")), 10s),
            QStringLiteral("before the restart"));

  alex.reset();
  EXPECT_FALSE(QFile(file).permissions() &
               (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
  alex = alexDevice();
  EXPECT_TRUE(alex->inGroup(roomId));
  const std::optional<QString> second = runTask(demo.seal(roomId, QStringLiteral("after the restart")), 10s);
  ASSERT_TRUE(second);
  EXPECT_EQ(runTask(alex->read(roomId, *second, QStringLiteral("m-2"), QStringLiteral("u-demo")), 10s),
            QStringLiteral("after the restart"));
  const std::optional<QString> answer = runTask(alex->seal(roomId, QStringLiteral("still here")), 10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(runTask(demo.read(roomId, *answer, QStringLiteral("m-3"), QStringLiteral("u-alex")), 10s),
            QStringLiteral("still here"));
}

// What a release build trusts for the line: nothing beyond the system's roots, so the demo
// certificate is refused, and the line says it is the certificate.
TEST_F(DemoLines, AReleaseBuildRefusesTheDemoCertificate) {
  const QString certFile = world->certificatePath();
  const tarn::core::SipDevOverrides release = tarn::core::sipDevOverridesOfDeveloperBuild(true, certFile);
  ASSERT_FALSE(release.extraTrustedCertificate);
  Line line(world->proxy(), release.extraTrustedCertificate);
  runTask(line.engine.start(line.account), 15s);
  ASSERT_TRUE(waitUntil([&] { return line.engine.registration().status().connectProblem.has_value(); }, 15s))
      << line.engine.registration().status().toString().toStdString();
  EXPECT_EQ(line.engine.registration().status().connectProblem, LineProblem::certificateUntrusted);
  EXPECT_NE(line.engine.registration().status().state, RegistrationState::registered);

  // The same file in a developer build is what makes the line register.
  const tarn::core::SipDevOverrides developer = tarn::core::sipDevOverridesOfDeveloperBuild(false, certFile);
  ASSERT_TRUE(developer.extraTrustedCertificate);
  Line trusted(world->proxy(), developer.extraTrustedCertificate);
  runTask(trusted.engine.start(trusted.account), 15s);
  EXPECT_TRUE(
      waitUntil([&] { return trusted.engine.registration().status().state == RegistrationState::registered; }, 10s));
}

// The colleagues and the app open their secure WebSockets at once. Many clients doing so, round
// after round, leave the proxy answering, with no memory fault in its log (two TLS workers
// sharing OpenSSL's state corrupted it and ended Kamailio while the colleagues registered).
TEST_F(DemoLines, ManyClientsOpeningSecureWebSocketsAtOnceLeaveTheProxyAnswering) {
  const QUrl url = world->proxy().wssUrl();
  const QByteArray upgrade =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
      "Sec-WebSocket-Protocol: sip\r\n\r\n";
  int answered = 0;
  for (int round = 0; round < 40; ++round) {
    std::vector<std::unique_ptr<QSslSocket>> clients;
    int settled = 0;
    for (int i = 0; i < 24; ++i) {
      auto& c = clients.emplace_back(std::make_unique<QSslSocket>());
      c->setPeerVerifyMode(QSslSocket::VerifyNone);  // only the server's handshakes matter here
      QSslSocket* raw = c.get();
      QObject::connect(raw, &QSslSocket::encrypted, [raw, &upgrade] { raw->write(upgrade); });
      QObject::connect(raw, &QSslSocket::readyRead, [raw, &settled, &answered] {
        if (raw->readAll().startsWith("HTTP/1.1 101")) ++answered;
        ++settled;
        raw->disconnect();
        raw->abort();
      });
      QObject::connect(raw, &QAbstractSocket::errorOccurred, [raw, &settled] {
        ++settled;
        raw->disconnect();
      });
      c->connectToHostEncrypted(url.host(), quint16(url.port()));
    }
    ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("round %1 of clients to be answered").arg(round),
                                    [&] { return settled == int(clients.size()); }));
  }
  EXPECT_EQ(answered, 40 * 24);
  EXPECT_FALSE(world->proxy().log().contains(QStringLiteral("freeing already freed")));
  EXPECT_NE(registeredLine(), nullptr) << "a line no longer registers after the clients";
}

}  // namespace
