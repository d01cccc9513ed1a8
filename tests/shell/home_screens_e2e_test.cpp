// The home screens as a new user meets them, in the running app against the stand-in server: a
// search that ignores accents, Esc leaving a settings page, the conversations ordered by their
// last message, the new-group form scrolling to its Start button, a late banner that does not
// move the page under the pointer, the sign-out that asks while writes wait to be sent, and
// menus, tooltips and the keypad kept whole in a small window.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/core/accounts/account_services.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QJsonObject>

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

class HomeScreensEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  HomeScreensEndToEnd() { shotPrefix = QStringLiteral("home-screens"); }
  qreal sceneY(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->mapToScene(QPointF(0, 0)).y() : -1;
  }
  // Signed in at this size, the new-conversation sheet on its group side with these colleagues
  // picked and the name "Night" typed.
  void newGroupWith(QSize size, const QStringList& people) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(size);
    click("shell-tab-messages");
    click("messages-new");
    click("messages-new-chat");
    QQuickItem* kind = item("chat-kind");
    ASSERT_NE(kind, nullptr);
    ASSERT_TRUE(steady(QStringLiteral("chat-kind")));
    clickAt(kind->mapToScene(QPointF(kind->width() * 0.75, kind->height() / 2)));
    for (const QString& person : people) {
      ASSERT_TRUE(shown("chat-person-" + person));
      click("chat-person-" + person);
    }
    click("chat-next");
    clickAndType("chat-group-name-input", QStringLiteral("Night"));
  }
  void hover(QPointF scenePoint) {
    QTest::mouseMove(window, scenePoint.toPoint());
    EXPECT_TRUE(settle());
  }
  // A write made while the server is away: it waits in the outbox.
  void queueWrite() {
    takeServerAway();
    auto client = shell->accountServices().mainClients().main;
    auto send = client->request(QStringLiteral("POST"), server.baseUrl() + "/api/v1/chat/rooms/room-ops/messages",
                                tarn::platform::RequestBody(QJsonObject{{"body", "later"}, {"client_id", "c-later"}}));
    (void)tarn::test::runTask(std::move(send));
  }
};

}  // namespace

TEST_F(HomeScreensEndToEnd, ThePeopleSearchIgnoresAccentsAndSaysNothingFoundOnlyWithoutHits) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-people");
  ASSERT_TRUE(shown("people-list"));
  clickAndType("contacts-search", QStringLiteral("ines"));
  ASSERT_TRUE(shown("team-row-u-ines"));
  EXPECT_TRUE(gone("team-row-u-zoe"));
  // The integrations found nobody, but the list did: no "nothing found" under the hit.
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the integrations' answer for the search"), [&] {
    QQuickItem* section = visibleItem(window->contentItem(), QStringLiteral("contacts-external"));
    for (QObject* o : section ? section->children() : QObjectList())
      if (o->property("nothingFound").isValid())
        return o->property("query").toString() == QStringLiteral("ines") && o->property("nothingFound").toBool() &&
               !o->property("loading").toBool();
    return false;
  }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(visibleItem(window->contentItem(), "contacts-external-empty"), nullptr);
  screenshots(QStringLiteral("search-ines"));
}

TEST_F(HomeScreensEndToEnd, EscLeavesMyStatusByKeyboardAndTheBackButtonByPointer) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-people");
  click("people-my-status");
  ASSERT_TRUE(at(QStringLiteral("/settings/my-status")));
  ASSERT_TRUE(shown("my-status-page"));
  ASSERT_TRUE(settle());
  screenshots(QStringLiteral("my-status"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at(QStringLiteral("/home"))) << location().toStdString();
  click("people-my-status");
  ASSERT_TRUE(at(QStringLiteral("/settings/my-status")));
  ASSERT_TRUE(settle());
  click("page-back");
  ASSERT_TRUE(at(QStringLiteral("/home"))) << location().toStdString();
}

