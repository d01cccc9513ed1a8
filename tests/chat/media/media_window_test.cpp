// The chat media views of the whole app in a real window against the stand-in server: a photo
// and a video of a room opened from their rows into the viewer (the video played), a voice
// message transcribed, the room's shared media reached from the room's header, and a picked video
// trimmed before it is sent.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-chatmedia-<step>-<look>-<width>.png.
#include "app/chat/media/media_viewer.h"
#include "app/chat/media/trim_editor.h"
#include "app/chat/media/viewer_video.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/media_send.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/detach.h"
#include "app/platform/media/video_frame_source.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_status.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/chat/media/media_fixtures.h"
#include "tests/chat/room/pulse_null_sink.h"

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

const QString kRoom = QStringLiteral("room-ops");

class MediaWindow : public tarn::test::SignInWindowTest {
 protected:
  tarn::platform::ProviderContainer& container() { return *tarn::platform::ViewModel::defaultContainer(); }
  tarn::chat::ChatMessage upload(const QString& name, const QByteArray& bytes, const QString& kind,
                                 const QString& caption = {}) {
    auto service = container().read(tarn::chat::roomServiceProvider);
    tarn::chat::AttachmentUpload u;
    u.fileName = name;
    u.bytes = bytes;
    u.kind = kind;
    if (!caption.isEmpty()) u.caption = caption;
    if (kind == u"voice") {
      u.durationMs = 4200;
      u.waveform = QList<qint64>{10, 80, 200, 255, 120, 40, 90, 160};
    }
    return tarn::test::runTask(service->messages().uploadAttachment(kRoom, u));
  }
  int requestsTo(const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject()["method"].toString() == "POST" && v.toObject()["path"].toString() == path;
    return n;
  }
  void announce() {
    auto local =
        std::dynamic_pointer_cast<tarn::chat::LocalChatEventFeed>(container().read(tarn::chat::chatEventFeedProvider));
    const QJsonObject data{{"room_id", kRoom}};
    if (local)
      local->push(tarn::chat::ChatStreamItem::event(QStringLiteral("chat.message_created"), data));
    else
      server.control("POST", QStringLiteral("events/publish"),
                     QJsonObject{{"type", "chat.message_created"}, {"data", data}});
  }
};

