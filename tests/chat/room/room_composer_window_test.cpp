// The room's composer in a real window: emoji, send later, reminders and polls, the urgent mark,
// the mention rule and suggestions, the kept draft, and the bar's buttons as the text grows.
#include "tests/chat/room/room_window_fixture.h"

using namespace tarn::chat::room_window_test;

// The emoji picker from the composer's button and from the message sheet: a group tab jumps
// and a cell picks by pointer, a search picks its first hit with Return, the picks lead the
// recent section when the picker opens again, and the arrows pick a reaction.
TEST_F(RoomWindow, EmojiPickerForTheComposerAndForReactions) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  click(QStringLiteral("chat-composer-input"));
  type(QStringLiteral("Hi "));
  click(QStringLiteral("convo-emoji"));
  ASSERT_TRUE(shown(QStringLiteral("chat-emoji-picker")));
  ASSERT_TRUE(focused(QStringLiteral("chat-emoji-search")));
  ASSERT_TRUE(shown(QString::fromUtf8("chat-pick-emoji-👍")));
  screenshots(QStringLiteral("emoji"));
  window->resize(1440, 900);

  // By pointer: the food tab brings its group into view; a cell goes in at the caret.
  click(QStringLiteral("chat-emoji-tab-food-drink"));
  ASSERT_TRUE(shown(QString::fromUtf8("chat-emoji-food-drink-🍕")));
  click(QString::fromUtf8("chat-emoji-food-drink-🍕"));
  ASSERT_TRUE(gone(QStringLiteral("chat-emoji-picker")));
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), QString::fromUtf8("Hi 🍕"));
  EXPECT_TRUE(focused(QStringLiteral("chat-composer-input")));

  // By keyboard: the search's first hit with Return.
  click(QStringLiteral("convo-emoji"));
  ASSERT_TRUE(focused(QStringLiteral("chat-emoji-search")));
  typeKeys(QStringLiteral("thumbs  up "));
  ASSERT_TRUE(shown(QString::fromUtf8("chat-emoji-hit-👍")));
  screenshots(QStringLiteral("emoji-search"));
  window->resize(1440, 900);
  typeKeys(QStringLiteral("zzz"));
  ASSERT_TRUE(shown(QStringLiteral("chat-emoji-none")));
  for (int i = 0; i < 3; ++i) key(Qt::Key_Backspace);
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-emoji-picker")));
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), QString::fromUtf8("Hi 🍕👍"));

  // The picks lead the recent section, once each.
  click(QStringLiteral("convo-emoji"));
  ASSERT_TRUE(shown(QStringLiteral("chat-emoji-picker")));
  auto* picker = page->findChild<tarn::chat::EmojiPickerState*>();
  ASSERT_NE(picker, nullptr);
  const QStringList recent = picker->sectionEmoji(QStringLiteral("recent"));
  EXPECT_EQ(recent.mid(0, 2), (QStringList{QString::fromUtf8("👍"), QString::fromUtf8("🍕")}));
  EXPECT_EQ(recent.size(), 70);
  EXPECT_EQ(recent.count(QString::fromUtf8("👍")), 1);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-emoji-picker")));

  // A reaction from the message sheet, by the arrows: the second recent emoji.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-react-more"));
  ASSERT_TRUE(focused(QStringLiteral("chat-emoji-search")));
  key(Qt::Key_Down);
  key(Qt::Key_Right);
  EXPECT_EQ(picker->cursorEmoji(), QString::fromUtf8("🍕"));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-emoji-picker")));
  EXPECT_TRUE(waitUntil(
      [&] { return visibleItem(window->contentItem(), QString::fromUtf8("chat-reaction-") + mid(300) + "-🍕"); },
      std::chrono::seconds(10)));
  EXPECT_TRUE(asked("PUT", QStringLiteral("/api/v1/chat/rooms/room-ops/messages/%1/reactions").arg(mid(300))) ||
              asked("POST", QStringLiteral("/api/v1/chat/rooms/room-ops/messages/%1/reactions").arg(mid(300))));
}