TEST_F(HomeScreensEndToEnd, ConversationsAreOrderedAndDatedByTheirLastMessage) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-messages");
  ASSERT_TRUE(shown("row-team-room-ops"));
  ASSERT_TRUE(shown("row-team-room-dm-ann"));
  // Ops was made first but spoke last: it comes first, dated by its last message (waited for: on
  // a loaded machine both rows can show before the list is laid out in its final order).
  EXPECT_TRUE(waitUntil([&] { return sceneY("row-team-room-ops") < sceneY("row-team-room-dm-ann"); }))
      << sceneY("row-team-room-ops") << " " << sceneY("row-team-room-dm-ann");
  QQuickItem* ops = item("row-team-room-ops");
  ASSERT_NE(ops, nullptr);
  EXPECT_TRUE(ops->property("meta").toString().contains(QStringLiteral("1 Mar")))
      << ops->property("meta").toString().toStdString();
  screenshots(QStringLiteral("rooms"));
}

TEST_F(HomeScreensEndToEnd, TheNewGroupFormScrollsToStartWithItsRulesOpen) {
  // Short enough that the form with its rules open does not fit.
  ASSERT_NO_FATAL_FAILURE(newGroupWith(QSize(1440, 600), {QStringLiteral("u-anna")}));
  click("chat-new-advanced");
  ASSERT_TRUE(shown("chat-new-visibility"));
  QQuickItem* scroll = item("chat-new-scroll");
  ASSERT_NE(scroll, nullptr);
  ASSERT_TRUE(waitUntil([&] { return scroll->property("contentHeight").toReal() > scroll->height(); }));
  // Start stays inside the window, and the rules below the fold scroll into view by keyboard.
  QQuickItem* startButton = item("chat-start");
  ASSERT_NE(startButton, nullptr);
  const QPointF bottom = startButton->mapToScene(QPointF(0, startButton->height()));
  EXPECT_LE(bottom.y(), window->height());
  ASSERT_TRUE(tabTo(QStringLiteral("chat-new-description-input"), 20)) << focusName().toStdString();
  for (int i = 0; i < 8 && scroll->property("contentY").toReal() <= 0; ++i) key(Qt::Key_Tab);
  EXPECT_GT(scroll->property("contentY").toReal(), 0);
  screenshot(QStringLiteral("new-group-advanced-light-1440x600"));
  key(Qt::Key_Escape);
}

// A new group names its members by their names, never by their user ids ("u-anna, u-zoe").
TEST_F(HomeScreensEndToEnd, ANewGroupNamesItsMembersNotTheirIds) {
  ASSERT_NO_FATAL_FAILURE(newGroupWith(QSize(1440, 860), {QStringLiteral("u-anna"), QStringLiteral("u-zoe")}));
  click("chat-start");
  ASSERT_TRUE(shown("chat-room-screen"));
  ASSERT_TRUE(waitUntil([&] { return textOf("chat-thread-status") == u"Anna Berg, Zoë Clarke, you"; }))
      << textOf("chat-thread-status").toStdString();
  EXPECT_FALSE(textOf("chat-thread-status").contains(u"u-"));
  screenshots(QStringLiteral("new-group-members"));
}

TEST_F(HomeScreensEndToEnd, ALateBannerDoesNotMoveThePageUnderThePointer) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-calls");
  ASSERT_TRUE(shown("calls-seg-all"));
  QQuickItem* section = item("shell-section-calls");
  ASSERT_NE(section, nullptr);
  hover(section->mapToScene(QPointF(section->width() / 2, 120)));
  const qreal before = section->mapToScene(QPointF(0, 0)).y();
  queueWrite();
  ASSERT_TRUE(shown("outbox-pending-all"));
  // Were the page to make room, it would move until the banner is in: once it stands, it stands.
  ASSERT_TRUE(steady(QStringLiteral("shell-section-calls")));
  EXPECT_EQ(section->mapToScene(QPointF(0, 0)).y(), before);
  screenshot(QStringLiteral("banner-under-pointer"));
  // The pointer goes to the tabs: the page makes room below the banner.
  QQuickItem* tab = item("shell-tab-keypad");
  ASSERT_NE(tab, nullptr);
  hover(tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)));
  QQuickItem* strip = item("shell-status-strip");
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(waitUntil([&] {
    return section->mapToScene(QPointF(0, 0)).y() >= strip->mapToScene(QPointF(0, strip->height())).y() - 0.5;
  }));
  screenshots(QStringLiteral("banner-settled"));
  server.setAvailable(true);
}

