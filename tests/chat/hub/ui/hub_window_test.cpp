// The messages tab of the whole app in a real window against the stand-in server with 5,000
// generated rooms: filters and search, an unread count that follows a realtime message, a room
// opened beside the list (wide) and as its own page (narrow), and new direct and group rooms.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-hub-<step>-<light|dark>-<width>.png.
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

class HubWindow : public tarn::test::SignInWindowTest {
 protected:
  // Signed in by the form, wide, on the messages tab.
  void signInToMessages() {
    start();
    clickAndType(QStringLiteral("signin-email"), QStringLiteral("demo@example.com"));
    clickAndType(QStringLiteral("signin-password"), QStringLiteral("demo"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
    window->resize(1440, 900);
    click(QStringLiteral("shell-tab-messages"));
  }
  // `recent`: a room a colleague just wrote in, so that it leads the list's first page.
  void openHub(const QString& recent = {}) {
    server.setState({{"directory.generated", 40}});
    server.control("POST", "chat/generate", QJsonObject{{"count", 5000}});
    if (!recent.isEmpty())
      server.control("POST", "chat/incoming", QJsonObject{{"room", recent}, {"sender", "u-ann"}, {"body", "Hello"}});
    ASSERT_NO_FATAL_FAILURE(signInToMessages());
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "row-team-gen-00001") != nullptr; },
                          std::chrono::seconds(30)));
  }
  // The list read to its end, page after page, with the "older" button under it by keyboard.
  void readEveryPage() {
    QQuickItem* more = item(QStringLiteral("messages-more"));
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(tarn::test::waitActive(window));
    for (int presses = 0; presses < 400 && more->isVisible(); ++presses) {
      ASSERT_TRUE(waitUntil([&] { return !more->property("loading").toBool() || !more->isVisible(); },
                            std::chrono::seconds(30)));
      if (!more->isVisible()) break;
      if (!more->hasActiveFocus()) more->forceActiveFocus(Qt::TabFocusReason);
      ASSERT_TRUE(more->hasActiveFocus());
      QTest::keyClick(window, Qt::Key_Space);
    }
    EXPECT_FALSE(more->isVisible());
  }
  // The hub over the fixture's rooms only.
  void openSmallHub() {
    ASSERT_NO_FATAL_FAILURE(signInToMessages());
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "row-team-room-ops") != nullptr; },
                          std::chrono::seconds(30)));
  }
  // The requests the app made with this method to this path, oldest first.
  QList<QJsonObject> requestsTo(const QString& method, const QString& path) {
    QList<QJsonObject> out;
    for (const QJsonValue& r : server.control("GET", "requests").toArray())
      if (r.toObject().value("method").toString() == method && r.toObject().value("path").toString() == path)
        out.append(r.toObject());
    return out;
  }
  static QJsonObject bodyOf(const QJsonObject& request) {
    return QJsonDocument::fromJson(request.value("body_text").toString().toUtf8()).object();
  }
  void search(const QString& text) {
    QQuickItem* field = item(QStringLiteral("messages-search"));
    ASSERT_NE(field, nullptr);
    click(QStringLiteral("messages-search"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    typeKeys(text);
  }
  bool visible(const char* name) { return visibleItem(window->contentItem(), QString::fromLatin1(name)) != nullptr; }
  // Rooms the app asked the server to create.
  int roomsCreated() {
    int n = 0;
    for (const QJsonValue& r : server.control("GET", "requests").toArray())
      n += r.toObject().value("method").toString() == "POST" &&
           r.toObject().value("path").toString() == "/api/v1/chat/rooms";
    return n;
  }
  // Clicks the segment `index` of `count` of a segmented control.
  void clickSegment(const QString& name, int index, int count) {
    clickOn(name, Qt::LeftButton, [&](QQuickItem* control) {
      return QPointF(control->width() * (index + 0.5) / count, control->height() / 2);
    });
  }
};

TEST_F(HubWindow, FiltersSearchRealtimeAndOpeningARoomWideAndNarrow) {
  shotPrefix = QStringLiteral("hub");
  openHub();
  EXPECT_TRUE(shown(QStringLiteral("chat-archived-toggle")));
  EXPECT_TRUE(shown(QStringLiteral("chat-section-pinned")));
  EXPECT_TRUE(shown(QStringLiteral("chat-unread-gen-00000")));
  screenshots(QStringLiteral("list"));

  // Filters: unread leaves rooms without unread messages out; groups comes from the menu and
  // shows as a chip while chosen.
  click(QStringLiteral("messages-filter-unread"));
  ASSERT_TRUE(gone(QStringLiteral("row-team-gen-00001")));
  EXPECT_TRUE(shown(QStringLiteral("row-team-gen-00005")));
  click(QStringLiteral("messages-filter-all"));
  ASSERT_TRUE(shown(QStringLiteral("row-team-gen-00001")));
  EXPECT_FALSE(visible("messages-filter-groups"));

  // Search by the room's name, once every page is read.
  ASSERT_NO_FATAL_FAILURE(readEveryPage());
  search(QStringLiteral("Room 0424"));
  ASSERT_TRUE(shown(QStringLiteral("row-team-gen-04242")));
  ASSERT_TRUE(gone(QStringLiteral("row-team-gen-00001")));
  screenshot(QStringLiteral("search-light-1440"));
  search(QString());
  ASSERT_TRUE(shown(QStringLiteral("row-team-gen-00001")));

  // A message in a room far down the list: the realtime event brings it to the top of the
  // chats with its unread count.
  const QJsonValue data = server.control("POST", "chat/incoming",
                                         QJsonObject{{"room", "gen-04001"}, {"sender", "u-ann"}, {"body", "Ping"}});
  EXPECT_FALSE(visible("row-team-gen-04001"));
  // The list's chat stream is subscribed on the events socket before the server pushes.
  ASSERT_TRUE(tarn::test::waitFor("the chat topic followed", [&] { return server.followsTopic("chat"); }));
  ASSERT_EQ(server.publish("chat.message_created", data.toObject()), 1);
  ASSERT_TRUE(waitUntil([&] { return visible("chat-unread-gen-04001"); }, std::chrono::seconds(20)))
      << QJsonDocument(server.control("GET", "events/sockets").toArray()).toJson().toStdString();
  EXPECT_EQ(textOf(QStringLiteral("hub-preview-gen-04001")), "Ann: Ping");
  screenshots(QStringLiteral("realtime"));

  // Wide: the room opens beside the list, its row drawn selected.
  window->resize(1440, 900);
  search(QStringLiteral("Room 04001"));
  ASSERT_TRUE(gone(QStringLiteral("row-team-gen-00001")));
  click(QStringLiteral("row-team-gen-04001"));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));
  EXPECT_EQ(location(), "/home");
  // The shell keys the pane by the room's location; the row follows it.
  EXPECT_EQ(item(QStringLiteral("messages-split"))->property("selectedId").toString(), "/chat/gen-04001");
  EXPECT_TRUE(item(QStringLiteral("row-team-gen-04001"))->property("selected").toBool());

  // The row's menu: mute for 8 hours through the mute sheet, then pin.
  click(QStringLiteral("chat-row-menu-gen-04001"));
  click(QStringLiteral("chat-room-mute"));
  ASSERT_TRUE(shown(QStringLiteral("chat-mute-sheet")));
  screenshot(QStringLiteral("mute-light-1440"));
  click(QStringLiteral("chat-mute-8h"));
  ASSERT_TRUE(gone(QStringLiteral("chat-mute-sheet")));
  ASSERT_TRUE(waitUntil([&] { return visible("chat-muted-gen-04001"); }, std::chrono::seconds(15)));
  click(QStringLiteral("chat-row-menu-gen-04001"));
  click(QStringLiteral("chat-room-pin"));
  ASSERT_TRUE(waitUntil([&] { return visible("chat-pinned-gen-04001"); }, std::chrono::seconds(15)));
  search(QString());

  // Narrow: a row opens the room's own page.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  search(QStringLiteral("Room 00001"));
  click(QStringLiteral("row-team-gen-00001"));
  ASSERT_TRUE(at(QStringLiteral("/chat/gen-00001")));
}

