// The room screen of the whole app in a real window against the stand-in server: a room with
// 300 messages opened by its route; send, a message from another member and a typing ping
// arriving through the events socket, reply, react, edit, delete, a mention, a thread, a jump
// to a quoted message far up in the history, scrolling up through all of it, a dropped
// picture and a voice message recorded and played, by keyboard and by pointer; no notice for
// the messages of the room while it is on screen. Screenshots
// (TARN_SCREENSHOT_DIR, else the output folder): tarn-chatroom-<step>[-<look>-<width>].png.
#include "tests/chat/room/room_window_fixture.h"

using namespace tarn::chat::room_window_test;

TEST_F(RoomWindow, ConversationByKeyboardAndPointer) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  EXPECT_EQ(textOf(QStringLiteral("chat-thread-title")), "Ops");
  EXPECT_EQ(screen->timeline()->count(), 50);
  EXPECT_TRUE(screen->timeline()->hasOlder());
  screenshots(QStringLiteral("open"));
  window->resize(1440, 900);

  // Send by keyboard: the pending row becomes the server's message in place.
  click(QStringLiteral("chat-composer-input"));
  ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
  type(QStringLiteral("Hello from the window"));
  const int firstRow = 0;
  key(Qt::Key_Return);
  ASSERT_TRUE(rowTextIs(301, QStringLiteral("Hello from the window")));
  EXPECT_EQ(screen->timeline()->rows().at(firstRow).key.left(6), "local:");  // the row kept its key
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-ticks-") + mid(301)) != "🕓"; }));
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), "");
  screenshot(QStringLiteral("sent"));

  // Another member's message arrives while the room is open.
  ASSERT_NO_FATAL_FAILURE(arrive(QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Pager went off twice"}}));
  ASSERT_TRUE(rowTextIs(302, QStringLiteral("Pager went off twice")));
  screenshot(QStringLiteral("received"));

  // Typing pings of others show in the header, in another colour than the room's usual line.
  const QColor usual = item(QStringLiteral("chat-thread-status"))->property("color").value<QColor>();
  publish(QStringLiteral("chat.room_updated"),
          QJsonObject{{"room_id", kRoom}, {"change", "typing"}, {"actor_user_id", "u-bob"}});
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-thread-status")) == "Bob is typing…"; }));
  EXPECT_NE(item(QStringLiteral("chat-thread-status"))->property("color").value<QColor>(), usual);

  // Reply by pointer through the action sheet.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(302));
  screenshot(QStringLiteral("action-sheet"));
  click(QStringLiteral("chat-action-reply"));
  ASSERT_TRUE(shown(QStringLiteral("chat-reply-banner")));
  ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
  type(QStringLiteral("On it"));
  screenshot(QStringLiteral("replying"));
  key(Qt::Key_Return);
  ASSERT_TRUE(rowTextIs(303, QStringLiteral("On it")));
  ASSERT_TRUE(shown(QStringLiteral("chat-quote-") + mid(303)));
  EXPECT_EQ(loaded(303)->parentId.value_or(QString()), mid(302));
  // Answered in the room, it stands in the room.
  EXPECT_TRUE(loaded(303)->alsoInChat.value_or(false));
  EXPECT_TRUE(gone(QStringLiteral("chat-reply-banner")));

  // React by keyboard: into the list, Up to the message, Return opens its sheet.
  list->forceActiveFocus();
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus() && list->property("currentIndex").toInt() >= 0; }));
  for (int i = 0; i < 100 && list->property("currentIndex").toInt() > 0; ++i) key(Qt::Key_Down);
  ASSERT_EQ(list->property("currentIndex").toInt(), 0);
  key(Qt::Key_Up);
  ASSERT_EQ(list->property("currentIndex").toInt(), 1);
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-action-sheet")));
  click(QStringLiteral("chat-react-👍"));
  ASSERT_TRUE(shown(QStringLiteral("chat-reaction-") + mid(302) + QStringLiteral("-👍")));
  EXPECT_EQ(textOf(QStringLiteral("chat-reaction-") + mid(302) + QStringLiteral("-👍")), "");
  screenshot(QStringLiteral("reacted"));
  // The chip takes it back.
  click(QStringLiteral("chat-reaction-") + mid(302) + QStringLiteral("-👍"));
  ASSERT_TRUE(gone(QStringLiteral("chat-reaction-") + mid(302) + QStringLiteral("-👍")));

  // Edit own message.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(301));
  click(QStringLiteral("chat-action-edit"));
  ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), "Hello from the window");
  QQuickItem* composer = item(QStringLiteral("chat-composer-input"));
  composer->setProperty("cursorPosition", composer->property("length"));
  type(QStringLiteral(", twice"));
  key(Qt::Key_Return);
  ASSERT_TRUE(rowTextIs(301, QStringLiteral("Hello from the window, twice")));
  screenshot(QStringLiteral("edited"));

  // Delete own reply, once asked.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(303));
  click(QStringLiteral("chat-action-delete"));
  ASSERT_TRUE(shown(QStringLiteral("chat-delete-dialog")));
  click(QStringLiteral("chat-delete-confirm"));
  ASSERT_TRUE(rowTextIs(303, QStringLiteral("This message was deleted")));
  screenshot(QStringLiteral("deleted"));

  // Mention a member: "@An" offers Ann, Return takes her.
  click(QStringLiteral("chat-composer-input"));
  type(QStringLiteral("@An"));
  ASSERT_TRUE(shown(QStringLiteral("chat-mention-u-ann")));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-mention-u-bob"), nullptr);
  screenshot(QStringLiteral("mention"));
  key(Qt::Key_Return);
  EXPECT_EQ(textOf(QStringLiteral("chat-composer-input")), "@Ann ");
  type(QStringLiteral("please look"));
  key(Qt::Key_Return);
  ASSERT_TRUE(rowTextIs(304, QStringLiteral("@Ann please look")));
  EXPECT_EQ(loaded(304)->mentions, QList<QString>{QStringLiteral("u-ann")});

  // A thread from the action sheet, answered inside it.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(302));
  click(QStringLiteral("chat-action-thread"));
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-panel")));
  click(QStringLiteral("chat-thread-body"));
  type(QStringLiteral("Thread note"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return screen->shownThread()->rows().size() == 3; }, std::chrono::seconds(10)));
  EXPECT_EQ(screen->shownThread()->rows().at(0).id, mid(302));
  EXPECT_EQ(screen->shownThread()->rows().at(2).text, "Thread note");
  EXPECT_EQ(textOf(QStringLiteral("chat-replies-") + mid(302)), "2 replies");
  screenshot(QStringLiteral("thread"));
  click(QStringLiteral("chat-thread-close"));
  ASSERT_TRUE(gone(QStringLiteral("chat-thread-panel")));

  // A quote of a message far up the history: the tap pages back to it and marks it.
  ASSERT_NO_FATAL_FAILURE(arrive(QJsonObject{{"sender_user_id", "u-bob"},
                                             {"body", "Same as this one?"},
                                             {"parent_id", mid(20)},
                                             {"also_send_to_chat", true}}));
  ASSERT_TRUE(rowTextIs(306, QStringLiteral("Same as this one?")));
  click(QStringLiteral("chat-quote-") + mid(306));
  ASSERT_TRUE(waitUntil([&] { return screen->jump()->highlightId() == mid(20); }, std::chrono::seconds(20)));
  ASSERT_TRUE(shown(QStringLiteral("chat-bubble-") + mid(20)));
  screenshot(QStringLiteral("jumped"), std::chrono::milliseconds(100));

  // Scroll up through the rest by the wheel; older pages come in as the list nears its top.
  for (int i = 0; i < 200 && screen->timeline()->hasOlder(); ++i) {
    const QPoint centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    QWheelEvent wheel(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, 1200), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    tarn::test::spin(std::chrono::milliseconds(30));
  }
  ASSERT_FALSE(screen->timeline()->hasOlder());
  EXPECT_EQ(screen->timeline()->rows().at(screen->timeline()->count() - 1).id, mid(1));
  // Every message but the answer kept in its thread (305).
  EXPECT_EQ(screen->timeline()->count(), 305);
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  ASSERT_TRUE(shown(QStringLiteral("chat-row-") + mid(1)));
  screenshot(QStringLiteral("history-top"));

  // A picture dropped on the room: prepared, uploaded and shown as the newest message.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage picture(2400, 1600, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  const QString path = dir.filePath(QStringLiteral("whiteboard.png"));
  ASSERT_TRUE(picture.save(path));
  QMetaObject::invokeMethod(list, "positionViewAtBeginning");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  const QPoint centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
  QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  ASSERT_TRUE(waitUntil([&] { return loaded(307) != nullptr; }, std::chrono::seconds(20)));
  ASSERT_TRUE(loaded(307)->attachment.has_value());
  EXPECT_EQ(loaded(307)->attachment->fileName, "whiteboard.jpg");
  EXPECT_EQ(loaded(307)->attachment->width.value_or(0), 1920);
  EXPECT_EQ(loaded(307)->attachment->height.value_or(0), 1280);
  ASSERT_TRUE(shown(QStringLiteral("chat-media-") + loaded(307)->attachment->id));  // its tile, then the picture
  ASSERT_TRUE(shown(QStringLiteral("chat-image-") + mid(307)));
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* image = item(QStringLiteral("chat-image-") + mid(307));
    return image && image->property("status").toInt() == 1;  // Image.Ready
  }));
  screenshot(QStringLiteral("attached"));

  // A voice message recorded from the microphone (a tone in the null sink), sent, played back.
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  ASSERT_TRUE(pulse.playTone());
  // The keyboard starts a locked recording, which the bar's send ends.
  item(QStringLiteral("chat-voice-record"))->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-voice-recording")); }));
  // The recording row stands in the field's place; the slot beside it is empty.
  EXPECT_TRUE(showsNow(QStringLiteral("convo-slot-none")));
  ASSERT_TRUE(waitUntil([&] { return screen->uploads()->recorder().levels().size() >= 15; }, std::chrono::seconds(10)));
  EXPECT_NE(textOf(QStringLiteral("chat-voice-elapsed")), "0:00");
  // Its levels, the last 40 at most, are drawn by the same painter as a message's bars.
  QQuickItem* levels = item(QStringLiteral("chat-voice-levels"));
  ASSERT_NE(levels, nullptr);
  EXPECT_TRUE(levels->inherits("tarn::design::WaveformPainterItem")) << levels->metaObject()->className();
  EXPECT_TRUE(waitUntil([&] {
    const qsizetype drawn = levels->property("samples").toList().size();
    return drawn >= 15 && drawn <= 40;
  }));
  screenshot(QStringLiteral("recording"), std::chrono::milliseconds(50));
  click(QStringLiteral("chat-voice-send"));
  pulse.stopTone();
  ASSERT_TRUE(waitUntil([&] { return loaded(308) != nullptr; }, std::chrono::seconds(20)));
  ASSERT_TRUE(loaded(308)->attachment.has_value());
  EXPECT_EQ(loaded(308)->attachment->mediaKind.value_or(QString()), "voice");
  EXPECT_GE(loaded(308)->attachment->durationMs.value_or(0), 1000);
  EXPECT_FALSE(loaded(308)->attachment->waveform.value_or(QList<qint64>()).isEmpty());
  // Its bars are the recording's, fitted to the waveform's width (a bar per 5 px) with each
  // bucket's peak kept, and drawn by the design system's painter.
  ASSERT_TRUE(shown(QStringLiteral("chat-voice-slider-") + mid(308)));
  QQuickItem* bars =
      item(QStringLiteral("chat-voice-slider-") + mid(308))->findChild<QQuickItem*>(QStringLiteral("chat-voice-bars"));
  ASSERT_NE(bars, nullptr);
  EXPECT_TRUE(bars->inherits("tarn::design::WaveformPainterItem")) << bars->metaObject()->className();
  QList<int> recorded;
  for (const qint64 bar : *loaded(308)->attachment->waveform) recorded.append(int(bar));
  QList<int> drawn;
  for (const QVariant& bar : bars->property("samples").toList()) drawn.append(bar.toInt());
  EXPECT_EQ(drawn, tarn::chat::resampleBars(recorded, tarn::chat::voiceBarCount(bars->width())));
  EXPECT_EQ(drawn.size(), std::clamp(int(bars->width() / 5), 12, 48));
  EXPECT_EQ(textOf(QStringLiteral("chat-voice-time-") + mid(308)),
            tarn::chat::formatPlayerTime(*loaded(308)->attachment->durationMs));
  // Its slider, before it plays, starts it from the start; the play button pauses it.
  click(QStringLiteral("chat-voice-slider-") + mid(308));
  ASSERT_TRUE(waitUntil([&] { return screen->playback()->playingId() == mid(308); }, std::chrono::seconds(10)));
  EXPECT_TRUE(screen->playback()->heard().contains(mid(308)));
  screenshot(QStringLiteral("voice-playing"), std::chrono::milliseconds(50));
  click(QStringLiteral("chat-voice-play-") + mid(308));
  ASSERT_TRUE(waitUntil([&] { return screen->playback()->paused(); }));
  EXPECT_EQ(screen->playback()->playingId(), mid(308));
  // Now the slider moves it: to its middle by pointer, then a tenth on with Right.
  click(QStringLiteral("chat-voice-slider-") + mid(308));
  ASSERT_TRUE(waitUntil([&] { return std::abs(screen->playback()->fraction() - 0.5) < 0.1; }, std::chrono::seconds(5)))
      << screen->playback()->fraction();
  // Past its start the time shows where it stands, not its length.
  EXPECT_TRUE(waitUntil([&] {
    return !screen->playback()->position().isEmpty() &&
           textOf(QStringLiteral("chat-voice-time-") + mid(308)) == screen->playback()->position();
  }));
  item(QStringLiteral("chat-voice-slider-") + mid(308))->forceActiveFocus();
  key(Qt::Key_Right);
  ASSERT_TRUE(waitUntil([&] { return std::abs(screen->playback()->fraction() - 0.6) < 0.1; }, std::chrono::seconds(5)))
      << screen->playback()->fraction();
  // The speed: by pointer, then by keyboard.
  EXPECT_EQ(item(QStringLiteral("chat-voice-speed-") + mid(308))->property("label").toString(), "1×");
  click(QStringLiteral("chat-voice-speed-") + mid(308));
  ASSERT_TRUE(waitUntil(
      [&] { return item(QStringLiteral("chat-voice-speed-") + mid(308))->property("label").toString() == "1.5×"; }));
  item(QStringLiteral("chat-voice-speed-") + mid(308))->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return screen->playback()->speed() == 2.0; }));
  screenshots(QStringLiteral("voice-paused"));
  window->resize(1440, 900);
  // Resumed, it plays on to its end.
  click(QStringLiteral("chat-voice-play-") + mid(308));
  ASSERT_TRUE(waitUntil([&] { return !screen->playback()->paused(); }));
  EXPECT_TRUE(waitUntil([&] { return screen->playback()->playingId().isEmpty(); }, std::chrono::seconds(10)));
  // A second voice message: the first one, played to its end, goes on with it.
  ASSERT_TRUE(pulse.playTone());
  item(QStringLiteral("chat-voice-record"))->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-voice-recording")); }));
  ASSERT_TRUE(waitUntil([&] { return screen->uploads()->recorder().levels().size() >= 15; }, std::chrono::seconds(10)));
  click(QStringLiteral("chat-voice-send"));
  pulse.stopTone();
  ASSERT_TRUE(waitUntil([&] { return loaded(309) != nullptr; }, std::chrono::seconds(20)));
  click(QStringLiteral("chat-voice-play-") + mid(308));
  ASSERT_TRUE(waitUntil([&] { return screen->playback()->playingId() == mid(308); }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([&] { return screen->playback()->playingId() == mid(309); }, std::chrono::seconds(15)));
  EXPECT_TRUE(waitUntil([&] { return screen->playback()->playingId().isEmpty(); }, std::chrono::seconds(15)));
}

