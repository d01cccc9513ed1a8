// The status part of the tray menu, end to end: App's status tray puts its part on the tray
// menu board once the user's status has loaded, a chosen status or do-not-disturb span goes
// back to it and on to the stand-in server, the part follows the status in force, and signing
// out empties it.
#include "app/contacts/status_tray.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/tray_menu_part.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include "tests/support/test_folders.h"

using namespace tarn;
using test::waitUntil;

namespace {

// An entry of the part, by its label.
QVariantMap named(const QVariantList& items, const QString& label) {
  for (const QVariant& v : items)
    if (v.toMap().value("label").toString() == label) return v.toMap();
  return {};
}

QStringList labels(const QVariantList& items) {
  QStringList out;
  for (const QVariant& v : items)
    out.append(v.toMap().value("type").toString() == u"separator" ? QStringLiteral("-")
                                                                  : v.toMap().value("label").toString());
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
  QVariantList part() { return board->group(platform::TrayGroup::status); }
  QVariantList statusMenu() { return named(part(), "app.desktop.tray.status_menu").value("items").toList(); }
  QVariantList dndMenu() { return named(statusMenu(), "app.desktop.tray.st.dnd").value("items").toList(); }
  // Chooses the entry once the menu shows it.
  void choose(const std::function<QVariantList()>& menu, const QString& label) {
    QVariantMap found;
    EXPECT_TRUE(waitUntil([&] { return !(found = named(menu(), label)).isEmpty(); })) << label.toStdString();
    EXPECT_TRUE(board->choose(found.value("key").toString()));
  }
  bool checked(const QString& label) { return named(statusMenu(), label).value("checked").toBool(); }

  test::SignedInSession session;
  platform::ChannelHub hub;
  std::shared_ptr<platform::TrayMenuBoard> board = session.container->read(platform::trayMenuBoardProvider);
};

TEST_F(StatusTrayMenu, AChosenStatusOrDoNotDisturbSpanReachesTheServerAndTheMenuFollows) {
  contacts::StatusTray statusTray(*session.container, hub);
  ASSERT_TRUE(waitUntil([&] { return !statusMenu().isEmpty(); }));
  // Do-not-disturb is its own submenu, not a plain entry.
  EXPECT_EQ(labels(part()), (QStringList{"app.desktop.tray.status_menu"}));
  EXPECT_EQ(labels(statusMenu()),
            (QStringList{"app.desktop.tray.st.available", "app.desktop.tray.st.away", "app.desktop.tray.st.lunch",
                         QString::fromUtf8("\U0001F3A7 Focus time"), "app.desktop.tray.st.dnd"}));
  EXPECT_EQ(labels(dndMenu()),
            (QStringList{"app.desktop.tray.dnd_1h", "app.desktop.tray.dnd_tomorrow", "app.desktop.tray.dnd_manual"}));
  EXPECT_TRUE(checked("app.desktop.tray.st.available"));
  EXPECT_EQ(board->presence(), "available");

  choose([&] { return statusMenu(); }, "app.desktop.tray.st.away");
  ASSERT_TRUE(
      waitUntil([&] { return checked("app.desktop.tray.st.away") && !checked("app.desktop.tray.st.available"); }));
  EXPECT_EQ(board->presence(), "away");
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
    choose([&] { return dndMenu(); }, QString::fromLatin1(span.entry));
    ASSERT_TRUE(waitUntil([&] { return requests("PATCH", "/api/v1/me/status").size() == patches + 1; }));
    const QJsonObject temporary = bodyOf(requests("PATCH", "/api/v1/me/status").last())["temporary"].toObject();
    EXPECT_EQ(temporary["status_id"].toString(), "st-dnd");
    EXPECT_EQ(temporary["duration_secs"].toInt(), span.secs) << span.at.toString().toStdString();
    // Do not disturb is in force: no plain entry is marked.
    ASSERT_TRUE(waitUntil([&] { return !checked("app.desktop.tray.st.away"); }));
    EXPECT_FALSE(checked("app.desktop.tray.st.available"));
    EXPECT_EQ(board->presence(), "dnd");
  }
  ASSERT_TRUE(waitUntil([&] { return bodyOf(requests("PUT", "/api/v1/me/presence").last()).contains("until"); }));
  EXPECT_EQ(bodyOf(requests("PUT", "/api/v1/me/presence").last())["status"].toString(), "do_not_disturb");

  // "Until I turn it off" chooses the do-not-disturb status for good.
  choose([&] { return dndMenu(); }, "app.desktop.tray.dnd_manual");
  ASSERT_TRUE(waitUntil([&] {
    return bodyOf(requests("PATCH", "/api/v1/me/status").last()) == QJsonObject{{"status_id", "st-dnd"}};
  }));

  // A refused change leaves the menu as it was (the chosen entry is not marked).
  session.server.setState({{"status.fail_patches", 1}});
  const int patches = requests("PATCH", "/api/v1/me/status").size();
  choose([&] { return statusMenu(); }, "app.desktop.tray.st.lunch");
  ASSERT_TRUE(waitUntil([&] { return requests("PATCH", "/api/v1/me/status").size() == patches + 1; }));
  EXPECT_FALSE(checked("app.desktop.tray.st.lunch"));

  // Signed out, the part is empty.
  session.signOut();
  ASSERT_TRUE(waitUntil([&] { return part().isEmpty(); }));
  EXPECT_EQ(board->presence(), "");
}

// The tray icon's presence for the status in force, built-in kinds and custom ones.
TEST(TrayPresenceForStatus, ByKindAndACustomStatusByItsEffectivePresence) {
  struct Case {
    const char* kind;
    const char* effective;
    const char* presence;
  };
  for (const Case& c :
       {Case{"available", "available", "available"}, Case{"away", "away", "away"}, Case{"lunch", "away", "away"},
        Case{"business_trip", "away", "away"}, Case{"dnd", "busy", "dnd"}, Case{"custom", "busy", "dnd"},
        Case{"custom", "away", "away"}, Case{"custom", "available", "available"}, Case{"custom", "purple", ""}}) {
    contacts::StatusDefinition d;
    d.id = QStringLiteral("st-1");
    d.kind = QString::fromLatin1(c.kind);
    d.effectivePresence = QString::fromLatin1(c.effective);
    contacts::StatusState state;
    state.currentStatusId = d.id;
    state.statuses = {d};
    contacts::MyStatusView view;
    view.loading = false;
    view.value = state;
    EXPECT_EQ(contacts::trayPresenceForStatus(view), QString::fromLatin1(c.presence)) << c.kind << " " << c.effective;
  }
  // A temporary status wins over the current one; nothing loaded is none.
  contacts::StatusState state;
  contacts::StatusDefinition away, dnd;
  away.id = QStringLiteral("a");
  away.kind = QStringLiteral("away");
  dnd.id = QStringLiteral("d");
  dnd.kind = QStringLiteral("dnd");
  state.statuses = {away, dnd};
  state.currentStatusId = QStringLiteral("a");
  state.temporary = contacts::TemporaryStatus{QStringLiteral("d"), QDateTime::currentDateTimeUtc()};
  EXPECT_EQ(contacts::trayPresenceForStatus(contacts::MyStatusView{false, {}, state}), "dnd");
  EXPECT_EQ(contacts::trayPresenceForStatus(contacts::MyStatusView{}), "");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TARN_TEST_HARNESS", "1");
  ::testing::InitGoogleTest(&argc, argv);
  const tarn::test::RunFolders folders(argv[0]);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