// New rooms from the compose sheet: a direct conversation with a tapped colleague, then a group
// of two people that needs its name.
TEST_F(HubWindow, ANewDirectConversationAndANamedGroup) {
  shotPrefix = QStringLiteral("hub");
  ASSERT_NO_FATAL_FAILURE(openHub());
  // A new direct conversation: compose, chat, a tap on the colleague.
  click(QStringLiteral("messages-new"));
  ASSERT_TRUE(shown(QStringLiteral("messages-compose-sheet")));
  screenshots(QStringLiteral("compose"));
  click(QStringLiteral("messages-new-chat"));
  ASSERT_TRUE(shown(QStringLiteral("chat-person-g-00004")));
  screenshots(QStringLiteral("new-direct"));
  click(QStringLiteral("chat-person-g-00004"));
  ASSERT_TRUE(gone(QStringLiteral("chat-new-sheet")));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));
  EXPECT_EQ(roomsCreated(), 1);
  ASSERT_TRUE(waitUntil([&] { return visible("row-team-room-dm-1"); }, std::chrono::seconds(20)));

  // A new group: people, then the name.
  click(QStringLiteral("messages-new"));
  click(QStringLiteral("messages-new-chat"));
  clickSegment(QStringLiteral("chat-kind"), 1, 2);
  ASSERT_TRUE(shown(QStringLiteral("chat-picked-none")));
  click(QStringLiteral("chat-person-g-00002"));
  click(QStringLiteral("chat-person-g-00003"));
  ASSERT_TRUE(shown(QStringLiteral("chat-picked-g-00003")));
  click(QStringLiteral("chat-next"));
  click(QStringLiteral("chat-start"));
  ASSERT_TRUE(shown(QStringLiteral("chat-new-invalid")));
  clickAndType(QStringLiteral("chat-group-name-input"), QStringLiteral("Night shift"));
  ASSERT_TRUE(gone(QStringLiteral("chat-new-invalid")));
  screenshot(QStringLiteral("new-group-light-1440"));
  click(QStringLiteral("chat-start"));
  ASSERT_TRUE(gone(QStringLiteral("chat-new-sheet")));
  EXPECT_EQ(roomsCreated(), 2);
  search(QStringLiteral("Night shift"));
  ASSERT_TRUE(waitUntil([&] { return visible("row-team-room-g-2"); }, std::chrono::seconds(20)));
  search(QString());
}