TEST_F(MediaWindow, PhotosVideosTranscriptsAndSharedMediaOfARoom) {
  shotPrefix = QStringLiteral("chatmedia");
  const QByteArray clip = tarn::chat::test::webmClip();
  ASSERT_GT(clip.size(), 1000);
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m40")));
  auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_NE(screen, nullptr);

  const auto photo = upload(QStringLiteral("harbour.png"), tarn::chat::test::pngPicture(640, 420), "image",
                            QStringLiteral("The harbour at noon"));
  // The voice message between them keeps the photo and the video out of one album.
  const auto voice = upload(QStringLiteral("voice-1.m4a"), QByteArray(3000, 'v'), "voice");
  const auto video = upload(QStringLiteral("walk.webm"), clip, "video");
  announce();
  ASSERT_TRUE(shown(QStringLiteral("chat-row-") + video.id));
  ASSERT_TRUE(waitUntil(
      [&] {
        QQuickItem* image = visibleItem(window->contentItem(), "chat-image-" + photo.id);
        return image && image->property("status").toInt() == 1;  // Image.Ready
      },
      std::chrono::seconds(15)));

  // The photo's row opens the viewer at it; two pages, its caption.
  click(QStringLiteral("chat-image-") + photo.id);
  ASSERT_TRUE(shown(QStringLiteral("chat-viewer")));
  EXPECT_EQ(textOf(QStringLiteral("chat-viewer-index")), "1 of 2");
  EXPECT_EQ(textOf(QStringLiteral("chat-viewer-caption")), "The harbour at noon");
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* image = visibleItem(window->contentItem(), "chat-viewer-photo-" + photo.attachment->id);
    return image && image->property("status").toInt() == 1;
  }));
  screenshots(QStringLiteral("viewer-photo"));

  // Right pages to the video; its play button plays it in the window.
  ASSERT_TRUE(focused(QStringLiteral("chat-viewer"))) << focusName().toStdString();
  key(Qt::Key_Right);
  EXPECT_EQ(textOf(QStringLiteral("chat-viewer-index")), "2 of 2");
  click(QStringLiteral("chat-viewer-video-play"));
  ASSERT_TRUE(shown(QStringLiteral("chat-viewer-video-") + video.attachment->id));
  auto* viewer = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::media::MediaViewerState*>();
  ASSERT_NE(viewer, nullptr);
  auto* frames = qobject_cast<tarn::platform::media::VideoFrameSource*>(viewer->video()->frames());
  ASSERT_TRUE(waitUntil([&] { return frames->frames() >= 3; }, std::chrono::seconds(15)));
  click(QStringLiteral("chat-viewer-video-toggle"));  // paused, so the pictures hold still
  EXPECT_FALSE(viewer->video()->playing());
  screenshots(QStringLiteral("viewer-video"));
  const QString file = viewer->video()->file();
  EXPECT_TRUE(QFileInfo::exists(file));

  // Esc closes the viewer; its temporary file goes with it.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-viewer")));
  EXPECT_FALSE(QFileInfo::exists(file));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));

  // The voice message offers a transcript; the server's event brings the text.
  ASSERT_TRUE(shown(QStringLiteral("convo-transcribe-") + voice.attachment->id));
  click(QStringLiteral("convo-transcribe-") + voice.attachment->id);
  ASSERT_TRUE(shown(QStringLiteral("convo-transcript-pending-") + voice.attachment->id));
  server.control("POST", "voice-notes/" + voice.attachment->id + "/transcript",
                 QJsonObject{{"text", "Ferry leaves at four, bring the manifests."}});
  ASSERT_TRUE(waitUntil(
      [&] {
        return textOf(QStringLiteral("convo-transcript-") + voice.attachment->id) ==
               "Ferry leaves at four, bring the manifests.";
      },
      std::chrono::seconds(15)));
  screenshots(QStringLiteral("transcript"));

  // A shared place: its tile in the row, and the full view with its links.
  tarn::chat::SendMessageRequest place;
  place.clientId = QStringLiteral("0123456789abcdef0123456789abcdef");
  place.location = QJsonObject{{"lat", 48.85837}, {"lon", 2.294481}, {"label", "Tour Eiffel & café"}};
  auto api = container().read(tarn::core::apiClientProvider);
  const auto located = tarn::test::runTask(api->group<tarn::chat::ChatApi>().sendMessage(kRoom, place));
  announce();
  ASSERT_TRUE(shown(QStringLiteral("chat-location-") + located.id));
  EXPECT_EQ(textOf(QStringLiteral("chat-location-label-") + located.id), "📍 Tour Eiffel & café");
  screenshots(QStringLiteral("location"));
  click(QStringLiteral("chat-location-map-") + located.id);
  ASSERT_TRUE(shown(QStringLiteral("chat-location-full")));
  EXPECT_EQ(textOf(QStringLiteral("chat-location-full-coords")), "48.858370, 2.294481");
  EXPECT_EQ(item(QStringLiteral("chat-location-full-open"))->property("links").toStringList(),
            (QStringList{"https://maps.apple.com/?ll=48.858370,2.294481&q=Tour%20Eiffel%20%26%20caf%C3%A9",
                         "https://www.openstreetmap.org/?mlat=48.858370&mlon=2.294481#map=17/48.858370/2.294481"}));
  screenshot(QStringLiteral("location-full"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-location-full")));
  ASSERT_TRUE(shown(QStringLiteral("chat-room-screen")));

  // The header's shared-media button: the room's photos and videos, then its files.
  click(QStringLiteral("chat-room-shared"));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-ops/shared")));
  ASSERT_TRUE(shown(QStringLiteral("chat-shared-") + photo.id));
  ASSERT_TRUE(shown(QStringLiteral("chat-shared-") + video.id));
  screenshots(QStringLiteral("shared-media"));
  click(QStringLiteral("chat-shared-") + photo.id);
  ASSERT_TRUE(shown(QStringLiteral("chat-viewer")));
  EXPECT_EQ(textOf(QStringLiteral("chat-viewer-index")), "2 of 2");  // the server lists the newest first
  click(QStringLiteral("chat-viewer-close"));
  ASSERT_TRUE(gone(QStringLiteral("chat-viewer")));
  click(QStringLiteral("chat-shared-tab-voice"));
  ASSERT_TRUE(shown(QStringLiteral("chat-shared-") + voice.id));
  screenshots(QStringLiteral("shared-voice"));
}

// Three files dropped on the room while the server refuses the first: the others are sent, the
// first stays as a failed message of its own, and sending it again uses its first client id.
// Without a network a shared place's preview is a placeholder, not a map asking for tiles; its
// label and its full view still work.
TEST_F(MediaWindow, APlaceSharedWhileTheComputerHasNoNetworkShowsAPlaceholder) {
  shotPrefix = QStringLiteral("chatmedia");
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  tarn::core::ConnectionKinds& kinds = tarn::core::ConnectionKinds::instance();
  const std::optional<QStringList> before = kinds.current();
  kinds.report({});
  struct Restore {
    tarn::core::ConnectionKinds& kinds;
    std::optional<QStringList> before;
    ~Restore() { kinds.report(before.value_or(QStringList{QStringLiteral("other")})); }
  } restore{kinds, before};
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m40")));

  tarn::chat::SendMessageRequest place;
  place.clientId = QStringLiteral("fedcba9876543210fedcba9876543210");
  place.location = QJsonObject{{"lat", 59.3293}, {"lon", 18.0686}, {"label", "Gamla stan"}};
  auto api = container().read(tarn::core::apiClientProvider);
  const auto located = tarn::test::runTask(api->group<tarn::chat::ChatApi>().sendMessage(kRoom, place));
  announce();
  ASSERT_TRUE(shown(QStringLiteral("chat-location-offline-") + located.id));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-location-preview-") + located.id));
  EXPECT_EQ(textOf(QStringLiteral("chat-location-label-") + located.id), "📍 Gamla stan");
  screenshots(QStringLiteral("location-offline"));
  window->resize(1440, 900);

  click(QStringLiteral("chat-location-map-") + located.id);
  ASSERT_TRUE(shown(QStringLiteral("chat-location-full")));
  EXPECT_EQ(textOf(QStringLiteral("chat-location-full-coords")), "59.329300, 18.068600");
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-location-full")));
}

TEST_F(MediaWindow, EachFileThatFailsStaysAsItsOwnFailedMessage) {
  shotPrefix = QStringLiteral("chatmedia");
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m40")));
  auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_NE(screen, nullptr);
  // The composer's attach control opens its sheet: photos and videos, or any file.
  click(QStringLiteral("chat-attach"));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-menu")));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-gallery")));
  ASSERT_TRUE(shown(QStringLiteral("chat-attach-file")));
  EXPECT_EQ(item(QStringLiteral("chat-attach-gallery"))->property("label").toString(), "Photos and videos");
  screenshot(QStringLiteral("attach-menu"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-attach-menu")));
  EXPECT_TRUE(focused(QStringLiteral("chat-composer-input")));
  QTemporaryDir dir;
  QList<QUrl> urls;
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("contents of ") + name);
    urls.append(QUrl::fromLocalFile(f.fileName()));
  }
  server.clearRequests();
  // The server refuses the first upload only.
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint centre = item(QStringLiteral("chat-message-list"))->mapToScene(QPointF(300, 300)).toPoint();
  auto uploads = [&] {
    QStringList ids;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == u"POST" && r["path"].toString() == u"/api/v1/chat/rooms/room-ops/attachments")
        ids.append(QUrlQuery(r["query"].toString()).queryItemValue("client_id"));
    }
    return ids;
  };
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/chat/rooms/room-ops/attachments"},
                              {"mode", "fail"},
                              {"status", 422},
                              {"headers", QJsonObject{{"Content-Type", "application/problem+json"}}},
                              {"body", QJsonObject{{"status", 422},
                                                   {"title", "Unprocessable Content"},
                                                   {"detail", "Files of this type are not accepted here"}}},
                              {"count", 1}});
  QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  ASSERT_TRUE(
      waitUntil([&] { return uploads().size() == 3 && !screen->uploads()->uploading(); }, std::chrono::seconds(15)));
  const QStringList first = uploads();
  EXPECT_EQ(QSet<QString>(first.cbegin(), first.cend()).size(), 3);  // one id per file
  const QString failedRow = QStringLiteral("local:") + first[0];
  ASSERT_TRUE(waitUntil([&] { return screen->timeline()->rowOf(failedRow) >= 0; }));
  EXPECT_EQ(screen->timeline()->rows().at(screen->timeline()->rowOf(failedRow)).delivery, "failed");
  EXPECT_EQ(screen->timeline()->rows().at(screen->timeline()->rowOf(failedRow)).attachmentName(), "one.txt");
  EXPECT_EQ(screen->actions()->offered(failedRow), (QStringList{"retry", "remove"}));
  // The send line says a file was refused (not "not sent"), followed by the server's reason.
  EXPECT_EQ(screen->sendLine()->errorKey(), "app.chat_extras.file_refused");
  ASSERT_TRUE(shown(QStringLiteral("chat-send-error")));
  const QString line = textOf(QStringLiteral("chat-send-error"));
  EXPECT_TRUE(line.endsWith(" (Files of this type are not accepted here)")) << line.toStdString();
  EXPECT_GT(line.size(), QStringLiteral(" (Files of this type are not accepted here)").size());
  EXPECT_TRUE(screen->sendLine()->noticeKey().isEmpty());
  const QString failedFile = screen->timeline()->rows().at(screen->timeline()->rowOf(failedRow)).attachmentId();
  ASSERT_TRUE(shown(QStringLiteral("convo-doc-chat-file-") + failedFile));
  EXPECT_EQ(textOf(QStringLiteral("convo-doc-meta-chat-file-") + failedFile).section(u' ', -1), "TXT");
  screenshots(QStringLiteral("failed-file"));

  // Sent again from its row: the same client id, and the failed row goes.
  screen->actions()->retry(failedRow);
  ASSERT_TRUE(waitUntil([&] { return uploads().size() == 4 && screen->timeline()->rowOf(failedRow) < 0; },
                        std::chrono::seconds(10)));
  EXPECT_EQ(uploads().at(3), first[0]);
  EXPECT_EQ(server.state().value("chat.uploads").toInt(), 3);
}

}  // namespace

