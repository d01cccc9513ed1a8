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
}

// A host without a dock: nothing fails, and the log says so once, not at every change.
QStringList& dockLines() {
  static QStringList lines;
  return lines;
}

TEST(DockPolicy, AHostWithoutADockIsToldOnce) {
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    if (m.startsWith(QStringLiteral("[desktop]"))) dockLines().append(m);
  });
  platform::ChannelHub bare;
  DockPolicy none(bare);
  none.setDockVisible(true);
  ASSERT_TRUE(test::waitUntil([&] { return !dockLines().isEmpty(); }));
  none.setDockVisible(false);
  none.showAboutPanel();
  none.setDockVisible(true);
  test::drainEvents();
  qInstallMessageHandler(previous);
  EXPECT_EQ(dockLines(),
            QStringList{QStringLiteral("[desktop] this desktop has no dock: its icon and panel stay as they are")});
}
