// The calls the room's header starts, in a real window.
#include "tests/chat/room/room_window_fixture.h"

using namespace tarn::chat::room_window_test;

// The call engine's place: a placer that records what the room dials.
// Calls from the room's header: the voice button of a group room offers its conference (by
// keyboard), the video button starts a room call that is dialled with video and shows as the
// room's running call (Leave for the one who started it, then Join); in a direct room whose peer has no extension
// nothing is dialled and the note says so.
TEST_F(RoomWindow, CallsFromTheRoomHeader) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  auto placer = std::make_shared<tarn::test::RecordingPlacer>();
  container().readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);

  click(QStringLiteral("chat-call-voice"));
  ASSERT_TRUE(shown(QStringLiteral("chat-call-sheet")));
  EXPECT_TRUE(asked("GET", "/api/v1/chat/rooms/room-ops/call-targets"));
  ASSERT_TRUE(focused(QStringLiteral("chat-call-conference")));
  screenshots(QStringLiteral("call-sheet"));
  window->resize(1440, 900);
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-call-sheet")));
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"8000"}; }));

  click(QStringLiteral("chat-call-video"));
  ASSERT_TRUE(waitUntil([&] { return asked("POST", "/api/v1/chat/rooms/room-ops/calls"); }));
  ASSERT_TRUE(shown(QStringLiteral("chat-call-banner")));
  EXPECT_TRUE(waitUntil([&] { return placer->videoDialled == QStringList{"8000"}; }));
  screenshots(QStringLiteral("call-banner"));
  window->resize(1440, 900);
  // The one who started it is in it: Leave, then Join again, which dials the call once more.
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-call-leave")); }, std::chrono::seconds(10)));
  click(QStringLiteral("chat-call-leave"));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-call-join")); }, std::chrono::seconds(10)));
  click(QStringLiteral("chat-call-join"));
  EXPECT_TRUE(waitUntil([&] { return placer->dialled.size() == 3; }));

  // A direct room whose peer has no extension.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/room-dm-ann")));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-dm-ann")));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-thread-title")) == "Ann"; }, std::chrono::seconds(10)));
  ASSERT_TRUE(settle());
  click(QStringLiteral("chat-call-voice"));
  ASSERT_TRUE(shown(QStringLiteral("chat-call-unavailable")));
  EXPECT_EQ(placer->dialled.size(), 3);
}
