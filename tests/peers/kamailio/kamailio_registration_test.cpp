// REGISTER over WebSocket against a real Kamailio: digest (MD5 and SHA-256, qop=auth), a stale
// nonce, refresh, OPTIONS keep-alive in both directions, and removal with Expires 0. The agent's
// timers run on a FakeClock; the server runs in real time on loopback.
#include "tests/peers/kamailio/kamailio_process.h"

#include "app/platform/async/fake_clock.h"
#include "app/sip/ua/sip_user_agent.h"
#include "tests/sip/sip_test_print.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::sip;
using tarn::test::KamailioProcess;
using tarn::test::runTask;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// Runs one SIP agent against a real registrar and judges it by two records: the status changes it
// reports and the messages that reach its socket. Each test starts the agent, keeps the
// registerContact task in tasks, waits for a state to appear in statuses, then counts or parses
// what was received. Both records only grow, so a count covers everything since the start. The
// agent's clock moves only when a test advances it, while the waits run in real time.
struct Line {
  // Both signals are connected before any test can start the agent, so the first 401 is recorded
  // too.
  Line(const KamailioProcess& k, const QString& password)
      : ua(config(k, password), clock, clock, {}, [] { return 0.5; }) {
    QObject::connect(&ua, &SipUserAgent::regStatusChanged, [this](const RegStatus& s) { statuses.append(s); });
    QObject::connect(&ua.transport(), &SipTransport::frameReceived, [this](const QString& f) {
      // A frame that does not parse is left out of the record, and the exception stays inside the
      // slot.
      try {
        received.push_back(parseSipMessage(f));
      } catch (const SipFormatError&) {
      }
    });
  }
  // A failed ASSERT returns before the test's own stop(). The transport is stopped here, while
  // statuses and received still exist: they are destroyed before ua, and the slots write to them.
  ~Line() {
    if (ua.transport().isStarted()) runTask(ua.transport().stop());
  }
  // Static because it runs in the initializer of ua, before the later members exist. The password
  // is a parameter so that a test can pass a wrong one.
  static SipUaConfig config(const KamailioProcess& k, const QString& password) {
    SipUaConfig c;
    c.wsUri = k.wsUrl();
    c.domain = QStringLiteral("example.test");
    c.user = QStringLiteral("alice");
    c.authUser = QStringLiteral("alice");
    c.password = password;
    c.instanceId = QStringLiteral("5b6c1f9e-4d2a-4f3b-9a1e-7c8d9e0f1a2b");
    c.expires = 600;
    c.userAgent = QStringLiteral("RadaRor velk-desktop/test");
    return c;
  }
  // Counts entries since the start, not new ones: after one registration, waitFor(registered) is
  // true at once, and only a count of 2 waits for the refresh.
  bool waitFor(RegState s, int count = 1) {
    return waitUntil(
        [&] {
          return std::count_if(statuses.begin(), statuses.end(), [&](const RegStatus& r) { return r.state == s; }) >=
                 count;
        },
        15s);
  }
  // Copies in order of arrival, whatever request they answer, so a 200 to OPTIONS counts beside
  // those to REGISTER.
  std::vector<SipMessage> responses(int status) const {
    std::vector<SipMessage> out;
    for (const auto& m : received)
      if (m.isResponse() && m.statusCode() == status) out.push_back(m);
    return out;
  }
  // Must stay above ua, which is constructed with it.
  tarn::platform::FakeClock clock;
  SipUserAgent ua;
  QList<RegStatus> statuses;
  std::vector<SipMessage> received;
  std::vector<QCoro::Task<void>> tasks;
};

