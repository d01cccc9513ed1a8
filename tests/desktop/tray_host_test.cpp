// The root chain's tray layer hands the tray each revision of the run's texts while it is shown.
#include "app/desktop/shell/tray_host.h"
#include "app/platform/state/provider.h"
#include "app/registry/host_providers.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using tarn::desktop::TrayHostState;
using tarn::shell::trayTextRevisionProvider;

TEST(TrayHost, HandsTheTrayEachTextRevisionWhileShown) {
  tarn::platform::ProviderContainer container;
  TrayHostState host;
  host.setContainer(&container);
  EXPECT_FALSE(host.following());  // created with the flag off
  host.followTexts(4);
  EXPECT_EQ(container.read(trayTextRevisionProvider), 0);
  host.start();
  QSignalSpy following(&host, &TrayHostState::followingChanged);
  int changes = 0;
  tarn::platform::Subscription watching = container.listen(trayTextRevisionProvider, [&](const int&) { ++changes; });
  host.followTexts(4);
  host.followTexts(4);
  host.followTexts(5);
  EXPECT_EQ(container.read(trayTextRevisionProvider), 5);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(host.following());
  EXPECT_EQ(following.count(), 1);
  host.end();
  host.followTexts(6);
  EXPECT_EQ(container.read(trayTextRevisionProvider), 5);
}
