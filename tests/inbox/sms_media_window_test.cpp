// MMS in the whole app against the stand-in server: an inbound MMS with a picture, an H.264
// video, a WAV clip and a PDF shows an inline image, a video tile that plays, an audio tile that
// plays into a private PulseAudio null sink and a file row; the files the view wrote go with it.
// A voice note recorded from the null sink's monitor goes as MMS audio and plays back. The thread
// header blocks the number. Screenshots: tarn-sms-media-*.png in every look.
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/chat/media/media_fixtures.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/support/download_folder.h"

#include "app/inbox/sms/mms_media.h"
#include "app/inbox/sms/sms_conversation_state.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <algorithm>

using tarn::inbox::MmsPartsState;
using tarn::inbox::SmsConversationScreenState;
using tarn::test::waitUntil;

namespace {

// A short H.264 video in MP4.
QByteArray mp4Clip() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.mp4"));
  if (!tarn::chat::test::runPipeline("videotestsrc num-buffers=30 pattern=ball ! "
                                     "video/x-raw,width=160,height=120,framerate=15/1 ! videoconvert ! "
                                     "openh264enc ! h264parse ! mp4mux ! filesink location=\"" +
                                     path.toUtf8() + "\""))
    return {};
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two seconds of a tone in WAV.
QByteArray wavClip() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.wav"));
  if (!tarn::chat::test::runPipeline("audiotestsrc num-buffers=20 samplesperbuffer=4800 ! "
                                     "audio/x-raw,rate=48000,channels=1 ! wavenc ! filesink location=\"" +
                                     path.toUtf8() + "\""))
    return {};
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SmsMediaWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("sms-media"); }
  void openThread(const QString& id) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    ASSERT_TRUE(shell->router().push(QStringLiteral("/sms/") + id));
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->loaded(); }));
    ASSERT_TRUE(settle());
  }
  SmsConversationScreenState* screen() {
    QList<QQuickItem*> pages;
    tarn::test::allVisible(window->contentItem(), QStringLiteral("sms-conversation-screen"), pages);
    return pages.isEmpty() ? nullptr : pages.last()->findChild<SmsConversationScreenState*>();
  }
  MmsPartsState* mediaOf(const QString& messageId) {
    QQuickItem* view = item("sms-media-" + messageId);
    return view ? view->findChild<MmsPartsState*>() : nullptr;
  }
  // The id of the part of this content type.
  QString partOf(MmsPartsState* media, const QString& type) {
    for (const auto& p : media->partList())
      if (p.contentType == type) return p.id;
    return {};
  }
  QVariant roleOf(MmsPartsState* media, const QString& partId, const QByteArray& role) {
    QAbstractItemModel* model = media->partsModel();
    const int r = model->roleNames().key(role, -1);
    for (int i = 0; i < model->rowCount(); ++i)
      if (model->index(i, 0).data(model->roleNames().key("partId")).toString() == partId)
        return model->index(i, 0).data(r);
    return {};
  }
  QJsonArray requestsTo(const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == path) out.append(v);
    return out;
  }
};

}  // namespace