// The bar shows the room's pins as the server lists them, also those pinned elsewhere before
// the room opened, walked through by pointer and by keyboard; a pin made elsewhere while the
// room is open joins them.
TEST_F(RoomWindow, ThePinnedBarShowsTheServersPinsAndFollowsOnesMadeElsewhere) {
  shotPrefix = QStringLiteral("chatroom");
  server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 300}});
  const QByteArray token = server.signIn();
  const auto pinElsewhere = [&](int seq) {
    ASSERT_EQ(server.plain("PUT", "/api/v1/chat/rooms/room-ops/pins/" + mid(seq), {}, token).status, 200);
  };
  ASSERT_NO_FATAL_FAILURE(pinElsewhere(290));
  ASSERT_NO_FATAL_FAILURE(pinElsewhere(295));
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(300)) != nullptr; },
                        std::chrono::seconds(20)));
  screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message 1 of 2"; }));
  EXPECT_EQ(screen->banners()->pins(), (QStringList{mid(295), mid(290)}));
  // The pin's sender, then its preview.
  const QString preview = screen->timeline()->textOf(mid(295));
  ASSERT_FALSE(preview.isEmpty());
  EXPECT_TRUE(textOf(QStringLiteral("chat-pinned-text")).endsWith(QStringLiteral(": ") + preview))
      << textOf(QStringLiteral("chat-pinned-text")).toStdString();
  EXPECT_TRUE(asked("GET", "/api/v1/chat/rooms/room-ops/pins"));
  screenshots(QStringLiteral("server-pins"));
  window->resize(1440, 900);

  // Pointer, then keyboard: each shows the next pin.
  click(QStringLiteral("chat-pinned-open"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message 2 of 2"; }));
  pressOnFocused(QStringLiteral("chat-pinned-open"), Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message 1 of 2"; }));

  // Pinned elsewhere while the room is open: the room's change reads the list again.
  ASSERT_NO_FATAL_FAILURE(pinElsewhere(280));
  publish(QStringLiteral("chat.room_updated"), QJsonObject{{"room_id", kRoom}, {"change", "messages_changed"}});
  ASSERT_TRUE(waitUntil(
      [&] {
        return screen->banners()->pins() == QStringList{mid(280), mid(295), mid(290)};
      },
      std::chrono::seconds(10)))
      << screen->banners()->pins().join(',').toStdString();
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")).endsWith("of 3"); }));
}

// Pins from the message sheet into the bar at the top, walked through and unpinned; who
// reacted, from the sheet and from a reaction chip, and the own reaction taken back there.
TEST_F(RoomWindow, PinnedBarAndWhoReacted) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  EXPECT_TRUE(gone(QStringLiteral("chat-pinned")));
  EXPECT_TRUE(gone(QStringLiteral("chat-retention-hold")));
  EXPECT_TRUE(gone(QStringLiteral("chat-retention-period")));
  // A drawn frame places the rows before they are aimed at.
  screenshot(QStringLiteral("no-pins"));
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-pin"));
  ASSERT_TRUE(shown(QStringLiteral("chat-pinned")));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message"; }));
  EXPECT_TRUE(textOf(QStringLiteral("chat-pinned-text")).endsWith(rowText(300)));
  EXPECT_TRUE(asked("PUT", "/api/v1/chat/rooms/room-ops/pins/" + mid(300)));

  ASSERT_NO_FATAL_FAILURE(actionsByPointer(299));
  click(QStringLiteral("chat-action-pin"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message 1 of 2"; }));
  EXPECT_EQ(screen->banners()->pins(), (QStringList{mid(299), mid(300)}));
  EXPECT_TRUE(textOf(QStringLiteral("chat-pinned-text")).endsWith(rowText(299)));
  EXPECT_EQ(item(QStringLiteral("chat-pinned-mark-0"))->opacity(), 1.0);
  EXPECT_LT(item(QStringLiteral("chat-pinned-mark-1"))->opacity(), 1.0);
  screenshots(QStringLiteral("pinned"));
  window->resize(1440, 900);

  // Each tap jumps to the pin shown and shows the next one.
  click(QStringLiteral("chat-pinned-open"));
  EXPECT_TRUE(waitUntil([&] { return screen->jump()->highlightId() == mid(299); }));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message 2 of 2"; }));
  click(QStringLiteral("chat-pinned-open"));
  EXPECT_TRUE(waitUntil([&] { return screen->jump()->highlightId() == mid(300); }));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message 1 of 2"; }));

  // Unpinned from the bar: the other pin stays.
  click(QStringLiteral("chat-unpin"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message"; }));
  EXPECT_EQ(screen->banners()->pins(), QStringList{mid(300)});
  EXPECT_TRUE(asked("DELETE", "/api/v1/chat/rooms/room-ops/pins/" + mid(299)));
  // And from the message sheet: the bar goes.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-unpin"));
  EXPECT_TRUE(gone(QStringLiteral("chat-pinned")));

  // Who reacted: offered by the sheet once the message has a reaction.
  const QString chip = QStringLiteral("chat-reaction-") + mid(300) + QStringLiteral("-👍");
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  EXPECT_TRUE(gone(QStringLiteral("chat-action-reactors")));
  click(QStringLiteral("chat-react-👍"));
  ASSERT_TRUE(shown(chip));
  // On its text: the bubble's middle may now be its reaction chip.
  ASSERT_NO_FATAL_FAILURE(rightClick(QStringLiteral("chat-text-") + mid(300)));
  ASSERT_TRUE(shown(QStringLiteral("chat-action-sheet")));
  click(QStringLiteral("chat-action-reactors"));
  ASSERT_TRUE(shown(QStringLiteral("chat-reactors")));
  ASSERT_TRUE(shown(QStringLiteral("chat-reactor-👍-u-demo")));
  EXPECT_TRUE(shown(QStringLiteral("chat-reactors-tab-👍")));
  EXPECT_TRUE(gone(QStringLiteral("chat-reactors-tab-all")));
  EXPECT_TRUE(asked("GET", "/api/v1/chat/rooms/room-ops/messages/" + mid(300) + "/reactors/users", "emoji", "👍"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-reactors")));

  // A right click on the chip opens it too; the own row takes the reaction back.
  ASSERT_NO_FATAL_FAILURE(rightClick(chip));
  ASSERT_TRUE(shown(QStringLiteral("chat-reactor-👍-u-demo")));
  EXPECT_TRUE(gone(QStringLiteral("chat-action-sheet")));
  screenshots(QStringLiteral("reactors"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-reactor-👍-u-demo"));
  EXPECT_TRUE(gone(QStringLiteral("chat-reactors")));
  EXPECT_TRUE(gone(chip));
}

// Hidden for this user or deleted for everyone, each only after its question (a "no", by pointer
// or by Esc, sends nothing); while the room is under legal hold deleting shows the hold and
// sends nothing; a deleted message offers only to hide it.
TEST_F(RoomWindow, AMessageIsHiddenOrDeletedOnlyAfterItsQuestionAndNeverUnderALegalHold) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString hidePath = "/api/v1/chat/rooms/room-ops/messages/" + mid(300) + "/hide";
  const auto deletePath = [](int seq) { return "/api/v1/chat/rooms/room-ops/messages/" + mid(seq); };

  // Hide by pointer: "no" first, then "yes"; the row goes.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-hide"));
  ASSERT_TRUE(shown(QStringLiteral("chat-confirm")));
  EXPECT_EQ(item(QStringLiteral("chat-confirm-yes"))->property("label").toString(), "Delete for me");
  screenshots(QStringLiteral("hide-question"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-confirm-no"));
  ASSERT_TRUE(gone(QStringLiteral("chat-confirm")));
  EXPECT_FALSE(asked("POST", hidePath));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-") + mid(300)));
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-hide"));
  ASSERT_TRUE(shown(QStringLiteral("chat-confirm")));
  click(QStringLiteral("chat-confirm-yes"));
  ASSERT_TRUE(waitUntil([&] { return asked("POST", hidePath); }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([&] { return loaded(300) == nullptr; }, std::chrono::seconds(10)));
  // The list's rows (a delegate kept for reuse may still carry the old name).
  ASSERT_TRUE(waitUntil([&] { return screen->timeline()->rows().indexOf(mid(300)) < 0; }));

  // Delete by keyboard: the confirm button has the focus; Esc answers "no", Space "yes".
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(299));
  click(QStringLiteral("chat-action-delete"));
  ASSERT_TRUE(shown(QStringLiteral("chat-delete-dialog")));
  ASSERT_TRUE(waitUntil([&] { return focusName() == "chat-delete-confirm"; })) << focusName().toStdString();
  screenshots(QStringLiteral("delete-question"));
  window->resize(1440, 900);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-delete-dialog")));
  EXPECT_FALSE(asked("DELETE", deletePath(299)));
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(299));
  click(QStringLiteral("chat-action-delete"));
  ASSERT_TRUE(waitUntil([&] { return focusName() == "chat-delete-confirm"; })) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(rowTextIs(299, QStringLiteral("This message was deleted")));
  EXPECT_TRUE(asked("DELETE", deletePath(299)));

  // A deleted message can only be hidden.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(299));
  EXPECT_TRUE(shown(QStringLiteral("chat-action-hide")));
  EXPECT_TRUE(gone(QStringLiteral("chat-action-thread")));
  EXPECT_TRUE(gone(QStringLiteral("chat-action-delete")));
  EXPECT_TRUE(gone(QStringLiteral("chat-action-reply")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-action-sheet")));

  // The hold began after the room was opened: it is read when deleting, and nothing is sent.
  server.control("POST", QStringLiteral("chat/rooms/room-ops/legal-hold"), QJsonObject{{"on", true}});
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(298));
  click(QStringLiteral("chat-action-delete"));
  ASSERT_TRUE(shown(QStringLiteral("chat-legal-hold-dialog")));
  EXPECT_TRUE(gone(QStringLiteral("chat-delete-dialog")));
  screenshots(QStringLiteral("legal-hold"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-legal-hold-ok"));
  ASSERT_TRUE(gone(QStringLiteral("chat-legal-hold-dialog")));
  EXPECT_FALSE(asked("DELETE", deletePath(298)));
  EXPECT_EQ(rowText(298), loaded(298)->body);

  // The room's own flag holds too, when its retention cannot be read.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/chat/rooms/room-ops/message-retention"}, {"status", 500}, {"count", 1000}});
  ASSERT_TRUE(waitUntil([&] { return screen->room()->detail() && screen->room()->detail()->room.legalHold; },
                        std::chrono::seconds(10)));
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(298));
  click(QStringLiteral("chat-action-delete"));
  ASSERT_TRUE(shown(QStringLiteral("chat-legal-hold-dialog")));
  key(Qt::Key_Space);
  ASSERT_TRUE(gone(QStringLiteral("chat-legal-hold-dialog")));
  EXPECT_FALSE(asked("DELETE", deletePath(298)));

  // A direct room offers no thread, and pins for both.
  server.control("POST", QStringLiteral("chat/rooms/room-dm-ann/messages"),
                 QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Lunch?"}});
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/room-dm-ann")));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-dm-ann")));
  tarn::chat::ChatRoomScreen* direct = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        QQuickItem* shownPage = visibleItem(window->contentItem(), "chat-room-screen");
        auto* s = shownPage ? shownPage->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
        if (s && s->roomId() == "room-dm-ann" && s->timeline()->loaded() && !s->room()->messages().isEmpty())
          direct = s;
        return direct != nullptr;
      },
      std::chrono::seconds(20)));
  const QStringList offered = direct->actions()->offered(direct->room()->messages().last().id);
  EXPECT_FALSE(offered.contains("thread")) << offered.join(',').toStdString();
  EXPECT_TRUE(offered.contains("pin")) << offered.join(',').toStdString();
  EXPECT_TRUE(offered.contains("hide"));
}

// Under legal hold the banner says so; once the hold ends the room's own period shows.
TEST_F(RoomWindow, RetentionBanner) {
  shotPrefix = QStringLiteral("chatroom");
  server.control("POST", QStringLiteral("chat/rooms/room-ops/legal-hold"), QJsonObject{{"on", true}});
  server.control("POST", QStringLiteral("chat/rooms/room-ops/retention"), QJsonObject{{"days", 30}});
  ASSERT_NO_FATAL_FAILURE(openRoom());
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-hold")));
  EXPECT_TRUE(gone(QStringLiteral("chat-retention-period")));
  screenshots(QStringLiteral("retention-hold"));
  window->resize(1440, 900);

  // The detail is read again after a pin.
  server.control("POST", QStringLiteral("chat/rooms/room-ops/legal-hold"), QJsonObject{{"on", false}});
  server.control("POST", QStringLiteral("chat/rooms/room-ops/retention"), QJsonObject{{"days", 730}});
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-pin"));
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-period")));
  EXPECT_TRUE(gone(QStringLiteral("chat-retention-hold")));
  EXPECT_TRUE(waitUntil([&] {
    QQuickItem* banner = item(QStringLiteral("chat-retention-period"));
    for (QQuickItem* child : banner ? banner->childItems() : QList<QQuickItem*>())
      if (child->property("text").toString() == u"Messages in this room are kept for 2 years") return true;
    return false;
  }));
  screenshots(QStringLiteral("retention-period"));
}

// A message goes from the message sheet to another chat through the forward sheet; the copy
// lands in the target room on the server and the sheet closes.
TEST_F(RoomWindow, ForwardFromTheMessageSheet) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString text = rowText(300);
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-forward"));
  ASSERT_TRUE(shown(QStringLiteral("chat-forward-sheet")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-forward-to-room-dm-ann") != nullptr; },
                        std::chrono::seconds(10)));
  click(QStringLiteral("chat-forward-to-room-dm-ann"));
  screenshots(QStringLiteral("forward"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-forward-send"));
  ASSERT_TRUE(gone(QStringLiteral("chat-forward-sheet")));
  ASSERT_TRUE(asked("POST", "/api/v1/chat/forward"));
  const QJsonObject copy =
      QJsonDocument::fromJson(
          server.plain("GET", "/api/v1/chat/rooms/room-dm-ann/messages?limit=1", {}, server.signIn()).body)
          .object()
          .value("items")
          .toArray()
          .last()
          .toObject();
  EXPECT_EQ(copy.value("body").toString(), text);
  EXPECT_TRUE(copy.value("forwarded").toBool());
}

// The room's own search: typed, sent with Return, a hit far up in the history picked; the room
// pages back to it and highlights it.
TEST_F(RoomWindow, SearchInTheRoomJumpsToTheHit) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  click(QStringLiteral("chat-room-search"));
  ASSERT_TRUE(shown(QStringLiteral("chat-finder")));
  ASSERT_TRUE(focused(QStringLiteral("chat-search-text")));
  typeKeys(QStringLiteral("Message 12"));
  key(Qt::Key_Return);
  const QString hit = QStringLiteral("chat-hit-") + mid(12);
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), hit) != nullptr; }, std::chrono::seconds(10)));
  EXPECT_TRUE(asked("GET", "/api/v1/chat/search", "room_id", kRoom));
  EXPECT_TRUE(textOf(QStringLiteral("chat-hit-text-") + mid(12)).contains(QStringLiteral(">Message 12</span>")));
  screenshots(QStringLiteral("search"));
  window->resize(1440, 900);
  click(hit);
  ASSERT_TRUE(gone(QStringLiteral("chat-finder")));
  EXPECT_TRUE(waitUntil([&] { return screen->jump()->highlightId() == mid(12); }, std::chrono::seconds(20)));
  EXPECT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(12)) != nullptr; }));
}

