// The messages tab's rows in the whole app against the stand-in server: who types, a change of
// members as a room's last message, the channel badge over each avatar, and a room row dragged
// sideways for its actions, with the same actions in the row's menu by pointer and by keyboard;
// a group's picture and a colleague's photo on the avatars; and a new group that takes its photo
// along.
#include "app/core/directory/photo_cache.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

// The demo's rooms, with the last messages of Ops and of the chat with Ann lines about members.
QString memberLineFixtures() {
  static QTemporaryDir dir;
  static const bool written = [] {
    QFile in(QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo/chat.json"));
    if (!in.open(QIODevice::ReadOnly)) return false;
    QJsonObject all = QJsonDocument::fromJson(in.readAll()).object();
    QJsonObject chat = all.value("chat").toObject();
    QJsonArray rooms = chat.value("rooms").toArray();
    auto person = [](const char* id, const char* name) { return QJsonObject{{"user_id", id}, {"name", name}}; };
    for (qsizetype i = 0; i < rooms.size(); ++i) {
      QJsonObject room = rooms.at(i).toObject();
      const QString id = room.value("id").toString();
      QJsonObject line;
      if (id == "room-dm-ann")
        line = QJsonObject{
            {"event", "added"}, {"actor", person("u-ann", "Ann")}, {"targets", QJsonArray{person("u-demo", "Demo")}}};
      else if (id == "room-ops")
        line = QJsonObject{{"event", "removed"},
                           {"actor", person("u-demo", "Demo")},
                           {"targets", QJsonArray{person("u-bob", "Bob"), person("u-cy", "Cy")}}};
      else
        continue;
      room.insert("last_message", QJsonObject{{"at", room.value("activity_at")},
                                              {"direction", "in"},
                                              {"id", "m-line-" + id},
                                              {"kind", "member"},
                                              {"preview", ""},
                                              {"sender_name", "Ann"},
                                              {"member_line", line}});
      rooms.replace(i, room);
    }
    chat.insert("rooms", rooms);
    all.insert("chat", chat);
    QFile out(dir.filePath("chat.json"));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(all).toJson()) > 0;
  }();
  return written ? dir.path() : QString();
}

class HubRowsWindow : public tarn::test::SignInWindowTest {
 protected:
  HubRowsWindow() : SignInWindowTest({memberLineFixtures()}) { shotPrefix = QStringLiteral("hub-rows"); }
  void openHub(int width) {
    ASSERT_FALSE(memberLineFixtures().isEmpty());
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(width, 900);
    click(QStringLiteral("shell-tab-messages"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "row-team-room-ops") != nullptr; },
                          std::chrono::seconds(30)));
  }
  // Drags the row sideways by `dx` from its middle, in ten steps, and lets go.
  void drag(const QString& name, int dx) {
    QQuickItem* row = item(name);
    ASSERT_NE(row, nullptr);
    const QPoint from = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // Paced as a hand would (the events' times 16 ms apart): how fast the row moves when let go
    // decides whether it opens.
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(window, from + QPoint(dx * step / 10, 0), 16);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(dx, 0), 16);
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  // A tap on the part of an open row still in view (beside the strip of actions).
  void tapOpenRow(bool leadingOpen) {
    clickOn("chat-swipe-close", Qt::LeftButton, [leadingOpen](QQuickItem* area) {
      return QPointF(leadingOpen ? 24 : area->width() - 24, area->height() / 2);
    });
  }
  // The paths of the pictures the app sent for rooms.
  QStringList roomPicturesSent() {
    QStringList out;
    for (const QJsonValue& r : server.control("GET", "requests").toArray()) {
      const QString path = r.toObject().value("path").toString();
      if (r.toObject().value("method").toString() == "PUT" && path.startsWith("/api/v1/chat/rooms/") &&
          path.endsWith("/avatar"))
        out.append(path);
    }
    return out;
  }
};

