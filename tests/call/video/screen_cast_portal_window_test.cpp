// Screen sharing on a Wayland desktop through a portal of the test's own, whose PipeWire node
// the app reads into a real call on Kamailio; the far end receives the shared screen.
// Screenshots: tarn-video-portal-<step>-<theme>.png.
#include "tests/call/video/portal_desktop.h"

using namespace tarn::call;
using namespace tarn::call::test;

namespace {

// The portal hands out its PipeWire node: the screen goes out instead of the camera and the far
// end shows it moving; the desktop ending the cast ends the share; stopping it from the call
// closes the portal's session.
TEST_F(ScreenCastThroughAPortalOfTheTest, TheScreenReachesTheFarEndAndEndsFromEitherSide) {
  const QString id = answeredVideoCall();
  ASSERT_FALSE(id.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_NE(show(id), nullptr);

  click(item(QStringLiteral("call-video-share")));
  expectSharedToFarEnd(id);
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

  runTask(phone().hangUp(id), 10s);
  EXPECT_TRUE(waitUntil([&] { return state().calls.isEmpty(); }, 10s));
}

}  // namespace
