// A video call between two engines on Kamailio, shown in a real window: the app's phone is
// provisioned from a stored device whose line is the local Kamailio, a far end with its own
// engine calls it with video and the app answers with its camera (the moving test picture).
// The call's video pane shows both pictures moving (frames counted at the renderers, pixels
// compared between two grabs), the grid lays out 1, 2 and 4 tiles, the fullscreen view opens
// and closes, and the screen is shared (ximagesrc on a private Xvfb display) and the share
// stopped mid-call, then one window of that display, chosen in the chooser's windows tab; the screen is kept awake
// during the call. In an audio call the far end's camera coming on raises the camera prompt over
// the fullscreen video, answered by keyboard and pointer; a refused camera shows the refusal dialog. Screenshots
// (TARN_SCREENSHOT_DIR, else the output folder): tarn-video-<step>-<theme>.png.
#include "app/callscreen/camera_prompts.h"
#include "tests/call/video/video_call_on_kamailio.h"

using namespace tarn::call;
using namespace tarn::call::test;

namespace {

TEST_F(VideoCallOnKamailio, BothPicturesMoveTheGridLaysOutFullscreenAndScreenShare) {
  const QString id = answeredVideoCall();
  ASSERT_FALSE(id.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_NE(show(id), nullptr);
  // The screen stays awake while the call shows video.
  EXPECT_TRUE(waitUntil([&] { return lockCalls == QStringList{"enable"}; }, 5s)) << lockCalls.join(',').toStdString();

  // One-to-one: the far end's picture large, the own one in the corner, both moving.
  QQuickItem* stage = item(QStringLiteral("call-video-") + id);
  ASSERT_NE(stage, nullptr);
  QQuickItem* remote = item(QStringLiteral("video-call-large"));
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(moving(remote));
  QQuickItem* local = item(QStringLiteral("video-tile-local"));
  ASSERT_NE(local, nullptr);
  EXPECT_TRUE(moving(local));
  EXPECT_EQ(local->property("label").toString(), QStringLiteral("You"));
  // The preview rests at the bottom right: 12 from the edges of the 480 x 720 pane.
  const QPointF at = local->mapToItem(items.front().get(), QPointF(0, 0));
  EXPECT_EQ(at, QPointF(480 - 12 - 96, 720 - 12 - 128));
  EXPECT_NE(item(QStringLiteral("call-video-test-picture")), nullptr) << "the test picture is said to be one";
  EXPECT_NE(item(QStringLiteral("call-video-switch")), nullptr);
  EXPECT_NE(item(QStringLiteral("call-video-share")), nullptr);
  screenshots(QStringLiteral("pane"));

  // The grid: 1, 2 and 4 participants, each tile showing the far end's moving picture.
  int count = 0;
  auto participants = [&](int n) {
    count = n;
    container->readNotifier(video::rosterAdjustProvider)
        .setState(video::RosterAdjust{
            [&count](const QString&, VideoRoster r) {
              for (int i = 0; i < count; ++i)
                r.participants << VideoParticipant{QStringLiteral("p%1").arg(i), r.fallbackRemoteStream, false};
              return r;
            },
            n});
  };
  const struct {
    int n;
    const char* mode;
    QList<QRectF> rects;
  } layouts[] = {
      {1, "single", {QRectF(0, 0, 480, 720)}},
      {2, "grid", {QRectF(1, 1, 478, 358), QRectF(1, 361, 478, 358)}},
      {4,
       "grid",
       {QRectF(1, 1, 238, 358), QRectF(241, 1, 238, 358), QRectF(1, 361, 238, 358), QRectF(241, 361, 238, 358)}},
  };
  for (const auto& l : layouts) {
    participants(l.n);
    ASSERT_NE(item(QStringLiteral("call-video-grid-") + id), nullptr);
    ASSERT_TRUE(waitUntil([&] { return paneState()->grid()->gridMode() == QLatin1String(l.mode); }, 5s)) << l.n;
    QList<QQuickItem*> tiles;
    for (int i = 0; i < l.n; ++i) {
      QQuickItem* tile = item(QStringLiteral("video-tile-p%1").arg(i));
      ASSERT_NE(tile, nullptr) << l.n << " tile " << i;
      EXPECT_EQ(QRectF(tile->x(), tile->y(), tile->width(), tile->height()), l.rects[i]) << l.n << " tile " << i;
      tiles << tile;
    }
    EXPECT_EQ(visibleItem(window->contentItem(), QStringLiteral("video-tile-p%1").arg(l.n)), nullptr);
    EXPECT_TRUE(moving(tiles.last())) << l.n;
    if (l.n == 2) {
      EXPECT_NE(item(QStringLiteral("video-grid-even")), nullptr);
    }
    screenshots(QStringLiteral("grid-%1").arg(l.n));
  }
  // A tap pins a tile: the spotlight, the others in the strip.
  click(item(QStringLiteral("video-tile-p2")));
  ASSERT_TRUE(waitUntil([&] { return paneState()->grid()->gridMode() == QLatin1String("spotlight"); }, 5s));
  EXPECT_NE(item(QStringLiteral("video-grid-strip")), nullptr);
  EXPECT_NE(item(QStringLiteral("video-grid-focus")), nullptr);
  screenshots(QStringLiteral("grid-pinned"));
  participants(0);
  ASSERT_NE(item(QStringLiteral("call-video-") + id), nullptr);
  container->readNotifier(video::rosterAdjustProvider).setState(video::RosterAdjust{});

  // The preview dragged to the top left rests there (below the 48 kept for the controls) and
  // is there again in the fullscreen view of the same call.
  QQuickItem* preview = item(QStringLiteral("video-tile-local"));
  ASSERT_NE(preview, nullptr);
  {
    QPoint p = preview->mapToScene(QPointF(48, 64)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, p);
    for (int i = 0; i < 20; ++i) {
      p -= QPoint(20, 30);
      QTest::mouseMove(window.get(), p);
      tarn::test::spin();
    }
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, p);
  }
  ASSERT_TRUE(waitUntil([&] { return paneState()->preview()->corner() == QLatin1String("topLeft"); }, 3s));
  EXPECT_TRUE(waitUntil([&] { return preview->mapToItem(items.front().get(), QPointF(0, 0)) == QPointF(12, 60); }, 3s));
  EXPECT_EQ(container->read(video::previewCornerProvider).value(id), video::PreviewCorner::topLeft);

  // Full screen, in and out.
  click(item(QStringLiteral("call-video-fullscreen")));
  ASSERT_NE(item(QStringLiteral("call-fullscreen")), nullptr);
  QQuickItem* full = item(QStringLiteral("call-video-fullscreen-") + id);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(moving(full));
  EXPECT_NE(item(QStringLiteral("call-fullscreen-camera")), nullptr);
  EXPECT_NE(item(QStringLiteral("call-fullscreen-switch")), nullptr);
  {
    QList<QQuickItem*> locals;
    allVisible(full, QStringLiteral("video-tile-local"), locals);
    ASSERT_EQ(locals.size(), 1);
    // Top left inside the fullscreen page's 56 kept at the top.
    EXPECT_TRUE(waitUntil([&] { return locals.front()->mapToScene(QPointF(0, 0)) == QPointF(12, 68); }, 3s))
        << locals.front()->mapToScene(QPointF(0, 0)).x() << "," << locals.front()->mapToScene(QPointF(0, 0)).y();
  }
  screenshots(QStringLiteral("fullscreen"));
  click(item(QStringLiteral("call-fullscreen-collapse")));
  EXPECT_TRUE(gone(QStringLiteral("call-fullscreen")));
  ASSERT_NE(item(QStringLiteral("call-video-pane")), nullptr);

  // Screen share mid-call: the chooser, then the display goes out instead of the camera; the
  // far end sees it; stopping brings the camera back.
  click(item(QStringLiteral("call-video-share")));
  ASSERT_NE(item(QStringLiteral("screen-share-picker")), nullptr);
  click(item(QStringLiteral("screen-share-close")));
  EXPECT_TRUE(gone(QStringLiteral("screen-share-picker")));
  click(item(QStringLiteral("call-video-share")));
  ASSERT_NE(item(QStringLiteral("screen-share-picker")), nullptr);
  QQuickItem* confirm = item(QStringLiteral("screen-share-confirm"));
  ASSERT_NE(confirm, nullptr);
  EXPECT_FALSE(confirm->isEnabled()) << "nothing chosen yet";
  screenshots(QStringLiteral("share-chooser"));
  click(item(QStringLiteral("screen-share-source-display")));
  ASSERT_TRUE(waitUntil([&] { return confirm->isEnabled(); }, 3s));
  click(confirm);
  ASSERT_TRUE(waitUntil([&] { return call(id) && call(id)->screenSharing; }, 15s)) << "share did not start";
  // A share asks the screen permission first, so one ask by now means closing the chooser
  // started none.
  EXPECT_EQ(permissionAsks.count(QStringLiteral("screen")), 1) << permissionAsks.join(',').toStdString();
  EXPECT_TRUE(gone(QStringLiteral("screen-share-picker")));
  QQuickItem* badge = item(QStringLiteral("call-video-sharing-badge"));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(gone(QStringLiteral("call-video-switch")), true) << "no camera switch while sharing";
  EXPECT_TRUE(waitUntil([&] { return far.seen.latest.value(id).remoteScreenSharing; }, 10s));
  ASSERT_NE(item(QStringLiteral("video-tile-local")), nullptr);
  EXPECT_EQ(item(QStringLiteral("video-tile-local"))->property("label").toString(),
            QStringLiteral("You, sharing your screen"));
  // The own tile shows the captured display, whole (640 x 480), not the camera's 320 x 240.
  EXPECT_TRUE(waitUntil(
      [&] {
        pm::VideoFrameSource* shown = rendererSource(item(QStringLiteral("video-tile-local")));
        return shown && shown->size() == QSize(640, 480);
      },
      10s));
  EXPECT_TRUE(moving(item(QStringLiteral("video-call-large"))));
  screenshots(QStringLiteral("sharing"));
  click(item(QStringLiteral("call-video-share")));
  ASSERT_TRUE(waitUntil([&] { return call(id) && !call(id)->screenSharing && call(id)->video; }, 15s));
  EXPECT_TRUE(gone(QStringLiteral("call-video-sharing-badge")));
  EXPECT_NE(item(QStringLiteral("call-video-switch")), nullptr);

  // One window of the desktop instead: the chooser's windows tab names it, and the share sends
  // that window alone, at its own size.
  xcb_connection_t* x = xcb_connect(display->name().toLatin1().constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(x));
  const xcb_window_t notes = xcb_generate_id(x);
  xcb_create_window(x, XCB_COPY_FROM_PARENT, notes, xcb_setup_roots_iterator(xcb_get_setup(x)).data->root, 20, 20, 320,
                    200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  const QByteArray title("Shared notes");
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, notes, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(),
                      title.constData());
  xcb_map_window(x, notes);
  xcb_flush(x);
  click(item(QStringLiteral("call-video-share")));
  ASSERT_NE(item(QStringLiteral("screen-share-picker")), nullptr);
  ASSERT_NE(item(QStringLiteral("windows")), nullptr) << "no windows tab";
  click(item(QStringLiteral("windows")));
  const QString windowSource = QStringLiteral("screen-share-source-0x") + QString::number(notes, 16);
  ASSERT_TRUE(waitUntil([&] { return item(windowSource) != nullptr; }, 3s));
  EXPECT_TRUE(item(windowSource)->property("name").toString() == QStringLiteral("Shared notes"));
  screenshots(QStringLiteral("share-window-chooser"));
  click(item(windowSource));
  confirm = item(QStringLiteral("screen-share-confirm"));
  ASSERT_TRUE(waitUntil([&] { return confirm && confirm->isEnabled(); }, 3s));
  click(confirm);
  ASSERT_TRUE(waitUntil([&] { return call(id) && call(id)->screenSharing; }, 15s)) << "window share did not start";
  EXPECT_TRUE(waitUntil(
      [&] {
        pm::VideoFrameSource* shown = rendererSource(item(QStringLiteral("video-tile-local")));
        return shown && shown->size() == QSize(320, 200);
      },
      10s));
  click(item(QStringLiteral("call-video-share")));
  ASSERT_TRUE(waitUntil([&] { return call(id) && !call(id)->screenSharing && call(id)->video; }, 15s));
  xcb_destroy_window(x, notes);
  xcb_disconnect(x);

  // The far end turns its camera off: its place shows the placeholder with its formatted number.
  runTask(far.engine.video().setCamera(id, false), 15s);
  ASSERT_TRUE(waitUntil([&] { return call(id) && !call(id)->remoteVideo; }, 10s));
  QQuickItem* placeholder = item(QStringLiteral("call-video-remote-placeholder"));
  ASSERT_NE(placeholder, nullptr);
  QList<QQuickItem*> names;
  allVisible(placeholder, QStringLiteral("video-placeholder-name"), names);
  ASSERT_EQ(names.size(), 1);
  EXPECT_EQ(names.front()->property("text").toString(), tarn::recents::formatPhoneNumber(QStringLiteral("2001")));
  EXPECT_NE(item(QStringLiteral("video-tile-local")), nullptr) << "the own picture stays";
  screenshots(QStringLiteral("remote-off"));

  runTask(phone().actions().hangUp(id), 10s);
  EXPECT_TRUE(waitUntil([&] { return state().calls.isEmpty(); }, 10s));
  EXPECT_TRUE(waitUntil(
      [&] {
        return lockCalls == QStringList({"enable", "disable"});
      },
      5s))
      << lockCalls.join(',').toStdString();
  // The ended call's preview corner is forgotten; its pane has no video any more.
  EXPECT_TRUE(waitUntil([&] { return container->read(video::previewCornerProvider).isEmpty(); }, 3s));
  EXPECT_TRUE(gone(QStringLiteral("video-call-large")) || !paneState()->hasVideo());
}

// An audio call whose far end turns its camera on: the fullscreen view shows the prompt as a
// card; "not now" (by keyboard) takes it away until the camera comes on again, "turn on camera"
// (by pointer) turns ours on and takes it away. Without a sign-in the view has no captions: no
// captions button, no panel.
TEST_F(VideoCallOnKamailio, TheFullscreenCameraPromptTurnsOurCameraOnAndNoCaptionsWithoutThem) {
  // The shell keeps the prompt set from the calls; here the test does, by the same rule.
  tarn::platform::Subscription prompts = container->listen(phoneControllerProvider, [this](const PhoneState& s) {
    auto& n = container->readNotifier(cameraPromptsProvider);
    const CameraPrompts next = nextCameraPrompts(n.state(), s.calls);
    if (next != n.state()) n.setState(next);
  });
  const QString id = runTask(far.engine.call(QStringLiteral("1001"), std::nullopt, false), 15s);
  ASSERT_TRUE(waitUntil([&] { return call(id) && call(id)->state == CallState::incoming; }, 15s));
  runTask(phone().actions().answer(id, false), 15s);
  ASSERT_TRUE(waitUntil([&] { return call(id) && call(id)->state == CallState::active; }, 15s));
  ASSERT_TRUE(far.seen.reaches(id, CallState::active, 15s));  // its camera waits for its own media
  ASSERT_NE(show(id), nullptr);
  runTask(far.engine.video().setCamera(id, true), 15s);
  ASSERT_TRUE(waitUntil([&] { return call(id) && call(id)->remoteVideo; }, 10s));
  EXPECT_FALSE(call(id)->video);

  click(item(QStringLiteral("call-video-fullscreen")));
  ASSERT_NE(item(QStringLiteral("call-fullscreen")), nullptr);
  QQuickItem* card = item(QStringLiteral("video-prompt-banner-dark"));
  ASSERT_NE(card, nullptr);
  QQuickItem* message = item(QStringLiteral("video-prompt-message"));
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->property("text").toString().startsWith(QStringLiteral("app.call.video.remote_on")))
      << message->property("text").toString().toStdString();
  EXPECT_TRUE(gone(QStringLiteral("call-fullscreen-captions")));
  EXPECT_TRUE(gone(QStringLiteral("call-fullscreen-captions-panel-") + id));
  // The card sits above the control bar.
  QQuickItem* bar = item(QStringLiteral("call-fullscreen-controls"));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(waitUntil(
      [&] { return card->mapToScene(QPointF(0, card->height())).y() <= bar->mapToScene(QPointF(0, 0)).y(); }, 5s))
      << card->mapToScene(QPointF(0, card->height())).y() << " vs " << bar->mapToScene(QPointF(0, 0)).y();
  for (const QSize size : {QSize(420, 720), QSize(1440, 900)}) {
    window->resize(size);
    items.front()->setSize(size);
    ASSERT_TRUE(waitUntil([&] { return card->width() > 0 && card->width() <= size.width() - 32; }, 3s));
    screenshots(QStringLiteral("fullscreen-prompt-%1").arg(size.width()));
  }