namespace {

// Holding the microphone (a tone in the null sink): a plain click only says how; a held press
// records, sliding towards the start arms cancelling (sliding back disarms it) and lifting then
// discards; sliding up locks, so lifting leaves it running until the bar sends it; lifting a
// held recording sends it; Enter starts a locked one, which the bar's cancel drops.
TEST_F(MediaWindow, HoldTheMicrophoneToRecordSlideToCancelOrLock) {
  shotPrefix = QStringLiteral("chatvoicehold");
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  ASSERT_TRUE(pulse.playTone());
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m40")));
  auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-voice-record")); }));
  const auto voiceMessages = [&] {
    int n = 0;
    for (const tarn::chat::ChatMessage& m : screen->room()->messages())
      if (m.attachment && m.attachment->mediaKind.value_or(QString()) == u"voice") ++n;
    return n;
  };
  const int before = voiceMessages();
  // The recordings the recorder handed on to be sent. A recorder seen stopped has handed its
  // recording on already (in the same step), so a cancelled one can then be seen not to have gone.
  int clips = 0;
  QObject watch;
  QObject::connect(&screen->uploads()->recorder(), &tarn::chat::VoiceRecorder::finished, &watch,
                   [&](const std::optional<tarn::chat::VoiceClip>& clip) { clips += clip.has_value(); });
  const auto centre = [&] {
    QQuickItem* mic = item(QStringLiteral("chat-voice-record"));
    return mic->mapToScene(QPointF(mic->width() / 2, mic->height() / 2)).toPoint();
  };
  const auto pressAndRecord = [&](QPoint at) {
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return screen->uploads()->recordingVoice(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(
        waitUntil([&] { return screen->uploads()->recorder().levels().size() >= 12; }, std::chrono::seconds(10)));
  };

  click(QStringLiteral("chat-voice-record"));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tarn-toast-message")); }));
  EXPECT_EQ(textOf(QStringLiteral("tarn-toast-message")), "Hold to record, release to send");
  EXPECT_FALSE(screen->uploads()->recordingVoice());

  // Held, then slid 100 px towards the start: armed; back to 40 px: disarmed; armed again and
  // lifted: nothing is sent.
  QPoint from = centre();
  ASSERT_NO_FATAL_FAILURE(pressAndRecord(from));
  ASSERT_TRUE(shown(QStringLiteral("chat-voice-strip")));
  EXPECT_TRUE(gone(QStringLiteral("chat-voice-recording")));
  // The strip's last ten levels, drawn by the painter of a message's bars.
  QQuickItem* held = item(QStringLiteral("chat-voice-hold-levels"));
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->inherits("tarn::design::WaveformPainterItem")) << held->metaObject()->className();
  EXPECT_TRUE(waitUntil([&] { return held->property("samples").toList().size() == 10; }));
  EXPECT_EQ(textOf(QStringLiteral("chat-voice-hint")), "Slide to cancel, up to lock");
  QTest::mouseMove(window, from + QPoint(-100, 0), 20);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-voice-hint")) == "Release to cancel"; }));
  QTest::mouseMove(window, from + QPoint(-40, 0), 20);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-voice-hint")) == "Slide to cancel, up to lock"; }));
  QTest::mouseMove(window, from + QPoint(-100, 0), 20);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-voice-hint")) == "Release to cancel"; }));
  screenshot(QStringLiteral("armed"), std::chrono::milliseconds(150));
  QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(-100, 0), 20);
  ASSERT_TRUE(waitUntil([&] { return !screen->uploads()->recordingVoice(); }));
  EXPECT_EQ(clips, 0);
  EXPECT_FALSE(screen->uploads()->uploading());
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-voice-strip")); }));
  EXPECT_EQ(voiceMessages(), before);

