// The chat media views against the stand-in server, over the app's own services: the viewer
// opening real photos and a real video (played through GStreamer from its private temporary
// file), a voice message's transcript asked for, made and announced through the events socket,
// and the room's shared media by tab, search and page; on a fake clock, the transcript's polls
// and the pause the shared media search waits for.
#include "app/chat/media/media_viewer.h"
#include "app/chat/media/shared_media.h"
#include "app/chat/media/transcript.h"
#include "app/chat/media/viewer_save.h"
#include "app/chat/media/viewer_video.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/video_player.h"
#include "app/chat/room/image_prep.h"
#include "app/chat/service/share_delivery.h"
#include "app/core/offline/media_cache.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/media/video_frame_source.h"
#include "tests/chat/media/media_fixtures.h"
#include "tests/chat/service/chat_session_support.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::media;
using tarn::chat::test::ChatSession;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kRoom = QStringLiteral("room-ops");

class MediaOnServer : public ::testing::Test {
 protected:
  void SetUp() override { session = std::make_unique<ChatSession>(server, QStringLiteral("a1")); }
  ChatMessage upload(const QString& name, const QByteArray& bytes, const QString& kind = {},
                     const QString& caption = {}) {
    std::shared_ptr<ChatRoomsService> service = session->container->read(roomServiceProvider);
    if (kind.isEmpty())
      return runTask(service->messages().uploadFile(kRoom, name, bytes,
                                                    caption.isEmpty() ? std::nullopt : std::optional(caption)));
    AttachmentUpload u;
    u.fileName = name;
    u.bytes = bytes;
    u.kind = kind;
    if (!caption.isEmpty()) u.caption = caption;
    return runTask(service->messages().uploadAttachment(kRoom, u));
  }
  ChatMessage text(const QString& body) {
    std::shared_ptr<ChatRoomsService> service = session->container->read(roomServiceProvider);
    return runTask(
        service->messages().sendText(kRoom, body, QUuid::createUuid().toString(QUuid::Id128), std::nullopt, {}));
  }
  int requestsTo(const QString& path) {
    int n = 0;
    for (const QJsonObject& r : tarn::chat::test::loggedRequests(server))
      n += r.value(QStringLiteral("path")).toString() == path;
    return n;
  }

  tarn::test::DevServerProcess server;
  std::unique_ptr<ChatSession> session;
};

