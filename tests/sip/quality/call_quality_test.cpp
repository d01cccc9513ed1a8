/*
 * Checks the call quality arithmetic against worked numbers, then drives MediaHealthMonitor with
 * made-up counters. Each monitor test takes a first sample as baseline, then repeats two steps:
 * Call::tick raises the running totals, and evaluate gets them with a time in milliseconds. The
 * monitor judges by the change since earlier samples, so it must see them in time order and be new
 * for each test. A stall is produced by leaving one counter out of the tick.
 */
#include "app/sip/quality/call_quality.h"

#include <gtest/gtest.h>

using namespace tarn::sip;
using tarn::types::CallQuality;
using tarn::types::MediaWeakSide;

TEST(CallQuality, LossFraction) {
  // 10 + 5 = 15 packets are too few to judge, and the other direction has none, so there is no
  // result.
  EXPECT_EQ(lossFraction(10, 5, 0, 0), std::nullopt);
  EXPECT_DOUBLE_EQ(*lossFraction(90, 10, 0, 0), 0.1);
  // The worse direction wins: 10/100 = 0.1 against 50/100 = 0.5.
  EXPECT_DOUBLE_EQ(*lossFraction(90, 10, 50, 50), 0.5);
  EXPECT_DOUBLE_EQ(*lossFraction(0, 0, 95, 5), 0.05);
  EXPECT_DOUBLE_EQ(*lossFraction(95, 5, 10, 5), 0.05);  // outbound under 20 packets is not counted
}

TEST(CallQuality, Grades) {
  const auto& t = QualityThresholds::defaults;
  // Without any measurement the grade is unknown, not good.
  EXPECT_EQ(gradeCallQuality(std::nullopt, 0, 0, std::nullopt, 0, 0, t), CallQuality::unknown);
  EXPECT_EQ(gradeCallQuality(std::nullopt, 0, 0, 0.25, 0, 0, t), CallQuality::fair);
  // 8 / (8 + 92) = 0.08: a value exactly on the limit already counts as poor.
  EXPECT_EQ(gradeCallQuality(std::nullopt, 8, 92, std::nullopt, 0, 0, t), CallQuality::poor);  // exactly 0.08
  EXPECT_EQ(gradeCallQuality(0.01, 1, 99, 0.05, 100, 0, t), CallQuality::good);
  // The worst measure decides: no loss at all does not make up for the 0.06.
  EXPECT_EQ(gradeCallQuality(0.06, 0, 100, 0.05, 100, 0, t), CallQuality::poor);
  EXPECT_EQ(gradeCallQuality(0.03, 0, 100, 0.05, 100, 0, t), CallQuality::fair);
  // A copy, so the shared defaults stay as they are. The 0.05 that passed as good above now
  // exceeds 0.04 and gives fair.
  QualityThresholds strict = t;
  strict.rttWarn = 0.04;
  EXPECT_EQ(gradeCallQuality(0.01, 0, 100, 0.05, 100, 0, strict), CallQuality::fair);
}

TEST(CallQuality, MeanOpinionScore) {
  EXPECT_NEAR(estimateMos(0.0, 0.0, 0.0), 4.40, 0.01);
  EXPECT_NEAR(estimateMos(0.03, 0.4, 0.05), 3.02, 0.01);
  // Missing measurements do not prevent a score; the last argument alone sets it.
  EXPECT_NEAR(estimateMos(std::nullopt, std::nullopt, 1.0), 1.03, 0.01);
  EXPECT_DOUBLE_EQ(estimateMos(5.0, 10.0, 1.0), 1.0);
}

namespace {

// A call whose counters all grow by one step per second unless a test stops one of them.
struct Call {
  MediaStats s;
  // 50 packets a step suits samples 1000 ms apart. STUN requests grow on every tick, so
  // consent=false looks like requests without answers.
  void tick(bool inbound = true, bool outbound = true, bool remote = true, bool consent = true) {
    if (inbound) s.audioPacketsReceived += 50;
    if (outbound) s.audioPacketsSent += 50;
    if (remote) *s.remotePacketsReceived += 50;
    *s.stunRequestsSent += 1;
    if (consent) *s.stunResponsesReceived += 1;
  }
  // tick adds through these optionals, so they must hold a value first.
  Call() {
    s.remotePacketsReceived = 0;
    s.stunRequestsSent = 0;
    s.stunResponsesReceived = 0;
    s.selectedPairId = QStringLiteral("pair-1");
  }
};

}  // namespace

