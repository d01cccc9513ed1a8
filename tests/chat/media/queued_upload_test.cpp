// A picture sent while the server is away, over the account's real client chain with its offline
// layer: the outbox answers with a stand-in message, the picture's tile reads the thumbnail kept
// for it without asking the server, and once the server is back the outbox sends the file and
// then its thumbnail under the attachment the server made.
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/image_prep.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/offline/chat_offline.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/session_store.h"
#include "app/core/http/api_client.h"
#include "app/core/offline/media_cache.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/fake_clock.h"
#include "tests/chat/media/media_fixtures.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::runTask;
using tarn::test::waitUntil;
using tarn::types::NetState;
using namespace std::chrono_literals;

namespace {

// Chat's queued writes and kept lists, registered as the app does when chat starts.
[[maybe_unused]] const bool kChatOffline = (tarn::chat::registerChatOffline(), true);

class QueuedUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    services.setServerBaseUrl(server.baseUrl());
    services.setActiveAccountId(QStringLiteral("a1"));
    auto reply = runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    runTask(auth::SessionStore::save(services.accountStore(), reply.tokens));
    offline = std::make_shared<core::OfflineServices>(services, net, dir.path(), clock);
    services.setOfflineLayer(offline);
    services.bumpAccountEpoch();
    runTask(offline->outbox()->loaded());
    api = std::make_shared<core::ApiClient>(services.apiClient());
    service = std::make_shared<ChatRoomsService>(api);
  }
  void TearDown() override { tarn::test::settleWorkers(); }
  // A failed request makes the net state probe until it says the server is away.
  void goneAway() {
    server.setAvailable(false);
    ASSERT_TRUE(waitUntil([&] {
      try {
        (void)runTask(service->messages().fetchMessages(QStringLiteral("room-ops")));
      } catch (const std::exception&) {
      }
      clock.advance(2s);
      return net.state() != NetState::online;
    }));
  }
  void comeBack() {
    server.setAvailable(true);
    ASSERT_TRUE(waitUntil([&] {
      clock.advance(30s);
      return net.state() == NetState::online;
    }));
  }
  int requests(const QString& method, const QString& pathPart) {
    int n = 0;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      n += r.value("method").toString() == method && r.value("path").toString().contains(pathPart);
    }
    return n;
  }

  tarn::test::DevServerProcess server;
  QTemporaryDir dir;
  platform::FakeClock clock{QDateTime::currentDateTime()};
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  core::AccountServices services{store};
  core::NetStateController net{[this] { return core::probeServer(server.baseUrl()); }, clock};
  std::shared_ptr<core::OfflineServices> offline;
  std::shared_ptr<core::ApiClient> api;
  std::shared_ptr<ChatRoomsService> service;
};

}  // namespace

TEST_F(QueuedUpload, ThePendingPictureShowsItsThumbnailAndTheOutboxSendsItAfterTheFile) {
  const QByteArray photo = tarn::chat::test::pngPicture(1280, 960);
  const std::optional<PreparedImage> prepared = prepareImage(photo, QStringLiteral("quay.png"), false);
  ASSERT_TRUE(prepared && prepared->bytes && !prepared->thumbnail.isEmpty());
  auto cache = std::make_shared<core::MediaCache>(QString(), QStringLiteral("a1"));

  ASSERT_NO_FATAL_FAILURE(goneAway());
  AttachmentUpload upload;
  upload.fileName = prepared->fileName;
  upload.bytes = *prepared->bytes;
  upload.kind = QStringLiteral("image");
  upload.clientId = QStringLiteral("c-quay");
  const ChatMessage standIn = runTask(service->messages().uploadAttachment(QStringLiteral("room-ops"), upload));
  ASSERT_EQ(standIn.id, QStringLiteral("pending:c-quay"));
  ASSERT_TRUE(standIn.attachment);

  // The thumbnail stays with the outbox entry and both are in the cache under the stand-in's id.
  EXPECT_TRUE(runTask(keepQueuedUpload(cache, offline->outbox(), standIn, upload.bytes, prepared->thumbnail)));
  EXPECT_TRUE(cache->inMemory(QStringLiteral("chat-thumb-") + standIn.attachment->id));
  EXPECT_TRUE(cache->inMemory(QStringLiteral("chat-file-") + standIn.attachment->id));
  // The tile shows the thumbnail at once; nothing is asked of the server for a stand-in.
  const int before = server.requests().size();
  EXPECT_EQ(runTask(tilePicture(cache, api, service, *standIn.attachment)), prepared->thumbnail);
  // Without the thumbnail a small picture shows whole; another account's cache has neither.
  auto fresh = std::make_shared<core::MediaCache>(QString(), QStringLiteral("a1"));
  EXPECT_FALSE(runTask(keepQueuedUpload(fresh, nullptr, standIn, upload.bytes, QByteArray())));
  EXPECT_EQ(runTask(tilePicture(fresh, api, service, *standIn.attachment)), upload.bytes);
  auto other = std::make_shared<core::MediaCache>(QString(), QStringLiteral("a2"));
  EXPECT_TRUE(runTask(tilePicture(other, api, service, *standIn.attachment)).isEmpty());
  EXPECT_EQ(server.requests().size(), before);

  // A reply the server made, or one without an attachment, is not kept as queued.
  ChatMessage delivered = standIn;
  delivered.id = QStringLiteral("m-1");
  EXPECT_FALSE(runTask(keepQueuedUpload(cache, offline->outbox(), delivered, upload.bytes, prepared->thumbnail)));
  ChatMessage bare = standIn;
  bare.attachment.reset();
  EXPECT_FALSE(runTask(keepQueuedUpload(cache, offline->outbox(), bare, upload.bytes, prepared->thumbnail)));

  // Back again: the file goes up, then its thumbnail under the server's attachment id.
  ASSERT_NO_FATAL_FAILURE(comeBack());
  ASSERT_TRUE(waitUntil([&] { return offline->outbox()->entries().isEmpty(); }));
  EXPECT_EQ(requests("POST", "/chat/rooms/room-ops/attachments"), 1);
  EXPECT_EQ(requests("PUT", "/thumbnail"), 1);
  const ChatMessagePage page = runTask(service->messages().fetchMessages(QStringLiteral("room-ops")));
  std::optional<ChatAttachment> sent;
  for (const ChatMessage& m : page.items)
    if (m.attachment && m.attachment->fileName == prepared->fileName) sent = m.attachment;
  ASSERT_TRUE(sent);
  EXPECT_FALSE(isPendingId(sent->id));
  EXPECT_TRUE(sent->hasThumbnail.value_or(false));
  EXPECT_EQ(runTask(api->group<AttachmentThumbnailsApi>().fetch(sent->id)), prepared->thumbnail);
}