TEST_F(MediaOnServer, TheViewerShowsPhotosAndPlaysAVideoFromAPrivateFile) {
  const QByteArray clip = tarn::chat::test::webmClip();
  ASSERT_GT(clip.size(), 1000) << "GStreamer made no video";
  const ChatMessage photo =
      upload(QStringLiteral("harbour.png"), tarn::chat::test::pngPicture(), "image", "The harbour");
  const ChatMessage broken = upload(QStringLiteral("broken.png"), QByteArray("not a picture at all"), "image");
  const ChatMessage pdf = upload(QStringLiteral("report.pdf"), QByteArray("%PDF-1.4 tiny"));
  const ChatMessage video = upload(QStringLiteral("walk.webm"), clip, "video");
  const QList<ChatMessage> messages{photo, broken, pdf, video};

  MediaViewerState viewer;
  viewer.setContainer(session->container.get());
  EXPECT_FALSE(viewer.openMessages(messages, pdf.id));  // a PDF opens no viewer
  EXPECT_FALSE(viewer.isOpen());

  ASSERT_TRUE(viewer.openMessages(messages, photo.id));
  EXPECT_EQ(viewer.count(), 3);
  EXPECT_EQ(viewer.index(), 0);
  EXPECT_EQ(viewer.caption(), "The harbour");
  ASSERT_TRUE(waitUntil([&] { return !viewer.loading(); }));
  EXPECT_FALSE(viewer.failed());
  EXPECT_TRUE(viewer.imageSource().startsWith("data:image/png;base64,"));
  QImage shown;
  shown.loadFromData(QByteArray::fromBase64(viewer.imageSource().section(u',', 1).toLatin1()));
  EXPECT_EQ(shown.size(), QSize(64, 48));

  // Bytes that are no picture: "no preview", not a spinner for ever.
  viewer.next();
  ASSERT_TRUE(waitUntil([&] { return !viewer.loading(); }));
  EXPECT_TRUE(viewer.failed());
  EXPECT_EQ(viewer.imageSource(), "");

  // The video: fetched by our client, played from a file in a private folder.
  viewer.next();
  EXPECT_EQ(viewer.kind(), "video");
  EXPECT_EQ(viewer.video()->state(), "idle");
  viewer.video()->play();
  ASSERT_TRUE(waitUntil([&] { return viewer.video()->state() == "ready" || viewer.video()->state() == "failed"; },
                        std::chrono::seconds(20)));
  ASSERT_EQ(viewer.video()->state(), "ready");
  const QString file = viewer.video()->file();
  const QFileInfo info(file);
  EXPECT_TRUE(info.exists());
  EXPECT_FALSE(file.contains(video.attachment->id));
  EXPECT_FALSE(file.contains(QStringLiteral("walk")));
  EXPECT_EQ(QFileInfo(info.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
  EXPECT_EQ(QFile(file).size(), clip.size());
  auto* frames = qobject_cast<platform::media::VideoFrameSource*>(viewer.video()->frames());
  ASSERT_NE(frames, nullptr);
  ASSERT_TRUE(waitUntil([&] { return frames->frames() >= 5; }, std::chrono::seconds(10)));
  EXPECT_EQ(frames->size(), QSize(160, 120));
  EXPECT_TRUE(viewer.video()->playing());
  ASSERT_TRUE(waitUntil([&] { return viewer.video()->player().durationMs() > 1500; }));
  EXPECT_LT(viewer.video()->player().durationMs(), 2500);
  viewer.video()->togglePlay();
  EXPECT_FALSE(viewer.video()->playing());
  viewer.video()->seekFraction(0.5);
  EXPECT_NEAR(viewer.video()->progress(), 0.5, 0.05);
  viewer.video()->togglePlay();
  ASSERT_TRUE(waitUntil([&] { return viewer.video()->player().completed(); }, std::chrono::seconds(10)));
  EXPECT_EQ(viewer.video()->timeText(), "0:02 / 0:02");

  // The file goes with its page; each file was asked for once.
  viewer.previous();
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_FALSE(QFileInfo::exists(info.path()));
  EXPECT_EQ(requestsTo("/api/v1/chat/attachments/" + video.attachment->id), 1);

  // Save writes the current file under its own name, a second copy beside it.
  QTemporaryDir downloads;
  viewer.saving()->setFolder(downloads.path());
  viewer.previous();
  ASSERT_TRUE(waitUntil([&] { return !viewer.loading(); }));
  viewer.saving()->save();
  ASSERT_TRUE(waitUntil([&] { return !viewer.saving()->savedPath().isEmpty(); }));
  EXPECT_EQ(viewer.saving()->savedPath(), downloads.filePath("harbour.png"));
  viewer.saving()->save();
  ASSERT_TRUE(waitUntil([&] { return viewer.saving()->savedPath() == downloads.filePath("harbour (1).png"); }));
  EXPECT_EQ(requestsTo("/api/v1/chat/attachments/" + photo.attachment->id), 1);  // the cache answered
  viewer.close();
  EXPECT_FALSE(viewer.isOpen());

  // A photo larger than the viewer reads is not asked for: "no preview" at once.
  ChatMessage huge = photo;
  huge.id = QStringLiteral("room-ops.m999");
  huge.attachment->id = QStringLiteral("att-huge");
  huge.attachment->sizeBytes = kMaxViewedImageBytes + 1;
  ASSERT_TRUE(viewer.openMessages({huge}, huge.id));
  ASSERT_TRUE(waitUntil([&] { return !viewer.loading(); }));
  EXPECT_TRUE(viewer.failed());
  EXPECT_EQ(requestsTo("/api/v1/chat/attachments/att-huge"), 0);
}

TEST_F(MediaOnServer, AVoiceMessageIsTranscribedAndTheEventBringsTheText) {
  const ChatMessage voice = upload(QStringLiteral("voice-1.m4a"), QByteArray(2000, 'v'), "voice");
  const QString id = voice.attachment->id;
  TranscriptViewState view;
  view.setContainer(session->container.get());
  view.setMediaId(id);
  view.start();
  ASSERT_TRUE(tarn::chat::test::chatSocketsOpen(server, 1));
  ASSERT_TRUE(waitUntil([&] { return view.available(); }));
  EXPECT_EQ(view.stateName(), "none");
  EXPECT_TRUE(view.shown());  // the Transcribe button

  view.transcribe();
  EXPECT_EQ(view.stateName(), "pending");  // at once
  ASSERT_TRUE(waitUntil([&] { return server.state().value("transcripts.requests").toInt() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return view.pollAttempt() == 0 && view.stateName() == "pending"; }));

  // The server finishes the job and says so on the events socket: fetched at once.
  const QString text = QStringLiteral("Line one of the call.\nLine two.\nAnd a third line.");
  server.control("POST", "voice-notes/" + id + "/transcript", QJsonObject{{"text", text}});
  ASSERT_TRUE(waitUntil([&] { return view.stateName() == "done"; }));
  EXPECT_EQ(view.text(), text);
  EXPECT_TRUE(view.longText());  // three lines
  EXPECT_EQ(view.failureKey(), "");
  // The message read again carries it, so a new view starts with the text.
  auto service = session->container->read(roomServiceProvider);
  const ChatMessagePage page = runTask(service->messages().fetchMessages(kRoom));
  ASSERT_TRUE(page.items.last().attachment.has_value());
  EXPECT_EQ(initialTranscript(*page.items.last().attachment), (TranscriptInfo{TranscriptState::done, text, {}, {}}));

  // Another media's event fetches nothing.
  // One more of its own after it on the same socket is fetched: the other's came first and asked nothing.
  const int fetches = server.state().value("transcripts.fetches").toInt();
  ASSERT_EQ(server.publish("chat.voice_note_transcript", QJsonObject{{"media_id", "att-other"}}), 1);
  ASSERT_EQ(server.publish("chat.voice_note_transcript", QJsonObject{{"media_id", id}}), 1);
  ASSERT_TRUE(waitUntil([&] { return server.state().value("transcripts.fetches").toInt() > fetches; }));
  EXPECT_EQ(server.state().value("transcripts.fetches").toInt(), fetches + 1);
  EXPECT_EQ(view.text(), text);

  // A used-up budget: its own text, no Retry.
  server.setState(QJsonObject{{"transcripts.budget_used", true}});
  const ChatMessage second = upload(QStringLiteral("voice-2.m4a"), QByteArray(1000, 'w'), "voice");
  TranscriptViewState other;
  other.setContainer(session->container.get());
  other.setMediaId(second.attachment->id);
  other.start();
  ASSERT_TRUE(waitUntil([&] { return other.available(); }));
  other.transcribe();
  ASSERT_TRUE(waitUntil([&] { return other.stateName() == "failed"; }));
  EXPECT_EQ(other.failureKey(), "app.msg3a.transcript_budget");
  EXPECT_FALSE(other.canRetry());

  // A job the server fails for another reason offers Retry, which asks again.
  server.setState(QJsonObject{{"transcripts.budget_used", false}});
  const int asked = server.state().value("transcripts.requests").toInt();
  other.transcribe();
  ASSERT_TRUE(waitUntil([&] { return other.stateName() == "pending"; }));
  ASSERT_TRUE(waitUntil([&] { return server.state().value("transcripts.requests").toInt() == asked + 1; }));
  server.control("POST", "voice-notes/" + second.attachment->id + "/transcript",
                 QJsonObject{{"code", "VELK-ASR-BROKE"}});
  ASSERT_TRUE(waitUntil([&] { return other.stateName() == "failed"; }));
  EXPECT_EQ(other.failureKey(), "app.convo.transcribe_failed");
  EXPECT_TRUE(other.canRetry());
}

TEST_F(MediaOnServer, SharedMediaByTabSearchAndPage) {
  upload(QStringLiteral("harbour.png"), tarn::chat::test::pngPicture(), "image");
  upload(QStringLiteral("walk.webm"), QByteArray(3000, 'x'), "video");
  upload(QStringLiteral("report.pdf"), QByteArray("%PDF-1.4 tiny"));
  upload(QStringLiteral("20241103121500.pdf"), QByteArray("%PDF-1.4 scanned"));
  upload(QStringLiteral("voice-9.m4a"), QByteArray(500, 'v'), "voice");
  text(QStringLiteral("notes at https://wiki.example/ops/runbook)."));
  for (int i = 0; i < 52; ++i) upload(QStringLiteral("log-%1.txt").arg(i, 2, 10, QLatin1Char('0')), "line");

  SharedMediaState shared;
  shared.setContainer(session->container.get());
  shared.setRoomId(kRoom);
  shared.start();
  ASSERT_TRUE(waitUntil([&] { return !shared.loading(); }));
  ASSERT_FALSE(shared.error());
  // Media: one month header (all made now), the video newest first, then the photo.
  ASSERT_EQ(shared.rows().size(), 3);
  EXPECT_EQ(shared.rows().at(0).kind, "month");
  EXPECT_TRUE(shared.rows().at(1).video);
  EXPECT_TRUE(waitUntil([&] { return shared.rows().at(2).imageSource.startsWith("data:image/png"); }));

  shared.setTab(1);
  ASSERT_TRUE(waitUntil([&] { return !shared.loading(); }));
  EXPECT_EQ(shared.rows().size(), 50);
  EXPECT_TRUE(shared.hasMore());
  shared.load(true);
  ASSERT_TRUE(waitUntil([&] { return shared.rows().size() == 54; }));
  EXPECT_FALSE(shared.hasMore());
  const SharedRow& unnamed = shared.rows().at(52);
  EXPECT_EQ(unnamed.titleKey, "app.chatshared.file_from");  // a scanner's name, from a known sender
  EXPECT_EQ(unnamed.title, "Demo User");
  EXPECT_EQ(shared.rows().at(53).title, "report.pdf");

  // Search, asked once the typing stops.
  shared.setSearch(QStringLiteral("REPORT"));
  ASSERT_TRUE(waitUntil([&] { return !shared.loading() && shared.rows().size() == 1; }));
  EXPECT_EQ(shared.rows().at(0).title, "report.pdf");
  shared.setSearch(QString());
  ASSERT_TRUE(waitUntil([&] { return !shared.loading() && shared.rows().size() == 50; }));

  // A tab left while its page loads: its answer is dropped.
  shared.setTab(1);
  shared.setTab(2);
  ASSERT_TRUE(waitUntil([&] { return !shared.loading(); }));
  ASSERT_TRUE(waitUntil([] { return platform::requestsInFlight() == 0; }));  // the left tab's answer too
  ASSERT_EQ(shared.rows().size(), 1);
  EXPECT_EQ(shared.rows().at(0).kind, "voice");

  shared.setTab(3);
  ASSERT_TRUE(waitUntil([&] { return !shared.loading(); }));
  ASSERT_EQ(shared.rows().size(), 1);
  EXPECT_EQ(shared.rows().at(0).url, "https://wiki.example/ops/runbook");

  // A file is saved to the chosen folder.
  QTemporaryDir downloads;
  shared.setSaveFolder(downloads.path());
  shared.setTab(1);
  ASSERT_TRUE(waitUntil([&] { return !shared.loading(); }));
  shared.saveFile(shared.rows().at(0).messageId);
  ASSERT_TRUE(waitUntil([&] { return shared.noticeKey() == "app.chat_media.saved"; }));
  EXPECT_TRUE(QFileInfo::exists(downloads.filePath("log-51.txt")));
}

// The same, with the views' waits on a fake clock.
class MediaOnClock : public MediaOnServer {
 protected:
  void SetUp() override {
    session = std::make_unique<ChatSession>(
        server, QStringLiteral("a1"), std::vector<platform::Override>{core::timersProvider.overrideWithValue(&clock)});
  }
  void TearDown() override { session.reset(); }  // before the clock it reads
  platform::FakeClock clock;
};

// A pending transcript is asked again 2 s apart five times, then 5 s apart.
TEST_F(MediaOnClock, APendingTranscriptIsAskedAgainTwoThenFiveSecondsApart) {
  const ChatMessage voice = upload(QStringLiteral("voice-1.m4a"), QByteArray(2000, 'v'), "voice");
  TranscriptViewState view;
  view.setContainer(session->container.get());
  view.setMediaId(voice.attachment->id);
  view.start();
  ASSERT_TRUE(waitUntil([&] { return view.available(); }));
  view.transcribe();
  ASSERT_TRUE(waitUntil([&] { return server.state().value("transcripts.requests").toInt() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return view.pollAttempt() == 0 && view.stateName() == "pending"; }));
  const auto fetches = [&] { return server.state().value("transcripts.fetches").toInt(); };
  const int before = fetches();
  for (int attempt = 0; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    const int delay = attempt < 5 ? 2000 : 5000;
    clock.advance(platform::Millis(delay - 1));
    EXPECT_EQ(fetches(), before + attempt);
    clock.advance(platform::Millis(1));
    ASSERT_TRUE(waitUntil([&] { return fetches() == before + attempt + 1 && view.pollAttempt() == attempt + 1; }));
    EXPECT_EQ(view.stateName(), "pending");
  }
}

// The shared media search is asked 300 ms after the last keystroke, once.
TEST_F(MediaOnClock, TheSharedMediaSearchWaitsForThePauseInTyping) {
  upload(QStringLiteral("report.pdf"), QByteArray("%PDF-1.4 tiny"));
  upload(QStringLiteral("notes.txt"), "line");
  SharedMediaState shared;
  shared.setContainer(session->container.get());
  shared.setRoomId(kRoom);
  shared.setTab(1);
  shared.start();
  ASSERT_TRUE(waitUntil([&] { return !shared.loading() && shared.rows().size() == 2; }));
  const QString path = QStringLiteral("/api/v1/chat/rooms/room-ops/shared");
  const int asked = requestsTo(path);
  shared.setSearch(QStringLiteral("REP"));
  clock.advance(platform::Millis(299));
  shared.setSearch(QStringLiteral("REPORT"));
  clock.advance(platform::Millis(299));
  EXPECT_FALSE(shared.loading());  // still typing: the files stay
  EXPECT_EQ(shared.rows().size(), 2);
  EXPECT_EQ(requestsTo(path), asked);
  clock.advance(platform::Millis(1));
  EXPECT_TRUE(shared.loading());
  ASSERT_TRUE(waitUntil([&] { return !shared.loading() && shared.rows().size() == 1; }));
  EXPECT_EQ(shared.rows().at(0).title, "report.pdf");
  EXPECT_EQ(requestsTo(path), asked + 1);
}

TEST_F(MediaOnServer, SharedFilesKeepTheirClientIdsSoARetryStoresNothingTwice) {
  ShareDelivery delivery = ShareDelivery::from(*session->container);
  const SharedPayload payload{std::nullopt, {{"a.txt", "one"}, {"b.txt", "two"}}};
  const ShareTarget ops{QStringLiteral("room:room-ops"), 0, kRoom, std::nullopt};
  server.clearRequests();
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/chat/rooms/room-ops/attachments"},
                              {"mode", "fail"},
                              {"status", 503},
                              {"count", 1}});
  const ShareOutcome first = runTask(delivery.deliverToTarget(ops, std::nullopt, payload, nullptr));
  ASSERT_TRUE(first.selection);
  EXPECT_EQ(first.selection->failed, QSet<int>{0});
  const ShareOutcome second = runTask(delivery.deliverToTarget(ops, first, payload, nullptr));
  EXPECT_TRUE(second.selection->complete());
  // The whole share once more (as after an answer that never arrived): the server knows both.
  const ShareOutcome again = runTask(delivery.deliverToTarget(ops, std::nullopt, payload, nullptr));
  EXPECT_EQ(again.selection->sent, (QSet<int>{0, 1}));

  QStringList ids;
  for (const QJsonObject& r : tarn::chat::test::loggedRequests(server, "POST"))
    if (r["path"].toString() == u"/api/v1/chat/rooms/room-ops/attachments")
      ids.append(QUrlQuery(r["query"].toString()).queryItemValue("client_id"));
  ASSERT_EQ(ids.size(), 5);  // a (refused), b, a, then a and b again
  EXPECT_EQ(ids[0].size(), 32);
  EXPECT_EQ(ids[0], ids[2]);
  EXPECT_EQ(ids[0], ids[3]);
  EXPECT_EQ(ids[1], ids[4]);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(server.state().value("chat.uploads").toInt(), 2);  // each file stored once
  EXPECT_EQ(server.state().value("chat.repeats").toInt(), 2);
}

}  // namespace