TEST_F(SmsMediaWindow, AnMmsShowsItsPictureVideoAudioAndFile) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  const QByteArray video = mp4Clip();
  const QByteArray audio = wavClip();
  ASSERT_FALSE(video.isEmpty());
  ASSERT_FALSE(audio.isEmpty());
  auto part = [](const char* type, const QByteArray& bytes) {
    return QJsonObject{{"content_type", type}, {"base64", QString::fromLatin1(bytes.toBase64())}};
  };
  server.control("POST", "sms/inbound",
                 QJsonObject{{"conversation_id", "s-1"},
                             {"body", "Photos from Friday"},
                             {"media", QJsonArray{part("image/png", tarn::chat::test::pngPicture(120, 90)),
                                                  part("video/mp4", video), part("audio/wav", audio),
                                                  part("application/pdf", QByteArray("%PDF-1.4 menu"))}}});
  ASSERT_NO_FATAL_FAILURE(openThread("s-1"));
  const QString mms = screen()->timeline()->messageList().first().id;
  ASSERT_EQ(screen()->timeline()->messageList().first().mediaCount, 4);
  ASSERT_TRUE(waitUntil([&] { return mediaOf(mms) && mediaOf(mms)->count() == 4; }));
  MmsPartsState* media = mediaOf(mms);
  const QString image = partOf(media, "image/png");
  const QString clip = partOf(media, "video/mp4");
  const QString sound = partOf(media, "audio/wav");
  const QString file = partOf(media, "application/pdf");
  ASSERT_TRUE(shown("sms-media-image-" + image));
  ASSERT_TRUE(waitUntil([&] { return roleOf(media, image, "imageSource").toString().startsWith("data:image/png"); }));
  EXPECT_TRUE(shown("sms-media-video-play-" + clip));
  EXPECT_TRUE(shown("sms-media-audio-toggle-" + sound));
  // Before a load the audio label is the size; the file row says type and size.
  EXPECT_EQ(textOf("sms-media-audio-clock-" + sound), roleOf(media, sound, "sizeText").toString());
  ASSERT_TRUE(shown("sms-media-file-" + file));
  ASSERT_NO_FATAL_FAILURE(screenshots("parts"));

  // The picture enlarged over the window: by pointer, closed with Escape (the keyboard back on
  // the preview), by Return, closed with its button.
  ASSERT_TRUE(shown("chat-image-preview"));
  click("chat-image-tap");
  ASSERT_TRUE(shown("chat-image-enlarged"));
  ASSERT_TRUE(waitUntil([&] { return focused("chat-image-close"); })) << focusName().toStdString();
  ASSERT_NO_FATAL_FAILURE(screenshots("enlarged"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("chat-image-enlarged"));
  ASSERT_TRUE(waitUntil([&] { return focused("chat-image-preview"); })) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("chat-image-enlarged"));
  click("chat-image-close");
  ASSERT_TRUE(gone("chat-image-enlarged"));

  // The video: loaded on the first press, from a file with a random name in the view's folder.
  click("sms-media-video-play-" + clip);
  ASSERT_TRUE(waitUntil([&] { return roleOf(media, clip, "ready").toBool(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(shown("sms-media-video-toggle-" + clip));
  ASSERT_TRUE(waitUntil([&] { return roleOf(media, clip, "progress").toDouble() > 0; }, std::chrono::seconds(20)));
  const QString folder = media->folder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
  const QStringList written = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(written.size(), 1);
  EXPECT_FALSE(written.first().contains(clip));
  EXPECT_TRUE(written.first().endsWith(".mp4"));
  click("sms-media-video-toggle-" + clip);
  ASSERT_TRUE(waitUntil([&] { return !roleOf(media, clip, "playing").toBool(); }));

  // The audio: plays from its bytes, the label turns into the clock; a press pauses. A second
  // press while the bytes are still coming starts no second fetch and no second playback.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/sms/media/" + sound}, {"mode", "delay"}, {"delay_ms", 3000}});
  click("sms-media-audio-toggle-" + sound);
  ASSERT_TRUE(waitUntil([&] { return roleOf(media, sound, "loading").toBool(); }));
  media->toggleAudio(sound);
  ASSERT_TRUE(waitUntil([&] { return roleOf(media, sound, "playing").toBool(); }, std::chrono::seconds(20)));
  EXPECT_FALSE(roleOf(media, sound, "loading").toBool());
  ASSERT_TRUE(waitUntil([&] { return textOf("sms-media-audio-clock-" + sound).contains(':'); }));
  ASSERT_NO_FATAL_FAILURE(screenshots("playing"));
  click("sms-media-audio-toggle-" + sound);
  ASSERT_TRUE(waitUntil([&] { return !roleOf(media, sound, "playing").toBool(); }));
  // Each part was downloaded once, the picture included.
  for (const QString& id : {image, clip, sound})
    EXPECT_EQ(requestsTo("/api/v1/sms/media/" + id).size(), 1) << id.toStdString();

  // Leaving the thread removes what the view wrote.
  ASSERT_TRUE(shell->router().pop());
  ASSERT_TRUE(waitUntil([&] { return !screen(); }));
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the page's items go
    return !QDir(folder).exists();
  }));
}