// Room details from the open room: roles, a webhook whose address shows once, new members,
// archiving.
TEST_F(HubWindow, RoomDetailsRolesAWebhookShownOnceNewMembersAndArchiving) {
  shotPrefix = QStringLiteral("hub");
  ASSERT_NO_FATAL_FAILURE(openHub(QStringLiteral("room-ops")));
  window->resize(1440, 900);
  search(QStringLiteral("Ops"));
  click(QStringLiteral("row-team-room-ops"));
  click(QStringLiteral("chat-room-details"));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-ops/details")));
  // Tall enough for the webhook form below the settings, the members and their invite row.
  window->resize(1440, 1640);
  ASSERT_TRUE(shown(QStringLiteral("chat-manage-member-u-ann")));
  EXPECT_EQ(textOf(QStringLiteral("chat-member-role-u-ann")), "Member");
  click(QStringLiteral("chat-settings-role-u-ann"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-member-role-u-ann")) == "Admin"; }, std::chrono::seconds(15)));
  clickAndType(QStringLiteral("chat-webhook-name-input"), QStringLiteral("Alerts"));
  click(QStringLiteral("chat-webhook-new"));
  ASSERT_TRUE(shown(QStringLiteral("chat-webhook-reveal")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-webhook-secret")).startsWith(server.baseUrl()); },
                        std::chrono::seconds(15)));
  ASSERT_TRUE(shown(QStringLiteral("chat-webhook-wh-1")));
  screenshots(QStringLiteral("details"));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("chat-webhook-done")));
  ASSERT_TRUE(gone(QStringLiteral("chat-webhook-reveal")));
  // Adding members: the user and people without an extension are not offered; the two ticked
  // join the room in the order they were ticked.
  click(QStringLiteral("chat-details-invite"));
  ASSERT_TRUE(shown(QStringLiteral("chat-add-members")));
  ASSERT_TRUE(waitUntil([&] { return visible("chat-add-person-g-00002"); }, std::chrono::seconds(15)));
  EXPECT_FALSE(visible("chat-add-person-g-00007"));
  EXPECT_FALSE(item(QStringLiteral("chat-add-go"))->isEnabled());
  click(QStringLiteral("chat-add-person-g-00002"));
  click(QStringLiteral("chat-add-person-g-00001"));
  screenshots(QStringLiteral("add-members"));
  window->resize(1440, 900);
  if (!visible("chat-add-members")) {
    click(QStringLiteral("chat-details-invite"));
    ASSERT_TRUE(waitUntil([&] { return visible("chat-add-person-g-00002"); }, std::chrono::seconds(15)));
    click(QStringLiteral("chat-add-person-g-00002"));
    click(QStringLiteral("chat-add-person-g-00001"));
  }
  ASSERT_TRUE(item(QStringLiteral("chat-add-go"))->isEnabled());
  click(QStringLiteral("chat-add-go"));
  ASSERT_TRUE(gone(QStringLiteral("chat-add-members")));
  ASSERT_TRUE(waitUntil([&] { return visible("chat-manage-member-g-00002") && visible("chat-manage-member-g-00001"); },
                        std::chrono::seconds(15)));
  // The archive button lies below the page's fold: pressed as assistive technology would.
  QQuickItem* archive = item(QStringLiteral("chat-manage-archive"));
  ASSERT_NE(archive, nullptr);
  QMetaObject::invokeMethod(archive, "clicked");
  ASSERT_TRUE(shown(QStringLiteral("chat-manage-archived")));
  screenshot(QStringLiteral("details-archived-light-1440"));
  shell->router().pop();
  ASSERT_TRUE(at(QStringLiteral("/home")));
}

// Find in chats from the hub's menu: the hit names its room; picked, the room opens beside the
// list (wide) or on its own page (narrow) and scrolls to the message. The menu's popup stays
// inside the window at both widths.
// Who may post changes at once; an outgoing webhook needs an https address; a revocation asks
// first, and only a yes sends it.
// A room's new picture is cropped to a square first: zoomed by keyboard, used by Return; the
// server gets the square, not the picked file. A second pick opens the picker again.
TEST_F(HubWindow, ARoomsPictureIsCroppedBeforeItGoesUp) {
  shotPrefix = QStringLiteral("hub");
  ASSERT_NO_FATAL_FAILURE(openSmallHub());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/chat/room-ops/details")));
  ASSERT_TRUE(shown(QStringLiteral("chat-manage-avatar")));
  QTemporaryDir dir;
  QImage picture(900, 600, QImage::Format_RGB32);
  picture.fill(QColor("#2a7ab0"));
  const QString file = dir.path() + "/harbour.png";
  ASSERT_TRUE(picture.save(file));
  const QString path = QStringLiteral("/api/v1/chat/rooms/room-ops/avatar");

  const auto pick = [&] {
    click(QStringLiteral("chat-manage-avatar"));
    QObject* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      QQuickItem* page = item(QStringLiteral("chat-details-room-ops"));
      dialog = page ? page->findChild<QObject*>(QStringLiteral("chat-avatar-dialog")) : nullptr;
      return dialog && dialog->property("visible").toBool();
    }));
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(file));
    QMetaObject::invokeMethod(dialog, "accepted");
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(shown(QStringLiteral("avatar-crop-viewer")));
  };
  ASSERT_NO_FATAL_FAILURE(pick());
  EXPECT_TRUE(requestsTo("PUT", path).isEmpty());
  screenshots(QStringLiteral("room-picture-crop"));
  window->resize(1440, 900);
  QQuickItem* cropped = item(QStringLiteral("avatar-crop-picture"));
  ASSERT_NE(cropped, nullptr);
  // Outside the avatar's circle the picture is darkened; inside it shows as picked.
  ASSERT_TRUE(waitUntil([&] { return cropped->property("status").toInt() == 1; }));  // Image.Ready
  QQuickItem* viewer = item(QStringLiteral("avatar-crop-viewer"));
  ASSERT_NE(viewer, nullptr);
  const QImage shot = window->grabWindow();
  const auto blueAt = [&](qreal x, qreal y) {
    return qBlue(shot.pixel((viewer->mapToScene(QPointF(x, y)) * shot.devicePixelRatio()).toPoint()));
  };
  EXPECT_NEAR(blueAt(viewer->width() / 2, viewer->height() / 2), 0xb0, 8);
  EXPECT_LT(blueAt(4, 4), 0xb0 / 2);
  const qreal before = cropped->width();
  key(Qt::Key_Plus);
  EXPECT_GT(cropped->width(), before);
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("avatar-crop-viewer")));
  ASSERT_TRUE(waitUntil([&] { return requestsTo("PUT", path).size() == 1; }));
  const QImage stored = QImage::fromData(server.plain("GET", path, {}, server.signIn()).body);
  EXPECT_EQ(stored.size(), QSize(512, 512));

  // Again: the picker opens anew; Escape leaves the crop and nothing more goes up.
  ASSERT_NO_FATAL_FAILURE(pick());
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("avatar-crop-viewer")));
  EXPECT_EQ(requestsTo("PUT", path).size(), 1);
}