// Send later from the attach sheet (a preset by pointer, a picked time by keyboard), a
// reminder from the message sheet by keyboard, and a poll whose form refuses a repeated option
// before it goes.
TEST_F(RoomWindow, SendLaterRemindersAndPolls) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString scheduled = QStringLiteral("/api/v1/chat/scheduled");

  // No text: nothing to schedule, so the sheet does not offer it.
  click(QStringLiteral("chat-attach"));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-poll")));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-attach-later"), nullptr);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-attach-menu")));

  // A reply scheduled for in an hour: the reply target goes with it; the composer empties.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(299));
  click(QStringLiteral("chat-action-reply"));
  ASSERT_TRUE(shown(QStringLiteral("chat-reply-banner")));
  click(QStringLiteral("chat-composer-input"));
  type(QStringLiteral("Standup notes"));
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-later"));
  ASSERT_TRUE(shown(QStringLiteral("chat-send-later")));
  ASSERT_TRUE(shown(QStringLiteral("chat-later-later_monday")));
  screenshots(QStringLiteral("later"));
  window->resize(1440, 900);
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  click(QStringLiteral("chat-later-later_1h"));
  ASSERT_TRUE(gone(QStringLiteral("chat-send-later")));
  ASSERT_TRUE(waitUntil([&] { return !bodiesOf(server.requests(), "POST", scheduled).isEmpty(); }));
  QJsonObject body = bodiesOf(server.requests(), "POST", scheduled).first();
  EXPECT_EQ(body["body"].toString(), "Standup notes");
  EXPECT_EQ(body["room_id"].toString(), kRoom);
  EXPECT_EQ(body["parent_id"].toString(), mid(299));
  const qint64 sendAt = QDateTime::fromString(body["send_at"].toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
  EXPECT_NEAR(double(sendAt - before), 3600.0 * 1000, 60.0 * 1000);
  EXPECT_TRUE(body["send_at"].toString().endsWith(u'Z'));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-composer-input")).isEmpty(); }));
  EXPECT_TRUE(screen->composer()->replyId().isEmpty());

  // A picked time, by keyboard: the picker starts an hour on; Set schedules it.
  click(QStringLiteral("chat-composer-input"));
  type(QStringLiteral("Later still"));
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-later"));
  ASSERT_TRUE(shown(QStringLiteral("chat-later-custom")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-later-custom")));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-pick-time")));
  screenshot(QStringLiteral("later-custom"), std::chrono::milliseconds(1200));
  ASSERT_TRUE(focused(QStringLiteral("chat-pick-day")));
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  ASSERT_TRUE(focused(QStringLiteral("chat-pick-minute")));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-send-later")));
  ASSERT_TRUE(waitUntil([&] { return bodiesOf(server.requests(), "POST", scheduled).size() == 2; }));
  body = bodiesOf(server.requests(), "POST", scheduled).last();
  EXPECT_EQ(body["body"].toString(), "Later still");
  // An hour on, to the minute.
  const qint64 picked = QDateTime::fromString(body["send_at"].toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
  EXPECT_NEAR(double(picked - QDateTime::currentMSecsSinceEpoch()), 3600.0 * 1000, 120.0 * 1000);
  EXPECT_TRUE(body["parent_id"].isNull());

  // A reminder by keyboard: the sheet's first row (in 20 minutes) with Return.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-remind"));
  ASSERT_TRUE(shown(QStringLiteral("chat-remind")));
  screenshots(QStringLiteral("remind"));
  window->resize(1440, 900);
  ASSERT_TRUE(focused(QStringLiteral("chat-remind-minutes20")));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-remind")));
  const QString reminders = QStringLiteral("/api/v1/chat/rooms/room-ops/messages/%1/reminders").arg(mid(300));
  ASSERT_TRUE(waitUntil([&] { return !bodiesOf(server.requests(), "POST", reminders).isEmpty(); }));
  body = bodiesOf(server.requests(), "POST", reminders).first();
  EXPECT_EQ(body["in_minutes"].toInt(), 20);
  EXPECT_TRUE(!body.contains("at") || body["at"].isNull());

  // A poll: the form refuses a repeated option and stays open; mended, it goes and shows.
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-poll"));
  ASSERT_TRUE(shown(QStringLiteral("chat-poll-form")));
  ASSERT_TRUE(focused(QStringLiteral("chat-poll-question")));
  typeKeys(QStringLiteral("Lunch?"));
  key(Qt::Key_Return);
  ASSERT_TRUE(focused(QStringLiteral("chat-poll-option-0")));
  typeKeys(QStringLiteral("Pizza"));
  key(Qt::Key_Return);
  typeKeys(QStringLiteral("Pizza"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-poll-problem")));
  EXPECT_EQ(textOf(QStringLiteral("chat-poll-problem")), "Each option can be given only once.");
  screenshots(QStringLiteral("poll"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-poll-option-1"));
  for (int i = 0; i < 5; ++i) key(Qt::Key_Backspace);
  typeKeys(QStringLiteral("Soup"));
  click(QStringLiteral("chat-poll-add"));
  typeKeys(QStringLiteral("Salad"));
  click(QStringLiteral("chat-poll-multiple"));
  screenshot(QStringLiteral("poll-filled"));
  click(QStringLiteral("chat-poll-create"));
  ASSERT_TRUE(gone(QStringLiteral("chat-poll-form"))) << textOf(QStringLiteral("chat-poll-problem")).toStdString();
  const QString polls = QStringLiteral("/api/v1/chat/rooms/room-ops/polls");
  ASSERT_TRUE(waitUntil([&] { return !bodiesOf(server.requests(), "POST", polls).isEmpty(); }));
  body = bodiesOf(server.requests(), "POST", polls).first();
  EXPECT_EQ(body["question"].toString(), "Lunch?");
  EXPECT_EQ(body["options"].toArray(), (QJsonArray{"Pizza", "Soup", "Salad"}));
  EXPECT_TRUE(body["multiple"].toBool());
  EXPECT_FALSE(body["anonymous"].toBool());
  EXPECT_FALSE(body["client_id"].toString().isEmpty());
  EXPECT_TRUE(body.contains("closes_at") && body["closes_at"].isNull());
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& m : screen->room()->messages())
      if (m.poll && m.poll->question == u"Lunch?") return true;
    return false;
  }));

  // A closing time: picked by pointer and cleared again, then picked by keyboard (an hour on,
  // to the minute); it goes as UTC and the card says when the poll closes.
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-poll"));
  ASSERT_TRUE(shown(QStringLiteral("chat-poll-form")));
  ASSERT_TRUE(focused(QStringLiteral("chat-poll-question")));
  typeKeys(QStringLiteral("Offsite?"));
  key(Qt::Key_Return);
  typeKeys(QStringLiteral("May"));
  key(Qt::Key_Tab);
  typeKeys(QStringLiteral("June"));
  // Two options cannot lose one; with a third each can go.
  EXPECT_TRUE(gone(QStringLiteral("chat-poll-remove-0")));
  click(QStringLiteral("chat-poll-add"));
  typeKeys(QStringLiteral("July"));
  ASSERT_TRUE(shown(QStringLiteral("chat-poll-remove-2")));
  click(QStringLiteral("chat-poll-remove-1"));
  ASSERT_TRUE(gone(QStringLiteral("chat-poll-option-2")));
  EXPECT_EQ(textOf(QStringLiteral("chat-poll-option-1")), "July");
  EXPECT_TRUE(gone(QStringLiteral("chat-poll-remove-0")));
  EXPECT_EQ(item(QStringLiteral("chat-poll-closes"))->property("subtitle").toString(), "No closing time");
  EXPECT_TRUE(gone(QStringLiteral("chat-poll-closes-clear")));
  click(QStringLiteral("chat-poll-closes"));
  ASSERT_TRUE(shown(QStringLiteral("chat-poll-pick-time")));
  ASSERT_TRUE(focused(QStringLiteral("chat-poll-pick-day")));
  screenshots(QStringLiteral("poll-closes"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-poll-pick-set"));
  ASSERT_TRUE(gone(QStringLiteral("chat-poll-pick-time")));
  ASSERT_TRUE(shown(QStringLiteral("chat-poll-closes-clear")));
  EXPECT_NE(item(QStringLiteral("chat-poll-closes"))->property("subtitle").toString(), "No closing time");
  click(QStringLiteral("chat-poll-closes-clear"));
  ASSERT_TRUE(gone(QStringLiteral("chat-poll-closes-clear")));
  EXPECT_EQ(item(QStringLiteral("chat-poll-closes"))->property("subtitle").toString(), "No closing time");
  ASSERT_TRUE(focused(QStringLiteral("chat-poll-closes")));
  key(Qt::Key_Return);
  ASSERT_TRUE(focused(QStringLiteral("chat-poll-pick-day")));
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  ASSERT_TRUE(focused(QStringLiteral("chat-poll-pick-minute")));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-poll-pick-time")));
  ASSERT_TRUE(focused(QStringLiteral("chat-poll-closes")));
  screenshot(QStringLiteral("poll-closes-set"));
  click(QStringLiteral("chat-poll-create"));
  ASSERT_TRUE(gone(QStringLiteral("chat-poll-form"))) << textOf(QStringLiteral("chat-poll-problem")).toStdString();
  ASSERT_TRUE(waitUntil([&] { return bodiesOf(server.requests(), "POST", polls).size() == 2; }));
  body = bodiesOf(server.requests(), "POST", polls).last();
  EXPECT_EQ(body["question"].toString(), "Offsite?");
  EXPECT_EQ(body["options"].toArray(), (QJsonArray{"May", "July"}));
  const QString closes = body["closes_at"].toString();
  EXPECT_TRUE(closes.endsWith(u'Z')) << closes.toStdString();
  const QDateTime closing = QDateTime::fromString(closes, Qt::ISODateWithMs);
  EXPECT_NEAR(double(closing.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch()), 3600.0 * 1000, 120.0 * 1000);
  QString pollId;
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& m : screen->room()->messages())
      if (m.poll && m.poll->question == u"Offsite?") pollId = m.poll->id;
    return !pollId.isEmpty();
  }));
  EXPECT_TRUE(waitUntil([&] {
    QQuickItem* state = visibleItem(window->contentItem(), "chat-poll-state-" + pollId);
    return state && state->property("text").toString().startsWith("Closes ");
  })) << textOf("chat-poll-state-" + pollId).toStdString();
  screenshot(QStringLiteral("poll-closes-card"));
}

