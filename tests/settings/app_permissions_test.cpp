// The app's permissions over a host's permission service and its full-screen channel: the
// service's statuses mapped, the full-screen permission read and opened over the channel with
// the app's settings page as the fallback, a blocked permission sent to its settings page, and
// the desktop, which serves neither and whose failures the row action swallows.
#include "app/settings/permissions/app_permissions.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

using namespace tarn::settings;
using tarn::platform::ChannelHub;
using tarn::test::runTask;
using tarn::types::AppPermission;
using tarn::types::AppPermissionStatus;

namespace {

// A mobile host's permission service: answers as told and records what it was asked.
class HostService : public PermissionService {
 public:
  QCoro::Task<PlatformPermissionStatus> status(AppPermission) override {
    calls << QStringLiteral("status");
    co_return current;
  }
  QCoro::Task<std::optional<PlatformPermissionStatus>> request(AppPermission) override {
    calls << QStringLiteral("request");
    co_return requested;
  }
  QCoro::Task<std::optional<bool>> openAppSettings() override {
    calls << QStringLiteral("openAppSettings");
    if (settingsFail) throw std::runtime_error("no settings app");
    co_return true;
  }
  PlatformPermissionStatus current = PlatformPermissionStatus::denied;
  std::optional<PlatformPermissionStatus> requested;
  bool settingsFail = false;
  QStringList calls;
};

// The host's full-screen channel: "none" serves no handler, "error" fails every call.
void serveFullScreen(ChannelHub& hub, const QString& how, QStringList& calls) {
  if (how == u"none") return;
  hub.setMethodHandler(QString::fromLatin1(kPermissionsChannel),
                       [how, &calls](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                         calls << method;
                         if (how == u"error")
                           throw tarn::platform::ChannelError(QStringLiteral("failed"), QStringLiteral("host"));
                         if (method == u"canUseFullScreenIntent") co_return how == u"allowed";
                         co_return QVariant();
                       });
}

}  // namespace

TEST(AppPermissions, TheServicesStatusesMapToTheAppsThree) {
  const std::pair<PlatformPermissionStatus, std::optional<AppPermissionStatus>> cases[] = {
      {PlatformPermissionStatus::granted, AppPermissionStatus::granted},
      {PlatformPermissionStatus::limited, AppPermissionStatus::granted},
      {PlatformPermissionStatus::provisional, AppPermissionStatus::granted},
      {PlatformPermissionStatus::denied, AppPermissionStatus::denied},
      {PlatformPermissionStatus::permanentlyDenied, AppPermissionStatus::blocked},
      {PlatformPermissionStatus::restricted, AppPermissionStatus::blocked},
      {PlatformPermissionStatus::unknown, std::nullopt},
  };
  for (const auto& [given, want] : cases) EXPECT_EQ(appPermissionStatusOf(given), want) << int(given);

  // A request the service names no status for counts as denied; an unknown one too.
  HostService service;
  ChannelHub hub;
  AppPermissions permissions(service, hub);
  EXPECT_EQ(runTask(permissions.request(AppPermission::microphone)), AppPermissionStatus::denied);
  service.requested = PlatformPermissionStatus::limited;
  EXPECT_EQ(runTask(permissions.request(AppPermission::microphone)), AppPermissionStatus::granted);
  service.current = PlatformPermissionStatus::unknown;
  EXPECT_EQ(runTask(permissions.status(AppPermission::bluetooth)), AppPermissionStatus::denied);
}

TEST(AppPermissions, TheFullScreenPermissionGoesThroughTheHostsChannelWithTheAppsPageAsFallback) {
  struct Case {
    const char* channel;
    AppPermissionStatus status;
    QStringList channelCalls;  // of a request
    QStringList serviceCalls;
  };
  const Case cases[] = {
      {"allowed", AppPermissionStatus::granted, {"openFullScreenIntentSettings", "canUseFullScreenIntent"}, {}},
      {"refused", AppPermissionStatus::denied, {"openFullScreenIntentSettings", "canUseFullScreenIntent"}, {}},
      {"error",
       AppPermissionStatus::denied,
       {"openFullScreenIntentSettings", "canUseFullScreenIntent"},
       {"openAppSettings"}},
      {"none", AppPermissionStatus::denied, {}, {"openAppSettings"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    HostService service;
    ChannelHub hub;
    QStringList channelCalls;
    serveFullScreen(hub, QString::fromLatin1(c.channel), channelCalls);
    AppPermissions permissions(service, hub);
    EXPECT_EQ(runTask(permissions.request(AppPermission::fullScreenIntent)), c.status);
    EXPECT_EQ(channelCalls, c.channelCalls);
    EXPECT_EQ(service.calls, c.serviceCalls);  // never the service's own status or request
  }
}

TEST(AppPermissions, TheRowActionOpensTheSettingsOfABlockedPermissionAndAsksTheOthers) {
  HostService service;
  ChannelHub hub;
  AppPermissions permissions(service, hub);
  service.requested = PlatformPermissionStatus::granted;
  EXPECT_EQ(runTask(requestAppPermission(permissions, AppPermission::microphone, AppPermissionStatus::blocked)),
            std::nullopt);
  EXPECT_EQ(service.calls, QStringList{"openAppSettings"});
  EXPECT_EQ(runTask(requestAppPermission(permissions, AppPermission::microphone, AppPermissionStatus::denied)),
            AppPermissionStatus::granted);
  EXPECT_EQ(runTask(requestAppPermission(permissions, AppPermission::notifications, std::nullopt)),
            AppPermissionStatus::granted);
  EXPECT_EQ(service.calls, (QStringList{"openAppSettings", "request", "request"}));
  // A settings page that cannot open is swallowed by the action.
  service.settingsFail = true;
  EXPECT_EQ(runTask(requestAppPermission(permissions, AppPermission::bluetooth, AppPermissionStatus::blocked)),
            std::nullopt);
}

// This desktop host: no permission service and no full-screen channel. The full-screen status is
// denied; every other call fails, and the row action swallows each failure.
TEST(AppPermissions, OnTheDesktopTheFullScreenPermissionIsDeniedAndTheRowActionsDoNothing) {
  NullPermissionService service;
  ChannelHub hub;
  AppPermissions permissions(service, hub);
  EXPECT_EQ(runTask(permissions.status(AppPermission::fullScreenIntent)), AppPermissionStatus::denied);
  EXPECT_THROW(runTask(permissions.status(AppPermission::microphone)), tarn::platform::ChannelNotImplemented);
  EXPECT_THROW(runTask(permissions.openSettingsFor(AppPermission::fullScreenIntent)),
               tarn::platform::ChannelNotImplemented);
  for (const AppPermission p :
       {AppPermission::microphone, AppPermission::notifications, AppPermission::fullScreenIntent,
        AppPermission::batteryOptimization, AppPermission::bluetooth})
    for (const auto known : {std::optional<AppPermissionStatus>(), std::optional(AppPermissionStatus::blocked)})
      EXPECT_EQ(runTask(requestAppPermission(permissions, p, known)), std::nullopt) << int(p);
}
