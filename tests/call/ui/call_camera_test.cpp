// The call screen's camera: the camera button and the video key under one rule, the camera
// check before video, and the prompt when the far end turns its camera on.
#include "tests/call/ui/call_screen_fixture.h"

using namespace tarn::call;
using namespace tarn::call::ui;
using namespace tarn::call::ui::screen_test;
using namespace std::chrono_literals;

namespace {

using CallCameraTest = CallScreenStateTest;

// One rule decides whether a call may turn its camera on, read alike by the camera button's
// look, its press and the video key: a call video is not offered for (an outside number) says
// why and changes nothing; one it is offered for asks the engine; a camera that is on always
// goes off.
TEST_F(CallCameraTest, TheCameraButtonAndTheVideoKeyFollowOneVideoRule) {
  struct Case {
    const char* name;
    const char* number;
    bool video;
    bool remoteVideo;
    bool offered;  // the look has no reason and a press asks the engine
  };
  const QList<Case> cases = {
      {"an outside number", "+4930123456", false, false, false},
      {"an extension", "1002", false, false, true},
      {"an outside number that sends video", "+4930123456", false, true, true},
      {"an outside call whose camera is on", "+4930123456", true, false, true},
  };
  QStringList toasts;
  QObject::connect(&screen, &CallScreenState::keyedToast,
                   [&toasts](const QString& message, const QString& key) { toasts << key + u' ' + message; });
  for (const Case& k : cases) {
    for (const bool byKey : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (byKey ? " by the key" : " by the button"));
      CallInfo c = activeCall();
      c.remoteNumber = QString::fromLatin1(k.number);
      c.video = k.video;
      c.remoteVideo = k.remoteVideo;
      show({c});
      toasts.clear();
      EXPECT_EQ(screen.video()->camera().reason,
                k.offered ? QString() : QStringLiteral("app.call.video.external_only"));
      EXPECT_TRUE(screen.video()->camera().enabled);
      if (byKey) {
        EXPECT_TRUE(screen.call()->handleKey(QStringLiteral("v"), Qt::Key_V, 0, false));
      } else {
        screen.controls()->press(QStringLiteral("call-video"));
      }
      tarn::test::drainEvents();
      // Without a line the engine's answer is "not ready": the sign that it was asked.
      const bool asked = container.read(phoneControllerProvider).error == PhoneActionError::notReady;
      EXPECT_EQ(asked, k.offered);
      EXPECT_EQ(toasts, k.offered ? QStringList()
                                  : QStringList{QStringLiteral("call-video-external app.call.video.external_only")});
    }
  }
  // A held call offers no camera at all, and says nothing about why.
  CallInfo held = activeCall();
  held.remoteNumber = QStringLiteral("+4930123456");
  held.state = CallState::held;
  show({held});
  EXPECT_FALSE(screen.video()->camera().enabled);
  EXPECT_EQ(screen.video()->camera().reason, QString());
}

// Answering with video and the camera key both pass the camera check: a refusal is told once
// each (the screen's dialog), and the call is still answered, as an audio call.
TEST_F(CallCameraTest, AnsweringWithVideoAndTheVideoKeyAskForTheCamera) {
  auto& hub = tarn::platform::ChannelHub::instance();
  const QString channel = QString::fromLatin1(kPermissionsChannel);
  int asked = 0;
  hub.setMethodHandler(channel, [&asked](const QString&, const QVariant&) -> QCoro::Task<QVariant> {
    ++asked;
    co_return QStringLiteral("denied");
  });
  int denied = 0;
  QObject::connect(&screen, &CallScreenState::cameraDenied, [&denied] { ++denied; });
  CallInfo ringing = activeCall();
  ringing.direction = CallDirection::incoming;
  ringing.state = CallState::incoming;
  ringing.remoteVideo = true;
  show({ringing});
  ASSERT_TRUE(screen.call()->answerWithVideo());
  screen.call()->answer(true);
  tarn::test::drainEvents();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(denied, 1);
  // The answer went to the phone all the same (without a line it is "not ready").
  EXPECT_EQ(container.read(phoneControllerProvider).error, PhoneActionError::notReady);

  show({activeCall()});  // an extension: video is offered
  EXPECT_TRUE(screen.call()->handleKey(QStringLiteral("v"), Qt::Key_V, 0, false));
  tarn::test::drainEvents();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(denied, 2);
  EXPECT_FALSE(container.read(phoneControllerProvider).error.has_value());  // the camera was not asked to change
  screen.call()->answer(false);                                             // an audio answer asks nothing
  tarn::test::drainEvents();
  EXPECT_EQ(asked, 2);
  hub.setMethodHandler(channel, {});
}