// The urgent mark from the attach sheet: the banner says the next message is urgent, that
// message goes with the mark and the one after it without; the mark can be taken back.
TEST_F(RoomWindow, UrgentMarkGoesWithTheNextMessage) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString messages = QStringLiteral("/api/v1/chat/rooms/room-ops/messages");

  // By pointer: marked, the composer has the keyboard and the sheet offers to take it back.
  click(QStringLiteral("chat-attach"));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-urgent")));
  EXPECT_EQ(item(QStringLiteral("chat-attach-urgent"))->property("label").toString(), "Mark as urgent");
  click(QStringLiteral("chat-attach-urgent"));
  ASSERT_TRUE(gone(QStringLiteral("chat-attach-menu")));
  ASSERT_TRUE(shown(QStringLiteral("chat-urgent-on")));
  ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
  screenshots(QStringLiteral("urgent"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-attach"));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-urgent")));
  EXPECT_EQ(item(QStringLiteral("chat-attach-urgent"))->property("label").toString(), "Not urgent");
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-attach-menu")));

  // The next message carries the mark; the banner goes.
  click(QStringLiteral("chat-composer-input"));
  type(QStringLiteral("Pager is down"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !bodiesOf(server.requests(), "POST", messages).isEmpty(); }));
  QJsonObject body = bodiesOf(server.requests(), "POST", messages).last();
  EXPECT_EQ(body["body"].toString(), "Pager is down");
  EXPECT_TRUE(body["urgent"].toBool());
  EXPECT_FALSE(body["client_id"].toString().isEmpty());
  ASSERT_TRUE(gone(QStringLiteral("chat-urgent-on")));
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& m : screen->room()->messages())
      if (m.body == u"Pager is down") return m.urgent.value_or(false);
    return false;
  }));
  EXPECT_TRUE(textOf(QStringLiteral("chat-composer-input")).isEmpty());

  // The one after it goes without.
  type(QStringLiteral("Back up"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return bodiesOf(server.requests(), "POST", messages).size() == 2; }));
  body = bodiesOf(server.requests(), "POST", messages).last();
  EXPECT_EQ(body["body"].toString(), "Back up");
  EXPECT_FALSE(body["urgent"].toBool());

  // By keyboard from the sheet, then taken back from the banner.
  click(QStringLiteral("chat-attach"));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-urgent")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-attach-urgent")));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-urgent-on")));
  click(QStringLiteral("chat-urgent-off"));
  ASSERT_TRUE(gone(QStringLiteral("chat-urgent-on")));
  ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
}