  // Held and slid up: locked; lifting leaves it running, the bar's send sends it.
  from = centre();
  ASSERT_NO_FATAL_FAILURE(pressAndRecord(from));
  QTest::mouseMove(window, from + QPoint(-10, -90), 20);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-voice-recording")); }));
  const qsizetype heardAtLift = screen->uploads()->recorder().levels().size();
  QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(-10, -90), 20);
  // Still recording: sound keeps coming in after the lift.
  EXPECT_TRUE(tarn::test::waitFor("sound after the lift",
                                  [&] { return screen->uploads()->recorder().levels().size() >= heardAtLift + 3; }));
  EXPECT_TRUE(screen->uploads()->recordingVoice());
  EXPECT_EQ(clips, 0);
  ASSERT_TRUE(shown(QStringLiteral("chat-voice-send")));
  screenshots(QStringLiteral("locked"));
  click(QStringLiteral("chat-voice-send"));
  ASSERT_TRUE(waitUntil([&] { return voiceMessages() == before + 1; }, std::chrono::seconds(20)));

  // Held and lifted in place: sent.
  ASSERT_TRUE(
      waitUntil([&] { return shown(QStringLiteral("chat-voice-record")) && !screen->uploads()->recordingVoice(); }));
  from = centre();
  ASSERT_NO_FATAL_FAILURE(pressAndRecord(from));
  screenshots(QStringLiteral("holding"));
  QTest::mouseRelease(window, Qt::LeftButton, {}, from, 20);
  ASSERT_TRUE(waitUntil([&] { return voiceMessages() == before + 2; }, std::chrono::seconds(20)));

  // Keyboard: Enter starts a locked recording; the bar's cancel drops it.
  ASSERT_TRUE(
      waitUntil([&] { return shown(QStringLiteral("chat-voice-record")) && !screen->uploads()->recordingVoice(); }));
  item(QStringLiteral("chat-voice-record"))->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-voice-recording")); }));
  click(QStringLiteral("chat-voice-cancel"));
  ASSERT_TRUE(
      waitUntil([&] { return !screen->uploads()->recordingVoice() && shown(QStringLiteral("chat-voice-record")); }));
  EXPECT_EQ(clips, 2);
  EXPECT_EQ(voiceMessages(), before + 2);
  pulse.stopTone();
}

}  // namespace

