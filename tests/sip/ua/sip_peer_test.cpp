// The agent against the scriptable SIP peer of the stand-in server (a separate process): what a
// real registrar does not produce. The agent's timers run on a FakeClock.
#include "app/platform/async/fake_clock.h"
#include "app/sip/ua/sip_user_agent.h"
#include "tests/sip/sip_test_print.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::sip;
using tarn::test::runTask;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// Drives a SipUserAgent over a WebSocket against the peer of the server process, steering that
// peer through its HTTP control paths while the agent's timers stay on a fake clock. A test
// scripts the peer's answers, makes an agent, starts or registers it and polls with waitUntil
// until the network side has caught up. Delays elapse when the test advances the clock, so retry
// waits are checked to the millisecond without being waited for. Later members are destroyed
// first, so the agents go before the clock and the status list they use.
class SipPeerTest : public ::testing::Test {
 protected:
  QUrl peerUrl(const char* key = "sip_peer.port") {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.state().value(QLatin1String(key)).toInt()));
  }
  void script(const QJsonArray& rules) { post("/_sip/script", QJsonObject{{QStringLiteral("rules"), rules}}); }
  // ASSERT_EQ needs a function returning void. Its failure leaves only this helper: the calling
  // test runs on with the failure recorded.
  void post(const char* path, const QJsonObject& body) {
    ASSERT_EQ(server.plain("POST", QString::fromLatin1(path), QJsonDocument(body).toJson()).status, 200);
  }
  QStringList received() {
    QStringList out;
    for (const auto& v : QJsonDocument::fromJson(server.plain("GET", QStringLiteral("/_sip/received")).body).array())
      out << v.toString();
    return out;
  }
  // Fetches and parses the whole record again on each call, so it can be polled inside waitUntil;
  // the order of the peer's record is kept.
  QList<SipMessage> receivedResponses() {
    QList<SipMessage> out;
    for (const QString& t : received()) {
      const SipMessage m = parseSipMessage(t);
      if (m.isResponse()) out << m;
    }
    return out;
  }
  // The fixture owns the agent; the pointer is valid until the fixture goes. The last constructor
  // argument yields 0.5 on every call, so whatever the agent derives from it is the same in each
  // run and tests can expect exact delays such as 500 ms.
  SipUserAgent* makeAgent(const QUrl& url, const QString& password = QStringLiteral("peer-secret")) {
    SipUaConfig c;
    c.wsUri = url;
    c.domain = QStringLiteral("example.test");
    c.user = QStringLiteral("alice");
    c.authUser = QStringLiteral("alice");
    c.password = password;
    c.instanceId = QStringLiteral("11111111-2222-4333-8444-555555555555");
    c.expires = 600;
    c.userAgent = QStringLiteral("RadaRor velk-desktop/test");
    agents.push_back(std::make_unique<SipUserAgent>(c, clock, clock, SipConnector{}, [] { return 0.5; }));
    SipUserAgent* ua = agents.back().get();
    QObject::connect(ua, &SipUserAgent::regStatusChanged, [this](const RegStatus& s) { statuses.append(s); });
    return ua;
  }
  // Ends early on a failed registration instead of using up the 10 seconds; false means failed or
  // still undecided by then. The registration task is kept, not awaited, and its outcome is read
  // from the status.
  bool registered(SipUserAgent& ua) {
    runTask(ua.start());
    tasks.push_back(ua.registration().registerContact());
    return waitUntil(
               [&] {
                 return ua.registration().status().state == RegState::registered ||
                        ua.registration().status().state == RegState::failed;
               },
               10s) &&
           ua.registration().status().state == RegState::registered;
  }
  void TearDown() override {
    // Skips agents that were never started or that a test has stopped itself, as RetryAfterForms
    // does.
    for (auto& ua : agents)
      if (ua->transport().isStarted()) runTask(ua->transport().stop());
  }

  tarn::test::DevServerProcess server;
  tarn::platform::FakeClock clock;
  QList<RegStatus> statuses;
  std::vector<QCoro::Task<void>> tasks;
  std::vector<std::unique_ptr<SipUserAgent>> agents;
};

// One name and value pair, the form in which a rule's headers list takes its entries.
QJsonArray header(const char* name, const QString& value) { return QJsonArray{QLatin1String(name), value}; }