TEST_F(HomeScreensEndToEnd, SigningOutAsksWhileAMessageWaitsToBeSent) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  queueWrite();
  ASSERT_TRUE(shown("outbox-pending-all"));
  click("shell-sign-out");
  ASSERT_TRUE(shown("account-confirm-message"));
  EXPECT_EQ(textOf("account-confirm-message"),
            QStringLiteral("1 change still waits to be sent. Signing out deletes it from this device."));
  // The whole question shows, narrow too.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(item("account-confirm-message")->property("truncated").toBool());
  window->resize(1440, 860);
  screenshots(QStringLiteral("sign-out-question"));
  // Esc answers no: still signed in, the write still waits.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("account-confirm-message"));
  EXPECT_EQ(location(), QStringLiteral("/home"));
  EXPECT_TRUE(shown("outbox-pending-all"));
  click("shell-sign-out");
  ASSERT_TRUE(shown("account-confirm-ok"));
  server.setAvailable(true);
  click("account-confirm-ok");
  EXPECT_TRUE(at(QStringLiteral("/login"))) << location().toStdString();
}

// A tooltip is drawn over the window, inside its edges: neither the list pane that clips its
// button nor the window's edge cuts it.
TEST_F(HomeScreensEndToEnd, TooltipsStayWholeInsideTheWindow) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  {
    const int width = 1440;
    window->resize(width, 860);
    click("shell-tab-messages");
    for (const QString& name : {QStringLiteral("messages-new"), QStringLiteral("shell-settings")}) {
      QQuickItem* button = item(name);
      ASSERT_NE(button, nullptr) << name.toStdString();
      hover(button->mapToScene(QPointF(button->width() / 2, button->height() / 2)));
      QQuickItem* tip = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (tip = visibleItem(window->contentItem(), "tarn-tooltip")) != nullptr; }))
          << name.toStdString();
      const QRectF r = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height()));
      EXPECT_GE(r.left(), 0) << name.toStdString();
      EXPECT_LE(r.right(), window->width()) << name.toStdString();
      EXPECT_LE(r.bottom(), window->height()) << name.toStdString();
      EXPECT_EQ(tip->parentItem(), window->contentItem()) << name.toStdString();
      screenshot(QStringLiteral("tooltip-%1-%2").arg(name).arg(width), std::chrono::milliseconds(50));
      hover(QPointF(width / 2.0, 500));
    }
  }
}

// The colleague whose page shows beside the list is marked in the list, by pointer and keyboard.
TEST_F(HomeScreensEndToEnd, TheChosenColleagueIsMarkedInTheList) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-people");
  ASSERT_TRUE(shown("team-row-u-ines"));
  click("team-name-u-ines");
  ASSERT_TRUE(waitUntil([&] { return item("team-row-u-ines")->property("chosen").toBool(); }));
  EXPECT_FALSE(item("team-row-u-zoe")->property("chosen").toBool());
  screenshots(QStringLiteral("colleague-chosen"));
  // By keyboard: the list's current row moves to Zoë and Return opens her page.
  QQuickItem* list = item("people-list");
  ASSERT_NE(list, nullptr);
  list->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
  list->setProperty("currentIndex", item("team-row-u-zoe")->property("index"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return item("team-row-u-zoe")->property("chosen").toBool(); }));
  EXPECT_FALSE(item("team-row-u-ines")->property("chosen").toBool());
}

