// The readiness media probe with real media sessions on loopback: a pair that connects is a
// media path; a relay the account names that does not answer is none, said within the limit.
#include "app/notify/readiness/media_path_probe.h"

#include "tests/support/free_ports.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::notify;
using namespace std::chrono_literals;
using tarn::test::runTask;

namespace {

tarn::platform::media::EngineOptions loopback() {
  tarn::platform::media::EngineOptions o = mediaPathProbeOptions();
  o.localAddresses = {QStringLiteral("127.0.0.1")};
  return o;
}

TEST(MediaPathProbe, APairOnThisComputerConnectsAndADeadRelayIsNoPath) {
  auto& timers = tarn::platform::systemTimers();
  auto& clock = tarn::platform::systemClock();
  EXPECT_TRUE(runTask(probeMediaPath({}, loopback(), timers, clock, 5s), 30s));

  // The account's relay: nothing listens at its port, so only relayed candidates find no way.
  const tarn::call::IceServerConfig relay{
      {QStringLiteral("turn:127.0.0.1:%1?transport=udp").arg(tarn::test::freeLocalPort())},
      QStringLiteral("user"),
      QStringLiteral("secret")};
  EXPECT_TRUE(hasRelay({relay}));
  EXPECT_FALSE(hasRelay({{{QStringLiteral("stun:127.0.0.1:3478")}, std::nullopt, std::nullopt}}));
  EXPECT_FALSE(runTask(probeMediaPath({relay}, loopback(), timers, clock, 2s), 60s));
}

}  // namespace