// The mention rule from the room's menu: the current rule ticked, the same rule again sends
// nothing, another goes with the room's version, the company default as no rule.
TEST_F(RoomWindow, MentionRuleFromTheRoomMenu) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString rulePath = QStringLiteral("/api/v1/chat/rooms/room-ops/mention-policy");
  const auto openRules = [&] {
    click(QStringLiteral("chat-room-menu"));
    ASSERT_TRUE(shown(QStringLiteral("chat-room-menu-mention-rule")));
    click(QStringLiteral("chat-room-menu-mention-rule"));
    ASSERT_TRUE(shown(QStringLiteral("chat-mention-rule")));
    ASSERT_TRUE(focused(QStringLiteral("chat-mention-rule-company")));
  };
  ASSERT_TRUE(waitUntil([&] { return screen->mentions()->property("mayChangeRule").toBool(); }));
  EXPECT_EQ(screen->mentions()->property("rule").toString(), "company");
  ASSERT_NO_FATAL_FAILURE(openRules());
  screenshots(QStringLiteral("mention-rule"));
  window->resize(1440, 900);
  // The rule in force again, by keyboard: nothing goes.
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("chat-mention-rule")));
  // A late request would still come before the next choice's, which the next step waits for.
  EXPECT_TRUE(bodiesOf(server.requests(), "PUT", rulePath).isEmpty());

  // Admins only, by pointer: read back into the sheet's tick.
  ASSERT_NO_FATAL_FAILURE(openRules());
  click(QStringLiteral("chat-mention-rule-admins"));
  ASSERT_TRUE(gone(QStringLiteral("chat-mention-rule")));
  ASSERT_TRUE(waitUntil([&] { return bodiesOf(server.requests(), "PUT", rulePath).size() == 1; }));
  EXPECT_EQ(bodiesOf(server.requests(), "PUT", rulePath).first()["policy"].toString(), "admins");
  ASSERT_TRUE(waitUntil([&] { return screen->mentions()->property("rule").toString() == "admins"; }));

  // Back to the company's default, by keyboard: sent as no rule.
  ASSERT_NO_FATAL_FAILURE(openRules());
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return bodiesOf(server.requests(), "PUT", rulePath).size() == 2; }));
  const QJsonObject body = bodiesOf(server.requests(), "PUT", rulePath).last();
  EXPECT_TRUE(body.contains("policy") && body["policy"].isNull());
  ASSERT_TRUE(waitUntil([&] { return screen->mentions()->property("rule").toString() == "company"; }));

  // On a narrow window the shared media are in the menu instead of the header.
  window->resize(420, 900);
  ASSERT_TRUE(gone(QStringLiteral("chat-room-shared")));
  click(QStringLiteral("chat-room-menu"));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-menu-shared")));
  click(QStringLiteral("chat-room-menu-shared"));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-ops/shared")));
}