// While the app is away from the front, each call whose far end asks for our camera has one
// desktop notice; it goes when the prompt goes, and all go on the return to the front.
TEST(CameraPromptNotices, OnePerPromptWhileAwayFromTheFront) {
  QStringList sent;
  CameraPromptNotices notices(
      {[&sent](const QString& tag, const QString& title, const QString& body) {
         sent << QStringLiteral("show %1 %2 / %3").arg(tag, title, body);
       },
       [&sent](const QString& tag) { sent << QStringLiteral("cancel ") + tag; }},
      [](const QString& key, const QVariantMap& args) {
        return args.isEmpty() ? key : key + u'(' + args.value(QStringLiteral("name")).toString() + u')';
      });
  CameraPrompts ann, both;
  ann.names = {{QStringLiteral("a"), QStringLiteral("Ann")}};
  both.names = {{QStringLiteral("a"), QStringLiteral("Ann")}, {QStringLiteral("b"), QString()}};
  struct Step {
    const char* name;
    std::optional<bool> background;  // none: the prompts changed
    CameraPrompts prompts;
    QStringList sent;
  };
  const QList<Step> steps = {
      {"a prompt in front", std::nullopt, ann, {}},
      {"the app goes away",
       true,
       ann,
       {"show camera:a app.native.video_turn_on_camera / app.call.video.remote_on(Ann)"}},
      {"the same prompts again", std::nullopt, ann, {}},
      {"a second call asks",
       std::nullopt,
       both,
       {"show camera:b app.native.video_turn_on_camera / app.call.video.remote_on_unnamed"}},
      {"the first prompt goes",
       std::nullopt,
       CameraPrompts{{{QStringLiteral("b"), QString()}}, {}},
       {"cancel camera:a"}},
      {"still away", true, CameraPrompts{{{QStringLiteral("b"), QString()}}, {}}, {}},
      {"back in front", false, CameraPrompts{{{QStringLiteral("b"), QString()}}, {}}, {"cancel camera:b"}},
      {"a prompt in front again", std::nullopt, both, {}},
  };
  for (const Step& step : steps) {
    sent.clear();
    if (step.background) {
      notices.setBackground(*step.background, step.prompts);
    } else {
      notices.follow(step.prompts);
    }
    EXPECT_EQ(sent, step.sent) << step.name;
  }
}

// The camera prompt comes up when the far end turns its camera on during the call, not for a
// call that starts with video nor for a shared screen, and goes when answered or turned off.
TEST_F(CallCameraTest, CameraPromptFollowsTheFarEndsCamera) {
  CallInfo c = activeCall();
  CameraPrompts p = nextCameraPrompts({}, {c});
  EXPECT_TRUE(p.names.isEmpty());
  c.remoteVideo = true;
  EXPECT_TRUE(nextCameraPrompts({}, {c}).names.isEmpty());  // seen first with video
  p = nextCameraPrompts(p, {c});
  EXPECT_EQ(p.names.value(c.id), "Bob");
  EXPECT_EQ(nextCameraPrompts(p, {c}).names, p.names);  // kept while nothing changes
  CallInfo sharing = activeCall();
  sharing.remoteVideo = sharing.remoteScreenSharing = true;
  EXPECT_TRUE(nextCameraPrompts(nextCameraPrompts({}, {activeCall()}), {sharing}).names.isEmpty());
  CallInfo ours = c;
  ours.video = true;
  EXPECT_TRUE(nextCameraPrompts(p, {ours}).names.isEmpty());
  EXPECT_TRUE(nextCameraPrompts(p, {activeCall()}).names.isEmpty());
  EXPECT_TRUE(nextCameraPrompts(p, {}).remoteVideo.isEmpty());

  show({c});
  container.readNotifier(cameraPromptsProvider).setState(p);
  tarn::test::drainEvents();
  EXPECT_EQ(screen.video()->cameraPrompt(), "app.call.video.remote_on");
  screen.video()->cameraPromptNotNow();
  tarn::test::drainEvents();
  EXPECT_EQ(screen.video()->cameraPrompt(), "");
}

}  // namespace
