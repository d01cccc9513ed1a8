// The room screen of the whole app in a real window against the stand-in server: a room with
// 300 messages opened by its route; send, a message from another member and a typing ping
// arriving through the events socket, reply, react, edit, delete, a mention, a thread, a jump
// to a quoted message far up in the history, scrolling up through all of it, a dropped
// picture and a voice message recorded and played, by keyboard and by pointer; no notice for
// the messages of the room while it is on screen. Screenshots
// (TARN_SCREENSHOT_DIR, else the output folder): tarn-chatroom-<step>[-<look>-<width>].png.
#include "app/call/phone/call_placer.h"
#include "app/chat/message/voice_player.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/message_list.h"
#include "app/chat/model/open_rooms.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/emoji_picker_state.h"
#include "app/chat/service/chat_room_state.h"
#include "app/design/qml/theme_objects.h"
#include "app/notify/inapp/in_app_notice_host.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/recents/recording_placer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <algorithm>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

const QString kRoom = QStringLiteral("room-ops");
QString mid(int seq) { return QStringLiteral("room-ops.m%1").arg(seq); }

class RoomWindow : public tarn::test::SignInWindowTest {
 protected:
  void openRoom() {
    server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 300}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(shell->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(at(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(300)) != nullptr; },
                          std::chrono::seconds(20)));
    page = item(QStringLiteral("chat-room-screen"));
    ASSERT_NE(page, nullptr);
    screen = page->findChild<tarn::chat::ChatRoomScreen*>();
    ASSERT_NE(screen, nullptr);
    list = item(QStringLiteral("chat-message-list"));
    ASSERT_NE(list, nullptr);
  }
  tarn::platform::ProviderContainer& container() { return *tarn::platform::ViewModel::defaultContainer(); }
  // An event of the chat topic, as the server pushes it: through the events socket when the
  // app listens on one, else through the in-process feed that stands in for it.
  void publish(const QString& type, const QJsonObject& data) {
    auto local =
        std::dynamic_pointer_cast<tarn::chat::LocalChatEventFeed>(container().read(tarn::chat::chatEventFeedProvider));
    if (local) {
      local->push(tarn::chat::ChatStreamItem::event(type, data));
      return;
    }
    server.control("POST", QStringLiteral("events/publish"), QJsonObject{{"type", type}, {"data", data}});
  }
  // Another member writes; the chat topic tells the room.
  void arrive(const QJsonObject& message) {
    server.control("POST", QStringLiteral("chat/rooms/room-ops/messages"), message);
    publish(QStringLiteral("chat.message_created"), QJsonObject{{"room_id", kRoom}});
  }
  QString rowText(int seq) { return textOf(QStringLiteral("chat-text-") + mid(seq)); }
  bool rowTextIs(int seq, const QString& text) {
    return waitUntil(
        [&] {
          QQuickItem* i = visibleItem(window->contentItem(), "chat-text-" + mid(seq));
          return i && i->property("text").toString() == text;
        },
        std::chrono::seconds(10));
  }
  void rightClick(const QString& name) { clickOn(name, Qt::RightButton); }
  void actionsByPointer(int seq) {
    rightClick(QStringLiteral("chat-bubble-") + mid(seq));
    ASSERT_TRUE(shown(QStringLiteral("chat-action-sheet")));
  }
  void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  const tarn::chat::ChatMessage* loaded(int seq) {
    for (const auto& m : screen->room()->messages())
      if (m.id == mid(seq)) return &m;
    return nullptr;
  }

  // The stand-in server was asked `method path` (with the query item, when given).
  bool asked(const QString& method, const QString& path, const QString& key = {}, const QString& value = {}) {
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() != method || r["path"].toString() != path) continue;
      if (key.isEmpty() || QUrlQuery(r["query"].toString()).queryItemValue(key, QUrl::FullyDecoded) == value)
        return true;
    }
    return false;
  }

  QQuickItem* page = nullptr;
  QQuickItem* list = nullptr;
  tarn::chat::ChatRoomScreen* screen = nullptr;
};