TEST_F(HubWindow, WhoMayPostAndAWebhookThatNeedsHttpsAndIsRevokedOnlyAfterTheQuestion) {
  ASSERT_NO_FATAL_FAILURE(openSmallHub());
  click(QStringLiteral("row-team-room-ops"));
  click(QStringLiteral("chat-room-details"));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-ops/details")));
  window->resize(1440, 1640);
  // Only admins post from now on: the room's type goes to the server at once.
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("chat-manage-name-input")));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("chat-post-admins")));
  ASSERT_TRUE(tarn::test::waitFor("the room's type sent",
                                  [&] { return requestsTo("PUT", "/api/v1/chat/rooms/room-ops/type").size() == 1; }));
  EXPECT_EQ(bodyOf(requestsTo("PUT", "/api/v1/chat/rooms/room-ops/type").first()).value("room_type").toString(),
            "announcement");
  ASSERT_TRUE(tarn::test::waitFor("the room read again as admins only", [&] {
    return item(QStringLiteral("chat-settings-type"))->property("selected").toString() == "admins";
  }));
  // Typed once the field has the keyboard: the direction is one Shift+Tab back from it.
  ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("chat-webhook-name-input"), QStringLiteral("Deploys")));
  ASSERT_EQ(textOf(QStringLiteral("chat-webhook-name")), "Deploys");
  ASSERT_TRUE(shown(QStringLiteral("chat-webhook-bot")));
  // Back to the direction by keyboard, and on to outgoing.
  key(Qt::Key_Backtab);
  key(Qt::Key_Right);
  ASSERT_TRUE(shown(QStringLiteral("chat-webhook-url")));
  EXPECT_FALSE(visible("chat-webhook-bot"));
  clickAndType(QStringLiteral("chat-webhook-url-input"), QStringLiteral("http://ci.example.com/hook"));
  click(QStringLiteral("chat-webhook-new"));
  ASSERT_TRUE(tarn::test::waitFor("the address refused", [&] {
    return item(QStringLiteral("chat-webhook-url"))->property("error").toString() == "Enter an https:// address.";
  }));
  screenshots(QStringLiteral("webhook-url-invalid"));
  click(QStringLiteral("chat-webhook-url-input"));
  ASSERT_TRUE(focused(QStringLiteral("chat-webhook-url-input")));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("https://ci.example.com/hook"));
  click(QStringLiteral("chat-webhook-new"));
  ASSERT_TRUE(shown(QStringLiteral("chat-webhook-reveal")));
  ASSERT_TRUE(shown(QStringLiteral("chat-webhook-wh-1")));
  // The refused address sent nothing: this one went alone.
  EXPECT_EQ(requestsTo("POST", "/api/v1/chat/rooms/room-ops/webhooks").size(), 1);
  EXPECT_EQ(item(QStringLiteral("chat-webhook-rotate-wh-1"))->property("label").toString(), "New secret");
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("chat-webhook-done")));
  // The row: its state, and its address with what it delivered so far.
  EXPECT_EQ(textOf(QStringLiteral("chat-webhook-state-wh-1")), "On");
  EXPECT_EQ(textOf(QStringLiteral("chat-webhook-info-wh-1")), "https://ci.example.com/hook · Nothing delivered yet");
  screenshots(QStringLiteral("webhook-row"));
  // How people join, by keyboard: Down from the first row to the next, Space chooses it.
  item(QStringLiteral("chat-join-invited"))->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Down);
  ASSERT_TRUE(focused(QStringLiteral("chat-join-ask")));
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitFor("asking to join chosen", [&] {
    return item(QStringLiteral("chat-manage-visibility"))->property("selected").toString() == "ask";
  }));
  EXPECT_TRUE(item(QStringLiteral("chat-join-ask"))->property("chosenNow").toBool());

  // No keeps it; yes by keyboard revokes it.
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("chat-webhook-revoke-wh-1")));
  ASSERT_TRUE(shown(QStringLiteral("chat-webhook-revoke-yes")));
  screenshots(QStringLiteral("webhook-revoke"));
  click(QStringLiteral("chat-webhook-revoke-no"));
  ASSERT_TRUE(gone(QStringLiteral("chat-webhook-revoke-yes")));
  ASSERT_TRUE(shown(QStringLiteral("chat-webhook-wh-1")));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("chat-webhook-revoke-wh-1")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-webhook-revoke-yes"), 6));
  key(Qt::Key_Return);
  ASSERT_TRUE(tarn::test::waitFor("the revocation sent", [&] {
    return !requestsTo("DELETE", "/api/v1/chat/rooms/room-ops/webhooks/wh-1").isEmpty();
  }));
  ASSERT_TRUE(gone(QStringLiteral("chat-webhook-wh-1")));
  // "No" sent nothing: the yes went alone.
  EXPECT_EQ(requestsTo("DELETE", "/api/v1/chat/rooms/room-ops/webhooks/wh-1").size(), 1);
}

TEST_F(HubWindow, FindInChatsOpensTheRoomAtTheMessage) {
  shotPrefix = QStringLiteral("hub");
  server.control("POST", "chat/rooms/room-ops/history", QJsonObject{{"count", 300}});
  openHub();
  // Shots in the current width only: a change between narrow and wide lays the hub out anew.
  const auto shots = [&](const QString& step) {
    for (const bool dark : {false, true}) {
      tarn::design::TarnThemeQml::instance().setDark(dark);
      screenshot(QStringLiteral("%1-%2-%3").arg(step, dark ? "dark" : "light").arg(window->width()));
    }
    tarn::design::TarnThemeQml::instance().setDark(false);
  };
  const auto findAndPick = [&](const QString& text, const QString& messageId) {
    click(QStringLiteral("messages-menu"));
    QQuickItem* popup = visibleItem(window->contentItem(), QStringLiteral("tarn-menu"));
    ASSERT_NE(popup, nullptr);
    const QRectF onWindow = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
    EXPECT_GE(onWindow.left(), 0.0);
    EXPECT_LE(onWindow.right(), window->width());
    click(QStringLiteral("chat-search"));
    ASSERT_TRUE(shown(QStringLiteral("chat-finder")));
    ASSERT_TRUE(focused(QStringLiteral("chat-search-text")));
    typeKeys(text);
    key(Qt::Key_Return);
    const QString hit = QStringLiteral("chat-hit-") + messageId;
    ASSERT_TRUE(
        waitUntil([&] { return visibleItem(window->contentItem(), hit) != nullptr; }, std::chrono::seconds(10)));
    EXPECT_TRUE(textOf(QStringLiteral("chat-hit-text-") + messageId).contains(">" + text + "</span>"));
    shots(QStringLiteral("find"));
    click(hit);
    ASSERT_TRUE(gone(QStringLiteral("chat-finder")));
  };
  window->resize(1440, 900);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitUntil([&] { return visible("row-team-gen-00001"); }, std::chrono::seconds(15)));
  ASSERT_NO_FATAL_FAILURE(findAndPick(QStringLiteral("Message 40"), QStringLiteral("room-ops.m40")));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));
  EXPECT_EQ(location(), "/home");
  EXPECT_TRUE(waitUntil([&] { return visible("chat-row-room-ops.m40"); }, std::chrono::seconds(20)));

  window->resize(420, 860);

  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitUntil([&] { return visible("messages-menu"); }, std::chrono::seconds(10)));
  ASSERT_NO_FATAL_FAILURE(findAndPick(QStringLiteral("Message 41"), QStringLiteral("room-ops.m41")));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-ops")));
  EXPECT_TRUE(waitUntil([&] { return visible("chat-row-room-ops.m41"); }, std::chrono::seconds(20)));
}

