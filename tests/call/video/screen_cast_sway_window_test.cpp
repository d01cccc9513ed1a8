// Screen sharing on a Wayland desktop through the real desktop portal on headless sway, into a
// real call on Kamailio.
#include "tests/call/video/portal_desktop.h"

using namespace tarn::call;
using namespace tarn::call::test;

namespace {

// The real portal on headless sway: its prompt's cancel shares nothing and says so; the chosen
// output is shared where the compositor can cast. xdg-desktop-portal-wlr 0.7 casts only when
// the compositor offers DMA-BUF frames, which needs a DRM render node; without one its Start
// fails, and the share must then fail cleanly with the failure's toast.
TEST_F(ScreenCastOnSway, ThePromptsCancelSharesNothingAndTheChosenOutputIsShared) {
  const QString id = answeredVideoCall();
  ASSERT_FALSE(id.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_NE(show(id), nullptr);
  QSignalSpy notices(paneState(), &video::CallVideoState::notice);

  desktop->cancelPrompts(true);
  click(item(QStringLiteral("call-video-share")));
  ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }, 15s)) << "no word of the cancel";
  EXPECT_EQ(notices.front().value(0).toString(), QStringLiteral("call-share-cancelled"));
  EXPECT_EQ(notices.front().value(1).toString(), QStringLiteral("Screen sharing was cancelled"));
  EXPECT_FALSE(call(id)->screenSharing);
  EXPECT_TRUE(call(id)->video) << "the camera stays";
  EXPECT_NE(state().error, PhoneActionError::screenShare) << "a cancel is no failure";
  EXPECT_EQ(visibleItem(window->contentItem(), QStringLiteral("screen-share-picker")), nullptr)
      << "the portal's prompt chooses, not the app's chooser";

  desktop->cancelPrompts(false);
  click(item(QStringLiteral("call-video-share")));
  if (hasRenderNode()) {
    expectSharedToFarEnd(id);
    click(item(QStringLiteral("call-video-share")));
    expectCameraBack(id);
  } else {
    ASSERT_TRUE(waitUntil([&] { return state().error == PhoneActionError::screenShare; }, 20s))
        << "the portal's failure was not told";
    EXPECT_FALSE(call(id)->screenSharing);
    EXPECT_TRUE(call(id)->video);
  }
  EXPECT_EQ(notices.size(), 1);
  runTask(phone().actions().hangUp(id), 10s);
  EXPECT_TRUE(waitUntil([&] { return state().calls.isEmpty(); }, 10s));
}

}  // namespace