// Scrolled back by the wheel or the arrow keys, the day of the messages at the top stands over
// the list; it goes 1.4 s after the scrolling stops.
TEST_F(RoomWindow, TheStickyDayHeaderNamesTheDayAtTheTopWhileTheListScrolls) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  EXPECT_FALSE(showsNow(QStringLiteral("convo-sticky-day")));
  auto dayAtTop = [&] {
    const QString key = screen->scroll()->stickyDayKey();
    return key == u"app.chat.today"       ? QStringLiteral("Today")
           : key == u"app.chat.yesterday" ? QStringLiteral("Yesterday")
                                          : screen->scroll()->stickyDayText();
  };
  for (int i = 0; i < 8; ++i) {
    const QPoint centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    QWheelEvent wheel(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, 600), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    tarn::test::spin(std::chrono::milliseconds(30));
  }
  ASSERT_TRUE(shown(QStringLiteral("convo-sticky-day")));
  EXPECT_FALSE(dayAtTop().isEmpty());
  // The list may still be moving: the header names the day at the top once it has settled.
  QQuickItem* header = item(QStringLiteral("convo-sticky-day"));
  ASSERT_NE(header, nullptr);
  const auto headerNamesTheTop = [&] {
    return waitUntil([&] { return header->property("text").toString() == dayAtTop(); });
  };
  EXPECT_TRUE(headerNamesTheTop()) << dayAtTop().toStdString();
  screenshot(QStringLiteral("sticky-day"), std::chrono::milliseconds(250));
  EXPECT_TRUE(waitUntil([&] { return !screen->scroll()->stickyDayShown(); }, std::chrono::seconds(4)));
  EXPECT_TRUE(gone(QStringLiteral("convo-sticky-day")));

  // By keyboard: Up walks back through the messages and the list follows.
  list->forceActiveFocus();
  for (int i = 0; i < 30 && !screen->scroll()->stickyDayShown(); ++i) key(Qt::Key_Up);
  EXPECT_TRUE(screen->scroll()->stickyDayShown());
  EXPECT_TRUE(headerNamesTheTop()) << dayAtTop().toStdString();
  window->resize(420, 860);
  tarn::design::TarnThemeQml::instance().setDark(true);
  for (int i = 0; i < 10; ++i) key(Qt::Key_Up);
  screenshot(QStringLiteral("sticky-day-dark-420"), std::chrono::milliseconds(250));
  tarn::design::TarnThemeQml::instance().setDark(false);
}