namespace {

// A picture dropped while the server is away: its pending row shows the picture's thumbnail at
// once from what the upload kept, never asking the server. (The harness keeps no outbox files on
// disk, so the thumbnail kept with the entry and its replay are tested against the stand-in
// server in QueuedUpload.)
TEST_F(MediaWindow, APictureSentWhileTheServerIsAwayShowsItsThumbnailAtOnce) {
  shotPrefix = QStringLiteral("chatmedia");
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m40")));
  auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_NE(screen, nullptr);

  // Away: a failed read makes the app probe until it says so.
  ASSERT_NO_FATAL_FAILURE(takeServerAway());
  ASSERT_TRUE(waitUntil(
      [&] {
        if (shell->status()->netState().state() != tarn::types::NetState::online) return true;
        tarn::platform::detach(screen->room()->loadDetail(), QStringLiteral("test read"));
        return false;
      },
      std::chrono::seconds(30)));

  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("quay.png")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(tarn::chat::test::pngPicture(1280, 960));
  f.close();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(f.fileName())});
  const QPoint centre = item(QStringLiteral("chat-message-list"))->mapToScene(QPointF(300, 300)).toPoint();
  server.clearRequests();
  QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);

  // The stand-in message of the queued upload shows the picture's thumbnail.
  QString pendingId;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const tarn::chat::RoomRow& r : screen->timeline()->rows().items())
          if (r.id.startsWith(u"pending:") && r.imageSource.startsWith(u"data:image/jpeg;base64,")) pendingId = r.id;
        return !pendingId.isEmpty();
      },
      std::chrono::seconds(20)));
  const QString attachmentId = screen->timeline()->rows().at(screen->timeline()->rowOf(pendingId)).attachmentId();
  ASSERT_TRUE(shown(QStringLiteral("chat-media-") + attachmentId));
  const QByteArray shownBytes = QByteArray::fromBase64(
      screen->timeline()->rows().at(screen->timeline()->rowOf(pendingId)).imageSource.section(u',', 1).toLatin1());
  QImage small;
  ASSERT_TRUE(small.loadFromData(shownBytes, "JPEG"));
  EXPECT_EQ(std::max(small.width(), small.height()), 320);  // the thumbnail, not the photo
  screenshots(QStringLiteral("queued-picture"));

  // The upload waits in the outbox; nothing about the stand-in was asked of the server.
  const QList<tarn::core::OutboxEntry> entries = shell->status()->offline().outbox()->entries();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                          [&](const tarn::core::OutboxEntry& e) { return e.placeholder == pendingId; }));
  for (const QJsonValue& v : server.requests())
    EXPECT_FALSE(v.toObject()["path"].toString().contains(u"pending")) << v.toObject()["path"].toString().toStdString();
  server.setAvailable(true);
}

}  // namespace

