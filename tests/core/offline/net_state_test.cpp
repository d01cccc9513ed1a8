// The network state over scripted probe answers and a fake clock: one failed probe is checked
// again, two mean reconnecting with backed-off probes, any answer or response is online.
#include "app/core/offline/net_state.h"
#include "app/core/offline/net_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <deque>

using tarn::core::NetStateController;
using tarn::types::NetState;
using namespace std::chrono_literals;

namespace {

// Probes answer from a script; each call is noted with the fake time it ran at.
struct ScriptedProbes {
  tarn::platform::FakeClock& clock;
  std::deque<bool> answers;
  std::vector<long long> startedAt;
  NetStateController::Probe probe() {
    return [this]() -> QCoro::Task<bool> {
      startedAt.push_back(clock.monotonic().count());
      const bool answer = answers.empty() ? false : answers.front();
      if (!answers.empty()) answers.pop_front();
      co_return answer;
    };
  }
};

class NetStateTest : public ::testing::Test {
 protected:
  void settle() { tarn::test::drainEvents(); }
  long long t0 = 0;
  tarn::platform::FakeClock clock;
  ScriptedProbes probes{clock, {}, {}};
  NetStateController net{probes.probe(), clock};
};

}  // namespace

TEST_F(NetStateTest, OneFailureIsCheckedAgainAndTwoMeanReconnectingWithBackOff) {
  t0 = clock.monotonic().count();
  probes.answers = {false, false, false, false, false, false, false, true};
  net.startProbe();
  settle();
  EXPECT_EQ(net.state(), NetState::online);  // one failure: checked again in 2 s
  clock.advance(2s);
  settle();
  EXPECT_EQ(net.state(), NetState::reconnecting);
  // Then 2, 4, 8, 15 and 30 s apart.
  for (auto step : {2s, 4s, 8s, 15s, 30s, 30s}) {
    clock.advance(step);
    settle();
  }
  std::vector<long long> offsets;
  for (long long at : probes.startedAt) offsets.push_back((at - t0) / 1000);
  EXPECT_EQ(offsets, (std::vector<long long>{0, 2, 4, 8, 16, 31, 61, 91}));
  EXPECT_EQ(net.state(), NetState::online);
  EXPECT_EQ(net.returns(), 1);
  // Back online nothing is timed any more.
  clock.advance(120s);
  settle();
  EXPECT_EQ(probes.startedAt.size(), 8u);
}

TEST_F(NetStateTest, AResponseOrASuccessfulRecheckEndsTheTrouble) {
  struct Case {
    const char* name;
    std::deque<bool> answers;
    bool responseArrives;
    NetState after;
    int returns;
  } cases[] = {
      {"recheck succeeds", {false, true}, false, NetState::online, 0},
      {"a response while reconnecting", {false, false}, true, NetState::online, 1},
      {"still unreachable", {false, false}, false, NetState::reconnecting, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProbes script{clock, c.answers, {}};
    NetStateController n(script.probe(), clock);
    n.startProbe();
    settle();
    clock.advance(2s);
    settle();
    if (c.responseArrives) n.markReachable();
    EXPECT_EQ(n.state(), c.after);
    EXPECT_EQ(n.returns(), c.returns);
  }
}

TEST_F(NetStateTest, AFailedRequestProbesOnceAndResetForgetsAProbeInFlight) {
  tarn::platform::Promise<bool> answer;
  int calls = 0;
  NetStateController n(
      [&]() -> QCoro::Task<bool> {
        ++calls;
        co_return co_await answer;
      },
      clock);
  n.noteNetworkFailure();
  n.noteNetworkFailure();  // one probe at a time
  settle();
  EXPECT_EQ(calls, 1);
  n.reset();  // signed out meanwhile: the late answer is for nobody
  answer.resolve(false);
  settle();
  clock.advance(60s);
  settle();
  EXPECT_EQ(n.state(), NetState::online);
  EXPECT_EQ(calls, 1);
}

TEST_F(NetStateTest, LostConnectivityIsOfflineAfterItsGraceAndItsReturnProbes) {
  probes.answers = {true};
  net.setConnectivity(false);
  clock.advance(1999ms);
  EXPECT_EQ(net.state(), NetState::online);
  clock.advance(1ms);
  EXPECT_EQ(net.state(), NetState::offline);
  net.noteNetworkFailure();  // offline: no probe
  settle();
  EXPECT_TRUE(probes.startedAt.empty());
  net.setConnectivity(true);
  settle();
  EXPECT_EQ(probes.startedAt.size(), 1u);
  EXPECT_EQ(net.state(), NetState::online);
  EXPECT_EQ(net.returns(), 1);
}

TEST_F(NetStateTest, EveryReturnToOnlineIsSignalledOnceAndAShortLossNeverShowsOffline) {
  std::vector<int> signalled;
  QObject::connect(&net, &NetStateController::backOnline, [&](int returns) { signalled.push_back(returns); });
  const int processWide = tarn::core::backOnlineCounter();
  std::vector<NetState> seen;
  QObject::connect(&net, &NetStateController::stateChanged, [&] { seen.push_back(net.state()); });

  net.setConnectivity(false);
  clock.advance(1500ms);
  probes.answers = {true};
  net.setConnectivity(true);  // back within the grace
  settle();
  clock.advance(5s);
  EXPECT_TRUE(seen.empty());
  net.markReachable();  // already online: no return
  EXPECT_TRUE(signalled.empty());

  net.setConnectivity(false);
  clock.advance(2s);
  probes.answers = {false, true};
  net.setConnectivity(true);  // reconnecting, the probe fails, the next one 2 s later succeeds
  settle();
  clock.advance(2s);
  settle();
  net.markReachable();
  EXPECT_EQ(seen, (std::vector<NetState>{NetState::offline, NetState::reconnecting, NetState::online}));
  EXPECT_EQ(signalled, std::vector<int>{1});
  EXPECT_EQ(tarn::core::backOnlineCounter(), processWide + 1);
}

// The connectivity check says "no network" only when the system reported no connection at all;
// nothing reported yet counts as a network.
TEST(ConnectivityCheck, OnlyAReportOfNoConnectionAtAllIsOffline) {
  tarn::core::ConnectionKinds& kinds = tarn::core::ConnectionKinds::instance();
  const std::optional<QStringList> before = kinds.current();
  tarn::platform::ProviderContainer container;
  const tarn::core::ConnectivityCheck check = container.read(tarn::core::connectivityCheckProvider);
  if (!before) {
    EXPECT_TRUE(tarn::test::runTask(check()));
  }
  struct Case {
    QStringList kinds;
    bool online;
  };
  for (const Case& c : {Case{{}, false}, Case{{QStringLiteral("wifi")}, true}, Case{{QStringLiteral("other")}, true},
                        Case{{}, false}}) {
    kinds.report(c.kinds);
    EXPECT_EQ(tarn::test::runTask(check()), c.online) << c.kinds.join(',').toStdString();
  }
  kinds.report(before.value_or(QStringList{QStringLiteral("other")}));
}
