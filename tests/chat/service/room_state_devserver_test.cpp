// An open room against the stand-in server over the account's real client chain with its
// offline layer: open, send and get the server's copy; the server goes away, messages typed
// meanwhile show as "pending:" and wait in the outbox; back again, they reach the server in the
// order written and the room shows each exactly once, also when it was opened again while away. An
// upload whose connection drops goes up again once. Edits and deletes of own messages too.
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_media.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/e2e/e2e_relay.h"
#include "app/chat/service/offline/chat_offline.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_messages_api.h"
#include "app/chat/service/room_outgoing.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/session_store.h"
#include "app/core/http/api_client.h"
#include "app/core/offline/media_cache.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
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

class Me : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QString> userId() {
    auto o = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me")));
    QCoro::Task<platform::Response> sending = send(std::move(o));
    const platform::Response reply = co_await std::move(sending);
    co_return objectOf(reply).value("id").toString();
  }
};

class RoomOnServer : public ::testing::Test {
 protected:
  // The room's reads and sends still under way end while the room is whole.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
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
    me = runTask(api->group<Me>().userId());
    ASSERT_FALSE(me.isEmpty());
  }
  std::shared_ptr<ChatRoomState> open(const QString& roomId) {
    ChatRoomDeps deps;
    deps.calls = RoomsServiceMessages::of(std::make_shared<ChatRoomsService>(api));
    deps.myUserId = me;
    deps.clock = &clock;
    auto state = ChatRoomState::create(roomId, std::move(deps));
    state->open();
    return state;
  }
  // A failed request makes the net state probe: one failure is checked again 2 s later, the
  // second means reconnecting.
  void goneAway(ChatRoomState& room) {
    server.setAvailable(false);
    runTask(room.loadDetail());  // fails; the room keeps what it had
    ASSERT_TRUE(waitUntil([&] {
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
  QStringList postedBodies() {
    QStringList out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == "POST" && r["path"].toString().endsWith("/messages"))
        out.append(QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object()["body"].toString());
    }
    return out;
  }
  static QStringList bodiesFrom(const QList<ChatMessage>& messages, qint64 afterSeq) {
    QStringList out;
    for (const ChatMessage& m : messages)
      if (m.seq > afterSeq) out.append(m.body);
    return out;
  }

  test::DevServerProcess server;
  QTemporaryDir dir;
  platform::FakeClock clock{QDateTime::currentDateTime()};
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  core::AccountServices services{store};
  core::NetStateController net{[this] { return core::probeServer(server.baseUrl()); }, clock};
  std::shared_ptr<core::OfflineServices> offline;
  std::shared_ptr<core::ApiClient> api;
  QString me;
};

}  // namespace