  // Not now, by keyboard: Tab reaches the button and Return presses it.
  QQuickItem* notNow = item(QStringLiteral("video-prompt-not-now"));
  ASSERT_NE(notNow, nullptr);
  for (int i = 0; i < 12 && !notNow->hasActiveFocus(); ++i) QTest::keyClick(window.get(), Qt::Key_Tab);
  ASSERT_TRUE(notNow->hasActiveFocus()) << "Tab does not reach the prompt";
  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_TRUE(gone(QStringLiteral("video-prompt-banner-dark")));
  EXPECT_FALSE(call(id)->video);

  // The far end's camera off and on again brings the prompt back.
  const auto promptAgain = [&] {
    runTask(far.engine.video().setCamera(id, false), 15s);
    ASSERT_TRUE(waitUntil([&] { return call(id) && !call(id)->remoteVideo; }, 10s));
    EXPECT_TRUE(gone(QStringLiteral("call-fullscreen"))) << "no video left: the view closes";
    runTask(far.engine.video().setCamera(id, true), 15s);
    ASSERT_TRUE(waitUntil([&] { return call(id) && call(id)->remoteVideo; }, 10s));
    click(item(QStringLiteral("call-video-fullscreen")));
    ASSERT_NE(item(QStringLiteral("video-prompt-banner-dark")), nullptr);
  };
  ASSERT_NO_FATAL_FAILURE(promptAgain());

