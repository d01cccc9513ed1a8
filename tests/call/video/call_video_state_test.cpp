// What the video views show and offer for a call, from its snapshots in the phone's state: the
// remote side's picture or placeholder, the controls for an active, a held and a sharing call,
// the badges, and the preview corner kept per call until the call leaves the list.
#include "app/callscreen/video/call_video_state.h"
#include "app/call/phone/phone_controller.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/camera_prompts.h"
#include "app/callscreen/video/preview_corners.h"
#include "app/callscreen/video/video_texts.h"
#include "app/platform/state/view_model.h"
#include "tests/support/qt_test_support.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::call::video;
using tarn::platform::ProviderContainer;
using tarn::test::waitUntil;

namespace {

CallInfo videoCall(const char* id, CallState state = CallState::active) {
  CallInfo c;
  c.id = QString::fromLatin1(id);
  c.state = state;
  c.remoteNumber = QStringLiteral("+4930123456");
  c.remoteName = QStringLiteral("Ada");
  c.video = true;
  c.remoteVideo = true;
  return c;
}

class VideoStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::installAppText([](const QString& key, const QVariantMap& args) {
      QString t = videoTexts().value(key, key);
      for (auto it = args.begin(); it != args.end(); ++it)
        t.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
      return t;
    });
    PhoneController::Parts parts;
    parts.listenToSignIn = false;
    container = std::make_unique<ProviderContainer>(std::vector<tarn::platform::Override>{
        phoneControllerProvider.overrideWith([parts] { return std::make_unique<PhoneController>(parts); }),
        videoContextProvider.overrideWith([](tarn::platform::Ref&) { return VideoContext{}; })});
    (void)container->read(phoneControllerProvider);
  }
  void TearDown() override {
    state.reset();
    container.reset();
    ui::installAppText({});
  }
  void showCalls(const QList<CallInfo>& calls) {
    PhoneState s = container->read(phoneControllerProvider);
    s.calls = calls;
    container->readNotifier(phoneControllerProvider).setState(s);
    tarn::test::drainEvents();
  }
  CallVideoState& follow(const QString& id, bool fullscreen = false) {
    state = std::make_unique<CallVideoState>();
    state->setContainer(container.get());
    state->setFullscreen(fullscreen);
    state->setCallId(id);
    tarn::test::drainEvents();  // the state starts following a turn later
    return *state;
  }

  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<CallVideoState> state;
};

TEST_F(VideoStateTest, RemoteSideControlsAndBadgesFollowTheCall) {
  struct Case {
    const char* name;
    std::function<void(CallInfo&)> change;
    bool showRemote, cameraOff, canSwitch, canShare, cameraEnabled;
    const char* shareLabel;
    const char* badge;
  };
  // (The stop label is the call screen's text, not in this test's catalogue.)
  const Case cases[] = {
      {"active", [](CallInfo&) {}, true, false, true, true, true, "Share screen", ""},
      {"remote camera off", [](CallInfo& c) { c.remoteVideoOff = true; }, false, true, true, true, true, "Share screen",
       ""},
      {"remote shares with its camera off",
       [](CallInfo& c) {
         c.remoteVideoOff = true;
         c.remoteScreenSharing = true;
       },
       true, false, true, true, true, "Share screen", "Ada is sharing their screen"},
      {"the user shares", [](CallInfo& c) { c.screenSharing = true; }, true, false, false, true, false,
       "app.call.video.stop_sharing", "You are sharing your screen with Ada"},
      {"held", [](CallInfo& c) { c.state = CallState::held; }, true, false, true, false, false, "Share screen", ""},
  };
  for (const Case& c : cases) {
    CallInfo call = videoCall("a");
    c.change(call);
    showCalls({call});
    CallVideoState& s = follow(QStringLiteral("a"));
    EXPECT_TRUE(s.hasVideo()) << c.name;
    EXPECT_EQ(s.remote()->shown(), c.showRemote) << c.name;
    EXPECT_EQ(s.remote()->cameraOff(), c.cameraOff) << c.name;
    EXPECT_EQ(s.camera()->canSwitchCamera(), c.canSwitch) << c.name;
    EXPECT_EQ(s.share()->canShare(), c.canShare) << c.name;
    EXPECT_EQ(s.camera()->cameraEnabled(), c.cameraEnabled) << c.name;
    EXPECT_EQ(s.share()->shareLabel(), QString::fromLatin1(c.shareLabel)) << c.name;
    EXPECT_EQ(s.share()->badge(), QString::fromLatin1(c.badge)) << c.name;
  }
}

TEST_F(VideoStateTest, AnExternalAudioCallOffersNoVideoAndACameraChangeInFlightCounts) {
  CallInfo call = videoCall("a");
  call.video = false;
  call.remoteVideo = false;
  showCalls({call});
  CallVideoState& s = follow(QStringLiteral("a"));
  EXPECT_FALSE(s.hasVideo());
  EXPECT_FALSE(s.share()->canShare()) << "an outside number without video";
  EXPECT_FALSE(s.camera()->cameraEnabled());
  call.remoteNumber = QStringLiteral("201");  // internal: video is offered
  showCalls({call});
  EXPECT_TRUE(waitUntil([&] { return s.share()->canShare() && s.camera()->cameraEnabled(); }, std::chrono::seconds(1)));
  // A camera being turned on counts as on for the views.
  call.videoPending = true;
  showCalls({call});
  EXPECT_TRUE(waitUntil([&] { return s.localOn() && s.camera()->cameraLabel() == u"app.call.video.off"; },
                        std::chrono::seconds(1)));
}