// What is typed in a room survives leaving it, with the message it answers; editing a sent
// message leaves the draft alone and brings it back; an emptied composer keeps no draft.
TEST_F(RoomWindow, TheDraftComesBackWithTheRoom) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  auto reopen = [&] {
    click(QStringLiteral("chat-back"));
    ASSERT_TRUE(at(QStringLiteral("/home")));
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(300)) != nullptr; },
                          std::chrono::seconds(20)));
    page = item(QStringLiteral("chat-room-screen"));
    ASSERT_NE(page, nullptr);
    screen = page->findChild<tarn::chat::ChatRoomScreen*>();
    ASSERT_NE(screen, nullptr);
  };
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(298));
  click(QStringLiteral("chat-action-reply"));
  click(QStringLiteral("chat-composer-input"));
  type(QStringLiteral("Half a thought"));
  ASSERT_NO_FATAL_FAILURE(reopen());
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-composer-input")) == "Half a thought"; }));
  EXPECT_EQ(screen->composer()->replyId(), mid(298));
  EXPECT_TRUE(shown(QStringLiteral("chat-reply-banner")));
  screenshot(QStringLiteral("draft"));

  // An own message edited and the edit cancelled: the draft is back, untouched.
  click(QStringLiteral("chat-reply-cancel"));
  click(QStringLiteral("chat-composer-input"));
  type(QStringLiteral("!"));
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-edit"));
  ASSERT_FALSE(screen->composer()->editId().isEmpty());
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), rowText(300));
  key(Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-composer-input")) == "Half a thought!"; }));
  EXPECT_EQ(screen->composer()->draftText(), "Half a thought!");

  // Emptied, nothing comes back.
  click(QStringLiteral("chat-composer-input"));
  key(Qt::Key_A, Qt::ControlModifier);
  key(Qt::Key_Backspace);
  key(Qt::Key_Space);
  ASSERT_NO_FATAL_FAILURE(reopen());
  // What a reopened screen restores is what the store keeps: nothing.
  EXPECT_EQ(screen->composer()->draftText(), "");
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), "");
  EXPECT_TRUE(screen->composer()->replyId().isEmpty());
}

