// The status part of the tray menu, end to end: App's status tray fills the host's real tray
// menu over the status channel once the user's status has loaded, a chosen status or
// do-not-disturb span goes back to App and on to the stand-in server, the menu follows the
// status in force, and signing out empties the part.
#include "app/contacts/status_tray.h"
#include "app/platform/channels/channels.h"
#include "host/tray.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include "tests/support/test_folders.h"

using namespace tarn;
using test::waitUntil;

namespace {

QAction* named(const QMenu* menu, const QString& text) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

QStringList labels(const QMenu* menu) {
  QStringList out;
  if (!menu) return out;
  for (const QAction* a : menu->actions()) out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

class StatusTrayMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    session.signIn();
    session.server.clearRequests();
  }
  QList<QJsonObject> requests(const QString& method, const QString& path) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : session.server.requests())
      if (v["method"].toString() == method && v["path"].toString() == path) out.append(v.toObject());
    return out;
  }
  static QJsonObject bodyOf(const QJsonObject& request) {
    return QJsonDocument::fromJson(request["body_text"].toString().toUtf8()).object();
  }
  QMenu* statusMenu() {
    QAction* a = named(tray.menu(), "app.desktop.tray.status_menu");
    return a ? a->menu() : nullptr;
  }
  QMenu* dndMenu() {
    QAction* a = named(statusMenu(), "app.desktop.tray.st.dnd");
    return a ? a->menu() : nullptr;
  }
  // The entry's action, once the menu shows it.
  QAction* waitFor(const std::function<QMenu*()>& menu, const QString& label) {
    QAction* found = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (found = named(menu(), label)) != nullptr; })) << label.toStdString();
    return found;
  }
  bool checked(const QString& label) {
    const QAction* a = named(statusMenu(), label);
    return a && a->isCheckable() && a->isChecked();
  }

  test::SignedInSession session;
  platform::ChannelHub hub;
  QQuickWindow window;
  host::Tray tray{&window, hub};
};

TEST_F(StatusTrayMenu, AChosenStatusOrDoNotDisturbSpanReachesTheServerAndTheMenuFollows) {
  contacts::StatusTray statusTray(*session.container, hub);
  ASSERT_NE(waitFor([&] { return tray.menu(); }, "app.desktop.tray.status_menu"), nullptr);
  // The status part comes first; do-not-disturb is its own submenu, not a plain entry.
  EXPECT_EQ(labels(tray.menu()).mid(0, 2), (QStringList{"app.desktop.tray.status_menu", "-"}));
  EXPECT_EQ(labels(statusMenu()),
            (QStringList{"app.desktop.tray.st.available", "app.desktop.tray.st.away", "app.desktop.tray.st.lunch",
                         QString::fromUtf8("\U0001F3A7 Focus time"), "app.desktop.tray.st.dnd"}));
  EXPECT_EQ(labels(dndMenu()),
            (QStringList{"app.desktop.tray.dnd_1h", "app.desktop.tray.dnd_tomorrow", "app.desktop.tray.dnd_manual"}));
  EXPECT_TRUE(checked("app.desktop.tray.st.available"));

  named(statusMenu(), "app.desktop.tray.st.away")->trigger();
  ASSERT_TRUE(
      waitUntil([&] { return checked("app.desktop.tray.st.away") && !checked("app.desktop.tray.st.available"); }));
  ASSERT_EQ(requests("PATCH", "/api/v1/me/status").size(), 1);
  EXPECT_EQ(bodyOf(requests("PATCH", "/api/v1/me/status")[0]), (QJsonObject{{"status_id", "st-away"}}));
  ASSERT_TRUE(waitUntil([&] { return requests("PUT", "/api/v1/me/presence").size() == 1; }));
  EXPECT_EQ(bodyOf(requests("PUT", "/api/v1/me/presence")[0]), (QJsonObject{{"status", "away"}}));

  // "1 hour" is a temporary status of 3600 s; "until tomorrow" at 23:30 one of 8 h 30 min, at
  // 07:00 one of 25 h.
  struct Span {
    const char* entry;
    QTime at;
    int secs;
  };
  for (const Span& span : {Span{"app.desktop.tray.dnd_1h", QTime(12, 0), 3600},
                           Span{"app.desktop.tray.dnd_tomorrow", QTime(23, 30), 8 * 3600 + 1800},
                           Span{"app.desktop.tray.dnd_tomorrow", QTime(7, 0), 25 * 3600}}) {
    session.clock.setNow(QDateTime(QDate(2026, 12, 31), span.at, QTimeZone::systemTimeZone()));
    const int patches = requests("PATCH", "/api/v1/me/status").size();
    waitFor([&] { return dndMenu(); }, QString::fromLatin1(span.entry))->trigger();
    ASSERT_TRUE(waitUntil([&] { return requests("PATCH", "/api/v1/me/status").size() == patches + 1; }));
    const QJsonObject temporary = bodyOf(requests("PATCH", "/api/v1/me/status").last())["temporary"].toObject();
    EXPECT_EQ(temporary["status_id"].toString(), "st-dnd");
    EXPECT_EQ(temporary["duration_secs"].toInt(), span.secs) << span.at.toString().toStdString();
    // Do not disturb is in force: no plain entry is marked.
    ASSERT_TRUE(waitUntil([&] { return !checked("app.desktop.tray.st.away"); }));
    EXPECT_FALSE(checked("app.desktop.tray.st.available"));
  }
  ASSERT_TRUE(waitUntil([&] { return bodyOf(requests("PUT", "/api/v1/me/presence").last()).contains("until"); }));
  EXPECT_EQ(bodyOf(requests("PUT", "/api/v1/me/presence").last())["status"].toString(), "do_not_disturb");

  // "Until I turn it off" chooses the do-not-disturb status for good.
  waitFor([&] { return dndMenu(); }, "app.desktop.tray.dnd_manual")->trigger();
  ASSERT_TRUE(waitUntil([&] {
    return bodyOf(requests("PATCH", "/api/v1/me/status").last()) == QJsonObject{{"status_id", "st-dnd"}};
  }));

  // A refused change leaves the menu as it was (the chosen entry is not marked).
  session.server.setState({{"status.fail_patches", 1}});
  const int patches = requests("PATCH", "/api/v1/me/status").size();
  waitFor([&] { return statusMenu(); }, "app.desktop.tray.st.lunch")->trigger();
  ASSERT_TRUE(waitUntil([&] { return requests("PATCH", "/api/v1/me/status").size() == patches + 1; }));
  EXPECT_FALSE(checked("app.desktop.tray.st.lunch"));

  // Signed out, the part goes; Show and Quit stay.
  session.signOut();
  ASSERT_TRUE(waitUntil([&] { return statusMenu() == nullptr; }));
  EXPECT_EQ(labels(tray.menu()), (QStringList{"Show TarnPhone", "-", "Quit"}));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TARN_TEST_HARNESS", "1");
  ::testing::InitGoogleTest(&argc, argv);
  const tarn::test::RunFolders folders(argv[0]);
  QApplication app(argc, argv);  // the tray's menu is a widget
  return RUN_ALL_TESTS();
}