TEST_F(SipPeerTest, HandshakeWithoutSipIsRetriedWithBackoff) {
  auto ua = makeAgent(peerUrl("sip_peer.nosip_port"));
  runTask(ua->start());
  EXPECT_EQ(ua->transport().state(), TransportState::disconnected);
  EXPECT_EQ(clock.nextDue(), 500ms);
  clock.advance(500ms);
  // The state is disconnected before and after the second attempt, so only the new due time of
  // 1000 ms tells that this attempt has failed too.
  ASSERT_TRUE(
      waitUntil([&] { return ua->transport().state() == TransportState::disconnected && clock.nextDue() == 1000ms; }));
}

TEST_F(SipPeerTest, IntervalTooBriefWithMinExpires) {
  // Without a times entry the rule serves one REGISTER: the first gets 423, the repeated one the
  // peer's ordinary answer.
  script({QJsonObject{{"method", "REGISTER"},
                      {"status", 423},
                      {"reason", "Interval Too Brief"},
                      {"headers", QJsonArray{header("Min-Expires", QStringLiteral("1800"))}}}});
  auto ua = makeAgent(peerUrl());
  ASSERT_TRUE(registered(*ua));
  EXPECT_EQ(ua->registration().status().expires, 1800);
  // The raised interval replaces the configured 600 in the agent's config as well, not just in the
  // status.
  EXPECT_EQ(ua->config().expires, 1800);
}

TEST_F(SipPeerTest, RetryAfterForms) {
  struct Case {
    const char* value;
    qint64 ms;
  };
  // The leading number counts as seconds and what follows it is ignored: "45;duration=300" gives
  // 45,000 ms. 7200 is cut to one hour, while 0 and a value without a number fall back to 5
  // seconds.
  for (const Case c : {Case{"120 (maintenance)", 120000}, Case{"45;duration=300", 45000}, Case{"7200", 3600000},
                       Case{"0", 5000}, Case{"later", 5000}}) {
    server.reset();
    script({QJsonObject{{"method", "REGISTER"},
                        {"status", 503},
                        {"reason", "Service Unavailable"},
                        {"headers", QJsonArray{header("Retry-After", QString::fromLatin1(c.value))}}}});
    auto ua = makeAgent(peerUrl());
    runTask(ua->start());
    tasks.push_back(ua->registration().registerContact());
    ASSERT_TRUE(waitUntil([&] { return ua->registration().status().state == RegState::failed; }));
    EXPECT_EQ(ua->registration().status().failure, RegFailure::server);
    // The fake clock has not moved since the failure, so the difference is the exact wait and
    // needs no tolerance.
    EXPECT_EQ(clock.now().msecsTo(*ua->registration().status().retryAt), c.ms) << c.value;
    clock.advance(std::chrono::milliseconds(c.ms));
    ASSERT_TRUE(waitUntil([&] { return ua->registration().status().state == RegState::registered; })) << c.value;
    // The agents of all cases share one clock; one left running would act on its own timers when
    // the next case advances it.
    runTask(ua->transport().stop());
  }
}

TEST_F(SipPeerTest, FlowTimerSetsThePing) {
  script({QJsonObject{{"method", "REGISTER"},
                      {"status", 200},
                      {"headers", QJsonArray{header("Contact", QStringLiteral("{contact};expires=600")),
                                             header("Flow-Timer", QStringLiteral("12"))}}}});
  auto ua = makeAgent(peerUrl());
  ASSERT_TRUE(registered(*ua));
  EXPECT_EQ(ua->transport().connection()->pingInterval(), 12s);
}

// Gives one WWW-Authenticate header per challenge, in the order passed. With times at -1 the rule
// is not used up, so a wrong answer is challenged again.
QJsonObject challengeRule(const QStringList& challenges) {
  QJsonArray headers;
  for (const QString& c : challenges) headers.append(header("WWW-Authenticate", c));
  return QJsonObject{
      {"method", "REGISTER"}, {"status", 401}, {"reason", "Unauthorized"}, {"headers", headers}, {"times", -1}};
}

// Applies to a REGISTER whose digest verifies with this password and algorithm; others fall
// through to the next rule. It must therefore stand before the challenge rule in a script.
QJsonObject acceptRule(const char* algorithm) {
  return QJsonObject{{"method", "REGISTER"},
                     {"status", 200},
                     {"times", -1},
                     {"verify_password", "peer-secret"},
                     {"verify_algorithm", algorithm},
                     {"headers", QJsonArray{header("Contact", QStringLiteral("{contact};expires={expires}"))}}};
}

