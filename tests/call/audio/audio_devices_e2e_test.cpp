// The devices page in the whole app, in a real window against the stand-in server and a sound
// system with two speakers: the settings menu leads to it, the speaker row opens the chooser
// with the system's speakers, and the choice is shown and kept for the next visit.
// Screenshots go to /tmp, or TARN_SCREENSHOT_DIR (tarn-audio-devices-*.png).
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/call/audio/pulse_sinks.h"

namespace {

class AudioDevicesEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  AudioDevicesEndToEnd() { shotPrefix = QStringLiteral("audio-devices"); }
  void SetUp() override {
    if (!pulse.ready()) GTEST_SKIP() << "no PulseAudio server for the test: " << pulse.why();
  }
  tarn::test::PulseSinks pulse;
};

}  // namespace

TEST_F(AudioDevicesEndToEnd, TheSettingsOpenTheDevicesPageAndASpeakerChoiceIsShownAndKept) {
  startSignedIn();
  click("shell-settings");
  ASSERT_TRUE(shown("shell-settings-audio-devices"));
  click("shell-settings-audio-devices");
  ASSERT_TRUE(at("/settings/audio")) << location().toStdString();
  ASSERT_TRUE(shown("audio-devices-page"));
  ASSERT_TRUE(tarn::test::waitUntil(
      [&] { return item("settings-audio-speaker")->property("subtitle").toString() == "System default"; }));
  EXPECT_EQ(item("settings-audio-input")->property("subtitle").toString(), "System default");
  EXPECT_EQ(item("settings-audio-mic-test")->property("title").toString(), "Test microphone");

  click("settings-audio-speaker");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shown("settings-audio-device-two"); }));
  EXPECT_TRUE(shown("settings-audio-device-one"));
  EXPECT_TRUE(shown("settings-audio-device-default"));
  EXPECT_EQ(item("settings-audio-device-two")->property("title").toString(), "Two");
  screenshots("chooser");
  click("settings-audio-device-two");
  ASSERT_TRUE(
      tarn::test::waitUntil([&] { return item("settings-audio-speaker")->property("subtitle").toString() == "Two"; }));
  EXPECT_TRUE(gone("settings-audio-device-one"));

  // A later visit shows the stored choice.
  click("page-back");
  ASSERT_TRUE(at("/home"));
  click("shell-settings");
  click("shell-settings-audio-devices");
  ASSERT_TRUE(at("/settings/audio"));
  ASSERT_TRUE(
      tarn::test::waitUntil([&] { return item("settings-audio-speaker")->property("subtitle").toString() == "Two"; }));
  screenshots("page");
}