TEST_F(RoomWindow, ConversationByKeyboardAndPointer) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  EXPECT_EQ(textOf(QStringLiteral("chat-thread-title")), "Ops");
  EXPECT_EQ(screen->count(), 50);
  EXPECT_TRUE(screen->hasOlder());
  screenshots(QStringLiteral("open"));
  window->resize(1440, 900);

  // Send by keyboard: the pending row becomes the server's message in place.
  click(QStringLiteral("chat-composer-input"));
  ASSERT_TRUE(focused(QStringLiteral("chat-composer-input")));
  type(QStringLiteral("Hello from the window"));
  const int firstRow = 0;
  key(Qt::Key_Return);
  ASSERT_TRUE(rowTextIs(301, QStringLiteral("Hello from the window")));
  EXPECT_EQ(screen->rows().at(firstRow).key.left(6), "local:");  // the row kept its key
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
  ASSERT_TRUE(waitUntil([&] { return screen->threadRows().size() == 3; }, std::chrono::seconds(10)));
  EXPECT_EQ(screen->threadRows().at(0).id, mid(302));
  EXPECT_EQ(screen->threadRows().at(2).text, "Thread note");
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
  ASSERT_TRUE(waitUntil([&] { return screen->highlightId() == mid(20); }, std::chrono::seconds(20)));
  ASSERT_TRUE(shown(QStringLiteral("chat-bubble-") + mid(20)));
  screenshot(QStringLiteral("jumped"), std::chrono::milliseconds(100));

  // Scroll up through the rest by the wheel; older pages come in as the list nears its top.
  for (int i = 0; i < 200 && screen->hasOlder(); ++i) {
    const QPoint centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    QWheelEvent wheel(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, 1200), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    tarn::test::spin(std::chrono::milliseconds(30));
  }
  ASSERT_FALSE(screen->hasOlder());
  EXPECT_EQ(screen->rows().at(screen->count() - 1).id, mid(1));
  // Every message but the answer kept in its thread (305).
  EXPECT_EQ(screen->count(), 305);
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
  ASSERT_TRUE(waitUntil([&] { return screen->recorder().levels().size() >= 15; }, std::chrono::seconds(10)));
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
  ASSERT_TRUE(waitUntil([&] { return screen->playingId() == mid(308); }, std::chrono::seconds(10)));
  EXPECT_TRUE(screen->heard().contains(mid(308)));
  screenshot(QStringLiteral("voice-playing"), std::chrono::milliseconds(50));
  click(QStringLiteral("chat-voice-play-") + mid(308));
  ASSERT_TRUE(waitUntil([&] { return screen->voicePaused(); }));
  EXPECT_EQ(screen->playingId(), mid(308));
  // Now the slider moves it: to its middle by pointer, then a tenth on with Right.
  click(QStringLiteral("chat-voice-slider-") + mid(308));
  ASSERT_TRUE(waitUntil([&] { return std::abs(screen->voiceFraction() - 0.5) < 0.1; }, std::chrono::seconds(5)))
      << screen->voiceFraction();
  // Past its start the time shows where it stands, not its length.
  EXPECT_TRUE(waitUntil([&] {
    return !screen->voicePosition().isEmpty() &&
           textOf(QStringLiteral("chat-voice-time-") + mid(308)) == screen->voicePosition();
  }));
  item(QStringLiteral("chat-voice-slider-") + mid(308))->forceActiveFocus();
  key(Qt::Key_Right);
  ASSERT_TRUE(waitUntil([&] { return std::abs(screen->voiceFraction() - 0.6) < 0.1; }, std::chrono::seconds(5)))
      << screen->voiceFraction();
  // The speed: by pointer, then by keyboard.
  EXPECT_EQ(item(QStringLiteral("chat-voice-speed-") + mid(308))->property("label").toString(), "1×");
  click(QStringLiteral("chat-voice-speed-") + mid(308));
  ASSERT_TRUE(waitUntil(
      [&] { return item(QStringLiteral("chat-voice-speed-") + mid(308))->property("label").toString() == "1.5×"; }));
  item(QStringLiteral("chat-voice-speed-") + mid(308))->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return screen->voiceSpeed() == 2.0; }));
  screenshots(QStringLiteral("voice-paused"));
  window->resize(1440, 900);
  // Resumed, it plays on to its end.
  click(QStringLiteral("chat-voice-play-") + mid(308));
  ASSERT_TRUE(waitUntil([&] { return !screen->voicePaused(); }));
  EXPECT_TRUE(waitUntil([&] { return screen->playingId().isEmpty(); }, std::chrono::seconds(10)));
  // A second voice message: the first one, played to its end, goes on with it.
  ASSERT_TRUE(pulse.playTone());
  item(QStringLiteral("chat-voice-record"))->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-voice-recording")); }));
  ASSERT_TRUE(waitUntil([&] { return screen->recorder().levels().size() >= 15; }, std::chrono::seconds(10)));
  click(QStringLiteral("chat-voice-send"));
  pulse.stopTone();
  ASSERT_TRUE(waitUntil([&] { return loaded(309) != nullptr; }, std::chrono::seconds(20)));
  click(QStringLiteral("chat-voice-play-") + mid(308));
  ASSERT_TRUE(waitUntil([&] { return screen->playingId() == mid(308); }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([&] { return screen->playingId() == mid(309); }, std::chrono::seconds(15)));
  EXPECT_TRUE(waitUntil([&] { return screen->playingId().isEmpty(); }, std::chrono::seconds(15)));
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
  ASSERT_TRUE(shell->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(300)) != nullptr; },
                        std::chrono::seconds(20)));
  screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message 1 of 2"; }));
  EXPECT_EQ(screen->pins(), (QStringList{mid(295), mid(290)}));
  // The pin's sender, then its preview.
  const QString preview = screen->textOf(mid(295));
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
        return screen->pins() == QStringList{mid(280), mid(295), mid(290)};
      },
      std::chrono::seconds(10)))
      << screen->pins().join(',').toStdString();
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
  EXPECT_EQ(screen->pins(), (QStringList{mid(299), mid(300)}));
  EXPECT_TRUE(textOf(QStringLiteral("chat-pinned-text")).endsWith(rowText(299)));
  EXPECT_EQ(item(QStringLiteral("chat-pinned-mark-0"))->opacity(), 1.0);
  EXPECT_LT(item(QStringLiteral("chat-pinned-mark-1"))->opacity(), 1.0);
  screenshots(QStringLiteral("pinned"));
  window->resize(1440, 900);

  // Each tap jumps to the pin shown and shows the next one.
  click(QStringLiteral("chat-pinned-open"));
  EXPECT_TRUE(waitUntil([&] { return screen->highlightId() == mid(299); }));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message 2 of 2"; }));
  click(QStringLiteral("chat-pinned-open"));
  EXPECT_TRUE(waitUntil([&] { return screen->highlightId() == mid(300); }));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message 1 of 2"; }));

  // Unpinned from the bar: the other pin stays.
  click(QStringLiteral("chat-unpin"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-pinned-label")) == "Pinned message"; }));
  EXPECT_EQ(screen->pins(), QStringList{mid(300)});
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
  ASSERT_TRUE(waitUntil([&] { return screen->rows().indexOf(mid(300)) < 0; }));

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
  ASSERT_TRUE(shell->push(QStringLiteral("/chat/room-dm-ann")));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-dm-ann")));
  tarn::chat::ChatRoomScreen* direct = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        QQuickItem* shownPage = visibleItem(window->contentItem(), "chat-room-screen");
        auto* s = shownPage ? shownPage->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
        if (s && s->roomId() == "room-dm-ann" && s->loaded() && !s->room()->messages().isEmpty()) direct = s;
        return direct != nullptr;
      },
      std::chrono::seconds(20)));
  const QStringList offered = direct->actionsFor(direct->room()->messages().last().id);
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

}  // namespace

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
  EXPECT_TRUE(waitUntil([&] { return screen->highlightId() == mid(12); }, std::chrono::seconds(20)));
  EXPECT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(12)) != nullptr; }));
}

