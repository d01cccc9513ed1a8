// What the room does to one message, in a real window: the sheet offers what the message is now.
#include "tests/chat/room/room_window_fixture.h"

using namespace tarn::chat::room_window_test;

// Saving from the message sheet and taking it back: the sheet offers what the message is now.
TEST_F(RoomWindow, SaveAndUnsaveFromTheMessageSheet) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString star = QStringLiteral("/api/v1/chat/rooms/room-ops/messages/%1/star").arg(mid(299));
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(299));
  click(QStringLiteral("chat-action-star"));
  ASSERT_TRUE(waitUntil([&] { return loaded(299) && loaded(299)->starred.value_or(false); }, std::chrono::seconds(10)));
  EXPECT_TRUE(asked("PUT", star));
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(299));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-action-star"), nullptr);
  click(QStringLiteral("chat-action-unstar"));
  ASSERT_TRUE(
      waitUntil([&] { return loaded(299) && !loaded(299)->starred.value_or(false); }, std::chrono::seconds(10)));
  EXPECT_TRUE(asked("DELETE", star));
}