// Muting until a picked date and time: a moment not after the sheet opened keeps the sheet open
// and sends nothing; the day after tomorrow at the chosen hour mutes the room.
TEST_F(HubWindow, MuteUntilAPickedMoment) {
  shotPrefix = QStringLiteral("hub");
  openHub();
  ASSERT_NO_FATAL_FAILURE(readEveryPage());
  window->resize(1440, 900);
  search(QStringLiteral("Room 04001"));
  ASSERT_TRUE(gone(QStringLiteral("row-team-gen-00001")));
  const auto mutes = [&] {
    int n = 0;
    for (const QJsonValue& r : server.control("GET", "requests").toArray())
      n += r.toObject().value("method").toString() == "PUT" &&
           r.toObject().value("path").toString() == "/api/v1/chat/rooms/gen-04001/mute";
    return n;
  };
  click(QStringLiteral("chat-row-menu-gen-04001"));
  click(QStringLiteral("chat-room-mute"));
  ASSERT_TRUE(shown(QStringLiteral("chat-mute-sheet")));
  click(QStringLiteral("chat-mute-until"));
  ASSERT_TRUE(shown(QStringLiteral("chat-mute-until-picker")));
  // Today at midnight lies before the opening.
  item(QStringLiteral("chat-mute-until-day"))->setProperty("currentIndex", 0);
  item(QStringLiteral("chat-mute-until-hour"))->setProperty("currentIndex", 0);
  item(QStringLiteral("chat-mute-until-minute"))->setProperty("currentIndex", 0);
  screenshots(QStringLiteral("mute-until"));
  // The wide layout built anew keeps the sheet, not the open picker.
  window->resize(1440, 900);
  ASSERT_TRUE(shown(QStringLiteral("chat-mute-sheet")));
  click(QStringLiteral("chat-mute-until"));
  ASSERT_TRUE(shown(QStringLiteral("chat-mute-until-picker")));
  screenshot(QStringLiteral("mute-until-picker-light-1440"));
  item(QStringLiteral("chat-mute-until-day"))->setProperty("currentIndex", 0);
  item(QStringLiteral("chat-mute-until-hour"))->setProperty("currentIndex", 0);
  item(QStringLiteral("chat-mute-until-minute"))->setProperty("currentIndex", 0);
  click(QStringLiteral("chat-mute-until-set"));
  EXPECT_TRUE(shown(QStringLiteral("chat-mute-sheet")));

  item(QStringLiteral("chat-mute-until-day"))->setProperty("currentIndex", 2);
  item(QStringLiteral("chat-mute-until-hour"))->setProperty("currentIndex", 9);
  click(QStringLiteral("chat-mute-until-set"));
  ASSERT_TRUE(gone(QStringLiteral("chat-mute-sheet")));
  ASSERT_TRUE(waitUntil([&] { return mutes() >= 1; }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([&] { return visible("chat-muted-gen-04001"); }, std::chrono::seconds(15)));
  // Shown muted on the answer to this one: a mute the past moment had sent came before it.
  EXPECT_EQ(mutes(), 1);
  // The server keeps the end as sent: the picked local moment in UTC.
  const QDateTime expected(QDate::currentDate().addDays(2), QTime(9, 0), Qt::LocalTime);
  const QJsonObject listed =
      QJsonDocument::fromJson(server.plain("GET", "/api/v1/chat/rooms/gen-04001", {}, server.signIn()).body).object();
  const QString until =
      listed.value("room").toObject().value("my_muted_until").toString(listed.value("my_muted_until").toString());
  EXPECT_EQ(QDateTime::fromString(until, Qt::ISODateWithMs), expected.toUTC()) << until.toStdString();
}

// The room directory from the hub's menu: a search by keyboard, asking to join with a note and
// withdrawing, then joining an open room, which opens beside the list and joins the list.
TEST_F(HubWindow, BrowseRoomsAskToJoinWithdrawAndJoin) {
  shotPrefix = QStringLiteral("hub");
  openSmallHub();
  EXPECT_FALSE(visible("row-team-room-town"));
  click(QStringLiteral("messages-menu"));
  click(QStringLiteral("chat-browse"));
  ASSERT_TRUE(shown(QStringLiteral("chat-directory")));
  ASSERT_TRUE(shown(QStringLiteral("chat-directory-join-room-town")));
  ASSERT_TRUE(shown(QStringLiteral("chat-directory-request-room-lab")));
  EXPECT_TRUE(textOf(QStringLiteral("chat-directory-subtitle-room-town")).startsWith("Open to the company · "));
  screenshots(QStringLiteral("directory"));
  ASSERT_TRUE(shown(QStringLiteral("chat-directory")));

  // By keyboard: the search waits for a pause, then Down enters the rooms and Return asks.
  ASSERT_TRUE(focused(QStringLiteral("chat-directory-search")));
  typeKeys(QStringLiteral("lab"));
  ASSERT_TRUE(gone(QStringLiteral("chat-directory-room-town")));
  ASSERT_TRUE(shown(QStringLiteral("chat-directory-room-lab")));
  const QList<QJsonObject> searches = requestsTo("GET", "/api/v1/chat/directory");
  ASSERT_FALSE(searches.isEmpty());
  EXPECT_EQ(searches.last().value("query").toString(), "q=lab&limit=100");
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-request-dialog")));
  ASSERT_TRUE(focused(QStringLiteral("chat-request-note")));
  typeKeys(QStringLiteral("  night shift  "));
  screenshot(QStringLiteral("directory-note-light-1440"));
  click(QStringLiteral("chat-request-send"));
  ASSERT_TRUE(shown(QStringLiteral("chat-directory-cancel-room-lab")));
  ASSERT_EQ(requestsTo("POST", "/api/v1/chat/rooms/room-lab/join-requests").size(), 1);
  EXPECT_EQ(bodyOf(requestsTo("POST", "/api/v1/chat/rooms/room-lab/join-requests")[0]),
            (QJsonObject{{"note", "night shift"}}));
  EXPECT_TRUE(textOf(QStringLiteral("chat-directory-subtitle-room-lab")).contains("Request pending"));
  click(QStringLiteral("chat-directory-cancel-room-lab"));
  ASSERT_TRUE(shown(QStringLiteral("chat-directory-request-room-lab")));
  EXPECT_EQ(requestsTo("DELETE", "/api/v1/chat/rooms/room-lab/join-requests").size(), 1);
  // Asking again and cancelling the note sends nothing.
  click(QStringLiteral("chat-directory-request-room-lab"));
  ASSERT_TRUE(shown(QStringLiteral("chat-request-dialog")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-request-dialog")));
  EXPECT_EQ(requestsTo("POST", "/api/v1/chat/rooms/room-lab/join-requests").size(), 1);

  // Joining the open room closes the sheet on it.
  ASSERT_TRUE(focused(QStringLiteral("chat-directory-search")));
  key(Qt::Key_A, Qt::ControlModifier);
  key(Qt::Key_Backspace);
  key(Qt::Key_Return);
  click(QStringLiteral("chat-directory-join-room-town"));
  ASSERT_TRUE(gone(QStringLiteral("chat-directory")));
  ASSERT_EQ(requestsTo("POST", "/api/v1/chat/rooms/room-town/join").size(), 1);
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));
  ASSERT_TRUE(waitUntil([&] { return visible("row-team-room-town"); }, std::chrono::seconds(20)));

  // A joined room is opened without a request.
  click(QStringLiteral("messages-menu"));
  click(QStringLiteral("chat-browse"));
  click(QStringLiteral("chat-directory-open-room-town"));
  ASSERT_TRUE(gone(QStringLiteral("chat-directory")));
  EXPECT_EQ(requestsTo("POST", "/api/v1/chat/rooms/room-town/join").size(), 1);
}

// The room page's join requests answered, and the owner handed over after the question.
TEST_F(HubWindow, RoomPageJoinRequestsAndOwnerTransfer) {
  shotPrefix = QStringLiteral("hub");
  server.control("POST", "chat/rooms/room-ops/join-request",
                 QJsonObject{{"user", "u-zoe"}, {"name", "Zoe"}, {"note", "Covering nights"}});
  server.control("POST", "chat/rooms/room-ops/join-request", QJsonObject{{"user", "u-yan"}, {"name", "Yan"}});
  openSmallHub();
  click(QStringLiteral("row-team-room-ops"));
  click(QStringLiteral("chat-room-details"));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-ops/details")));
  ASSERT_TRUE(shown(QStringLiteral("chat-request-u-zoe")));
  ASSERT_TRUE(shown(QStringLiteral("chat-manage-visibility")));
  screenshots(QStringLiteral("details-requests"));
  window->resize(1440, 1300);  // the requests below the settings
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("chat-request-approve-u-zoe")));
  ASSERT_TRUE(gone(QStringLiteral("chat-request-u-zoe")));
  ASSERT_TRUE(shown(QStringLiteral("chat-manage-member-u-zoe")));
  click(QStringLiteral("chat-request-decline-u-yan"));
  ASSERT_TRUE(gone(QStringLiteral("chat-manage-requests")));
  EXPECT_FALSE(visible("chat-manage-member-u-yan"));

  // The transfer asks first: Escape leaves everything as it was.
  click(QStringLiteral("chat-manage-owner-u-ann"));
  ASSERT_TRUE(shown(QStringLiteral("chat-manage-confirm")));
  screenshot(QStringLiteral("details-transfer-light-1440"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-manage-confirm")));
  EXPECT_TRUE(requestsTo("PUT", "/api/v1/chat/rooms/room-ops/owner").isEmpty());
  click(QStringLiteral("chat-manage-owner-u-ann"));
  click(QStringLiteral("chat-manage-confirm-yes"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-member-role-u-ann")) == "Owner"; }, std::chrono::seconds(15)));
  ASSERT_EQ(requestsTo("PUT", "/api/v1/chat/rooms/room-ops/owner").size(), 1);
  EXPECT_EQ(bodyOf(requestsTo("PUT", "/api/v1/chat/rooms/room-ops/owner")[0]), (QJsonObject{{"user_id", "u-ann"}}));
}

// The search field finds messages too: their section below the chats; a hit opens its room at
// the message.
TEST_F(HubWindow, SearchShowsMessageHitsBelowTheChats) {
  shotPrefix = QStringLiteral("hub");
  const QJsonObject posted = server
                                 .control("POST", "chat/rooms/room-ops/messages",
                                          QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Pager drill at noon"}})
                                 .toObject();
  const QString id = posted.value("id").toString();
  ASSERT_FALSE(id.isEmpty());
  openSmallHub();
  search(QStringLiteral("drill"));
  ASSERT_TRUE(shown(QStringLiteral("messages-section-messages")));
  ASSERT_TRUE(shown(QStringLiteral("chat-hit-") + id));
  EXPECT_FALSE(visible("messages-empty"));
  screenshots(QStringLiteral("search-hits"));
  // One character clears them.
  search(QStringLiteral("d"));
  ASSERT_TRUE(gone(QStringLiteral("messages-section-messages")));
  search(QStringLiteral("drill"));
  click(QStringLiteral("chat-hit-") + id);
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));
  EXPECT_TRUE(waitUntil([&] { return visible(("chat-row-" + id).toLatin1().constData()); }, std::chrono::seconds(20)));
}

// The user's chat settings from the hub's menu: quiet hours edited and saved with one PUT, the
// writing-style profile's actions sent at once.
TEST_F(HubWindow, MyChatSettingsFromTheMenu) {
  shotPrefix = QStringLiteral("hub");
  openSmallHub();
  click(QStringLiteral("messages-menu"));
  click(QStringLiteral("messages-menu-settings"));
  ASSERT_TRUE(at(QStringLiteral("/settings/chat")));
  ASSERT_TRUE(shown(QStringLiteral("chat-quiet-enabled")));
  EXPECT_FALSE(visible("chat-quiet-day-1"));
  click(QStringLiteral("chat-quiet-enabled"));
  ASSERT_TRUE(shown(QStringLiteral("chat-quiet-day-6")));
  click(QStringLiteral("chat-quiet-day-6"));
  click(QStringLiteral("chat-quiet-day-1"));
  click(QStringLiteral("chat-quiet-start"));
  ASSERT_TRUE(shown(QStringLiteral("chat-quiet-picker")));
  item(QStringLiteral("chat-quiet-hour"))->setProperty("currentIndex", 7);
  item(QStringLiteral("chat-quiet-minute"))->setProperty("currentIndex", 30);
  click(QStringLiteral("chat-quiet-set"));
  ASSERT_TRUE(gone(QStringLiteral("chat-quiet-picker")));
  // The zone by keyboard: select what is there and type over it.
  click(QStringLiteral("chat-quiet-zone-input"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral(" Asia/Tokyo "));
  screenshots(QStringLiteral("my-settings"));
  window->resize(1440, 1300);
  click(QStringLiteral("chat-settings-save"));
  ASSERT_TRUE(shown(QStringLiteral("chat-settings-saved")));
  const QList<QJsonObject> puts = requestsTo("PUT", "/api/v1/chat/me/settings");
  ASSERT_EQ(puts.size(), 1);
  const QJsonObject quiet = bodyOf(puts[0]).value("quiet_hours").toObject();
  EXPECT_EQ(quiet.value("days").toArray(), (QJsonArray{2, 3, 4, 5, 6}));
  EXPECT_TRUE(quiet.value("enabled").toBool());
  EXPECT_EQ(quiet.value("start").toString(), "07:30");
  EXPECT_EQ(quiet.value("time_zone").toString(), "Asia/Tokyo");
  EXPECT_TRUE(bodyOf(puts[0]).value("out_of_office_until").isNull());

  click(QStringLiteral("chat-style-opt-in"));
  ASSERT_TRUE(shown(QStringLiteral("chat-style-build")));
  click(QStringLiteral("chat-style-build"));
  ASSERT_TRUE(shown(QStringLiteral("chat-style-notice")));
  EXPECT_EQ(textOf(QStringLiteral("chat-style-text-input")), "Short, friendly sentences.");
  ASSERT_EQ(requestsTo("POST", "/api/v1/chat/me/style-profile/build").size(), 1);
  // The build replaces the profile: it names the version it replaces like the other writes.
  EXPECT_EQ(requestsTo("POST", "/api/v1/chat/me/style-profile/build")
                .first()
                .value("headers")
                .toObject()
                .value("if-match")
                .toString(),
            "*");
  EXPECT_EQ(bodyOf(requestsTo("PUT", "/api/v1/chat/me/style-profile").value(0)),
            (QJsonObject{{"opted_in", true}, {"profile_text", QJsonValue::Null}}));
}

// The people the user blocked, from the hub's menu: unblocking one takes the row away.
TEST_F(HubWindow, BlockedPeopleFromTheMenu) {
  shotPrefix = QStringLiteral("hub");
  ASSERT_EQ(server.plain("PUT", "/api/v1/chat/blocks/u-bob", {}, server.signIn()).status, 204);
  ASSERT_EQ(server.plain("PUT", "/api/v1/chat/blocks/g-00002", {}, server.signIn()).status, 204);
  server.setState({{"directory.generated", 40}});
  openSmallHub();
  click(QStringLiteral("messages-menu"));
  click(QStringLiteral("chat-blocks"));
  ASSERT_TRUE(at(QStringLiteral("/chat-admin/blocked")));
  ASSERT_TRUE(shown(QStringLiteral("chat-blocked-u-bob")));
  ASSERT_TRUE(shown(QStringLiteral("chat-blocked-g-00002")));
  // A colleague by name, someone outside the directory by id.
  EXPECT_TRUE(waitUntil(
      [&] { return item(QStringLiteral("chat-blocked-g-00002"))->property("title").toString() != "g-00002"; }));
  EXPECT_EQ(item(QStringLiteral("chat-blocked-u-bob"))->property("title").toString(), "u-bob");
  screenshots(QStringLiteral("blocked"));
  click(QStringLiteral("chat-unblock-u-bob"));
  ASSERT_TRUE(gone(QStringLiteral("chat-blocked-u-bob")));
  EXPECT_EQ(requestsTo("DELETE", "/api/v1/chat/blocks/u-bob").size(), 1);
  EXPECT_TRUE(visible("chat-blocked-g-00002"));
}

// An administrator's chat archives from the hub's menu: the files with their sizes, a download
// by pointer and one by keyboard written into the save folder, and a failed one.
TEST_F(HubWindow, ChatArchivesFromTheMenu) {
  shotPrefix = QStringLiteral("hub");
  server.setState(
      {{"me.profile.u-demo",
        QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "settings:write"}, {"reach", "all"}}}}}}});
  server.control(
      "POST", "chat/archives",
      QJsonObject{{"files", QJsonArray{QJsonObject{{"name", "2026-11 chats.zip"}, {"body", "PK-november"}},
                                       QJsonObject{{"name", "2026-12 chats.zip"}, {"body", "PK-december"}}}}});
  openSmallHub();
  click(QStringLiteral("messages-menu"));
  click(QStringLiteral("chat-archives"));
  ASSERT_TRUE(at(QStringLiteral("/chat-admin/archives")));
  ASSERT_TRUE(shown(QStringLiteral("chat-archive-2026-11 chats.zip")));
  ASSERT_TRUE(shown(QStringLiteral("chat-archive-2026-12 chats.zip")));
  EXPECT_EQ(item(QStringLiteral("chat-archive-2026-11 chats.zip"))->property("subtitle").toString(), "11 B");
  QQuickItem* page = item(QStringLiteral("chat-archives-page"));
  ASSERT_NE(page, nullptr);
  QObject* state = page->findChild<QObject*>(QStringLiteral("chat-archives-state"));
  ASSERT_NE(state, nullptr);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  state->setProperty("saveFolder", folder.path());
  screenshots(QStringLiteral("archives"));
  auto savedBytes = [&](const QString& name) {
    QFile f(QDir(folder.path()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };

  click(QStringLiteral("chat-archive-get-2026-11 chats.zip"));
  ASSERT_TRUE(shown(QStringLiteral("chat-archives-saved")));
  EXPECT_EQ(savedBytes("2026-11 chats.zip"), "PK-november");
  EXPECT_TRUE(noticeText(QStringLiteral("chat-archives-saved")).contains(folder.path()));
  screenshots(QStringLiteral("archives-saved"));

  // By keyboard: Tab to the second file's Download, then Space.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-archive-get-2026-12 chats.zip"), 30)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return savedBytes("2026-12 chats.zip") == "PK-december"; }));
  EXPECT_EQ(requestsTo("GET", "/api/v1/chat/archives/2026-12%20chats.zip").size(), 1);

  // A download the server refuses: the problem shows, no file is added.
  server.control("POST", "faults",
                 QJsonObject{{"method", "GET"}, {"path", "/api/v1/chat/archives/*"}, {"status", 503}});
  click(QStringLiteral("chat-archive-get-2026-11 chats.zip"));
  ASSERT_TRUE(shown(QStringLiteral("chat-archives-problem")));
  EXPECT_FALSE(visible("chat-archives-saved"));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

// A room shown beside the list closes at once when the user deletes it: from its row's menu by
// pointer, then from the room's own menu by keyboard.
TEST_F(HubWindow, ADeletedRoomClosesItsSidePane) {
  shotPrefix = QStringLiteral("hub");
  openSmallHub();
  click(QStringLiteral("row-team-room-ops"));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));
  screenshots(QStringLiteral("pane-open"));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));
  click(QStringLiteral("chat-row-menu-room-ops"));
  click(QStringLiteral("chat-room-deleteChat"));
  click(QStringLiteral("chat-confirm-yes"));
  ASSERT_TRUE(waitUntil([&] { return !visible("chat-room-screen"); }, std::chrono::seconds(10)));
  EXPECT_EQ(requestsTo("POST", QStringLiteral("/api/v1/chat/rooms/room-ops/clear")).size(), 1);
  screenshots(QStringLiteral("pane-closed"));

  // By keyboard from the room's own menu in the pane: its delete and the confirmation.
  click(QStringLiteral("row-team-room-dm-ann"));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));
  QQuickItem* menu = item(QStringLiteral("chat-room-menu"));
  ASSERT_NE(menu, nullptr);
  const auto inMenu = [&] {
    for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem())
      if (i == menu) return true;
    return false;
  };
  for (int i = 0; i < 60 && !inMenu(); ++i) key(Qt::Key_Tab);
  ASSERT_TRUE(inMenu()) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("chat-room-menu-delete-chat")));
  for (int i = 0; i < 30 && focusName() != "chat-room-menu-delete-chat"; ++i) key(Qt::Key_Down);
  ASSERT_EQ(focusName(), "chat-room-menu-delete-chat");
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-room-confirm")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-room-confirm-yes"), 10));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return !visible("chat-room-screen"); }, std::chrono::seconds(10)));
  EXPECT_EQ(requestsTo("POST", QStringLiteral("/api/v1/chat/rooms/room-dm-ann/clear")).size(), 1);
}