// While the room is on screen no notice comes for its messages; covered by another page or
// closed, it counts as not open.
TEST_F(RoomWindow, NoNoticeComesForTheRoomOnScreenOnlyForOneCoveredOrClosed) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  auto* host = qobject_cast<tarn::notify::InAppNoticeHostState*>(
      item(QStringLiteral("root-in-app-notice-host"))->property("state").value<QObject*>());
  ASSERT_NE(host, nullptr);
  QStringList noticed;  // the rooms of the notices raised, in order
  const QMetaObject::Connection watching =
      QObject::connect(host, &tarn::notify::InAppNoticeHostState::notice,
                       [&](const QVariantMap& notice) { noticed.append(notice.value("roomId").toString()); });
  const QString key = tarn::chat::chatRoomKey(kRoom);
  EXPECT_TRUE(tarn::chat::isRoomOpen(key));
  // The user joins a room the demo keeps them out of: its messages are noticed.
  server.control("POST", QStringLiteral("chat/rooms/room-lab/members"),
                 QJsonObject{{"user_id", "u-demo"},
                             {"display_name", "Demo User"},
                             {"joined_at", "2025-01-01T08:00:00Z"},
                             {"last_read_seq", 0}});
  const auto elsewhere = [&](const char* body) {
    const QJsonValue data = server.control("POST", QStringLiteral("chat/incoming"),
                                           QJsonObject{{"room", "room-lab"}, {"sender", "u-bob"}, {"body", body}});
    publish(QStringLiteral("chat.message_created"), data.toObject());
  };

  // A message of the room on screen shows in it and raises nothing; the next one elsewhere,
  // noticed, is the barrier (the notice of the first would have been on its way before it).
  ASSERT_NO_FATAL_FAILURE(arrive(QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Read right here"}}));
  ASSERT_TRUE(rowTextIs(301, QStringLiteral("Read right here")));
  elsewhere("Samples are in");
  ASSERT_TRUE(waitUntil([&] { return noticed.contains("room-lab"); }, std::chrono::seconds(20)));
  EXPECT_FALSE(noticed.contains(kRoom)) << noticed.join(u',').toStdString();

  // Covered by its details, the room is not on screen: its message is noticed.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom + QStringLiteral("/details")));
  ASSERT_TRUE(waitUntil([&] { return !tarn::chat::isRoomOpen(key); }));
  ASSERT_NO_FATAL_FAILURE(arrive(QJsonObject{{"sender_user_id", "u-ann"}, {"body", "Behind the details"}}));
  ASSERT_TRUE(waitUntil([&] { return noticed.contains(kRoom); }, std::chrono::seconds(20)));

  // Back on it, and once it is left.
  shell->router().pop();
  ASSERT_TRUE(at(QStringLiteral("/chat/") + kRoom));
  EXPECT_TRUE(waitUntil([&] { return tarn::chat::isRoomOpen(key); }));
  shell->router().pop();
  EXPECT_TRUE(waitUntil([&] { return !tarn::chat::isRoomOpen(key); }));
  QObject::disconnect(watching);
}

// A message that comes while the room is open enters fading in as it rises into place: a send
// of this device and one that arrives alike; with reduced motion it stands at once. The rows the
// room opened with never move.
TEST_F(RoomWindow, NewMessagesEnterAnimatedUnlessMotionIsReduced) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  struct MotionBack {
    ~MotionBack() { tarn::design::TarnThemeQml::instance().setReduceMotion(false); }
  } motionBack;
  const auto played = [&](int seq) -> std::optional<bool> {
    QQuickItem* row = visibleItem(window->contentItem(), "chat-row-" + mid(seq));
    QObject* arrival = row ? row->property("arrival").value<QObject*>() : nullptr;
    if (!arrival) return std::nullopt;
    return arrival->property("played").toBool();
  };
  EXPECT_EQ(played(300), false);
  struct Step {
    const char* name;
    bool reduced;
    bool own;
    int seq;
    bool animated;
  } steps[] = {
      {"own send", false, true, 301, true},
      {"a colleague's", false, false, 302, true},
      {"own send, motion reduced", true, true, 303, false},
      {"a colleague's, motion reduced", true, false, 304, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    tarn::design::TarnThemeQml::instance().setReduceMotion(s.reduced);
    const QString text = QStringLiteral("Arrival %1").arg(s.seq);
    if (s.own) {
      click(QStringLiteral("chat-composer-input"));
      ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
      type(text);
      key(Qt::Key_Return);
    } else {
      ASSERT_NO_FATAL_FAILURE(arrive(QJsonObject{{"sender_user_id", "u-ann"}, {"body", text}}));
    }
    ASSERT_TRUE(rowTextIs(s.seq, text));
    EXPECT_EQ(played(s.seq), s.animated);
    // Either way it ends in place and fully shown.
    QQuickItem* bubble = item(QStringLiteral("chat-row-bubble-") + mid(s.seq));
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(waitUntil([&] { return bubble->opacity() == 1.0; }));
  }
  EXPECT_EQ(played(300), false);
}
