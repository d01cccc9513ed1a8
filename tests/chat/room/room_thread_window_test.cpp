// The thread open beside the room's list, in a real window: its mark of new answers goes once it
// is read, and a reply is counted under its root, shown in the room only when marked for it.
#include "tests/chat/room/room_window_fixture.h"

using namespace tarn::chat::room_window_test;

TEST_F(RoomWindow, OpeningAThreadTakesAwayItsMarkOfNewAnswers) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString badge = QStringLiteral("chat-thread-unread-") + mid(300);
  ASSERT_NO_FATAL_FAILURE(
      arrive(QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Worth a look"}, {"parent_id", mid(300)}}));
  ASSERT_TRUE(waitUntil([&] { return showsNow(badge); }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([&] { return loaded(300) && loaded(300)->thread && loaded(300)->thread->unread == 1; }));

  // Opened from its line under the root: read, and the mark goes while the thread shows.
  click(QStringLiteral("chat-thread-line-") + mid(300));
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-panel")));
  EXPECT_TRUE(waitUntil([&] { return !showsNow(badge); }, std::chrono::seconds(10)));
  EXPECT_EQ(loaded(300)->thread->unread, 0);
  screenshots(QStringLiteral("thread-read"));

  // Closed, it stays read.
  click(QStringLiteral("chat-thread-close"));
  ASSERT_TRUE(gone(QStringLiteral("chat-thread-panel")));
  EXPECT_FALSE(showsNow(badge));
}

// Replies written in a thread: the root's line counts them in the right plural and never calls
// one's own reply new; an answer stands in the room's list only when it was posted there too
// (the thread's switch, or a colleague's answer the server marks so), else only in the thread.
TEST_F(RoomWindow, AThreadReplyIsCountedAndIsNotNewToItsWriter) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const auto inRoom = [&](const QString& text) {
    for (const tarn::chat::RoomRow& r : screen->timeline()->rows().items())
      if (r.text == text) return true;
    return false;
  };
  const auto inThread = [&](const QString& text) {
    for (const tarn::chat::RoomRow& r : screen->shownThread()->rows().items())
      if (r.text == text && !r.id.startsWith(u"local:")) return true;
    return false;
  };
  // The room's own copy of the message, once its pages brought it.
  const auto roomHas = [&](const QString& text) {
    for (const tarn::chat::ChatMessage& m : screen->room()->messages())
      if (m.body == text) return true;
    return false;
  };
  const QString messages = QStringLiteral("/api/v1/chat/rooms/") + kRoom + QStringLiteral("/messages");
  const auto sentBody = [&](const QString& text) {
    for (const QJsonObject& b : bodiesOf(server.requests(), "POST", messages))
      if (b.value("body").toString() == text) return b;
    return QJsonObject();
  };

  // By pointer: the thread from the message's sheet, the reply sent with the button.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-thread"));
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-panel")));
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-also")));
  EXPECT_FALSE(screen->shownThread()->alsoInRoom());
  click(QStringLiteral("chat-thread-body"));
  type(QStringLiteral("Only here"));
  click(QStringLiteral("chat-thread-send"));
  ASSERT_TRUE(waitUntil([&] { return inThread(QStringLiteral("Only here")); }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([&] { return loaded(300) && loaded(300)->replyCount == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(sentBody(QStringLiteral("Only here")).value("parent_id").toString(), mid(300));
  EXPECT_FALSE(sentBody(QStringLiteral("Only here")).contains("also_send_to_chat"));
  // The room read it too, and keeps it out of its conversation.
  ASSERT_TRUE(waitUntil([&] { return roomHas(QStringLiteral("Only here")); }, std::chrono::seconds(10)));
  EXPECT_FALSE(inRoom(QStringLiteral("Only here")));
  EXPECT_EQ(textOf(QStringLiteral("chat-replies-") + mid(300)), "1 reply");
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-thread-unread-" + mid(300)), nullptr);
  screenshots(QStringLiteral("thread-only"));

  // By keyboard: the switch turned on, the reply sent with Return, and it stands in both.
  click(QStringLiteral("chat-thread-body"));
  // The switch is the step before the reply field: once round the screen's controls.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-thread-also"), 40)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return screen->shownThread()->alsoInRoom(); }));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused(QStringLiteral("chat-thread-body"))) << focusName().toStdString();
  type(QStringLiteral("Here too"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return inThread(QStringLiteral("Here too")); }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([&] { return inRoom(QStringLiteral("Here too")); }, std::chrono::seconds(10)));
  EXPECT_TRUE(sentBody(QStringLiteral("Here too")).value("also_send_to_chat").toBool());
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-replies-") + mid(300)) == "2 replies"; }));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-thread-unread-" + mid(300)), nullptr);
  EXPECT_FALSE(inRoom(QStringLiteral("Only here")));
  screenshots(QStringLiteral("thread-and-room"));

  // Colleagues' answers: the room shows the one the server marks for it, the thread both.
  struct Answer {
    const char* body;
    bool alsoInRoom;
  };
  for (const Answer& a : {Answer{"Ann keeps it here", false}, Answer{"Bob tells everyone", true}}) {
    QJsonObject m{{"sender_user_id", a.alsoInRoom ? "u-bob" : "u-ann"}, {"body", a.body}, {"parent_id", mid(300)}};
    if (a.alsoInRoom) m.insert("also_send_to_chat", true);
    ASSERT_NO_FATAL_FAILURE(arrive(m));
    const QString body = QString::fromUtf8(a.body);
    ASSERT_TRUE(waitUntil([&] { return roomHas(body) && inThread(body); }, std::chrono::seconds(10))) << a.body;
    if (a.alsoInRoom)
      EXPECT_TRUE(waitUntil([&] { return inRoom(body); })) << a.body;
    else
      EXPECT_FALSE(inRoom(body)) << a.body;
  }
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-replies-") + mid(300)) == "4 replies"; }));
  screenshots(QStringLiteral("thread-colleagues"));

  // A jump to an answer the room does not show (a saved item, a mention) opens its thread there.
  click(QStringLiteral("chat-thread-close"));
  ASSERT_TRUE(gone(QStringLiteral("chat-thread-panel")));
  QString kept;
  for (const tarn::chat::ChatMessage& m : screen->room()->messages())
    if (m.body == u"Ann keeps it here") kept = m.id;
  ASSERT_FALSE(kept.isEmpty());
  screen->jump()->to(kept);
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-panel")));
  EXPECT_EQ(screen->shownThread()->rootId(), mid(300));
  EXPECT_TRUE(waitUntil([&] {
    for (const tarn::chat::RoomRow& r : screen->shownThread()->rows().items())
      if (r.id == kept) return r.highlighted;
    return false;
  }));
  EXPECT_FALSE(inRoom(QStringLiteral("Ann keeps it here")));
}