TEST_F(SmsMediaWindow, AHugePictureIsDecodedSmallAndAProgramIsKeptNotOpened) {
  QTemporaryDir downloads;
  ASSERT_TRUE(tarn::test::useDownloadFolder(downloads.path()));
  auto part = [](const char* type, const QByteArray& bytes) {
    return QJsonObject{{"content_type", type}, {"base64", QString::fromLatin1(bytes.toBase64())}};
  };
  // A small file of a large picture, and a program sent as anything.
  const QByteArray picture = tarn::chat::test::pngPicture(4096, 2048);
  ASSERT_LT(picture.size(), 200 * 1024);
  const QByteArray program = QByteArray("\177ELF\x02\x01\x01") + QByteArray(4096, '\0');
  server.control(
      "POST", "sms/inbound",
      QJsonObject{{"conversation_id", "s-1"},
                  {"body", "Look"},
                  {"media", QJsonArray{part("image/png", picture), part("application/octet-stream", program)}}});
  ASSERT_NO_FATAL_FAILURE(openThread("s-1"));
  const QString mms = screen()->timeline()->messageList().first().id;
  ASSERT_TRUE(waitUntil([&] { return mediaOf(mms) && mediaOf(mms)->count() == 2; }));
  MmsPartsState* media = mediaOf(mms);
  const QString image = partOf(media, "image/png");
  const QString file = partOf(media, "application/octet-stream");
  ASSERT_TRUE(shown("chat-image-preview"));
  QQuickItem* decoded = item("chat-image-picture");
  ASSERT_TRUE(decoded);
  ASSERT_TRUE(waitUntil([&] { return decoded->property("status").toInt() == 1; }));
  // Decoded for the 240 by 200 preview (covered, so one side may be longer), not 4096 by 2048.
  const qreal dpr = window->effectiveDevicePixelRatio();
  EXPECT_LE(decoded->implicitWidth() * decoded->implicitHeight(), 4 * 240 * 200 * dpr * dpr)
      << decoded->implicitWidth() << "x" << decoded->implicitHeight();
  click("chat-image-tap");
  ASSERT_TRUE(shown("chat-image-enlarged"));
  QQuickItem* enlarged = item("chat-image-enlarged");
  ASSERT_TRUE(waitUntil([&] { return enlarged->property("status").toInt() == 1; }));
  // Room to zoom in, no more: twice the view on the side it covers.
  EXPECT_LE(std::min(enlarged->implicitWidth() / (2 * enlarged->width() * dpr),
                     enlarged->implicitHeight() / (2 * enlarged->height() * dpr)),
            1.0)
      << enlarged->implicitWidth() << "x" << enlarged->implicitHeight();
  EXPECT_LT(enlarged->implicitWidth(), 4096);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("chat-image-enlarged"));

  QSignalSpy ready(media, &MmsPartsState::fileReady);
  click("sms-media-file-" + file);
  QString name;
  for (const auto& p : media->partList())
    if (p.id == file) name = tarn::inbox::mmsFileName(p);
  const QString saved = QDir(downloads.path()).filePath(name);
  ASSERT_TRUE(waitUntil([&] { return textOf("tarn-toast-message").contains("is a program"); }))
      << textOf("tarn-toast-message").toStdString();
  EXPECT_TRUE(textOf("tarn-toast-message").contains(QDir::toNativeSeparators(saved)));
  ASSERT_NO_FATAL_FAILURE(screenshots("kept-program"));
  EXPECT_TRUE(QFile::exists(saved));
  EXPECT_EQ(QFile::permissions(saved) & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther),
            QFileDevice::Permissions());
  EXPECT_EQ(ready.count(), 0);
}

