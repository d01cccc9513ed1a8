// The room's header lines in a real window: a group names its members, a direct room its peer's
// presence and status, and who types wins over both.
#include "tests/chat/room/room_window_fixture.h"

using namespace tarn::chat::room_window_test;

// Under the title: a group room's members (the user last), a direct room's peer as the room's
// presence reply gives it, last seen and then online.
TEST_F(RoomWindow, TheHeaderNamesTheMembersOrThePeersPresence) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-thread-status")) == "Ann, Bob, you"; }))
      << textOf(QStringLiteral("chat-thread-status")).toStdString();

  const QDateTime seen(QDate::currentDate(), QTime(0, 1));
  auto peerIs = [&](bool online) {
    server.control(
        "POST", QStringLiteral("state"),
        QJsonObject{{"chat.peer_presence",
                     QJsonObject{{"u-ann", QJsonObject{{"online", online},
                                                       {"last_seen_at", seen.toUTC().toString(Qt::ISODateWithMs)}}}}}});
  };
  peerIs(false);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/room-dm-ann")));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-thread-title")) == "Ann"; }, std::chrono::seconds(10)));
  const QString lastSeen = "last seen today at " + QLocale().toString(seen.time(), QLocale::ShortFormat);
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-thread-status")) == lastSeen; }))
      << textOf(QStringLiteral("chat-thread-status")).toStdString();
  screenshots(QStringLiteral("peer-last-seen"));

  peerIs(true);
  publish(QStringLiteral("chat.room_updated"), QJsonObject{{"room_id", "room-dm-ann"}, {"change", "presence"}});
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-thread-status")) == "online"; }))
      << textOf(QStringLiteral("chat-thread-status")).toStdString();
  screenshots(QStringLiteral("peer-online"));
}

// The header's marks (quiet hours, muted, announcements) and a direct room's peer under the header: the status the
// colleagues' presence gives (with its note, live as it changes) and, while the peer is away, until when; a message
// sent meanwhile is answered with the peer's note.
TEST_F(RoomWindow, ADirectRoomShowsThePeersStatusAndUntilWhenThePeerIsAway) {
  shotPrefix = QStringLiteral("chatroom");
  server.control("POST", QStringLiteral("state"),
                 QJsonObject{{"presence.overrides",
                              QJsonObject{{"u-ann", QJsonObject{{"status", "lunch"}, {"note", " Back at two "}}}}}});
  const QDateTime until = QDateTime::currentDateTime().addDays(3);
  server.control("POST", QStringLiteral("chat/members/u-ann"),
                 QJsonObject{{"out_of_office_until", until.toUTC().toString(Qt::ISODateWithMs)},
                             {"out_of_office_message", "Back on Monday"}});
  server.control("POST", QStringLiteral("chat/rooms/room-ops/fields"),
                 QJsonObject{{"my_muted", true}, {"room_type", "announcement"}});
  server.control("POST", QStringLiteral("state"), QJsonObject{{"chat.quiet_now", true}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/room-dm-ann")));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-thread-title")) == "Ann"; }, std::chrono::seconds(10)));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-thread-peer-status")) == "At lunch · Back at two"; }))
      << textOf(QStringLiteral("chat-thread-peer-status")).toStdString();
  EXPECT_EQ(textOf(QStringLiteral("chat-thread-ooo")),
            "Out of office until " + QLocale().toString(until.date(), QLocale::ShortFormat));
  screenshots(QStringLiteral("peer-away"));

  // The presence changes while the room is open: on a call, no note.
  server.control(
      "POST", QStringLiteral("events/publish"),
      QJsonObject{
          {"type", "presence.changed"},
          {"data",
           QJsonObject{{"user_id", "u-ann"}, {"status", "lunch"}, {"on_call", true}, {"note", "Back at two"}}}});
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-thread-peer-status")) == "On a call"; }))
      << textOf(QStringLiteral("chat-thread-peer-status")).toStdString();

  // A message to the peer while away is answered at once.
  clickAndType(QStringLiteral("chat-composer-input"), QStringLiteral("Are you there?"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tarn-toast-message")); }));
  EXPECT_EQ(
      textOf(QStringLiteral("tarn-toast-message")),
      "Ann is out of office until " + QLocale().toString(until.date(), QLocale::ShortFormat) + ". Back on Monday");
  screenshot(QStringLiteral("peer-away-answer"));

  // Back in the office: the room's detail read again has no end date, and the line goes.
  server.control("POST", QStringLiteral("chat/members/u-ann"), QJsonObject{{"out_of_office_until", QJsonValue::Null}});
  publish(QStringLiteral("chat.room_updated"), QJsonObject{{"room_id", "room-dm-ann"}, {"change", "messages_changed"}});
  EXPECT_TRUE(gone(QStringLiteral("chat-thread-ooo")));

  // Its mute has ended: no mark. A group room has neither line; muted and for announcements, it
  // carries both marks after its title.
  EXPECT_FALSE(showsNow(QStringLiteral("chat-thread-muted")));
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-thread-title")) == "Ops"; }));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-thread-peer-status")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-thread-ooo")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-thread-e2e-badge")));
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-muted")));
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-announcement")));
  EXPECT_TRUE(shown(QStringLiteral("chat-thread-quiet")));
  screenshots(QStringLiteral("room-marks"));
}