// The request log's entries for `method path`, their bodies as JSON.
QList<QJsonObject> bodiesOf(const QJsonArray& requests, const QString& method, const QString& path) {
  QList<QJsonObject> out;
  for (const QJsonValue& v : requests) {
    const QJsonObject r = v.toObject();
    if (r["method"].toString() == method && r["path"].toString() == path)
      out.append(QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object());
  }
  return out;
}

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

// A sticker someone sent, made a favourite from the selection bar and taken out again; the
// bar's label follows the collection.
TEST_F(RoomWindow, StickerFavouriteFromTheSelectionBar) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QJsonObject gif{{"id", "wave"}, {"provider", "velk"}, {"url", "https://stickers.invalid/wave.webp"},
                        {"width", 128}, {"height", 128},      {"sticker", true}};
  server.control("POST", QStringLiteral("chat/rooms/room-ops/posted"),
                 QJsonObject{{"sender_user_id", "u-ann"}, {"message", QJsonObject{{"body", ""}, {"gif", gif}}}});
  publish(QStringLiteral("chat.message_created"), QJsonObject{{"room_id", kRoom}});
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(301)) != nullptr; },
                        std::chrono::seconds(10)));
  const QString favourites = QStringLiteral("/api/v1/chat/stickers/favourites");
  const auto favLabel = [&] {
    QQuickItem* b = visibleItem(window->contentItem(), QStringLiteral("chat-select-sticker-fav"));
    return b ? b->property("label").toString() : QString();
  };

  ASSERT_NO_FATAL_FAILURE(actionsByPointer(301));
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(waitUntil([&] { return favLabel() == "Favourite"; })) << favLabel().toStdString();
  screenshots(QStringLiteral("sticker-fav"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-select-sticker-fav"));
  ASSERT_TRUE(gone(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(waitUntil([&] { return bodiesOf(server.requests(), "POST", favourites).size() == 1; }));
  const QJsonObject body = bodiesOf(server.requests(), "POST", favourites).first();
  EXPECT_EQ(body["id"].toString(), "wave");
  EXPECT_EQ(body["provider"].toString(), "velk");
  EXPECT_TRUE(body["sticker"].toBool());
  // Keys without a value are left out, not sent as null.
  EXPECT_FALSE(body.contains("still_url"));
  EXPECT_FALSE(body.contains("title"));

  // Picked again, the bar now takes it out; its button reached by Tab and pressed with Space.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(301));
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(waitUntil([&] { return favLabel() == "Unfavourite"; })) << favLabel().toStdString();
  ASSERT_TRUE(tabTo(QStringLiteral("chat-select-sticker-fav"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(gone(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(waitUntil([&] {
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == "DELETE" && r["path"].toString().startsWith(favourites + "/")) return true;
    }
    return false;
  }));
  // Out of the collection: a new selection offers it again.
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(301));
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(waitUntil([&] { return favLabel() == "Favourite"; })) << favLabel().toStdString();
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
  ASSERT_TRUE(waitUntil([&] { return screen->composer()->property("mayChangeMentionRule").toBool(); }));
  EXPECT_EQ(screen->composer()->property("mentionRule").toString(), "company");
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
  ASSERT_TRUE(waitUntil([&] { return screen->composer()->property("mentionRule").toString() == "admins"; }));

  // Back to the company's default, by keyboard: sent as no rule.
  ASSERT_NO_FATAL_FAILURE(openRules());
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return bodiesOf(server.requests(), "PUT", rulePath).size() == 2; }));
  const QJsonObject body = bodiesOf(server.requests(), "PUT", rulePath).last();
  EXPECT_TRUE(body.contains("policy") && body["policy"].isNull());
  ASSERT_TRUE(waitUntil([&] { return screen->composer()->property("mentionRule").toString() == "company"; }));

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
    ASSERT_TRUE(shell->push(QStringLiteral("/chat/") + kRoom));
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

// Selection mode: started from the message sheet by pointer and with Space by keyboard, more
// messages picked by pointer, the bar's copy (texts in room order), the receipts of an own
// message, and two own messages deleted for everyone after the question.
TEST_F(RoomWindow, SelectionModeCopiesShowsReceiptsAndDeletes) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString text299 = rowText(299);
  const QString text300 = rowText(300);
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(300));
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-bar")));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-composer"), nullptr);
  EXPECT_TRUE(shown(QStringLiteral("chat-select-reactions")));
  EXPECT_TRUE(shown(QStringLiteral("chat-select-info")));
  click(QStringLiteral("chat-pick-") + mid(299));
  EXPECT_EQ(screen->selection()->selectedIds(), (QStringList{mid(300), mid(299)}));
  EXPECT_EQ(textOf(QStringLiteral("chat-select-count")), "2 selected");
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-select-reactions"), nullptr);
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-select-info"), nullptr);
  // A colleague's message is among them: the bar does not delete.
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-select-delete"), nullptr);
  screenshots(QStringLiteral("select"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-select-copy"));
  ASSERT_TRUE(gone(QStringLiteral("chat-select-bar")));
  ASSERT_TRUE(shown(QStringLiteral("chat-composer")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text299 + "\n\n" + text300);

  // By keyboard: Space on the newest message picks it; its receipts from the bar.
  list->forceActiveFocus();
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
  list->setProperty("currentIndex", 0);
  key(Qt::Key_Space);
  EXPECT_EQ(screen->selection()->selectedIds(), (QStringList{mid(300)}));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-info")));
  click(QStringLiteral("chat-select-info"));
  ASSERT_TRUE(shown(QStringLiteral("chat-receipts")));
  EXPECT_TRUE(asked("GET", "/api/v1/chat/rooms/room-ops/receipts", "seq", QStringLiteral("300")));
  EXPECT_FALSE(screen->selection()->selecting());
  ASSERT_TRUE(shown(QStringLiteral("chat-receipt-u-ann")));
  EXPECT_FALSE(textOf(QStringLiteral("chat-receipt-u-ann-line")).isEmpty());
  EXPECT_EQ(
      visibleItem(window->contentItem(), "chat-receipt-" + screen->room()->messages().last().senderUserId.value_or("")),
      nullptr);
  screenshots(QStringLiteral("receipts"));
  window->resize(1440, 900);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-receipts")));

  // Two own messages deleted for everyone, after the question. First a hold that only the
  // room's retention tells (its record does not show it yet): read at that moment, it stops the
  // delete before the question and sends nothing; the messages stay picked.
  const QString retentionPath = QStringLiteral("/api/v1/chat/rooms/room-ops/message-retention");
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", retentionPath},
                              {"status", 200},
                              {"body", QJsonObject{{"effective_days", 365},
                                                   {"max_days", 3650},
                                                   {"min_days", 1},
                                                   {"may_change", false},
                                                   {"on_hold", true},
                                                   {"retention_days", QJsonValue::Null},
                                                   {"source", "company"}}}});
  ASSERT_NO_FATAL_FAILURE(actionsByPointer(297));
  click(QStringLiteral("chat-action-select"));
  click(QStringLiteral("chat-pick-") + mid(300));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-delete")));
  ASSERT_TRUE(screen->room()->detail() && !screen->room()->detail()->room.legalHold);
  click(QStringLiteral("chat-select-delete"));
  ASSERT_TRUE(shown(QStringLiteral("chat-legal-hold-dialog")));
  EXPECT_TRUE(asked("GET", retentionPath));
  EXPECT_TRUE(gone(QStringLiteral("chat-delete-picked-dialog")));
  click(QStringLiteral("chat-legal-hold-ok"));
  ASSERT_TRUE(gone(QStringLiteral("chat-legal-hold-dialog")));
  EXPECT_FALSE(asked("DELETE", "/api/v1/chat/rooms/room-ops/messages/" + mid(297)));
  EXPECT_EQ(screen->selection()->selectedIds().size(), 2);
  click(QStringLiteral("chat-select-delete"));
  ASSERT_TRUE(shown(QStringLiteral("chat-delete-picked-dialog")));
  screenshot(QStringLiteral("select-delete"));
  click(QStringLiteral("chat-delete-picked-confirm"));
  ASSERT_TRUE(gone(QStringLiteral("chat-select-bar")));
  EXPECT_TRUE(asked("DELETE", "/api/v1/chat/rooms/room-ops/messages/" + mid(297)));
  EXPECT_TRUE(asked("DELETE", "/api/v1/chat/rooms/room-ops/messages/" + mid(300)));
  EXPECT_TRUE(waitUntil([&] { return loaded(300) && loaded(300)->isDeleted() && loaded(297)->isDeleted(); },
                        std::chrono::seconds(10)));
}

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
  ASSERT_TRUE(shell->push(QStringLiteral("/chat/room-dm-ann")));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-dm-ann")));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-thread-title")) == "Ann"; }, std::chrono::seconds(10)));
  ASSERT_TRUE(settle());
  click(QStringLiteral("chat-call-voice"));
  ASSERT_TRUE(shown(QStringLiteral("chat-call-unavailable")));
  EXPECT_EQ(placer->dialled.size(), 3);
}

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
  ASSERT_TRUE(shell->push(QStringLiteral("/chat/room-dm-ann")));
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
  ASSERT_TRUE(shell->push(QStringLiteral("/chat/room-dm-ann")));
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
  ASSERT_TRUE(shell->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-thread-title")) == "Ops"; }));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-thread-peer-status")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-thread-ooo")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-thread-e2e-badge")));
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-muted")));
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-announcement")));
  EXPECT_TRUE(shown(QStringLiteral("chat-thread-quiet")));
  screenshots(QStringLiteral("room-marks"));
}

