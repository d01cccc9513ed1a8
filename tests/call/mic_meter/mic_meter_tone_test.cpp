// The microphone test of the audio settings on a real capture pipeline fed a known tone: the
// meter rises with the tone, below the high mark, and empties when the test stops.
#include "app/call/audio/audio_devices_state.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using tarn::call::AudioDevicesState;

TEST(MicLevelMeterTone, TheMeterFollowsATestToneAndEmptiesWhenStopped) {
  AudioDevicesState::Deps deps;
  deps.text = [](const QString& key) { return key; };
  deps.devices = [] { return tarn::call::MediaDeviceLists{}; };
  deps.meterEngine.sources = tarn::platform::media::EngineOptions::Sources::test;
  AudioDevicesState state(deps);
  state.start();
  state.toggleMicTest();
  ASSERT_TRUE(state.micTestRunning());
  // audiotestsrc's sine at its default volume: about -13 dBFS, some three quarters of the bar,
  // not yet the high mark.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return state.micLevel() > 0.6; })) << state.micLevel();
  EXPECT_LT(state.micLevel(), 0.9);
  EXPECT_FALSE(state.micLevelHigh());
  EXPECT_EQ(state.micLevelText(), QString::number(std::lround(state.micLevel() * 100)) + u'%');
  state.toggleMicTest();
  EXPECT_FALSE(state.micTestRunning());
  EXPECT_EQ(state.micLevel(), 0);
  EXPECT_EQ(state.micLevelText(), QStringLiteral("0%"));
  state.end();
}