namespace {

// A video picked for a room (beside a picture): its tile shows a poster, its page the trim
// editor with the strip of its pictures; the end handle is dragged by pointer, the start moved
// by keyboard, Space plays inside the part; while the part is still too large for the server
// the line says so and Send is off; a video that cannot be cut keeps the sheet open with a toast
// and sends nothing; Send cuts the part into an MP4 under the video's name, and that file (about
// the chosen length, with its sound) goes.
TEST_F(MediaWindow, AVideoPickedForARoomIsTrimmedByPointerAndKeyboardAndOnlyItsPartIsSent) {
  shotPrefix = QStringLiteral("chatmedia");
  const QByteArray clip = tarn::chat::test::webmClip(60, true);  // four seconds
  ASSERT_FALSE(clip.isEmpty());
  // The server takes videos of up to three quarters of this one.
  server.setState(QJsonObject{{"chat.max_video_bytes", clip.size() * 3 / 4}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m40")));
  QTemporaryDir dir;
  const QString video = dir.filePath(QStringLiteral("Harbour.webm"));
  const QString picture = dir.filePath(QStringLiteral("quay.png"));
  for (const auto& [path, bytes] :
       {std::pair{video, clip}, std::pair{picture, tarn::chat::test::pngPicture(320, 200)}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QQuickItem* page = item(QStringLiteral("chat-room-screen"));
  auto* media = page->findChild<tarn::chat::MediaSendState*>();
  QObject* sheet = page->findChild<QObject*>(QStringLiteral("chat-media-sheet"));
  ASSERT_NE(media, nullptr);
  ASSERT_NE(sheet, nullptr);
  // As the gallery's pick hands them over.
  media->begin({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(video)});
  QMetaObject::invokeMethod(sheet, "open");
  ASSERT_TRUE(shown(QStringLiteral("chat-media-item-1")));
  auto* tools = sheet->findChild<tarn::chat::media::MediaSendTools*>();
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(
      waitUntil([&] { return !tools->posters().value(QUrl::fromLocalFile(video).toString()).toString().isEmpty(); }));

  QQuickItem* pictureTile = item(QStringLiteral("chat-media-item-0"));
  QQuickItem* videoTile = item(QStringLiteral("chat-media-item-1"));
  click(QStringLiteral("chat-media-item-1"));
  ASSERT_TRUE(shown(QStringLiteral("chat-media-trim-bar")));
  // Showing another item leaves the strip's tiles as they were.
  EXPECT_EQ(item(QStringLiteral("chat-media-item-0")), pictureTile);
  EXPECT_EQ(item(QStringLiteral("chat-media-item-1")), videoTile);
  auto* editor = sheet->findChild<tarn::chat::media::TrimEditorState*>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(waitUntil([&] { return editor->frames().size() == 8; }));
  EXPECT_TRUE(shown(QStringLiteral("chat-media-video")));
  // The whole video is too large: the line says how long a part fits, Send is off.
  EXPECT_TRUE(editor->tooLarge());
  EXPECT_EQ(textOf(QStringLiteral("chat-media-trim-summary")).toStdString(),
            "Still too large to send. Shorten it to 0:03 or less.");
  EXPECT_FALSE(item(QStringLiteral("chat-media-send"))->isEnabled());
  EXPECT_TRUE(media->picks().at(1).trimTotal > 3'800'000);
  screenshots(QStringLiteral("trim-editor"));

  // By pointer: the end handle dragged to the middle of the strip.
  QQuickItem* bar = item(QStringLiteral("chat-media-trim-bar"));
  QQuickItem* endHandle = item(QStringLiteral("chat-media-trim-end"));
  ASSERT_NE(endHandle, nullptr);
  QPoint p = endHandle->mapToScene(QPointF(endHandle->width() / 2, endHandle->height() / 2)).toPoint();
  const int middle = bar->mapToScene(QPointF(bar->width() / 2, 0)).toPoint().x();
  QTest::mousePress(window, Qt::LeftButton, {}, p);
  while (p.x() > middle) {
    p.rx() = std::max(middle, p.x() - 20);
    QTest::mouseMove(window, p);
    tarn::test::spin(std::chrono::milliseconds(16));
  }
  QTest::mouseRelease(window, Qt::LeftButton, {}, p);
  ASSERT_TRUE(waitUntil([&] { return std::abs(editor->end() - editor->total() / 2) < 150'000; })) << editor->end();
  EXPECT_FALSE(editor->tooLarge());
  EXPECT_TRUE(textOf(QStringLiteral("chat-media-trim-summary")).startsWith("0:02 · about "))
      << textOf(QStringLiteral("chat-media-trim-summary")).toStdString();
  EXPECT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-media-send"))->isEnabled(); }));
  // By keyboard: the start handle ten steps (Shift) to the right, one back.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-media-trim-start"), 30));
  key(Qt::Key_Right, Qt::ShiftModifier);
  key(Qt::Key_Left);
  const double step = std::max(100'000.0, std::floor(editor->total() / 40));
  EXPECT_NEAR(editor->start(), 9 * step, 1.0);
  const tarn::chat::PickedMedia chosen = media->picks().at(1);
  EXPECT_EQ(double(chosen.trimStart), editor->start());
  EXPECT_EQ(double(chosen.trimEnd), editor->end());
  // The trims too: the tiles are the same items, and the keyboard stayed where it was.
  EXPECT_EQ(item(QStringLiteral("chat-media-item-0")), pictureTile);
  EXPECT_EQ(item(QStringLiteral("chat-media-item-1")), videoTile);
  // Space on the video plays the part from its start and stops at its end.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-media-video"), 30));
  key(Qt::Key_Space);
  EXPECT_TRUE(editor->playing());
  ASSERT_TRUE(waitUntil([&] { return !editor->playing(); }, std::chrono::seconds(8)));
  EXPECT_LT(std::abs(editor->position() - editor->start()), 400'000.0);
  screenshots(QStringLiteral("trim-chosen"));

  const QString attachments = QStringLiteral("/api/v1/chat/rooms/room-ops/attachments");
  server.clearRequests();
  // The video can no longer be read when Send cuts it: the sheet stays, says so, sends nothing.
  const QString away = dir.filePath(QStringLiteral("away.webm"));
  ASSERT_TRUE(QFile::rename(video, away));
  click(QStringLiteral("chat-media-send"));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")) == "The video could not be trimmed."; },
                std::chrono::seconds(15)));
  EXPECT_TRUE(shown(QStringLiteral("chat-media-strip")));
  EXPECT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-media-send"))->isEnabled(); }));
  EXPECT_EQ(requestsTo(attachments), 0);
  ASSERT_TRUE(QFile::rename(away, video));

  click(QStringLiteral("chat-media-send"));
  ASSERT_TRUE(gone(QStringLiteral("chat-media-strip")));
  QStringList names;
  ASSERT_TRUE(waitUntil(
      [&] {
        names.clear();
        for (const QJsonValue& v : server.requests()) {
          const QJsonObject r = v.toObject();
          if (r["method"].toString() == "POST" && r["path"].toString() == attachments)
            names.append(QUrlQuery(r["query"].toString()).queryItemValue("file_name"));
        }
        return names.size() == 2;
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(names, (QStringList{"quay.jpg", "Harbour.mp4"}));  // the picture goes as a JPEG
  auto service = container().read(tarn::chat::roomServiceProvider);
  QString sentId;
  for (const tarn::chat::ChatMessage& m : tarn::test::runTask(service->messages().fetchMessages(kRoom, 5)).items)
    if (m.attachment && m.attachment->fileName == u"Harbour.mp4") sentId = m.attachment->id;
  ASSERT_FALSE(sentId.isEmpty());
  const QByteArray sent = tarn::test::runTask(service->messages().downloadAttachment(sentId));
  const QString copy = dir.filePath(QStringLiteral("sent.mp4"));
  QFile out(copy);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(sent);
  out.close();
  const tarn::chat::test::ClipFacts facts = tarn::chat::test::clipFacts(copy);
  EXPECT_EQ(facts.container, QStringLiteral("mp4"));
  EXPECT_TRUE(facts.sound);
  EXPECT_NEAR(double(facts.durationMs), double(chosen.trimEnd - chosen.trimStart) / 1000.0, 250.0);
}

}  // namespace

namespace {

// Pictures chosen in the gallery open the preview with the keyboard in it, not in the composer
// below; the HD chip turns over by pointer and keyboard; its add tile asks where more come from (the gallery only): by
// pointer the choice opens the gallery and the pick joins the preview, shown; by keyboard Enter opens the choice, Esc
// dismisses it back to the add tile, Space on the gallery opens the gallery again.
TEST_F(MediaWindow, TheMediaPreviewAsksWhereMoreComeFromByPointerAndKeyboard) {
  shotPrefix = QStringLiteral("chatmedia");
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m40")));
  QTemporaryDir dir;
  QList<QUrl> pictures;
  for (int i = 0; i < 2; ++i) {
    const QString path = dir.filePath(QStringLiteral("pier-%1.png").arg(i));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tarn::chat::test::pngPicture(320, 200));
    pictures.append(QUrl::fromLocalFile(path));
  }
  QQuickItem* page = item(QStringLiteral("chat-room-screen"));
  auto* media = page->findChild<tarn::chat::MediaSendState*>();
  QObject* picker = page->findChild<QObject*>(QStringLiteral("chat-gallery-picker"));
  QObject* sheet = page->findChild<QObject*>(QStringLiteral("chat-media-sheet"));
  ASSERT_NE(media, nullptr);
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(sheet, nullptr);
  // The gallery opened; it closes and hands its pick over as the room does.
  const auto pickerOpen = [&] { return waitUntil([&] { return picker->property("visible").toBool(); }); };
  const auto choose = [&](const QUrl& file) {
    QMetaObject::invokeMethod(picker, "reject");
    if (sheet->property("opened").toBool()) {
      media->add({file});
    } else {
      media->begin({file});
      QMetaObject::invokeMethod(sheet, "open");
    }
  };

  click(QStringLiteral("chat-composer-input"));
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-gallery"));
  ASSERT_TRUE(pickerOpen());
  choose(pictures.at(0));
  ASSERT_TRUE(shown(QStringLiteral("chat-media-item-0")));
  EXPECT_TRUE(focused(QStringLiteral("chat-media-caption"))) << focusName().toStdString();
  EXPECT_FALSE(item(QStringLiteral("chat-composer-input"))->hasActiveFocus());
  // The picture's own quality: the HD chip by pointer on, by keyboard off.
  click(QStringLiteral("chat-media-original"));
  EXPECT_TRUE(sheet->property("keepSource").toBool());
  ASSERT_TRUE(tabTo(QStringLiteral("chat-media-original"), 20));
  key(Qt::Key_Space);
  EXPECT_FALSE(sheet->property("keepSource").toBool());

  // By pointer.
  click(QStringLiteral("chat-media-add"));
  ASSERT_TRUE(shown(QStringLiteral("chat-media-add-gallery")));
  EXPECT_TRUE(focused(QStringLiteral("chat-media-add-gallery"))) << focusName().toStdString();
  screenshots(QStringLiteral("add-source"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-media-add-gallery"));
  ASSERT_TRUE(gone(QStringLiteral("chat-media-add-gallery")));
  ASSERT_TRUE(pickerOpen());
  choose(pictures.at(1));
  ASSERT_TRUE(waitUntil([&] { return media->count() == 2; }));
  EXPECT_EQ(media->selected(), 1);
  EXPECT_EQ(textOf(QStringLiteral("chat-media-counter")), "2 / 2");

  // By keyboard.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-media-add"), 20));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-media-add-gallery")));
  EXPECT_TRUE(focused(QStringLiteral("chat-media-add-gallery"))) << focusName().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-media-add-gallery")));
  EXPECT_TRUE(shown(QStringLiteral("chat-media-strip")));
  EXPECT_TRUE(focused(QStringLiteral("chat-media-add"))) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(focused(QStringLiteral("chat-media-add-gallery"))) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(pickerOpen());
  QMetaObject::invokeMethod(picker, "reject");
  EXPECT_TRUE(waitUntil([&] { return !picker->property("visible").toBool(); }));
  EXPECT_EQ(media->count(), 2);
  EXPECT_TRUE(shown(QStringLiteral("chat-media-strip")));
}

}  // namespace