// Scrolled back by the wheel or the arrow keys, the day of the messages at the top stands over
// the list; it goes 1.4 s after the scrolling stops.
TEST_F(RoomWindow, TheStickyDayHeaderNamesTheDayAtTheTopWhileTheListScrolls) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  EXPECT_FALSE(showsNow(QStringLiteral("convo-sticky-day")));
  auto dayAtTop = [&] {
    const QString key = screen->stickyDayKey();
    return key == u"app.chat.today"       ? QStringLiteral("Today")
           : key == u"app.chat.yesterday" ? QStringLiteral("Yesterday")
                                          : screen->stickyDayText();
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
  EXPECT_TRUE(waitUntil([&] { return !screen->stickyDayShown(); }, std::chrono::seconds(4)));
  EXPECT_TRUE(gone(QStringLiteral("convo-sticky-day")));

  // By keyboard: Up walks back through the messages and the list follows.
  list->forceActiveFocus();
  for (int i = 0; i < 30 && !screen->stickyDayShown(); ++i) key(Qt::Key_Up);
  EXPECT_TRUE(screen->stickyDayShown());
  EXPECT_TRUE(headerNamesTheTop()) << dayAtTop().toStdString();
  window->resize(420, 860);
  tarn::design::TarnThemeQml::instance().setDark(true);
  for (int i = 0; i < 10; ++i) key(Qt::Key_Up);
  screenshot(QStringLiteral("sticky-day-dark-420"), std::chrono::milliseconds(250));
  tarn::design::TarnThemeQml::instance().setDark(false);
}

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

