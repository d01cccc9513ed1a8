// Screen sharing on a Wayland desktop through a portal of the test's own, whose PipeWire node
// the app reads into a real call on Kamailio; the far end receives the shared screen.
// Screenshots: tarn-video-portal-<step>-<theme>.png.
#include "tests/call/video/portal_desktop.h"

using namespace tarn::call;
using namespace tarn::call::test;

namespace {

// The portal hands out its PipeWire node: the screen goes out instead of the camera and the far
// end shows it moving; the desktop ending the cast ends the share; stopping it from the call
// closes the portal's session. The pointer is asked drawn into the shared picture. A stream that
// dies while the portal keeps its session open ends the share too, and the session is closed.
TEST_F(ScreenCastThroughAPortalOfTheTest, TheScreenReachesTheFarEndAndEndsFromEitherSide) {
  const QString id = answeredVideoCall();
  ASSERT_FALSE(id.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_NE(show(id), nullptr);

  click(item(QStringLiteral("call-video-share")));
  expectSharedToFarEnd(id);
  EXPECT_EQ(portal->cursorModeAsked(), 2) << "the pointer is not asked into the picture";
  EXPECT_TRUE(moving(item(QStringLiteral("video-tile-local")))) << "the shared picture stands still";
  screenshots(QStringLiteral("portal-sharing"));

  QMetaObject::invokeMethod(portal, &FakeScreenCastPortal::closeSessions, Qt::BlockingQueuedConnection);
  expectCameraBack(id);

  const int closesBefore = portal->closes();
  click(item(QStringLiteral("call-video-share")));
  expectSharedToFarEnd(id);
  click(item(QStringLiteral("call-video-share")));
  expectCameraBack(id);
  EXPECT_TRUE(waitUntil([&] { return portal->closes() > closesBefore; }, 10s)) << "the portal session stayed open";

  // The cast's node goes while shared, and the share ends.
  click(item(QStringLiteral("call-video-share")));
  expectSharedToFarEnd(id);
  const int closesBeforeLoss = portal->closes();
  QMetaObject::invokeMethod(portal, &FakeScreenCastPortal::loseScreen, Qt::BlockingQueuedConnection);
  expectCameraBack(id);
  EXPECT_TRUE(waitUntil([&] { return portal->closes() > closesBeforeLoss; }, 10s))
      << "the lost cast's session stayed open";

  runTask(phone().actions().hangUp(id), 10s);
  EXPECT_TRUE(waitUntil([&] { return state().calls.isEmpty(); }, 10s));
}

}  // namespace