TEST_F(HubRowsWindow, TypingMemberLinesAndChannelBadges) {
  ASSERT_NO_FATAL_FAILURE(openHub(1440));
  // A change of members reads as words, the user as "you"; no sender before it.
  ASSERT_TRUE(waitUntil([&] { return textOf("hub-preview-room-dm-ann") == "Ann added you"; }))
      << textOf("hub-preview-room-dm-ann").toStdString();
  EXPECT_EQ(textOf("hub-preview-room-ops").toStdString(), "You removed Bob, Cy");
  // The badge over each avatar names its kind of conversation.
  EXPECT_TRUE(shown("hub-channel-row-team-room-ops"));
  EXPECT_TRUE(shown("hub-channel-row-team-room-dm-ann"));

  // Someone types in a group: the row names them in place of the last message; in a direct room
  // it says only that someone types.
  struct Case {
    const char* room;
    const char* expected;
  };
  for (const Case& c : {Case{"room-ops", "Inès Moreau is typing…"}, Case{"room-dm-ann", "typing…"}}) {
    const QString preview = QStringLiteral("hub-preview-") + c.room;
    const QString expected = QString::fromUtf8(c.expected);
    // Sent again until the app's event stream has subscribed to the chat events.
    ASSERT_TRUE(waitUntil(
        [&] {
          server.control(
              "POST", "events/publish",
              QJsonObject{
                  {"type", "chat.room_updated"},
                  {"data", QJsonObject{{"room_id", c.room}, {"change", "typing"}, {"actor_user_id", "u-ines"}}}});
          return waitUntil([&] { return textOf(preview) == expected; }, std::chrono::milliseconds(500));
        },
        std::chrono::seconds(30)))
        << c.room << ": " << textOf(preview).toStdString();
  }
  screenshots(QStringLiteral("typing-and-members"));
  // The mark goes 5 s after the last typing event: the message comes back.
  EXPECT_TRUE(
      waitUntil([&] { return textOf("hub-preview-room-ops") == "You removed Bob, Cy"; }, std::chrono::seconds(20)));
}

TEST_F(HubRowsWindow, AGroupShowsItsPictureAndADirectChatItsColleaguesPhoto) {
  // Photos are kept in a folder of the test's own (the harness keeps none by default).
  QTemporaryDir photoDir;
  testOverrides = [&] {
    return std::vector<tarn::platform::Override>{
        tarn::contacts::photoFolderProvider.overrideWithValue(photoDir.path())};
  };
  // Ops has a picture on the server before the app reads its rooms.
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(QColor("#2a7ab0"));
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
  const int status = server
                         .plain("PUT", "/api/v1/chat/rooms/room-ops/avatar", png, server.signIn(),
                                {{"Content-Type", "application/octet-stream"}})
                         .status;
  ASSERT_TRUE(status >= 200 && status < 300) << status;
  ASSERT_NO_FATAL_FAILURE(openHub(1440));
  auto image = [&](const char* row) {
    QQuickItem* avatar = item(QStringLiteral("hub-avatar-") + row);
    return avatar ? avatar->property("image").toUrl().toString() : QStringLiteral("(none)");
  };
  ASSERT_TRUE(waitUntil([&] { return image("row-team-room-ops").startsWith("data:image/png;base64,"); }))
      << image("row-team-room-ops").left(40).toStdString();
  // The chat with Ann shows Ann's own photo, read once for her row.
  ASSERT_TRUE(waitUntil([&] { return image("row-team-room-dm-ann").startsWith("file:"); }))
      << image("row-team-room-dm-ann").toStdString();
  int annReads = 0;
  for (const QJsonValue& r : server.requests())
    if (r["method"].toString() == "GET" && r["path"].toString() == "/api/v1/users/u-ann/avatar") ++annReads;
  EXPECT_EQ(annReads, 1);
  screenshots(QStringLiteral("room-picture"));
}