namespace {

// A picture's thumbnail, made on the device, is stored with the sent attachment; tiles then show
// the thumbnail, fall back to the whole picture where the server has none, and a large picture
// without one is never fetched whole.
TEST_F(MediaOnServer, ThumbnailsGoUpWithThePictureAndTilesReadThem) {
  std::shared_ptr<core::ApiClient> api = session->container->read(core::apiClientProvider);
  std::shared_ptr<ChatRoomsService> service = session->container->read(roomServiceProvider);
  std::shared_ptr<core::MediaCache> cache = session->container->read(chatMediaCacheProvider);
  const QByteArray photo = tarn::chat::test::pngPicture(1280, 960);
  const std::optional<PreparedImage> prepared = prepareImage(photo, QStringLiteral("harbour.png"), false);
  ASSERT_TRUE(prepared);
  ASSERT_FALSE(prepared->thumbnail.isEmpty());
  const ChatMessage sent = upload(QStringLiteral("harbour.jpg"), *prepared->bytes, QStringLiteral("image"));
  ASSERT_TRUE(sent.attachment);
  const QString id = sent.attachment->id;
  EXPECT_FALSE(sent.attachment->hasThumbnail.value_or(false));

  runTask(sendThumbnail(cache, api, sent, prepared->thumbnail));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/attachments/") + id + "/thumbnail"), 1);
  // The room's next read says so, and the tile shows the small JPEG from the cache.
  const ChatMessagePage page = runTask(service->messages().fetchMessages(kRoom));
  std::optional<ChatAttachment> listed;
  for (const ChatMessage& m : page.items)
    if (m.attachment && m.attachment->id == id) listed = m.attachment;
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->hasThumbnail.value_or(false));
  const QByteArray shown = runTask(tilePicture(cache, api, service, *listed));
  EXPECT_EQ(shown, prepared->thumbnail);
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/attachments/") + id + "/thumbnail"), 1);  // kept when sent
  // Another device reads it from the server.
  std::shared_ptr<core::MediaCache> other = std::make_shared<core::MediaCache>(QString(), QStringLiteral("a2"));
  EXPECT_EQ(runTask(tilePicture(other, api, service, *listed)), prepared->thumbnail);
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/attachments/") + id), 0);  // never the whole file
  QImage small;
  ASSERT_TRUE(small.loadFromData(shown, "JPEG"));
  EXPECT_EQ(std::max(small.width(), small.height()), 320);

  // A thumbnail the server does not have (404): the whole picture, being small.
  ChatAttachment claimed = *sent.attachment;
  claimed.id = upload(QStringLiteral("dock.png"), photo, QStringLiteral("image")).attachment->id;
  claimed.hasThumbnail = true;
  claimed.sizeBytes = photo.size();
  EXPECT_EQ(runTask(tilePicture(cache, api, service, claimed)), photo);

  // A large picture without a thumbnail, and a video without one, are not fetched.
  ChatAttachment large = claimed;
  large.id = QStringLiteral("att-large");
  large.hasThumbnail = false;
  large.sizeBytes = kWholeTilePictureBytes + 1;
  EXPECT_TRUE(runTask(tilePicture(cache, api, service, large)).isEmpty());
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/attachments/att-large")), 0);

  // Queued sends and empty thumbnails send nothing.
  ChatMessage queued = sent;
  queued.id = QStringLiteral("pending:abc");
  runTask(sendThumbnail(cache, api, queued, prepared->thumbnail));
  runTask(sendThumbnail(cache, api, sent, QByteArray()));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/attachments/") + id + "/thumbnail"), 2);
}

}  // namespace