// A source that fails while another lists shows its notice with a retry above the list. The list
// built again (a search typed and cleared) keeps the notice and its button the same items (a new
// list of notices made them anew, losing the keyboard's place on Retry), and Retry lists the rooms
// once the server answers.
TEST_F(HubWindow, AFailedSourcesNoticeStaysWhileTheListIsBuiltAgainAndItsRetryLists) {
  server.setState({{"chat.rooms.fail", true}});
  ASSERT_NO_FATAL_FAILURE(signInToMessages());
  ASSERT_TRUE(waitUntil([&] { return visible("messages-retry-team"); }, std::chrono::seconds(30)));
  QPointer<QQuickItem> notice = item(QStringLiteral("messages-unavailable-team"));
  QPointer<QQuickItem> retry = item(QStringLiteral("messages-retry-team"));
  ASSERT_TRUE(notice && retry);
  search(QStringLiteral("zq"));
  search(QString());
  tarn::test::drainEvents();
  EXPECT_TRUE(notice && notice == item(QStringLiteral("messages-unavailable-team")));
  EXPECT_TRUE(retry && retry == item(QStringLiteral("messages-retry-team")));
  screenshots(QStringLiteral("hub-team-unavailable"));
  server.setState({{"chat.rooms.fail", false}});
  click(QStringLiteral("messages-retry-team"));
  ASSERT_TRUE(waitUntil([&] { return visible("row-team-room-ops"); }, std::chrono::seconds(30)));
  EXPECT_FALSE(visible("messages-unavailable-team"));
}

}  // namespace
