// The host's dock icon follows the main window, each change sent once; a refusal is logged.
#include "app/shell/dock_policy.h"

#include "tests/support/qt_test_support.h"

#include <QtGui/QWindow>

#include <gtest/gtest.h>

using namespace tarn;
using tarn::shell::DockPolicy;

namespace {

struct Host {
  platform::ChannelHub hub;
  QStringList calls;
  bool refuse = false;
  Host() {
    hub.setMethodHandler(shell::kDockChannelName,
                         [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                           calls.append(method + (args.isValid() ? u' ' + args.toString() : QString()));
                           if (refuse) throw platform::ChannelError(QStringLiteral("denied"), QStringLiteral("no"));
                           co_return QVariant();
                         });
  }
};

}  // namespace

TEST(DockPolicy, TheDockIconFollowsTheWindowAndEachValueIsSentOnce) {
  Host host;
  DockPolicy dock(host.hub);
  QWindow window;
  dock.follow(&window);  // starts hidden
  window.show();
  window.hide();
  window.show();
  dock.setDockVisible(true);  // already sent
  ASSERT_TRUE(test::waitUntil([&] { return host.calls.size() == 4; }));
  test::spin();
  EXPECT_EQ(host.calls, (QStringList{"setVisible false", "setVisible true", "setVisible false", "setVisible true"}));
}

TEST(DockPolicy, ARefusalIsLoggedAndTheValueStaysRemembered) {
  Host host;
  host.refuse = true;
  DockPolicy dock(host.hub);
  dock.setDockVisible(false);
  dock.setDockVisible(false);
  dock.showAboutPanel();
  ASSERT_TRUE(test::waitUntil([&] { return host.calls.size() == 2; }));
  test::spin();
  EXPECT_EQ(host.calls, (QStringList{"setVisible false", "about"}));
  // Without a dock on the host nothing fails either.
  platform::ChannelHub bare;
  DockPolicy none(bare);
  none.setDockVisible(true);
  none.showAboutPanel();
  test::spin();
}