// Replies written in a thread: the root's line counts them in the right plural and never calls
// one's own reply new; an answer stands in the room's list only when it was posted there too
// (the thread's switch, or a colleague's answer the server marks so), else only in the thread.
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
  ASSERT_TRUE(shell->push(QStringLiteral("/chat/") + kRoom + QStringLiteral("/details")));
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

TEST_F(RoomWindow, AThreadReplyIsCountedAndIsNotNewToItsWriter) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const auto inRoom = [&](const QString& text) {
    for (const tarn::chat::RoomRow& r : screen->rows().items())
      if (r.text == text) return true;
    return false;
  };
  const auto inThread = [&](const QString& text) {
    for (const tarn::chat::RoomRow& r : screen->threadRows().items())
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
  EXPECT_FALSE(screen->threadAlsoInRoom());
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
  ASSERT_TRUE(waitUntil([&] { return screen->threadAlsoInRoom(); }));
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
  screen->jumpTo(kept);
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-panel")));
  EXPECT_EQ(screen->threadId(), mid(300));
  EXPECT_TRUE(waitUntil([&] {
    for (const tarn::chat::RoomRow& r : screen->threadRows().items())
      if (r.id == kept) return r.highlighted;
    return false;
  }));
  EXPECT_FALSE(inRoom(QStringLiteral("Ann keeps it here")));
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

// Forwarding what this device cannot read: its sheet does not offer it; picked, the forward
// sheet counts it and, alone, leaves nothing to send. Beside a plain message only the plain one
// goes, its target picked and sent by keyboard, and the toast counts the chat it reached.
TEST_F(RoomWindow, ForwardingCountsWhatCannotGoAndSendsTheRest) {
  shotPrefix = QStringLiteral("chatroom");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  // Sent encrypted from another device of the user's: this one holds no text of it.
  const QJsonObject sealed{{"body", "c2VhbGVkIGVsc2V3aGVyZQ=="}, {"client_id", "other-device-1"}, {"encrypted", true}};
  ASSERT_EQ(
      server.plain("POST", "/api/v1/chat/rooms/room-ops/messages", QJsonDocument(sealed).toJson(), server.signIn())
          .status,
      201);
  publish(QStringLiteral("chat.message_created"), QJsonObject{{"room_id", kRoom}});
  ASSERT_TRUE(waitUntil([&] { return loaded(301) != nullptr; }, std::chrono::seconds(10)));
  ASSERT_TRUE(shown(QStringLiteral("chat-bubble-") + mid(301)));

  ASSERT_NO_FATAL_FAILURE(actionsByPointer(301));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-action-forward"), nullptr);
  click(QStringLiteral("chat-action-select"));
  ASSERT_TRUE(shown(QStringLiteral("chat-select-bar")));
  click(QStringLiteral("chat-select-forward"));
  ASSERT_TRUE(shown(QStringLiteral("chat-forward-sheet")));
  EXPECT_EQ(textOf(QStringLiteral("chat-forward-skipped")), "None of these messages can be forwarded.");
  ASSERT_TRUE(shown(QStringLiteral("chat-forward-to-room-dm-ann")));
  click(QStringLiteral("chat-forward-to-room-dm-ann"));
  EXPECT_FALSE(item(QStringLiteral("chat-forward-send"))->isEnabled());
  screenshots(QStringLiteral("forward-nothing"));
  window->resize(1440, 900);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-forward-sheet")));
  EXPECT_TRUE(screen->selection()->selecting());

  server.clearRequests();
  click(QStringLiteral("chat-pick-") + mid(300));
  EXPECT_EQ(screen->selection()->selectedIds().size(), 2);
  click(QStringLiteral("chat-select-forward"));
  ASSERT_TRUE(shown(QStringLiteral("chat-forward-sheet")));
  EXPECT_EQ(textOf(QStringLiteral("chat-forward-skipped")), "1 of the messages cannot be forwarded.");
  ASSERT_TRUE(shown(QStringLiteral("chat-forward-to-room-dm-ann")));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-forward-to-room-dm-ann"), 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(tabTo(QStringLiteral("chat-forward-send"), 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(gone(QStringLiteral("chat-forward-sheet")));
  EXPECT_TRUE(toastSays(QStringLiteral("Forwarded to 1 chat")));
  EXPECT_FALSE(screen->selection()->selecting());
  QJsonArray forwarded;
  for (const QJsonValue& v : server.requests())
    if (v["method"] == "POST" && v["path"] == "/api/v1/chat/forward")
      forwarded = QJsonDocument::fromJson(v["body_text"].toString().toUtf8()).object().value("message_ids").toArray();
  EXPECT_EQ(forwarded, QJsonArray{mid(300)});
}