TEST_F(RoomOnServer, SendsOnlineAndAwayReachTheServerInOrderWithoutDuplicates) {
  auto room = open(QStringLiteral("room-ops"));
  ASSERT_TRUE(waitUntil([&] { return room->history().loaded() && room->detail().has_value(); }));
  ASSERT_EQ(room->messages().size(), 40);
  EXPECT_EQ(room->messages().last().body, QStringLiteral("Pager is quiet"));
  EXPECT_EQ(room->e2eEnabled(), false);

  ASSERT_TRUE(room->outgoing().sendComposer(QStringLiteral("online one")));
  runTask(room->outgoing().deliveriesDone());
  EXPECT_TRUE(room->outgoing().pending().isEmpty());
  EXPECT_EQ(room->messages().last().id, QStringLiteral("room-ops.m41"));
  EXPECT_EQ(room->messages().last().senderUserId, me);

  // A copy that comes in through the catch-up as well changes nothing.
  runTask(room->history().fetchNewer());
  EXPECT_EQ(bodiesFrom(room->visibleMessages(), 40), QStringList{"online one"});

  goneAway(*room);
  server.clearRequests();
  ASSERT_TRUE(room->outgoing().sendComposer(QStringLiteral("away one")));
  ASSERT_TRUE(room->outgoing().sendComposer(QStringLiteral("away two")));
  runTask(room->outgoing().deliveriesDone());
  QStringList placeholders;
  for (const ChatMessage& m : room->visibleMessages())
    if (isPendingId(m.id)) placeholders.append(m.body);
  EXPECT_EQ(placeholders, (QStringList{"away one", "away two"}));
  EXPECT_EQ(bodiesFrom(room->visibleMessages(), 40), (QStringList{"online one", "away one", "away two"}));

  // The room opened again while away: the stored newest page with what waits in the outbox.
  auto reopened = open(QStringLiteral("room-ops"));
  ASSERT_TRUE(waitUntil([&] { return reopened->history().loaded(); }));
  EXPECT_EQ(bodiesFrom(reopened->visibleMessages(), 40), (QStringList{"online one", "away one", "away two"}));

  comeBack();
  ASSERT_TRUE(waitUntil([&] { return offline->outbox()->entries().isEmpty(); }));
  EXPECT_EQ(postedBodies(), (QStringList{"away one", "away two"}));
  room->tick();  // the poll's catch-up
  ASSERT_TRUE(waitUntil([&] {
    const QList<ChatMessage> shown = room->visibleMessages();
    return std::none_of(shown.begin(), shown.end(), [](const ChatMessage& m) { return isPendingId(m.id); }) &&
           shown.last().seq == 43;
  }));
  EXPECT_EQ(bodiesFrom(room->visibleMessages(), 40), (QStringList{"online one", "away one", "away two"}));
  EXPECT_EQ(server.state().value("chat.sends").toInt(), 3);
  reopened->tick();
  ASSERT_TRUE(waitUntil([&] { return reopened->visibleMessages().last().seq == 43; }));
  EXPECT_EQ(bodiesFrom(reopened->visibleMessages(), 40), (QStringList{"online one", "away one", "away two"}));
  room->dispose();
  reopened->dispose();
}

TEST_F(RoomOnServer, OwnMessagesAreEditedAndDeleted) {
  auto room = open(QStringLiteral("room-dm-ann"));
  ASSERT_TRUE(waitUntil([&] { return room->history().loaded(); }));
  ASSERT_TRUE(room->outgoing().sendComposer(QStringLiteral("typo")));
  runTask(room->outgoing().deliveriesDone());
  const ChatMessage mine = room->messages().last();
  ASSERT_EQ(mine.body, QStringLiteral("typo"));

  runTask(room->outgoing().editMessage(mine, QStringLiteral("typo")));  // unchanged: nothing sent
  runTask(room->outgoing().editMessage(mine, QStringLiteral("fixed")));
  EXPECT_FALSE(room->outgoing().lastSendError());
  EXPECT_EQ(room->messages().last().body, QStringLiteral("fixed"));
  EXPECT_EQ(room->messages().last().version, 1);
  int patches = 0;
  for (const QJsonValue& v : server.requests()) patches += v.toObject()["method"].toString() == "PATCH";
  EXPECT_EQ(patches, 1);

  // Someone else's message is refused with the server's code.
  runTask(room->outgoing().editMessage(room->messages().first(), QStringLiteral("not mine")));
  ASSERT_TRUE(room->outgoing().lastSendError());
  EXPECT_EQ(room->outgoing().lastSendError()->code, QStringLiteral("VELK-CHAT-NOT-OWNER"));
  EXPECT_EQ(room->outgoing().lastSendError()->kind, ChatErrorKind::forbidden);

  runTask(room->outgoing().deleteMessage(mine.id));
  EXPECT_FALSE(room->outgoing().lastSendError());
  EXPECT_TRUE(room->messages().last().isDeleted());
  room->dispose();
}