// MD5 is offered first, so taking the first challenge would not do: an MD5 answer fails the accept
// rule, is challenged again and never registers.
TEST_F(SipPeerTest, Md5AndSha256TogetherAnswersSha256) {
  // Verified answers first; every other REGISTER is challenged with both.
  script({acceptRule("SHA-256"),
          challengeRule(
              {QStringLiteral("Digest realm=\"example.test\", nonce=\"m5\", qop=\"auth\", algorithm=MD5"),
               QStringLiteral("Digest realm=\"example.test\", nonce=\"s2\", qop=\"auth\", algorithm=SHA-256")})});
  auto ua = makeAgent(peerUrl());
  ASSERT_TRUE(registered(*ua));
}

TEST_F(SipPeerTest, AuthIntOnlyHashesTheBody) {
  script({acceptRule("MD5"),
          challengeRule({QStringLiteral("Digest realm=\"example.test\", nonce=\"ai\", qop=\"auth-int\"")})});
  auto ua = makeAgent(peerUrl());
  ASSERT_TRUE(registered(*ua));

  // A request with a body: the peer checks the auth-int hash over it.
  script(
      {QJsonObject{{"method", "MESSAGE"}, {"status", 202}, {"reason", "Accepted"}, {"verify_password", "peer-secret"}},
       QJsonObject{{"method", "MESSAGE"}, {"status", 403}, {"reason", "Bad Digest"}}});
  DigestClient digest(QStringLiteral("alice"), QStringLiteral("peer-secret"));
  SipMessage msg =
      ua->buildRequest(QStringLiteral("MESSAGE"), QStringLiteral("sip:bob@example.test"), SipUserAgent::newCallId(), 1,
                       QStringLiteral("<sip:alice@example.test>;tag=m1"), QStringLiteral("<sip:bob@example.test>"));
  msg.setBody(QStringLiteral("hello, body"));
  const auto challenge =
      DigestChallenge::parse(QStringLiteral("Digest realm=\"example.test\", nonce=\"ai\", qop=\"auth-int\""));
  // Must come after setBody, since the auth-int hash covers the body; a body set later would no
  // longer match it.
  msg.addHeader(u"authorization", digest.authorize(*challenge, msg.method(), msg.requestUri(), msg.body()));
  EXPECT_EQ(runTask(ua->sendRequest(msg)).statusCode(), 202);
}

TEST_F(SipPeerTest, FramesAtTheSizeLimitAndBadUtf8) {
  auto ua = makeAgent(peerUrl());
  runTask(ua->start());
  ASSERT_TRUE(waitUntil([&] { return ua->transport().state() == TransportState::connected; }));
  auto options = [](int cseq, const QString& extra) {
    return QStringLiteral(
               "OPTIONS sip:alice@example.test SIP/2.0\r\nVia: SIP/2.0/WS 127.0.0.1;branch=z9hG4bKp%1\r\n"
               "From: <sip:peer@example.test>;tag=p\r\nTo: <sip:alice@example.test>\r\nCall-ID: big\r\n"
               "CSeq: %1 OPTIONS\r\n%2\r\n")
        .arg(cseq)
        .arg(extra);
  };
  // Measures the message with an empty X-Pad and fills up the difference, so the whole text, not
  // the header, has the wanted length.
  auto padded = [&](int cseq, int total) {
    const QString base = options(cseq, QStringLiteral("X-Pad: \r\n"));
    return options(cseq, QStringLiteral("X-Pad: ") + QString(total - base.size(), u'a') + QStringLiteral("\r\n"));
  };
  ASSERT_EQ(padded(1, 65535).size(), 65535);
  post("/_sip/send", QJsonObject{{"text", padded(1, 65535)}});
  post("/_sip/send", QJsonObject{{"text", padded(2, 65536)}});
  // Latin-1 turns the two escapes into the single bytes FF and FE, which are not valid UTF-8.
  // Base64 carries them unchanged through the JSON body.
  post("/_sip/send",
       QJsonObject{{"base64", QString::fromLatin1(
                                  options(3, QStringLiteral("X-Junk: \xff\xfe end\r\n")).toLatin1().toBase64())}});
  // A small last request as a marker: once 4 is answered, the frames sent before it have been
  // dealt with.
  post("/_sip/send", QJsonObject{{"text", options(4, {})}});
  QList<qint64> answered;
  ASSERT_TRUE(waitUntil([&] {
    answered.clear();
    for (const SipMessage& m : receivedResponses()) answered << m.cseqNumber();
    return answered.contains(4);
  }));
  EXPECT_EQ(answered, (QList<qint64>{1, 3, 4}));  // 65,536 characters: dropped without an answer
}

}  // namespace