// A call with a colleague is named after them, as the call screen named them, not "Ext. 204".
TEST_F(HomeScreensEndToEnd, ACallWithAColleagueIsNamedAfterThem) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  click("shell-tab-calls");
  ASSERT_TRUE(shown("call-title-cdr-1004"));
  EXPECT_TRUE(waitUntil([&] { return textOf("call-title-cdr-1004").startsWith(u"Inès Moreau"); }))
      << textOf("call-title-cdr-1004").toStdString();
  screenshots(QStringLiteral("colleague-call"));
}

// Nothing is cut at a small window's edges: the settings menu opened near the bottom, the "New
// conversation" tooltip at the right edge, the microphone's tooltip under the composer, and the
// keypad's Call button with its label at 720 px.
TEST_F(HomeScreensEndToEnd, MenusTooltipsAndTheKeypadStayWholeInASmallWindow) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  const auto inside = [&](QQuickItem* i) {
    const QRectF r = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
    return r.left() >= 0 && r.top() >= 0 && r.right() <= window->width() + 0.5 && r.bottom() <= window->height() + 0.5;
  };
  for (const QSize size : {QSize(1440, 420), QSize(420, 520)}) {
    window->resize(size);
    ASSERT_TRUE(settle());
    click("shell-settings");
    QQuickItem* box = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (box = visibleItem(window->contentItem(), "shell-settings-menu-box")) != nullptr; }));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(inside(box)) << size.width() << "x" << size.height();
    screenshot(QStringLiteral("settings-menu-%1x%2").arg(size.width()).arg(size.height()));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "shell-settings-menu-box") == nullptr; }));
  }

  // The messages tab's "New conversation" button at the window's right edge: its tooltip is
  // whole and inside the window, narrow and wide.
  click("shell-tab-messages");
  ASSERT_TRUE(shown("messages-new"));
  for (const int width : {1440, 420}) {
    window->resize(width, 720);
    ASSERT_TRUE(settle());
    hover(QPointF(0, 0));
    QQuickItem* add = item("messages-new");
    hover(add->mapToScene(QPointF(add->width() / 2, add->height() / 2)));
    QQuickItem* tip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      tip = visibleItem(window->contentItem(), "tarn-tooltip");
      return tip && tip->property("text").toString() == u"New conversation";
    })) << width;
    EXPECT_TRUE(inside(tip)) << width;
    QQuickItem* label = tip->childItems().isEmpty() ? nullptr : tip->childItems().constFirst();
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->property("implicitWidth").toDouble(), tip->width()) << width;
    screenshot(QStringLiteral("new-conversation-tooltip-%1").arg(width), std::chrono::milliseconds(50));
  }
  hover(QPointF(0, 0));

  // The keypad at 720 px: the Call button shows its whole label, reached by scrolling if need be.
  window->resize(720, 720);
  click("shell-tab-keypad");
  ASSERT_TRUE(shown("dialer-call"));
  QQuickItem* call = item("dialer-call");
  tarn::test::scrollIntoView(window, call);
  ASSERT_TRUE(settle());
  QQuickItem* caption = call->findChild<QQuickItem*>(QStringLiteral("call-action-caption"));
  ASSERT_NE(caption, nullptr);
  EXPECT_FALSE(caption->property("truncated").toBool());
  EXPECT_TRUE(inside(caption));
  EXPECT_TRUE(inside(call));
  screenshot(QStringLiteral("keypad-720"));

  // The microphone's tooltip under a narrow room's composer stays above the window's bottom.
  window->resize(420, 760);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/chat/room-ops")));
  ASSERT_TRUE(shown("chat-composer"));
  if (QQuickItem* mic = visibleItem(window->contentItem(), "chat-voice-record")) {
    hover(mic->mapToScene(QPointF(mic->width() / 2, mic->height() / 2)));
    QQuickItem* tip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tip = visibleItem(window->contentItem(), "tarn-tooltip")) != nullptr; }));
    EXPECT_TRUE(inside(tip));
    screenshot(QStringLiteral("microphone-tooltip-420"), std::chrono::milliseconds(50));
  } else {
    ADD_FAILURE() << "the room's composer shows no microphone";
  }
}