TEST(MediaHealth, FirstSampleAndResetAreBaselines) {
  MediaHealthMonitor m;
  Call c;
  EXPECT_TRUE(m.evaluate(0, c.s, false).baseline);
  c.tick();
  EXPECT_FALSE(m.evaluate(1000, c.s, false).baseline);
  // Passing true forces a baseline even though the counters did not go back.
  EXPECT_TRUE(m.evaluate(2000, c.s, true).baseline);
  // A total falling from 50 to 0 cannot be a difference to judge, so the monitor has to start
  // over.
  c.s.audioPacketsSent = 0;  // counters restarted
  EXPECT_TRUE(m.evaluate(3000, c.s, false).baseline);
  EXPECT_EQ(MediaHealth{}.toString(), "MediaHealth(stalled=false weak=unknown restart=false refresh=false path=false)");
}

TEST(MediaHealth, SilentRemoteIsBlamedOnTheRemoteWithoutRestart) {
  MediaHealthMonitor m;
  Call c;
  m.evaluate(0, c.s, false);
  MediaHealth h;
  for (int t = 1; t <= 6; ++t) {
    // STUN answers go on, so the path works and the silence is the remote's.
    c.tick(/*inbound=*/false);
    h = m.evaluate(t * 1000, c.s, false);
    EXPECT_FALSE(h.restart) << t;
  }
  EXPECT_TRUE(h.stalled);
  EXPECT_EQ(h.weak, MediaWeakSide::remote);
}

TEST(MediaHealth, OutboundStallRefreshesOncePerStall) {
  MediaHealthMonitor m;
  Call c;
  m.evaluate(0, c.s, false);
  int refreshes = 0;
  for (int t = 1; t <= 6; ++t) {
    c.tick(true, /*outbound=*/false);
    const MediaHealth h = m.evaluate(t * 1000, c.s, false);
    // Adds 1 for each sample that asks for a refresh.
    refreshes += h.refresh;
    EXPECT_FALSE(h.restart);  // an outbound stall alone never restarts
  }
  EXPECT_EQ(refreshes, 1);
  c.tick();
  EXPECT_FALSE(m.evaluate(7000, c.s, false).stalled);
  // Three samples without growth: the last one, 3 s after the good sample at 7000, asks again.
  c.tick(true, false);
  m.evaluate(8000, c.s, false);
  c.tick(true, false);
  m.evaluate(9000, c.s, false);
  c.tick(true, false);
  EXPECT_TRUE(m.evaluate(10000, c.s, false).refresh);  // re-armed after a sample that was not stalled
}

TEST(MediaHealth, ConsentStallIsLocalAndRestartsOnceAfterThreeSeconds) {
  MediaHealthMonitor m;
  Call c;
  m.evaluate(0, c.s, false);
  int restarts = 0;
  std::optional<int> firstRestart;
  // Runs on for 5 s after the expected restart to catch a second one.
  for (int t = 1; t <= 12; ++t) {
    c.tick(true, true, true, /*consent=*/false);
    const MediaHealth h = m.evaluate(t * 1000, c.s, false);
    if (h.stalled) {
      EXPECT_EQ(h.weak, MediaWeakSide::local);
    }
    if (h.restart && !firstRestart) firstRestart = t;
    restarts += h.restart;
  }
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(firstRestart, 7);  // stalled at 4 s, restart 3 s later
}

TEST(MediaHealth, PathChangeIsReported) {
  MediaHealthMonitor m;
  Call c;
  m.evaluate(0, c.s, false);
  c.tick();
  c.s.selectedPairId = QStringLiteral("pair-2");
  EXPECT_TRUE(m.evaluate(1000, c.s, false).path);
  c.tick();
  // The new pair is now the one compared with, so the change is reported once.
  EXPECT_FALSE(m.evaluate(2000, c.s, false).path);
}