TEST_F(VideoStateTest, PreviewCornerIsKeptPerCallUntilTheCallEnds) {
  showCalls({videoCall("a"), videoCall("b")});
  CallVideoState& s = follow(QStringLiteral("a"));
  EXPECT_EQ(s.preview()->corner(), QStringLiteral("bottomRight"));
  s.preview()->setCorner(QStringLiteral("topLeft"));
  s.preview()->setCorner(QStringLiteral("nowhere"));  // ignored
  EXPECT_EQ(s.preview()->corner(), QStringLiteral("topLeft"));
  // The fullscreen view of the same call finds it; another call starts at the bottom right.
  EXPECT_EQ(follow(QStringLiteral("a"), true).preview()->corner(), QStringLiteral("topLeft"));
  EXPECT_EQ(follow(QStringLiteral("b")).preview()->corner(), QStringLiteral("bottomRight"));
  showCalls({videoCall("b")});
  EXPECT_TRUE(container->read(previewCornerProvider).isEmpty());
  showCalls({videoCall("a"), videoCall("b")});
  EXPECT_EQ(follow(QStringLiteral("a")).preview()->corner(), QStringLiteral("bottomRight"));
}

TEST_F(VideoStateTest, FullscreenClosesWhenTheCallLosesItsVideoOrEnds) {
  showCalls({videoCall("a")});
  CallVideoState& s = follow(QStringLiteral("a"));
  s.openFullscreen();
  EXPECT_TRUE(s.fullscreenOpen());
  CallInfo audio = videoCall("a");
  audio.video = false;
  audio.remoteVideo = false;
  showCalls({audio});
  EXPECT_FALSE(s.fullscreenOpen());
  showCalls({videoCall("a")});
  EXPECT_FALSE(s.fullscreenOpen()) << "it does not come back by itself";
  s.openFullscreen();
  showCalls({});
  EXPECT_FALSE(s.fullscreenOpen());
  s.openFullscreen();
  EXPECT_FALSE(s.fullscreenOpen()) << "no call, no page";
}

// A desktop with neither an X11 display nor the portal's screen casting: the share says why
// it cannot start, and it is no failure of the call.
TEST_F(VideoStateTest, ADesktopWithoutAWayToShareSaysSo) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
    qunsetenv(name);
  showCalls({videoCall("a")});
  CallVideoState& s = follow(QStringLiteral("a"));
  QSignalSpy notices(&s, &CallVideoState::notice);
  s.share()->toggleScreenShare();
  ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }, std::chrono::seconds(2)));
  EXPECT_EQ(notices.front().value(0).toString(), QStringLiteral("call-share-unavailable"));
  EXPECT_EQ(notices.front().value(1).toString(), QStringLiteral("This desktop offers no way to share the screen"));
  EXPECT_FALSE(s.share()->pickerOpen());
  EXPECT_EQ(container->read(phoneControllerProvider).error, std::nullopt);
}

// The camera prompt follows the prompt set for the view's call only: it names the kept name
// (or none), goes for "not now" and leaves the other calls' prompts alone.
TEST_F(VideoStateTest, TheCameraPromptNamesTheKeptNameAndGoesForNotNow) {
  ui::installAppText([](const QString& key, const QVariantMap& args) {
    return args.isEmpty() ? key : key + u':' + args.value(QStringLiteral("name")).toString();
  });
  CallInfo audio = videoCall("a");
  audio.video = false;
  showCalls({audio, videoCall("b")});
  CallVideoState& s = follow(QStringLiteral("a"), true);
  EXPECT_EQ(s.camera()->cameraPrompt(), QString());
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"Ada", "app.call.video.remote_on:Ada"}, {"", "app.call.video.remote_on_unnamed"}};
  for (const auto& c : cases) {
    CameraPrompts p;
    p.names = {{QStringLiteral("a"), QString::fromUtf8(c.name)}, {QStringLiteral("b"), QStringLiteral("Bo")}};
    container->readNotifier(cameraPromptsProvider).setState(p);
    EXPECT_TRUE(
        waitUntil([&] { return s.camera()->cameraPrompt() == QString::fromLatin1(c.shown); }, std::chrono::seconds(2)))
        << c.name << ": " << s.camera()->cameraPrompt().toStdString();
  }
  s.camera()->cameraPromptNotNow();
  EXPECT_TRUE(waitUntil([&] { return s.camera()->cameraPrompt().isEmpty(); }, std::chrono::seconds(2)));
  EXPECT_EQ(container->read(cameraPromptsProvider).names.keys(), QList<QString>{QStringLiteral("b")});
  s.camera()->cameraPromptNotNow();  // none waits: nothing changes
  EXPECT_EQ(container->read(cameraPromptsProvider).names.size(), 1);
  // A call that is gone shows none even while the set still names it.
  CameraPrompts p;
  p.names = {{QStringLiteral("a"), QStringLiteral("Ada")}};
  container->readNotifier(cameraPromptsProvider).setState(p);
  showCalls({videoCall("b")});
  EXPECT_EQ(s.camera()->cameraPrompt(), QString());
}

}  // namespace
