// Video notes in a real window against the stand-in server (the demo world's two accounts and
// their direct room), the camera being GStreamer's test source through the app's own chain: the
// note button switched to video by the pointer, a hands-free note by the keyboard and a held
// one by the pointer, both sent; then the other account plays them (pointer and keyboard), each
// going back to its poster at the end, the second play from the kept file. Without a camera
// only voice messages are offered. Screenshots: tarn-videonote-<step>[-<look>-<width>].png.
#include "app/chat/media/note_recorder.h"
#include "app/chat/media/video_note_player.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/platform/camera/camera.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

const QString kRoom = QStringLiteral("room-dm-alex");

class VideoNoteWindow : public tarn::test::SignInWindowTest {
 protected:
  VideoNoteWindow() : SignInWindowTest({QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}) {
    shotPrefix = QStringLiteral("videonote");
    testOverrides = [this] {
      std::vector<tarn::platform::Override> o;
      o.push_back(tarn::platform::camera::cameraBackendProvider.overrideWithValue(camera));
      return o;
    };
  }
  void signInAs(const QString& login, const QString& password) {
    tarn::auth::SignInScreenState& form = shell->signInState();
    form.setEmail(login);
    form.setPassword(password);
    ASSERT_TRUE(tarn::test::runTask(form.signIn()));
    ASSERT_TRUE(waitUntil([&] { return location() == "/home"; }, 15s));
    ASSERT_TRUE(settle());
  }
  void openRoom() {
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(at(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(waitUntil([&] { return showsNow(QStringLiteral("chat-composer")); }, 20s));
    page = item(QStringLiteral("chat-room-screen"));
    ASSERT_NE(page, nullptr);
    screen = page->findChild<tarn::chat::ChatRoomScreen*>();
    ASSERT_NE(screen, nullptr);
    recorder = page->findChild<tarn::chat::media::NoteRecorder*>();
    ASSERT_NE(recorder, nullptr);
  }
  QList<tarn::chat::ChatAttachment> notes() {
    QList<tarn::chat::ChatAttachment> out;
    for (const auto& m : screen->room()->messages())
      if (m.attachment && m.attachment->mediaKind.value_or(QString()) == u"video_note") out.append(*m.attachment);
    return out;
  }
  QString phase() { return recorder->phaseName(); }
  tarn::chat::media::VideoNotePlayerState* playerOf(const QString& attachmentId) {
    QQuickItem* n = item(QStringLiteral("chat-note-") + attachmentId);
    return n ? n->findChild<tarn::chat::media::VideoNotePlayerState*>() : nullptr;
  }

  std::shared_ptr<tarn::platform::camera::CameraBackend> camera = tarn::platform::camera::describedCamera(
      QStringLiteral("Test camera"),
      QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,width=640,height=480"),
      QStringLiteral("audiotestsrc is-live=true freq=440 volume=0.2"));
  QQuickItem* page = nullptr;
  tarn::chat::ChatRoomScreen* screen = nullptr;
  tarn::chat::media::NoteRecorder* recorder = nullptr;
};

TEST_F(VideoNoteWindow, ANoteFromTheTestCameraIsSentAndPlayedByTheOtherAccount) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(openRoom());
  ASSERT_TRUE(recorder->offered());

  // The pointer's tap on the microphone switches the note button to video notes.
  click(QStringLiteral("chat-voice-record"));
  ASSERT_TRUE(waitUntil([&] { return showsNow(QStringLiteral("chat-video-note")); }));
  EXPECT_TRUE(recorder->videoMode());

  // The keyboard starts a hands-free note; its overlay's send button takes the keyboard.
  item(QStringLiteral("chat-video-note"))->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return phase() == "locked"; }, 15s)) << phase().toStdString();
  ASSERT_TRUE(showsNow(QStringLiteral("chat-video-note-recorder")));
  ASSERT_TRUE(waitUntil([&] { return recorder->elapsedMs() >= 1500; }, 15s));
  EXPECT_NE(textOf(QStringLiteral("chat-video-note-time")), "0:00");
  ASSERT_TRUE(waitUntil([&] { return focusName() == "chat-video-note-send"; })) << focusName().toStdString();
  screenshots(QStringLiteral("recording"));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return notes().size() == 1; }, 30s));
  EXPECT_EQ(phase(), "idle");
  EXPECT_TRUE(gone(QStringLiteral("chat-video-note-recorder")));
  const tarn::chat::ChatAttachment first = notes().first();
  EXPECT_EQ(first.width.value_or(0), 480);
  EXPECT_GE(first.durationMs.value_or(0), 1000);

  // The pointer holds the button, and lifting it sends.
  QQuickItem* button = item(QStringLiteral("chat-video-note"));
  const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
  QTest::mouseMove(window, centre);
  QTest::mousePress(window, Qt::LeftButton, {}, centre);
  ASSERT_TRUE(waitUntil([&] { return phase() == "holding"; }, 15s)) << phase().toStdString();
  ASSERT_TRUE(waitUntil([&] { return recorder->elapsedMs() >= 1200; }, 15s));
  EXPECT_EQ(textOf(QStringLiteral("chat-video-note-hint")), "Slide to cancel");
  QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
  ASSERT_TRUE(waitUntil([&] { return notes().size() == 2; }, 30s));
  const tarn::chat::ChatAttachment second = notes().last();
  // Each went with its poster.
  ASSERT_TRUE(waitUntil(
      [&] {
        return notes().size() == 2 && notes().first().hasThumbnail.value_or(false) &&
               notes().last().hasThumbnail.value_or(false);
      },
      20s));

  // The other account.
  shell->accounts()->signOut();
  ASSERT_TRUE(waitUntil([&] { return location() == "/login"; }, 15s));
  ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("alex@example.com"), QStringLiteral("alex")));
  ASSERT_NO_FATAL_FAILURE(openRoom());
  ASSERT_TRUE(waitUntil([&] { return playerOf(first.id) && playerOf(second.id); }, 20s));
  ASSERT_TRUE(waitUntil([&] { return showsNow(QStringLiteral("chat-video-note-poster-") + first.id); }, 20s));
  const qint64 seconds = (first.durationMs.value_or(0) + 500) / 1000;
  EXPECT_EQ(item(QStringLiteral("chat-video-note-time-") + first.id)->property("text").toString(),
            QStringLiteral("0:%1").arg(seconds, 2, 10, QLatin1Char('0')));
  screenshots(QStringLiteral("received"));

  // The pointer plays the first; it grows, plays and goes back to its poster at the end.
  tarn::chat::media::VideoNotePlayerState* one = playerOf(first.id);
  click(QStringLiteral("chat-note-") + first.id);
  ASSERT_TRUE(waitUntil([&] { return one->playing(); }, 20s));
  ASSERT_TRUE(waitUntil([&] { return one->progress() > 0.2; }, 20s));
  EXPECT_GT(item(QStringLiteral("chat-note-") + first.id)->width(), 208);
  screenshot(QStringLiteral("playing"), 50ms);
  ASSERT_TRUE(waitUntil([&] { return !one->active(); }, 30s));
  EXPECT_FALSE(one->failed());
  EXPECT_EQ(one->fetches(), 1);
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-note-") + first.id)->width() == 208; }));

  // The keyboard plays the second, pauses it and goes on.
  tarn::chat::media::VideoNotePlayerState* two = playerOf(second.id);
  item(QStringLiteral("chat-note-") + second.id)->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return two->playing(); }, 20s));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return two->active() && !two->playing(); }));
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitFor(
      "the second note played to its end", [&] { return !two->active(); }, 30s))
      << (two->playing() ? "playing" : "not playing") << " at " << two->progress() << ", "
      << two->remainingText().toStdString() << " left";

  // A second play of the first comes from its kept file.
  click(QStringLiteral("chat-note-") + first.id);
  ASSERT_TRUE(waitUntil([&] { return one->playing(); }, 20s));
  EXPECT_EQ(one->fetches(), 1);
}

TEST_F(VideoNoteWindow, WithoutACameraOnlyVoiceMessagesAreOffered) {
  camera = tarn::platform::camera::noCameras();
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 860);
  ASSERT_NO_FATAL_FAILURE(openRoom());
  EXPECT_FALSE(recorder->offered());
  click(QStringLiteral("chat-voice-record"));
  EXPECT_FALSE(recorder->videoMode());
  EXPECT_FALSE(showsNow(QStringLiteral("chat-video-note")));
  EXPECT_TRUE(showsNow(QStringLiteral("chat-voice-record")));
  recorder->start(true);
  EXPECT_EQ(phase(), "idle");
}

}  // namespace