TEST_F(RoomOnServer, AttachmentsGoUpAsBytesComeBackWholeOrInRangesAndWaitWhileAway) {
  ChatRoomsService service(api);
  QByteArray bytes;
  for (int i = 0; i < 3000; ++i) bytes.append(char(i % 251));
  AttachmentUpload voice{QStringLiteral("voice-1.m4a"),
                         QStringLiteral("c-voice"),
                         bytes,
                         QStringLiteral("voice"),
                         QString(),
                         std::nullopt,
                         std::nullopt,
                         2400,
                         QList<qint64>{3, 250, 0}};
  const ChatMessage sent = runTask(service.messages().uploadAttachment(QStringLiteral("room-ops"), voice));
  ASSERT_TRUE(sent.attachment);
  EXPECT_EQ(sent.attachment->sizeBytes, bytes.size());
  EXPECT_EQ(sent.attachment->mediaKind, QStringLiteral("voice"));
  EXPECT_EQ(sent.attachment->waveform, (QList<qint64>{3, 250, 0}));
  const QJsonObject posted = server.requests().last().toObject();
  EXPECT_FALSE(posted["query"].toString().contains("caption"));
  EXPECT_TRUE(posted["query"].toString().contains("waveform=3%2C250%2C0") ||
              posted["query"].toString().contains("waveform=3,250,0"));
  EXPECT_EQ(runTask(service.messages().downloadAttachment(sent.attachment->id)), bytes);

  // Ranges of the stored file.
  struct Case {
    QByteArray range;
    int status;
    QByteArray body;
  };
  auto client = test::signedInHttpClient(server);
  for (const Case& c : {Case{"bytes=2-5", 206, bytes.mid(2, 4)}, Case{"bytes=2990-", 206, bytes.mid(2990)},
                        Case{"bytes=-3", 206, bytes.right(3)}, Case{"bytes=5000-6000", 416, {}}}) {
    platform::RequestOptions o =
        client->newRequest(QStringLiteral("GET"), server.baseUrl() + "/api/v1/chat/attachments/" + sent.attachment->id);
    o.headers.set(QStringLiteral("Range"), QString::fromLatin1(c.range));
    o.responseType = platform::ResponseType::bytes;
    o.acceptEveryStatus();
    const platform::Response r = runTask(client->fetch(o));
    EXPECT_EQ(r.statusCode, c.status) << c.range.constData();
    if (c.status == 206) {
      EXPECT_EQ(r.bytes, c.body) << c.range.constData();
    }
  }

  // Away: the upload waits in the outbox with a stand-in message, and goes up on return.
  auto room = open(QStringLiteral("room-ops"));
  ASSERT_TRUE(waitUntil([&] { return room->history().loaded(); }));
  goneAway(*room);
  const QByteArray file("a small report");
  const ChatMessage standIn = runTask(service.messages().uploadFile(
      QStringLiteral("room-ops"), QStringLiteral("report.txt"), file, std::nullopt, QStringLiteral("c-file")));
  EXPECT_EQ(standIn.id, QStringLiteral("pending:c-file"));
  // (A read or delivered mark of the room may wait beside it.)
  const QList<core::OutboxEntry> waiting = offline->outbox()->entries();
  EXPECT_EQ(
      std::count_if(waiting.begin(), waiting.end(), [](const core::OutboxEntry& e) { return e.kind == "chat.media"; }),
      1);
  comeBack();
  ASSERT_TRUE(waitUntil([&] { return offline->outbox()->entries().isEmpty(); }));
  EXPECT_EQ(server.state().value("chat.uploads").toInt(), 2);
  room->tick();
  ASSERT_TRUE(waitUntil([&] {
    const ChatMessage last = room->visibleMessages().last();
    return !isPendingId(last.id) && last.attachment && last.attachment->fileName == "report.txt";
  }));
  EXPECT_EQ(runTask(service.messages().downloadAttachment(room->messages().last().attachment->id)), file);
  room->dispose();
}

