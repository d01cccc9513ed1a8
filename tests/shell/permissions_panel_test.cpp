// What the permissions page answers for each desktop fact, and how it ends the onboarding.
#include "app/shell/permissions_panel.h"
#include "app/platform/screens/app_lifecycle.h"

#include <gtest/gtest.h>

namespace {

using namespace tarn::shell;
using tarn::types::AppPermission;
using tarn::types::AppPermissionStatus;

TEST(DesktopPermissionAnswer, AFactThatCannotBeQueriedIsNeverGranted) {
  struct Case {
    AppPermission permission;
    DesktopFacility fact;
    AppPermissionStatus status;
    const char* meaning;
  } cases[] = {
      {AppPermission::microphone, DesktopFacility::present, AppPermissionStatus::granted,
       "app.onboarding.permissions.microphone.present"},
      {AppPermission::microphone, DesktopFacility::absent, AppPermissionStatus::denied,
       "app.onboarding.permissions.microphone.absent"},
      {AppPermission::microphone, DesktopFacility::unknown, AppPermissionStatus::denied,
       "app.onboarding.permissions.microphone.unknown"},
      {AppPermission::notifications, DesktopFacility::present, AppPermissionStatus::granted,
       "app.onboarding.permissions.notifications.present"},
      {AppPermission::notifications, DesktopFacility::absent, AppPermissionStatus::denied,
       "app.onboarding.permissions.notifications.absent"},
      {AppPermission::notifications, DesktopFacility::unknown, AppPermissionStatus::denied,
       "app.onboarding.permissions.notifications.unknown"},
  };
  for (const Case& c : cases) {
    const DesktopPermissionAnswer a = desktopPermissionAnswer(c.permission, c.fact);
    EXPECT_EQ(a.status, c.status) << c.meaning;
    EXPECT_EQ(a.meaningKey, c.meaning);
  }
}

TEST(PermissionsPanelState, RowsFollowTheFactsAndContinueEndsTheOnboardingOnce) {
  DesktopFacility mic = DesktopFacility::present;
  int ended = 0;
  PermissionsPanelState panel(
      {[&](AppPermission p) { return p == AppPermission::microphone ? mic : DesktopFacility::unknown; }, true,
       [&] { ++ended; }});
  EXPECT_FALSE(panel.checked());
  EXPECT_EQ(panel.status(AppPermission::microphone), AppPermissionStatus::denied);  // before any check
  panel.checkAll();
  EXPECT_TRUE(panel.checked());
  ASSERT_EQ(panel.rows().items().size(), 2);
  EXPECT_EQ(panel.rows().items()[0].statusKey, "app.onboarding.permissions.status.granted");
  EXPECT_EQ(panel.rows().items()[1].statusKey, "app.onboarding.permissions.status.denied");
  EXPECT_EQ(ended, 0);  // the user reads the answers first
  mic = DesktopFacility::absent;
  panel.request(QStringLiteral("microphone"));
  EXPECT_EQ(panel.status(AppPermission::microphone), AppPermissionStatus::denied);
  panel.finish();
  panel.finish();
  EXPECT_EQ(ended, 1);
}

TEST(PermissionsPanelState, WithoutAProbeEverythingIsUnknown) {
  PermissionsPanelState panel({{}, false, {}});
  panel.checkAll();
  for (const PermissionRow& r : panel.rows().items()) EXPECT_EQ(r.status, "denied") << r.key.toStdString();
  panel.finish();  // no onboarding to end: nothing happens
}

TEST(PermissionsPanelState, ChecksAtItsStartAndOnEachReturnUntilItEnds) {
  tarn::platform::AppLifecycleHub hub;
  int probes = 0;
  PermissionsPanelState panel({[&](AppPermission) {
                                 ++probes;
                                 return DesktopFacility::present;
                               },
                               true,
                               {}},
                              nullptr, &hub);
  EXPECT_EQ(panel.kept(QStringLiteral("pending")), true);  // the due flag, read once at creation
  EXPECT_EQ(panel.kept(QStringLiteral("step")), 0);
  panel.start();
  EXPECT_TRUE(panel.checked());
  EXPECT_EQ(probes, 2);
  EXPECT_EQ(panel.kept(QStringLiteral("statuses")).toMap().value(QStringLiteral("microphone")), "granted");
  hub.post(tarn::platform::AppLifecycle::hidden);
  EXPECT_EQ(probes, 2);
  hub.post(tarn::platform::AppLifecycle::resumed);
  EXPECT_EQ(probes, 4);
  panel.end();
  hub.post(tarn::platform::AppLifecycle::hidden);
  hub.post(tarn::platform::AppLifecycle::resumed);
  EXPECT_EQ(probes, 4);
}

}  // namespace