TEST(KamailioRegistration, Md5WithStaleNonceRefreshKeepAliveAndRemoval) {
  KamailioProcess kamailio({QStringLiteral("MD5"), /*staleOnce=*/true});
  ASSERT_TRUE(kamailio.isRunning()) << kamailio.error().toStdString();
  Line line(kamailio, kamailio.password());
  runTask(line.ua.start());
  line.tasks.push_back(line.ua.registration().registerContact());
  ASSERT_TRUE(line.waitFor(RegState::registered)) << kamailio.log().toStdString();
  EXPECT_EQ(line.statuses.last().code, 200);
  EXPECT_EQ(line.statuses.last().expires, 600);

  // One plain REGISTER, one answer refused as stale, one answer accepted.
  const auto challenges = line.responses(401);
  // An assertion, as both entries are indexed below.
  ASSERT_EQ(challenges.size(), 2u);
  const auto first = DigestChallenge::parse(*challenges[0].header(u"www-authenticate"));
  const auto second = DigestChallenge::parse(*challenges[1].header(u"www-authenticate"));
  EXPECT_EQ(first->value(QStringLiteral("qop")), "auth");
  EXPECT_FALSE(first->stale());
  EXPECT_TRUE(second->stale());
  const auto ok = line.responses(200);
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(line.ua.registration().grantedExpires(ok[0]), 600);

  // The server's keep-alive OPTIONS is answered; our own OPTIONS is answered by the server.
  ASSERT_TRUE(waitUntil(
      [&] {
        // Our own OPTIONS is sent only further down, so a match here came from the server.
        return std::any_of(line.received.begin(), line.received.end(),
                           [](const SipMessage& m) { return m.method() == u"OPTIONS"; });
      },
      10s));
  // The received record shows only what came in; that our reply arrived is read from the server's
  // log.
  ASSERT_TRUE(waitUntil([&] { return kamailio.log().contains(QStringLiteral("KEEPALIVE-REPLY 200")); }, 10s));
  SipMessage options = line.ua.buildRequest(
      QStringLiteral("OPTIONS"), QStringLiteral("sip:127.0.0.1:%1;transport=ws").arg(kamailio.port()),
      SipUserAgent::newCallId(), 1, QStringLiteral("<sip:alice@example.test>;tag=k1"),
      QStringLiteral("<sip:127.0.0.1>"));
  EXPECT_EQ(runTask(line.ua.sendRequest(options)).statusCode(), 200);

  // Refresh at 60 % of the grant, on the agent's clock.
  line.clock.advance(360s);
  // 60 % of the granted 600 s is 360 s, just what the clock was advanced by. The first registered
  // entry is still in the record, hence the count of 2.
  ASSERT_TRUE(line.waitFor(RegState::registered, 2)) << kamailio.log().toStdString();
  EXPECT_EQ(line.responses(200).size(), 3u);  // first grant, OPTIONS, refresh

  runTask(line.ua.registration().unregister());
  // Compares the whole status, so the expiry must be gone as well as the state changed.
  EXPECT_EQ(line.ua.registration().status(), (RegStatus{RegState::unregistered, std::nullopt, 200}));
  // Nothing is bound any more: the last 200 lists no contact of ours.
  EXPECT_FALSE(line.ua.registration().grantedExpires(line.responses(200).back()).has_value() &&
               line.responses(200).back().header(u"contact").has_value());
  runTask(line.ua.stop());
}

TEST(KamailioRegistration, Sha256) {
  KamailioProcess kamailio({QStringLiteral("SHA-256"), false});
  ASSERT_TRUE(kamailio.isRunning()) << kamailio.error().toStdString();
  Line line(kamailio, kamailio.password());
  runTask(line.ua.start());
  line.tasks.push_back(line.ua.registration().registerContact());
  ASSERT_TRUE(line.waitFor(RegState::registered)) << kamailio.log().toStdString();
  // The first 401 answers the REGISTER sent without credentials; at(0) throws if none was
  // recorded.
  const auto challenge = DigestChallenge::parse(*line.responses(401).at(0).header(u"www-authenticate"));
  EXPECT_EQ(challenge->algorithm(), "SHA-256");
  runTask(line.ua.registration().unregister());
  EXPECT_EQ(line.ua.registration().status().state, RegState::unregistered);
  runTask(line.ua.stop());
}

TEST(KamailioRegistration, WrongPasswordIsAuthRejected) {
  KamailioProcess kamailio({QStringLiteral("MD5"), false});
  ASSERT_TRUE(kamailio.isRunning()) << kamailio.error().toStdString();
  // The suffix makes the password differ from the random one whatever its value.
  Line line(kamailio, kamailio.password() + QStringLiteral("-wrong"));
  runTask(line.ua.start());
  line.tasks.push_back(line.ua.registration().registerContact());
  ASSERT_TRUE(line.waitFor(RegState::failed));
  EXPECT_EQ(line.statuses.last().failure, RegFailure::authRejected);
  EXPECT_EQ(line.statuses.last().code, 401);
  // One 401 for the plain REGISTER and one for the wrong answer; a third would mean another try.
  // The stale test also sees two, but there the second is marked stale and a further REGISTER
  // succeeds.
  EXPECT_EQ(line.responses(401).size(), 2u);  // no retry without a stale nonce
  runTask(line.ua.stop());
}

}  // namespace
