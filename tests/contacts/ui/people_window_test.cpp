// The people tab of the whole app in a real window against the stand-in server with 20,000
// colleagues: search, a row opened by keyboard and one by pointer, the person page's star, and
// a realtime presence change shown in the row and on the page. Screenshots (TARN_SCREENSHOT_DIR,
// else the output folder): tarn-people-<step>-<light|dark>-<width>.png.
#include "app/call/phone/call_placer.h"
#include "app/contacts/vip_callers.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/favourites.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/recents/recording_placer.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

class PeopleWindow : public tarn::test::SignInWindowTest {
 protected:
  void openPeople(int people = 20000) {
    server.setState({{"directory.generated", people}});
    start();
    clickAndType(QStringLiteral("signin-email"), QStringLiteral("demo@example.com"));
    clickAndType(QStringLiteral("signin-password"), QStringLiteral("demo"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
    window->resize(1440, 900);
    click(QStringLiteral("shell-tab-people"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-g-00013") != nullptr; },
                          std::chrono::seconds(30)));
  }
  tarn::platform::ProviderContainer& container() { return *tarn::platform::ViewModel::defaultContainer(); }
  void search(const QString& text) {
    QQuickItem* field = item(QStringLiteral("contacts-search"));
    ASSERT_NE(field, nullptr);
    field->setProperty("text", QString());
    click(QStringLiteral("contacts-search"));
    ASSERT_TRUE(focused(QStringLiteral("contacts-search")));
    typeKeys(text);
  }
};

TEST_F(PeopleWindow, SearchOpenAndStarByKeyboardAndPointer) {
  shotPrefix = QStringLiteral("people");
  openPeople();
  screenshots(QStringLiteral("list"));

  // Keyboard: search, Down into the list, Enter opens the person.
  window->resize(1440, 900);
  search(QStringLiteral("00013"));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-g-00002") == nullptr; }));
  ASSERT_TRUE(shown(QStringLiteral("team-row-g-00013")));
  key(Qt::Key_Down);
  QQuickItem* list = item(QStringLiteral("people-list"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); })) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("person-page")));
  EXPECT_EQ(textOf(QStringLiteral("person-name")), "Person 00013");
  EXPECT_EQ(textOf(QStringLiteral("person-extension")), "10012");

  // A realtime change reaches the row and the page in place.
  container()
      .readNotifier(tarn::contacts::directoryPresenceProvider)
      .onFrame(QStringLiteral(R"({"op":"event","event":{"type":"presence.changed","data":)"
                              R"({"user_id":"g-00013","status":"do_not_disturb","note":"Focus time"}}})"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("person-presence")).contains("Do not disturb"); }));
  EXPECT_TRUE(textOf(QStringLiteral("person-presence")).contains("Focus time"));
  EXPECT_TRUE(textOf(QStringLiteral("team-status-g-00013")).contains("Do not disturb"));

  // Pointer: the star of the page, written to the server with its version.
  click(QStringLiteral("person-star"));
  ASSERT_TRUE(waitUntil([&] {
    return container().read(tarn::contacts::favouritesProvider).isColleague("g-00013") &&
           !container().read(tarn::contacts::favouritesProvider).pending;
  }));
  const QJsonArray stored = server.state().value("favourites.items.u-demo").toArray();
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0]["id"].toString(), "g-00013");

  // The page's VIP switch puts the colleague's number among the VIP callers.
  click(QStringLiteral("contact-vip"));
  ASSERT_TRUE(waitUntil(
      [&] { return server.requests().size() > 0 && item(QStringLiteral("contact-vip"))->property("value").toBool(); }));
  ASSERT_TRUE(
      waitUntil([&] { return container().read(tarn::contacts::vipCallersProvider).callers == QStringList{"10012"}; }));

  // Available on mobile with an emoji and a note: the row's phone badge and the avatar's emoji,
  // whose tooltip is the note.
  container()
      .readNotifier(tarn::contacts::directoryPresenceProvider)
      .onFrame(QStringLiteral(R"({"op":"event","event":{"type":"presence.changed","data":)"
                              R"({"user_id":"g-00013","status":"available","mobile":true,)"
                              R"("emoji":"🌴","note":"Back at three"}}})"));
  ASSERT_TRUE(shown(QStringLiteral("team-mobile-g-00013")));
  ASSERT_TRUE(shown(QStringLiteral("team-status-emoji-g-00013")));
  QQuickItem* badge = item(QStringLiteral("team-status-emoji-g-00013"));
  QTest::mouseMove(window, badge->mapToScene(QPointF(badge->width() / 2, badge->height() / 2)).toPoint());
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* tip = visibleItem(window->contentItem(), "tarn-tooltip");
    return tip && tip->property("text").toString() == QStringLiteral("🌴 Back at three");
  }));
  QTest::mouseMove(window, QPoint(window->width() - 4, window->height() - 4));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "tarn-tooltip") == nullptr; }));

  // Every look; a change of width lays the home screen out anew, and the search and the
  // person stay (over the list when narrow, beside it when wide).
  screenshots(QStringLiteral("person"));
  ASSERT_TRUE(shown(QStringLiteral("person-page")));
  EXPECT_EQ(textOf(QStringLiteral("person-name")), "Person 00013");
  EXPECT_EQ(textOf(QStringLiteral("contacts-search")), "00013");

  // Pointer: another row opens its page; Escape closes it.
  search(QStringLiteral("00002"));
  ASSERT_TRUE(shown(QStringLiteral("team-row-g-00002")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-g-00013") == nullptr; }));
  click(QStringLiteral("team-row-g-00002"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("person-name")) == "Person 00002"; }));
  EXPECT_TRUE(textOf(QStringLiteral("person-presence")).contains("Away"));
  screenshot(QStringLiteral("person-pointer-light-1440"));
  key(Qt::Key_Escape);
  EXPECT_TRUE(gone(QStringLiteral("person-page")));
}

}  // namespace