TEST_F(SmsMediaWindow, AVoiceNoteGoesAsMmsAudioAndTheHeaderBlocksTheNumber) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  ASSERT_TRUE(pulse.playTone());
  ASSERT_NO_FATAL_FAILURE(openThread("s-2"));
  ASSERT_TRUE(shown("sms-voice-record"));
  click("sms-voice-record");
  ASSERT_TRUE(waitUntil([&] { return screen()->voice()->recording(); }));
  ASSERT_TRUE(shown("sms-voice-row"));
  ASSERT_NO_FATAL_FAILURE(screenshots("recording"));
  // At least a second and a half of sound, then send (the screenshots may have taken longer).
  const auto recordedSeconds = [&] {
    const QStringList clock = screen()->voice()->elapsed().split(u':');
    return clock.size() == 2 ? clock[0].toInt() * 60 + clock[1].toInt() : 0;
  };
  ASSERT_TRUE(waitUntil([&] { return recordedSeconds() >= 2; }, std::chrono::seconds(20)))
      << screen()->voice()->elapsed().toStdString();
  click("sms-voice-send");
  ASSERT_TRUE(waitUntil(
      [&] {
        return screen()->timeline()->messageList().first().outbound() &&
               screen()->timeline()->messageList().first().mediaCount == 1;
      },
      std::chrono::seconds(20)));
  EXPECT_TRUE(screen()->voice()->errorKey().isEmpty());
  EXPECT_EQ(server.state().value("sms.uploads").toInt(), 1);
  const QString note = screen()->timeline()->messageList().first().id;
  ASSERT_TRUE(waitUntil([&] { return mediaOf(note) && mediaOf(note)->count() == 1; }));
  MmsPartsState* media = mediaOf(note);
  const QString part = media->partList().first().id;
  EXPECT_EQ(media->partList().first().contentType, "audio/mp4");
  click("sms-media-audio-toggle-" + part);
  ASSERT_TRUE(waitUntil([&] { return roleOf(media, part, "playing").toBool(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(waitUntil([&] { return !roleOf(media, part, "playing").toBool(); }, std::chrono::seconds(20)));
  EXPECT_FALSE(roleOf(media, part, "failed").toBool());
  // Played to its end: a press plays it again without a second download.
  click("sms-media-audio-toggle-" + part);
  ASSERT_TRUE(waitUntil([&] { return roleOf(media, part, "playing").toBool(); }, std::chrono::seconds(20)));
  EXPECT_EQ(requestsTo("/api/v1/sms/media/" + part).size(), 1);
  // A part of a type nobody knows is a file row.
  QString odd;
  for (const auto& m : screen()->timeline()->messageList())
    if (m.body == u"Odd attachment") odd = m.id;
  ASSERT_FALSE(odd.isEmpty());
  QQuickItem* list = item("sms-messages");
  for (int i = 0; i < 20 && !mediaOf(odd); ++i) {
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    EXPECT_TRUE(settle());
  }
  ASSERT_TRUE(waitUntil([&] { return mediaOf(odd) && mediaOf(odd)->count() == 1; }));
  EXPECT_TRUE(shown("sms-media-file-" + mediaOf(odd)->partList().first().id));
  // The menu key on a message that did not fail copies its text.
  ASSERT_TRUE(tabTo("sms-messages", 20));
  auto currentBody = [&] {
    QQuickItem* row = item("sms-messages")->property("currentItem").value<QQuickItem*>();
    return row ? row->property("body").toString() : QString();
  };
  for (int i = 0; i < 4 && currentBody().isEmpty(); ++i) key(Qt::Key_Up);  // past the voice note
  const QString current = currentBody();
  key(Qt::Key_Menu);
  ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == current && !current.isEmpty(); }));

  // Block: one rule for the peer's number, from SMS, calls and texts.
  ASSERT_TRUE(tabTo("sms-thread-block", 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/me/call-blocks").size() == 1; }));
  const QJsonObject rule =
      QJsonDocument::fromJson(requestsTo("/api/v1/me/call-blocks").first().toObject()["body_text"].toString().toUtf8())
          .object();
  EXPECT_EQ(rule["pattern"].toString(), "+447700900123");
  EXPECT_EQ(rule["source"].toString(), "sms");
  EXPECT_TRUE(rule["sms"].toBool());
  ASSERT_TRUE(waitUntil([&] { return !screen()->actions()->blocking(); }));
}