  // This computer refuses the camera: the prompt's "turn on" and the view's own camera button
  // each show the refusal dialog, with the keyboard on its close button, and our camera stays off.
  const auto answering = [](const char* answer) {
    tarn::platform::ChannelHub::instance().setMethodHandler(
        QString::fromLatin1(kPermissionsChannel),
        [answer = QString::fromLatin1(answer)](const QString&, const QVariant&) -> QCoro::Task<QVariant> {
          co_return answer;
        });
  };
  answering("denied");
  for (const char* control : {"video-prompt-turn-on", "call-fullscreen-camera"}) {
    SCOPED_TRACE(control);
    click(item(QString::fromLatin1(control)));
    ASSERT_NE(item(QStringLiteral("camera-permission-dialog")), nullptr);
    EXPECT_NE(item(QStringLiteral("camera-permission-settings")), nullptr);
    QQuickItem* close = item(QStringLiteral("camera-permission-close"));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(waitUntil([&] { return close->hasActiveFocus(); }, 5s));
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(gone(QStringLiteral("camera-permission-dialog")));
    EXPECT_FALSE(call(id)->video);
    EXPECT_FALSE(call(id)->videoPending.has_value());
  }
  EXPECT_TRUE(gone(QStringLiteral("video-prompt-banner-dark")));
  screenshots(QStringLiteral("fullscreen-camera-refused"));
  answering("granted");

  // Allowed again, the pointer turns our camera on from the prompt.
  ASSERT_NO_FATAL_FAILURE(promptAgain());
  click(item(QStringLiteral("video-prompt-turn-on")));
  EXPECT_TRUE(gone(QStringLiteral("video-prompt-banner-dark")));
  ASSERT_TRUE(waitUntil([&] { return call(id) && call(id)->video; }, 15s)) << "our camera did not come on";
  EXPECT_TRUE(waitUntil([&] { return far.seen.latest.value(id).remoteVideo; }, 10s));
  screenshots(QStringLiteral("fullscreen-prompt-answered"));

  runTask(phone().actions().hangUp(id), 10s);
  EXPECT_TRUE(waitUntil([&] { return state().calls.isEmpty(); }, 10s));
  EXPECT_TRUE(container->read(cameraPromptsProvider).names.isEmpty());
}

}  // namespace