// The colleague page's actions: call, video call, leave a voicemail with the server's code and
// copy the extension by pointer, then the message action by keyboard opens the direct chat.
TEST_F(PeopleWindow, TheColleaguePageCallsLeavesAVoicemailCopiesAndOpensTheChat) {
  shotPrefix = QStringLiteral("people");
  openPeople();
  auto placer = std::make_shared<tarn::test::RecordingPlacer>(tarn::test::RecordingPlacer::Video::marked);
  container().readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);
  search(QStringLiteral("00013"));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "team-row-g-00002") == nullptr; }));
  click(QStringLiteral("team-row-g-00013"));
  ASSERT_TRUE(shown(QStringLiteral("person-page")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("person-extension")) == "10012"; }));
  ASSERT_TRUE(shown(QStringLiteral("team-detail-message")));
  screenshots(QStringLiteral("colleague-actions"));
  window->resize(1440, 900);

  click(QStringLiteral("team-detail-call"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 1; }));
  click(QStringLiteral("team-detail-video"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 2; }));
  // The stand-in's codes are prefix "*" and "88".
  click(QStringLiteral("team-detail-voicemail"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 3; }));
  EXPECT_EQ(placer->dialled, (QStringList{"10012", "10012 video", "*88*10012"}));
  click(QStringLiteral("team-detail-copy"));
  ASSERT_TRUE(toastSays("Number copied"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("10012"));

  // Not among the personal contacts yet: the form for a new one, filled from the colleague.
  click(QStringLiteral("team-detail-add-contact"));
  ASSERT_TRUE(shown(QStringLiteral("contact-editor")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-phone-input")) == "10012"; }));
  EXPECT_EQ(textOf(QStringLiteral("contact-first-input")), "Person");
  EXPECT_EQ(textOf(QStringLiteral("contact-last-input")), "00013");
  EXPECT_TRUE(location().startsWith("/contacts/personal/new")) << location().toStdString();
  ASSERT_TRUE(shell->router().pop());
  ASSERT_TRUE(gone(QStringLiteral("contact-editor")));
  ASSERT_TRUE(shown(QStringLiteral("team-detail-call")));

  // By keyboard: Tab to the message action, Space opens the direct room with the colleague.
  item(QStringLiteral("team-detail-call"))->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("team-detail-call")));
  ASSERT_TRUE(tabTo(QStringLiteral("team-detail-message"), 4)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return location().startsWith("/chat/room-dm-"); }, std::chrono::seconds(10)))
      << location().toStdString();
}

TEST_F(PeopleWindow, TheColleagueListPulledDownOrRefreshedByKeyReadsTheDirectoryAgainAndSaysWhenItCannot) {
  shotPrefix = QStringLiteral("people-refresh");
  openPeople(400);
  const auto directoryRequests = [&] {
    return server.control("GET", QStringLiteral("state"))
        .toObject()
        .value(QStringLiteral("directory.requests"))
        .toInt();
  };
  const auto refreshing = [&] { return item(QStringLiteral("contacts-refresh"))->property("refreshing").toBool(); };

  // By pointer: the directory is read again, the rows stay while it loads.
  int before = directoryRequests();
  ASSERT_NO_FATAL_FAILURE(dragDown(QStringLiteral("people-list"), 40, 16));
  ASSERT_TRUE(shown(QStringLiteral("tarn-refresh-indicator")));
  screenshots(QStringLiteral("pulled"));
  ASSERT_TRUE(waitUntil([&] { return directoryRequests() > before; }));
  ASSERT_TRUE(waitUntil([&] { return !refreshing(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(shown(QStringLiteral("team-row-g-00013")));

  // A directory that cannot be read (the load and both of its retries fail): the toast, and the
  // list keeps what it shows.
  server.addFault(QJsonObject{{"path", "/api/v1/directory/people"}, {"mode", "fail"}, {"status", 500}, {"count", 3}});
  ASSERT_NO_FATAL_FAILURE(dragDown(QStringLiteral("people-list"), 40, 16));
  ASSERT_TRUE(toastSays("The list could not be refreshed.", std::chrono::seconds(30)));
  EXPECT_FALSE(refreshing());
  EXPECT_TRUE(shown(QStringLiteral("team-row-g-00013")));

  // By keyboard: F5.
  before = directoryRequests();
  key(Qt::Key_F5);
  ASSERT_TRUE(waitUntil([&] { return directoryRequests() > before; }));
  ASSERT_TRUE(waitUntil([&] { return !refreshing(); }, std::chrono::seconds(30)));
}