// An upload whose connection drops before its answer: either the server never took it, or it
// took it and the answer was lost. The transport does not post it again by itself: the upload
// waits in the outbox as a stand-in, is sent again while the room polls, and ends as one message
// with the file's bytes.
TEST_F(RoomOnServer, AnUploadCutOffByADroppedConnectionGoesUpAgainAndIsShownOnce) {
  ChatRoomsService service(api);
  auto room = open(QStringLiteral("room-ops"));
  ASSERT_TRUE(waitUntil([&] { return room->history().loaded(); }));
  struct Case {
    const char* mode;
    const char* fileName;
  };
  int uploads = server.state().value("chat.uploads").toInt();
  for (const Case& c : {Case{"drop", "before.txt"}, Case{"drop_after", "after.txt"}}) {
    SCOPED_TRACE(c.fileName);
    const QString fileName = QString::fromLatin1(c.fileName);
    const QString clientId = QStringLiteral("c-") + fileName;
    QByteArray bytes;
    for (int i = 0; i < 200'000; ++i) bytes.append(char((i * 7 + fileName.size()) % 253));
    server.clearRequests();
    server.addFault(QJsonObject{{"method", "POST"},
                                {"path", "/api/v1/chat/rooms/room-ops/attachments"},
                                {"mode", QString::fromLatin1(c.mode)},
                                {"count", 6}});
    const ChatMessage reply =
        runTask(service.messages().uploadFile(QStringLiteral("room-ops"), fileName, bytes, std::nullopt, clientId));
    ASSERT_TRUE(reply.attachment);
    EXPECT_EQ(reply.attachment->sizeBytes, bytes.size());
    EXPECT_EQ(reply.id, QStringLiteral("pending:") + clientId);
    room->upsertMessage(reply);
    // The room's poll keeps the server answering, and each answer sends what waits.
    ASSERT_TRUE(waitUntil([&] {
      clock.advance(2s);
      room->tick();
      return offline->outbox()->entries().isEmpty();
    }));
    EXPECT_EQ(net.state(), NetState::online);
    int posts = 0;
    for (const QJsonValue& v : server.requests()) posts += v.toObject()["path"].toString().endsWith("/attachments");
    EXPECT_EQ(posts, 7);  // six cut off, one answered
    room->tick();
    ASSERT_TRUE(waitUntil([&] {
      const QList<ChatMessage> shown = room->visibleMessages();
      return std::none_of(shown.begin(), shown.end(), [](const ChatMessage& m) { return isPendingId(m.id); }) &&
             shown.last().attachment && shown.last().attachment->fileName == fileName;
    }));
    const auto named = [&](const ChatMessage& m) { return m.attachment && m.attachment->fileName == fileName; };
    const QList<ChatMessage> shown = room->visibleMessages();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), named), 1);
    // The server holds it once: a repeat of a stored upload is known by its client id.
    EXPECT_EQ(server.state().value("chat.uploads").toInt(), ++uploads);
    const ChatMessagePage page = runTask(service.messages().fetchMessages(QStringLiteral("room-ops")));
    EXPECT_EQ(std::count_if(page.items.begin(), page.items.end(), named), 1);
    EXPECT_EQ(runTask(service.messages().downloadAttachment(shown.last().attachment->id)), bytes);
  }
  room->dispose();
}