// The room's composer as the composer kit builds it: the microphone while nothing (or only
// blanks) is written, else the round send, reached by Tab from the field past its buttons; the
// field grows by lines; near the size limit a line says how much is used, and past it nothing
// can be sent.
TEST_F(RoomWindow, TheComposerSwapsMicrophoneAndSendAndWarnsNearTheSizeLimit) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  auto sent = [&](const QString& body) {
    return waitUntil([&] {
      for (const tarn::chat::ChatMessage& m : screen->room()->messages())
        if (m.body == body) return true;
      return false;
    });
  };
  QQuickItem* field = item(QStringLiteral("chat-composer-input"));
  ASSERT_NE(field, nullptr);
  click(QStringLiteral("chat-composer-input"));
  ASSERT_TRUE(showsNow(QStringLiteral("convo-slot-mic")));
  EXPECT_TRUE(showsNow(QStringLiteral("chat-voice-record")));
  EXPECT_TRUE(showsNow(QStringLiteral("convo-emoji")));
  EXPECT_TRUE(showsNow(QStringLiteral("convo-stickers")));
  EXPECT_TRUE(showsNow(QStringLiteral("chat-attach")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-composer-send")));
  typeKeys(QStringLiteral("   "));
  EXPECT_TRUE(showsNow(QStringLiteral("convo-slot-mic")));
  const qreal oneLine = item(QStringLiteral("chat-composer"))->height();

  // Written: the send takes the slot; Shift+Return adds lines and the field grows.
  typeKeys(QStringLiteral("Hello kit"));
  ASSERT_TRUE(shown(QStringLiteral("convo-slot-send")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-voice-record")));
  EXPECT_TRUE(item(QStringLiteral("chat-composer-send"))->property("active").toBool());
  key(Qt::Key_Return, Qt::ShiftModifier);
  typeKeys(QStringLiteral("two"));
  key(Qt::Key_Return, Qt::ShiftModifier);
  typeKeys(QStringLiteral("three"));
  EXPECT_EQ(field->property("text").toString(), "   Hello kit\ntwo\nthree");
  EXPECT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-composer"))->height() > oneLine + 20; }));
  screenshots(QStringLiteral("composer-lines"));

  // By keyboard: Tab from the field past the tray and attach buttons to the send; Space sends.
  ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
  key(Qt::Key_Tab);
  EXPECT_EQ(focusName(), "convo-stickers");
  key(Qt::Key_Tab);
  EXPECT_EQ(focusName(), "chat-attach");
  key(Qt::Key_Tab);
  ASSERT_EQ(focusName(), "chat-composer-send");
  key(Qt::Key_Space);
  ASSERT_TRUE(sent(QStringLiteral("   Hello kit\ntwo\nthree")));
  EXPECT_TRUE(field->property("text").toString().isEmpty());
  ASSERT_TRUE(shown(QStringLiteral("convo-slot-mic")));

  // By pointer; a long press asks when to send it instead.
  click(QStringLiteral("chat-composer-input"));
  typeKeys(QStringLiteral("By pointer"));
  {
    QQuickItem* send = item(QStringLiteral("chat-composer-send"));
    ASSERT_NE(send, nullptr);
    const QPoint at = send->mapToScene(QPointF(send->width() / 2, send->height() / 2)).toPoint();
    ASSERT_NO_FATAL_FAILURE(pressAndHold(at, QStringLiteral("chat-send-later")));
  }
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-send-later")));
  EXPECT_EQ(field->property("text").toString(), "By pointer");
  click(QStringLiteral("chat-composer-send"));
  ASSERT_TRUE(sent(QStringLiteral("By pointer")));

  // 20,000 three-byte characters take 59 KiB and may go; 22,000 (66,000 bytes) may not.
  field->setProperty("text", QString(20000, QChar(0x20AC)));
  ASSERT_TRUE(shown(QStringLiteral("convo-counter")));
  EXPECT_EQ(textOf(QStringLiteral("convo-counter")), "59 of 64 KB used");
  EXPECT_TRUE(item(QStringLiteral("chat-composer-send"))->property("active").toBool());
  field->setProperty("text", QString(22000, QChar(0x20AC)));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("convo-counter")) == "65 of 64 KB used"; }));
  EXPECT_FALSE(item(QStringLiteral("chat-composer-send"))->property("active").toBool());
  screenshot(QStringLiteral("composer-over-limit"));
  field->setProperty("text", QString());
  EXPECT_TRUE(gone(QStringLiteral("convo-counter")));

  // Editing has its own banner and takes the reply's place; the send saves; the banner's cancel
  // leaves the edit.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(299));
  click(QStringLiteral("chat-action-reply"));
  ASSERT_TRUE(shown(QStringLiteral("chat-reply-banner")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-editing")));
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-edit"));
  ASSERT_TRUE(shown(QStringLiteral("chat-editing")));
  EXPECT_TRUE(gone(QStringLiteral("chat-reply-banner")));
  EXPECT_EQ(item(QStringLiteral("chat-composer-send"))->property("label").toString(), "Save");
  screenshots(QStringLiteral("composer-editing"));
  click(QStringLiteral("chat-edit-cancel"));
  EXPECT_TRUE(gone(QStringLiteral("chat-editing")));
  EXPECT_TRUE(screen->composer()->editId().isEmpty());
}

// Mentions from the composer: a lone "@" offers everyone and, where the room lets the user, the
// whole-room scopes first; a query matches the start of a name or of a word of it; a picked scope
// goes out as the message's mention scope.
TEST_F(RoomWindow, MentionSuggestionsAndTheWholeRoomScope) {
  ASSERT_NO_FATAL_FAILURE(openRoom());
  click(QStringLiteral("chat-composer-input"));
  type(QStringLiteral("@"));
  ASSERT_TRUE(shown(QStringLiteral("chat-mention-scope-all")));
  ASSERT_TRUE(shown(QStringLiteral("chat-mention-scope-here")));
  ASSERT_TRUE(shown(QStringLiteral("chat-mention-u-ann")));
  screenshots(QStringLiteral("mention-scopes"));
  // Narrowing the query takes rows away; the one still matching stays the same item.
  const QPointer<QQuickItem> all = visibleItem(window->contentItem(), "chat-mention-scope-all");
  type(QStringLiteral("al"));
  ASSERT_TRUE(gone(QStringLiteral("chat-mention-scope-here")));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-mention-u-ann"), nullptr);
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-mention-scope-all"), all.data());
  key(Qt::Key_Return);
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), "@all ");
  type(QStringLiteral("standup in five"));
  server.clearRequests();
  key(Qt::Key_Return);
  const QString messages = QStringLiteral("/api/v1/chat/rooms/") + kRoom + QStringLiteral("/messages");
  ASSERT_TRUE(waitUntil([&] { return !bodiesOf(server.requests(), "POST", messages).isEmpty(); }));
  const QJsonObject body = bodiesOf(server.requests(), "POST", messages).first();
  EXPECT_EQ(body.value("mention_scope").toString(), "all");
  EXPECT_EQ(body.value("body").toString(), "@all standup in five");

  // By pointer.
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-composer-input")).isEmpty(); }));
  type(QStringLiteral("@he"));
  ASSERT_TRUE(shown(QStringLiteral("chat-mention-scope-here")));
  click(QStringLiteral("chat-mention-scope-here"));
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), "@here ");
}
