#pragma once
// A user agent on a FakeClock talking to a LoopbackSipPeer.
#include "app/platform/async/fake_clock.h"
#include "app/sip/ua/sip_user_agent.h"
#include "tests/sip/sip_test_print.h"
#include "tests/sip/ua/loopback_sip_peer.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

namespace tarn::sip::test {

using namespace std::chrono_literals;
using tarn::test::runTask;
using tarn::test::waitUntil;

inline SipUaConfig testConfig(const QUrl& url) {
  SipUaConfig c;
  c.wsUri = url;
  c.domain = QStringLiteral("example.test");
  c.user = QStringLiteral("alice");
  c.authUser = QStringLiteral("alice");
  c.password = QStringLiteral("secret-pw");
  c.instanceId = QStringLiteral("8f0e6a32-6d2b-4c6e-9e0e-0123456789ab");
  c.expires = 600;
  c.userAgent = QStringLiteral("RadaRor velk-desktop/1.0");
  return c;
}

// Built before the agent, which needs the peer's address.
struct PeerAndClock {
  tarn::platform::FakeClock clock;
  LoopbackSipPeer peer;
};

struct UaFixture : PeerAndClock {
  explicit UaFixture(std::function<SipUaConfig(const QUrl&)> config = testConfig)
      : ua(config(peer.url()), clock, clock, {}, [] { return 0.5; }) {
    QObject::connect(&ua, &SipUserAgent::regStatusChanged, [this](const RegStatus& s) { statuses.append(s); });
  }
  ~UaFixture() {
    if (ua.transport().isStarted()) {
      ua.dialogs().setIncomingDialogFactory({});
      runTask(ua.transport().stop());
    }
  }
  void start() {
    runTask(ua.start());
    ASSERT_TRUE(waitUntil([&] { return peer.connections() == 1; }));
  }
  // What the peer sent before has been handled and what the agent sent before has arrived;
  // without a connection, what is due has run.
  void settle() {
    tarn::test::drainEvents();
    EXPECT_TRUE(peer.roundTrip()) << "the agent did not answer the peer's OPTIONS";
  }
  bool waitForRequests(const QString& method, size_t n) {
    return waitUntil([&] { return peer.requests(method).size() >= n; }, 5s);
  }

  SipUserAgent ua;
  QList<RegStatus> statuses;
};

}  // namespace tarn::sip::test
