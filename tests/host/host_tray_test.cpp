// The host's tray menu as App fills it over the tray plugin's channel: App's items (a submenu,
// separators, disabled entries) come before Show and Quit, malformed entries are left out, a
// chosen item goes back to App with its key, and the channel goes with the tray. The menu is
// there even where the desktop shows no tray (as on the offscreen platform here).
#include "host/tray.h"

#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include "tests/support/test_folders.h"

using tarn::host::Tray;
using tarn::platform::ChannelHub;
using tarn::test::runTask;

namespace {

const QString kChannel = QStringLiteral("com.quorvane.velk/plugins/tray");

QVariantMap item(const QString& key, const QString& label, bool disabled = false) {
  return {{"type", "normal"}, {"key", key}, {"label", label}, {"disabled", disabled}};
}

QStringList labels(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions()) out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

QAction* named(const QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

TEST(HostTray, AppItemsComeBeforeShowAndQuitAndAChoiceGoesBackToApp) {
  ChannelHub hub;
  QQuickWindow window;
  auto tray = std::make_unique<Tray>(&window, hub);
  EXPECT_EQ(labels(tray->menu()), (QStringList{"Show TarnPhone", "-", "Quit"}));
  EXPECT_EQ(runTask(hub.invoke(kChannel, "isAvailable")).toBool(), tray->isAvailable());
  EXPECT_THROW(runTask(hub.invoke(kChannel, "popUpContextMenu")), tarn::platform::ChannelNotImplemented);

  QVariantMap recents = item("recent.menu", "Recent");
  recents.insert("type", "submenu");
  recents.insert("items",
                 QVariantList{item("recent.call:+41440002020", QString::fromUtf8("\u2199 Dana")),
                              item("recent.call:", QString::fromUtf8("\u2197 sip:bob@example.com"), true),
                              QVariantMap{{"type", "separator"}, {"disabled", true}}, item("recent.all", "Show all")});
  const QVariantList items{recents, item("count.missed", "2 missed"), item("count.voicemail", ""),
                           QVariantMap{{"type", "radio"}, {"key", "x"}, {"label", "Odd"}}};
  (void)runTask(hub.invoke(kChannel, "setContextMenu", QVariantMap{{"items", items}}));
  // The entry without a label and the one of an unknown type are left out.
  EXPECT_EQ(labels(tray->menu()), (QStringList{"Recent", "2 missed", "-", "Show TarnPhone", "-", "Quit"}));
  const QMenu* sub = named(tray->menu(), "Recent")->menu();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(labels(sub), (QStringList{QString::fromUtf8("\u2199 Dana"), QString::fromUtf8("\u2197 sip:bob@example.com"),
                                      "-", "Show all"}));
  EXPECT_TRUE(sub->actions()[0]->isEnabled());
  EXPECT_FALSE(sub->actions()[1]->isEnabled());

  QStringList chosen;
  hub.setAppMethodHandler(kChannel, [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    if (method == u"onTrayMenuItemClick") chosen.append(args.toMap().value("key").toString());
    co_return QVariant();
  });
  named(tray->menu(), "2 missed")->trigger();
  sub->actions()[0]->trigger();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return chosen.size() == 2; }));
  EXPECT_EQ(chosen, (QStringList{"count.missed", "recent.call:+41440002020"}));

  // A marked entry keeps the mark App gave it when chosen: App's next items say what changed.
  QVariantMap marked = item("status.set:away", "Away");
  marked.insert("checked", false);
  (void)runTask(hub.invoke(kChannel, "setContextMenu", QVariantMap{{"items", QVariantList{marked}}}));
  QAction* away = named(tray->menu(), "Away");
  ASSERT_TRUE(away->isCheckable());
  away->trigger();
  EXPECT_FALSE(away->isChecked());
  ASSERT_TRUE(tarn::test::waitUntil([&] { return chosen.size() == 3; }));

  // Fewer items replace the old ones; none leave Show and Quit alone.
  (void)runTask(
      hub.invoke(kChannel, "setContextMenu", QVariantMap{{"items", QVariantList{item("count.missed", "1 missed")}}}));
  EXPECT_EQ(labels(tray->menu()), (QStringList{"1 missed", "-", "Show TarnPhone", "-", "Quit"}));
  (void)runTask(hub.invoke(kChannel, "setContextMenu", QVariantMap{{"items", QVariantList{}}}));
  EXPECT_EQ(labels(tray->menu()), (QStringList{"Show TarnPhone", "-", "Quit"}));

  // The channel goes with the tray: App's calls then take their defaults.
  tray.reset();
  EXPECT_FALSE(hub.hasMethodHandler(kChannel));
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  const tarn::test::RunFolders folders(argv[0]);
  QApplication app(argc, argv);  // the tray's menu is a widget
  return RUN_ALL_TESTS();
}