TEST_F(RoomOnServer, AChatFileIsDownloadedOnceThroughTheMediaCache) {
  auto service = std::make_shared<ChatRoomsService>(api);
  const QByteArray bytes("the minutes of the meeting");
  const ChatMessage sent =
      runTask(service->messages().uploadFile(QStringLiteral("room-ops"), QStringLiteral("minutes.txt"), bytes));
  const QString id = sent.attachment->id;
  auto cache = std::make_shared<core::MediaCache>(QString(), QStringLiteral("a1"));
  server.clearRequests();

  // Two views ask at once: one request, the same bytes for both.
  QByteArray first;
  QByteArray second;
  bool firstDone = false;
  bool secondDone = false;
  platform::detach([](auto cache, auto service, QString id, QByteArray* out, bool* done) -> QCoro::Task<void> {
    QCoro::Task<QByteArray> downloading = downloadChatFile(cache, service, id);
    *out = co_await std::move(downloading);
    *done = true;
  }(cache, service, id, &first, &firstDone));
  platform::detach([](auto cache, auto service, QString id, QByteArray* out, bool* done) -> QCoro::Task<void> {
    QCoro::Task<QByteArray> downloading = downloadChatFile(cache, service, id);
    *out = co_await std::move(downloading);
    *done = true;
  }(cache, service, id, &second, &secondDone));
  ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }));
  EXPECT_EQ(first, bytes);
  EXPECT_EQ(second, bytes);
  EXPECT_EQ(server.requests().size(), 1);
  // Held now: no more requests.
  EXPECT_EQ(runTask(downloadChatFile(cache, service, id)), bytes);
  EXPECT_EQ(server.requests().size(), 1);

  // A file the server does not have gives no bytes; one stored after a send needs no request.
  EXPECT_TRUE(runTask(downloadChatFile(cache, service, QStringLiteral("att-none"))).isEmpty());
  cache->putBytes(chatFileKey(QStringLiteral("att-sent")), QByteArray("mine"));
  const int before = server.requests().size();
  EXPECT_EQ(runTask(downloadChatFile(cache, service, QStringLiteral("att-sent"))), QByteArray("mine"));
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(RoomOnServer, TheRelayCarriesKeyPackagesWelcomesAndCommitsBetweenDevices) {
  E2eRelayService relay(api);
  const QString room = QStringLiteral("room-ops");
  runTask(relay.putKeyPackage(QStringLiteral("dev-a"), QByteArray("kp of a")));
  runTask(relay.putKeyPackage(QStringLiteral("dev-b"), QByteArray("kp of b")));
  const QList<KeyPackageEntry> devices = runTask(relay.keyPackages(room));
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[1].deviceId, QStringLiteral("dev-b"));
  EXPECT_EQ(devices[1].userId, me);
  EXPECT_EQ(platform::base64Decode(devices[1].keyPackageBase64->toLatin1()), QByteArray("kp of b"));

  // Enabling needs the room's current version; a stale one is refused and changes nothing.
  auto room0 = open(room);
  ASSERT_TRUE(waitUntil([&] { return room0->detail().has_value(); }));
  const qint64 version = room0->detail()->room.version;
  const QList<E2eWelcome> welcomes{{QStringLiteral("dev-b"), QStringLiteral("d2VsY29tZQ==")}};
  EXPECT_THROW(runTask(relay.enable(room, QStringLiteral("dev-a"), core::versionTag(version - 1), welcomes)),
               ChatError);
  EXPECT_TRUE(runTask(relay.inbox(QStringLiteral("dev-b"))).isEmpty());
  const ChatRoom enabled = runTask(relay.enable(room, QStringLiteral("dev-a"), core::versionTag(version), welcomes));
  EXPECT_EQ(enabled.e2eEnabled, true);
  EXPECT_EQ(enabled.version, version + 1);

  // The welcome, then a commit, wait in dev-b's inbox until acknowledged.
  runTask(relay.deliver(room, QStringLiteral("dev-a"),
                        {{QStringLiteral("dev-b"), QStringLiteral("commit"), QStringLiteral("Y29tbWl0")}}));
  const QList<E2eInboxItem> inbox = runTask(relay.inbox(QStringLiteral("dev-b")));
  ASSERT_EQ(inbox.size(), 2);
  EXPECT_TRUE(inbox[0].isWelcome());
  EXPECT_EQ(inbox[0].payload(), QByteArray("welcome"));
  EXPECT_TRUE(inbox[1].isCommit());
  EXPECT_EQ(inbox[1].senderDeviceId, QStringLiteral("dev-a"));
  EXPECT_EQ(inbox[1].roomId, room);
  runTask(relay.ackInbox(QStringLiteral("dev-b"), {inbox[0].id}));
  EXPECT_EQ(runTask(relay.inbox(QStringLiteral("dev-b"))).size(), 1);

  // A device the room does not know gets nothing.
  try {
    runTask(relay.deliver(room, QStringLiteral("dev-a"),
                          {{QStringLiteral("dev-x"), QStringLiteral("commit"), QStringLiteral("Y29tbWl0")}}));
    ADD_FAILURE();
  } catch (const ChatError& e) {
    EXPECT_EQ(e.code, QStringLiteral("VELK-CHAT-E2E-MISMATCH"));
    EXPECT_EQ(e.kind, ChatErrorKind::fileRefused);
  }

  // Once the room is encrypted, the open room knows it and a send waits for an encryptor.
  runTask(room0->loadDetail());
  EXPECT_EQ(room0->e2eEnabled(), true);
  const int sends = server.state().value("chat.sends").toInt();
  ASSERT_TRUE(room0->outgoing().sendComposer(QStringLiteral("no plaintext here")));
  runTask(room0->outgoing().deliveriesDone());
  EXPECT_TRUE(room0->outgoing().pending().first().failed);
  EXPECT_EQ(server.state().value("chat.sends").toInt(), sends);
  room0->dispose();
}
