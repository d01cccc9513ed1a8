// Push-to-talk's and the Google view's hooks on the return to the front: what runs on which
// lifecycle change, and nothing once the owner is gone.
#include "app/platform/screens/resume_hooks.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <optional>

using namespace tarn::platform;

namespace {

TEST(ResumeHooks, PushToTalkAnnouncesItsChannelOnlyWhenComingBackFromTheBackground) {
  AppLifecycleHub hub;
  bool background = true;
  bool channel = true;
  QStringList seen;
  std::optional<Subscription> hook = installPttResumeHook(hub, {[&] { return background; },
                                                                [&] {
                                                                  background = false;
                                                                  seen << "front";
                                                                },
                                                                [&] { return channel; }, [&] { seen << "announce"; }});
  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::paused);
  EXPECT_TRUE(seen.isEmpty());  // other states do nothing here
  hub.post(AppLifecycle::resumed);
  EXPECT_EQ(seen, (QStringList{"front", "announce"}));

  // Not marked as in the background: nothing; no active channel: only back in the front.
  seen.clear();
  hub.post(AppLifecycle::inactive);
  hub.post(AppLifecycle::resumed);
  EXPECT_TRUE(seen.isEmpty());
  background = true;
  channel = false;
  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::resumed);
  EXPECT_EQ(seen, QStringList{"front"});

  hook->cancel();
  background = true;
  seen.clear();
  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::resumed);
  EXPECT_TRUE(seen.isEmpty());
}

TEST(ResumeHooks, TheGoogleViewAsksForItsStatusAgainOnlyAfterOpeningTheBrowser) {
  AppLifecycleHub hub;
  int asked = 0;
  {
    GoogleStatusRecheck recheck(hub, [&] { ++asked; });
    hub.post(AppLifecycle::hidden);
    hub.post(AppLifecycle::resumed);
    EXPECT_EQ(asked, 0);
    recheck.markOpened();
    hub.post(AppLifecycle::paused);
    EXPECT_EQ(asked, 0);
    hub.post(AppLifecycle::resumed);
    EXPECT_EQ(asked, 1);
  }
  // The view is gone: its hook with it.
  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::resumed);
  EXPECT_EQ(asked, 1);
}

}  // namespace
