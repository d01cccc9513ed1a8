// The root chain's layers that keep state of their own: the observer scope follows the app's
// lifecycle until it ends; the call host's background flag changes only when it must.
#include "app/shell/root_layers.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/provider.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::shell;
using tarn::platform::AppLifecycle;
using tarn::platform::AppLifecycleHub;

TEST(RootLayers, CallHostKnowsWhenTheAppIsInTheBackground) {
  AppLifecycleHub hub;
  CallHostState host(&hub);
  EXPECT_FALSE(host.inBackground());  // created with the flag off
  host.start();
  QSignalSpy changed(&host, &CallHostState::backgroundChanged);
  hub.post(AppLifecycle::inactive);
  EXPECT_TRUE(host.inBackground());
  hub.post(AppLifecycle::hidden);  // still away: nothing new
  hub.post(AppLifecycle::paused);
  EXPECT_EQ(changed.count(), 1);
  hub.post(AppLifecycle::resumed);
  EXPECT_FALSE(host.inBackground());
  EXPECT_EQ(changed.count(), 2);
  host.end();
  hub.post(AppLifecycle::hidden);
  EXPECT_EQ(changed.count(), 2);
}

TEST(RootLayers, ObserverScopeFollowsTheLifecycleWhileShown) {
  AppLifecycleHub hub;
  hub.post(AppLifecycle::hidden);
  RootObserverScopeState scope(&hub);
  QStringList steps;
  QObject::connect(&scope, &tarn::platform::ScreenState::released, [&](const QString& s) { steps << s; });
  scope.start();
  EXPECT_EQ(scope.lifecycleName(), "hidden");
  hub.post(AppLifecycle::resumed);
  EXPECT_EQ(scope.lifecycleName(), "resumed");
  scope.end();
  EXPECT_EQ(steps, (QStringList{"observer:appLifecycle", "screenStep:end"}));
  hub.post(AppLifecycle::paused);
  EXPECT_EQ(scope.lifecycleName(), "resumed");
}