TEST_F(HubRowsWindow, ARowDraggedSidewaysOffersItsActionsAndItsMenuHasThemByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(openHub(1440));

  // Dragged towards the start edge: mute, archive and delete; a tap on the row closes them and
  // opens nothing.
  drag("row-team-room-ops", -260);
  ASSERT_TRUE(shown("chat-swipe-delete"));
  EXPECT_TRUE(shown("chat-swipe-mute"));
  EXPECT_TRUE(shown("chat-swipe-archive"));
  EXPECT_FALSE(showsNow("chat-swipe-pin"));
  screenshots(QStringLiteral("swiped-end"));
  tapOpenRow(false);
  ASSERT_TRUE(gone("chat-swipe-delete"));
  EXPECT_FALSE(showsNow("chat-room-screen"));

  // A short drag goes back by itself.
  drag("row-team-room-ops", -30);
  EXPECT_TRUE(gone("chat-swipe-delete"));

  // Mute asks how long, as the menu does.
  drag("row-team-room-ops", -260);
  click("chat-swipe-mute");
  ASSERT_TRUE(shown("chat-mute-sheet"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("chat-mute-sheet"));

  // Dragged towards the end edge: pin, which runs at once.
  drag("row-team-room-ops", 200);
  ASSERT_TRUE(shown("chat-swipe-pin"));
  click("chat-swipe-pin");
  ASSERT_TRUE(waitUntil([&] { return showsNow("chat-pinned-room-ops"); }, std::chrono::seconds(10)));
  // Now pinned, the same side offers unpin.
  drag("row-team-room-ops", 200);
  ASSERT_TRUE(shown("chat-swipe-unpin"));
  tapOpenRow(true);
  ASSERT_TRUE(gone("chat-swipe-unpin"));

  // A right click opens the row's menu with the same actions.
  clickOn("chat-row-room-ops", Qt::RightButton);
  ASSERT_TRUE(shown("chat-room-menu"));
  EXPECT_TRUE(shown("chat-room-unpin"));
  EXPECT_TRUE(shown("chat-room-deleteChat"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("chat-room-menu"));

  // By keyboard: the list, the row, the menu key; the arrows reach an action, Space runs it.
  QQuickItem* list = item("messages-list");
  ASSERT_NE(list, nullptr);
  list->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
  for (int i = 0; i < 12 && list->property("currentItem").value<QQuickItem*>() &&
                  list->property("currentItem").value<QQuickItem*>()->objectName() != "row-team-room-ops";
       ++i)
    key(Qt::Key_Down);
  ASSERT_EQ(list->property("currentItem").value<QQuickItem*>()->objectName().toStdString(), "row-team-room-ops");
  key(Qt::Key_Menu);
  ASSERT_TRUE(shown("chat-room-menu"));
  screenshots(QStringLiteral("row-menu"));
  // The keyboard is on the menu's first entry; Down moves to the next, Up back.
  ASSERT_TRUE(waitUntil([&] { return focusName() == "chat-room-unpin"; })) << focusName().toStdString();
  key(Qt::Key_Down);
  EXPECT_EQ(focusName().toStdString(), "chat-room-mute");
  key(Qt::Key_Up);
  ASSERT_EQ(focusName().toStdString(), "chat-room-unpin");
  key(Qt::Key_Space);
  ASSERT_TRUE(gone("chat-room-menu"));
  EXPECT_TRUE(waitUntil([&] { return !showsNow("chat-pinned-room-ops"); }, std::chrono::seconds(10)));
}

TEST_F(HubRowsWindow, ANewGroupTakesItsPhotoAlong) {
  ASSERT_NO_FATAL_FAILURE(openHub(1440));
  click("messages-new");
  click("messages-new-chat");
  // The kind's second segment: a group.
  clickOn("chat-kind", Qt::LeftButton, [](QQuickItem* c) { return QPointF(c->width() * 0.75, c->height() / 2); });
  ASSERT_TRUE(shown("chat-picked-none"));
  click("chat-person-u-ines");
  click("chat-next");
  ASSERT_TRUE(shown("chat-new-photo"));
  EXPECT_TRUE(item("chat-new-photo-preview")->property("image").toUrl().isEmpty());

  // The picture is picked, cropped to a square, and shown before anything goes up.
  QTemporaryDir dir;
  QImage picture(900, 600, QImage::Format_RGB32);
  picture.fill(QColor("#c0562a"));
  const QString file = dir.path() + "/crew.png";
  ASSERT_TRUE(picture.save(file));
  click("chat-new-photo");
  QObject* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* sheet = item("chat-new-sheet");
    dialog = sheet ? sheet->findChild<QObject*>("chat-avatar-dialog") : nullptr;
    return dialog && dialog->property("visible").toBool();
  }));
  dialog->setProperty("selectedFile", QUrl::fromLocalFile(file));
  QMetaObject::invokeMethod(dialog, "accepted");
  QMetaObject::invokeMethod(dialog, "close");
  ASSERT_TRUE(shown("avatar-crop-viewer"));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("avatar-crop-viewer"));
  ASSERT_TRUE(waitUntil([&] { return !item("chat-new-photo-preview")->property("image").toUrl().isEmpty(); }));
  EXPECT_TRUE(roomPicturesSent().isEmpty());
  clickAndType("chat-group-name-input", QStringLiteral("Harbour crew"));
  screenshots(QStringLiteral("new-group-photo"));

  // Started: the room is made, then its picture goes up, 512 square.
  click("chat-start");
  ASSERT_TRUE(gone("chat-new-sheet"));
  ASSERT_TRUE(waitUntil([&] { return roomPicturesSent().size() == 1; }, std::chrono::seconds(10)));
  const QImage stored = QImage::fromData(server.plain("GET", roomPicturesSent().first(), {}, server.signIn()).body);
  EXPECT_EQ(stored.size(), QSize(512, 512));
}

}  // namespace
