// Devices of different users in one encrypted room through the stand-in server's relay, each an
// App state container of its own over the real client chain, the real group-encryption library
// and the send road: enabling, messages both ways, a third device added, a device removed (it
// reads nothing sent later), a device restarted that reads the history again, and welcomes
// that do not come from the room refused (after a passing failure, kept for the next drain);
// one Welcome for several devices, one commit for concurrent syncs, safety numbers and
// verification, failed saves, and what a stored state gives a new run.
#include "app/call/public/stored_sip_device.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/e2e/e2e_inbox.h"
#include "app/chat/service/e2e/e2e_message_cipher.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/e2e/room_encryption_state.h"
#include "app/chat/service/e2e_envelope.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_outgoing.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/accounts/session_store.h"
#include "app/core/identity/device_identity.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <memory>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::runTask;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

const QString kRoom = QStringLiteral("room-ops");

// One installation of the app signed in as one user. What a restart keeps (the key store and
// the end-to-end store) is handed in.
struct AppDevice {
  AppDevice(test::DevServerProcess& server, const QString& user, const QString& deviceId,
            std::shared_ptr<E2eStateStore> e2eStore, std::shared_ptr<core::MemoryKeyStore> keys,
            std::vector<platform::Override> extra = {}, bool makeDevice = true)
      : keys(std::move(keys)),
        store(this->keys),
        services(std::make_unique<core::AccountServices>(store)),
        userId(QStringLiteral("u-") + user) {
    // The fixture's accounts: <user>@example.com with the password <user>.
    services->setServerBaseUrl(server.baseUrl());
    services->setActiveAccountId(userId);
    const auth::TokenReply reply = runTask(services->authApi().login(user + QStringLiteral("@example.com"), user));
    runTask(auth::SessionStore::save(services->accountStore(), reply.tokens));
    call::StoredSipDevice sip;
    sip.owner = server.baseUrl();
    sip.deviceId = deviceId;
    sip.extensionNumber = QStringLiteral("200");
    sip.domain = QStringLiteral("pbx.example");
    sip.sipUsername = deviceId;
    sip.password = types::SecretText(QStringLiteral("sip-secret"));
    runTask(call::saveSipDevice(services->accountStore(), sip));
    services->bumpAccountEpoch();
    std::vector<platform::Override> overrides{core::accountServicesProvider.overrideWithValue(services.get()),
                                              chatAvailableProvider.overrideWithValue(true),
                                              e2eStateStoreProvider.overrideWithValue(std::move(e2eStore))};
    for (platform::Override& o : extra) overrides.push_back(std::move(o));
    container = std::make_unique<platform::ProviderContainer>(std::move(overrides));
    session = runTask(container->future(e2eSessionProvider));
    if (makeDevice) runTask(session->ensureDevice());
  }
  ~AppDevice() {
    // This device's requests still under way end while it is whole; the other devices' go on.
    platform::endRequestsInFlight({services->mainClients().main.get()});
    if (room) room->dispose();
    room.reset();
    session.reset();
    container.reset();
  }

  ChatRoomState& openRoom() {
    if (!room) {
      room = ChatRoomState::create(kRoom, chatRoomDepsFrom(*container, userId, platform::systemClock()));
      room->open();
      EXPECT_TRUE(waitUntil([&] { return room->history().loaded() && room->e2eEnabled().has_value(); }));
    }
    return *room;
  }
  void send(const QString& text) {
    ChatRoomState& r = openRoom();
    ASSERT_TRUE(r.outgoing().sendComposer(text));
    runTask(r.outgoing().deliveriesDone());
    ASSERT_TRUE(r.outgoing().pending().isEmpty()) << "not sent: " << text.toStdString();
  }
  // The texts of the room's encrypted messages as this device reads them ("?" for none), oldest
  // first.
  QStringList readAll() {
    ChatRoomState& r = openRoom();
    runTask(r.history().fetchNewer());
    QStringList out;
    // A copy: each decryption runs the event loop, and the room's list may change meanwhile.
    const QList<ChatMessage> messages = r.messages();
    for (const ChatMessage& m : messages) {
      if (m.encrypted != true) continue;
      const std::optional<QString> text =
          runTask(session->cipher().decryptMessage(kRoom, m.body, m.id, m.senderUserId));
      out.append(text ? unwrapE2eText(*text).text : QStringLiteral("?"));
    }
    return out;
  }

  std::shared_ptr<core::MemoryKeyStore> keys;
  core::SecureStore store;
  std::unique_ptr<core::AccountServices> services;
  QString userId;
  std::unique_ptr<platform::ProviderContainer> container;
  std::shared_ptr<E2eSession> session;
  std::shared_ptr<ChatRoomState> room;
};

// A store whose next saves of the device state fail, as a full disk would.
class FlakyStore final : public E2eStateStore {
 public:
  int failingSaves = 0;
  QCoro::Task<std::optional<QJsonObject>> loadState() override { return inner_.loadState(); }
  QCoro::Task<void> saveState(QJsonObject state) override {
    if (failingSaves > 0) {
      --failingSaves;
      throw std::runtime_error("disk full");
    }
    return inner_.saveState(std::move(state));
  }
  QCoro::Task<QMap<QString, QString>> loadPlaintexts(QString roomId) override {
    return inner_.loadPlaintexts(std::move(roomId));
  }
  QCoro::Task<void> savePlaintexts(QString roomId, QMap<QString, QString> texts) override {
    return inner_.savePlaintexts(std::move(roomId), std::move(texts));
  }
  void wipe() override { inner_.wipe(); }

 private:
  MemoryE2eStateStore inner_;
};

// A store that counts the writes of room texts; copy() is what a crash at this moment leaves.
class CountingStore final : public E2eStateStore {
 public:
  int textWrites = 0;
  QCoro::Task<std::optional<QJsonObject>> loadState() override { return inner_->loadState(); }
  QCoro::Task<void> saveState(QJsonObject state) override { return inner_->saveState(std::move(state)); }
  QCoro::Task<QMap<QString, QString>> loadPlaintexts(QString roomId) override {
    return inner_->loadPlaintexts(std::move(roomId));
  }
  QCoro::Task<void> savePlaintexts(QString roomId, QMap<QString, QString> texts) override {
    ++textWrites;
    return inner_->savePlaintexts(std::move(roomId), std::move(texts));
  }
  void wipe() override { inner_->wipe(); }
  std::shared_ptr<E2eStateStore> copy(const QString& roomId) {
    auto out = std::make_shared<MemoryE2eStateStore>();
    if (const std::optional<QJsonObject> state = runTask(inner_->loadState())) runTask(out->saveState(*state));
    runTask(out->savePlaintexts(roomId, runTask(inner_->loadPlaintexts(roomId))));
    return out;
  }

 private:
  std::shared_ptr<MemoryE2eStateStore> inner_ = std::make_shared<MemoryE2eStateStore>();
};

struct Installation {
  std::shared_ptr<E2eStateStore> e2e = std::make_shared<MemoryE2eStateStore>();
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
};

class EncryptedRoom : public ::testing::Test {
 protected:
  std::unique_ptr<AppDevice> start(const QString& user, const QString& deviceId, Installation& at,
                                   std::vector<platform::Override> extra = {}) {
    return std::make_unique<AppDevice>(server, user, deviceId, at.e2e, at.keys, std::move(extra));
  }
  int inboxSize(AppDevice& d) { return int(inbox(d).size()); }
  QList<E2eInboxItem> inbox(AppDevice& d) { return runTask(relayOf(d)->inbox(d.session->deviceId())); }
  std::shared_ptr<E2eRelayService> relayOf(AppDevice& d) { return d.container->read(e2eRelayServiceProvider); }

  test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR) + QStringLiteral("/tests/chat/service/e2e/fixtures")}};
  Installation demoPhone, annLaptop, bobDesk;
};

// Two reads of the inbox at once (a tick while the last one still runs): the Welcome is taken
// once and nothing is refused, so the room shows no failed join.
TEST_F(EncryptedRoom, TwoInboxReadsAtOnceTakeTheWelcomeOnceAndRefuseNothing) {
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  ASSERT_EQ(inboxSize(*ann), 1);
  QCoro::Task<void> first = ann->session->inbox().drain();
  QCoro::Task<void> second = ann->session->inbox().drain();
  runTask(std::move(first));
  runTask(std::move(second));
  ASSERT_TRUE(ann->session->groups().groupOf(kRoom));
  EXPECT_EQ(ann->session->groups().groupOf(kRoom), demo->session->groups().groupOf(kRoom));
  for (const E2eRefusal& r : ann->session->problems().refusals())
    ADD_FAILURE() << "refused: " << r.reason.toStdString();
  EXPECT_EQ(inboxSize(*ann), 0);
}

TEST_F(EncryptedRoom, DevicesOfTwoUsersTalkAddARemoveOneAndReadAgainAfterARestart) {
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  EXPECT_EQ(demo->openRoom().e2eEnabled(), false);

  // Enabling: one group, and Ann's device joins from the one Welcome it was sent.
  const ChatRoom enabled = runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  EXPECT_EQ(enabled.e2eEnabled, true);
  ASSERT_EQ(inboxSize(*ann), 1);
  runTask(ann->session->inbox().drain());
  EXPECT_EQ(inboxSize(*ann), 0);
  ASSERT_TRUE(ann->session->groups().groupOf(kRoom));
  EXPECT_EQ(ann->session->groups().groupOf(kRoom), demo->session->groups().groupOf(kRoom));
  EXPECT_TRUE(ann->session->problems().refusals().isEmpty());
  runTask(demo->room->loadDetail());
  ASSERT_EQ(demo->room->e2eEnabled(), true);

  // Both ways, through the send road: the server holds only ciphertext.
  demo->send(QStringLiteral("hello ann"));
  ASSERT_FALSE(demo->room->messages().isEmpty());
  EXPECT_NE(demo->room->messages().last().body, QStringLiteral("hello ann"));
  EXPECT_EQ(ann->readAll(), (QStringList{"hello ann"}));
  ann->send(QStringLiteral("hi demo"));
  EXPECT_EQ(demo->readAll(), (QStringList{"hello ann", "hi demo"}));
  EXPECT_EQ(ann->readAll(), (QStringList{"hello ann", "hi demo"}));

  // A third device: the committing device (lowest id) adds it; the others follow its commit.
  auto bob = start(QStringLiteral("bob"), QStringLiteral("dev-c"), bobDesk);
  runTask(ann->session->groups().refreshRoom(kRoom));  // not the committer: changes nothing
  EXPECT_EQ(inboxSize(*bob), 0);
  runTask(demo->session->groups().refreshRoom(kRoom));
  ASSERT_EQ(inboxSize(*bob), 1);
  runTask(bob->session->inbox().drain());
  runTask(ann->session->inbox().drain());
  ASSERT_TRUE(bob->session->groups().groupOf(kRoom));
  EXPECT_TRUE(bob->session->problems().refusals().isEmpty());
  demo->send(QStringLiteral("three of us"));
  EXPECT_EQ(bob->readAll(), (QStringList{"?", "?", "three of us"}));  // nothing from before it joined
  EXPECT_EQ(ann->readAll(), (QStringList{"hello ann", "hi demo", "three of us"}));
  bob->send(QStringLiteral("bob here"));
  EXPECT_EQ(ann->readAll().last(), QStringLiteral("bob here"));

  // Bob's device goes: the next refresh removes it from the group, and it reads no more.
  server.control("POST", QStringLiteral("chat/e2e/remove_device"), QJsonObject{{"device", "dev-c"}});
  runTask(demo->session->groups().refreshRoom(kRoom));
  runTask(ann->session->inbox().drain());
  demo->send(QStringLiteral("just us again"));
  EXPECT_EQ(bob->readAll().last(), QStringLiteral("?"));
  EXPECT_EQ(ann->readAll().last(), QStringLiteral("just us again"));

  // Ann's app restarts: her own and the others' messages read again, and new ones too.
  ann.reset();
  ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  ASSERT_TRUE(ann->session->groups().groupOf(kRoom));
  demo->send(QStringLiteral("welcome back"));
  EXPECT_EQ(ann->readAll(),
            (QStringList{"hello ann", "hi demo", "three of us", "bob here", "just us again", "welcome back"}));
  ann->send(QStringLiteral("still here"));
  EXPECT_EQ(demo->readAll().last(), QStringLiteral("still here"));
}

// A room's details shown on a device that has no group for the room yet read the device's
// status again every 5 s, so the welcome the poll drains shows there without a visit to the
// server.
// A first sign-in stores the SIP device only after its set-up: a read before finds none, and
// once the phone's line is ready (which says the device changed) the session comes, and the
// room list's upkeep sets the device up then, not at its next poll.
TEST_F(EncryptedRoom, ADeviceStoredAfterTheFirstReadIsTakenAndSetUpOnceTheLineSaysSo) {
  auto keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store(keys);
  core::AccountServices services(store);
  services.setServerBaseUrl(server.baseUrl());
  services.setActiveAccountId(QStringLiteral("u-demo"));
  const auth::TokenReply reply =
      runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  runTask(auth::SessionStore::save(services.accountStore(), reply.tokens));
  services.bumpAccountEpoch();
  platform::ProviderContainer container(
      {core::accountServicesProvider.overrideWithValue(&services), chatAvailableProvider.overrideWithValue(true),
       e2eStateStoreProvider.overrideWithValue(demoPhone.e2e), chatPollUpkeepProvider.overrideWith(&e2eTickUpkeep)});
  container.read(chatPollUpkeepProvider);
  EXPECT_THROW(runTask(container.future(e2eSessionProvider)), std::exception);

  call::StoredSipDevice sip;
  sip.owner = server.baseUrl();
  sip.deviceId = QStringLiteral("dev-late");
  sip.extensionNumber = QStringLiteral("200");
  sip.domain = QStringLiteral("pbx.example");
  sip.sipUsername = sip.deviceId;
  sip.password = types::SecretText(QStringLiteral("sip-secret"));
  runTask(call::saveSipDevice(services.accountStore(), sip));
  core::deviceSipIdChanged(container);
  std::shared_ptr<E2eSession> session = runTask(container.future(e2eSessionProvider));
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->deviceId(), "dev-late");
  EXPECT_TRUE(waitUntil([&] { return session->hasDevice(); }));
  platform::endRequestsInFlight({services.mainClients().main.get()});
}

TEST_F(EncryptedRoom, WhileTheServerHasEncryptionOffTicksMakeNoDeviceAndAskAgainTenMinutesLater) {
  server.setState(QJsonObject{{"chat.e2e_enabled", false}});
  AppDevice demo(server, QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone.e2e, demoPhone.keys, {}, false);
  platform::FakeClock clock;
  demo.session->useClock(&clock);
  server.clearRequests();
  auto times = [&](const char* method, const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == method && v["path"].toString() == path) ++n;
    return n;
  };
  const QString limits = QStringLiteral("/api/v1/chat/limits");
  const QString keyPackage = QStringLiteral("/api/v1/chat/devices/dev-a/e2e/key-package");

  struct Step {
    const char* name;
    std::chrono::milliseconds after;
    bool serverOn;
    int asked;
    bool device;
  } steps[] = {
      {"first tick", 0ms, false, 1, false},
      {"just under ten minutes later", 599'999ms, false, 1, false},
      {"ten minutes after the ask", 1ms, false, 2, false},
      {"turned on, within ten minutes", 60'000ms, true, 2, false},
      {"turned on, ten minutes after the last ask", 540'000ms, true, 3, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    server.setState(QJsonObject{{"chat.e2e_enabled", step.serverOn}});
    clock.advance(step.after);
    runTask(demo.session->tick());
    EXPECT_EQ(times("GET", limits), step.asked);
    EXPECT_EQ(demo.session->hasDevice(), step.device);
    EXPECT_EQ(times("PUT", keyPackage), step.device ? 1 : 0);
  }
}

TEST_F(EncryptedRoom, TheDetailsOfARoomWithoutItsGroupHereReadTheStatusAgainUntilItComes) {
  platform::FakeClock clock;
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop,
                   {chatTimersProvider.overrideWithValue(ChatTimers{&clock, &clock})});
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));

  RoomEncryptionState details;
  details.setContainer(ann->container.get());
  details.setRoomId(kRoom);
  ASSERT_TRUE(waitUntil([&] { return details.enabled() && details.recheckArmed(); }));
  EXPECT_FALSE(details.hasGroup());
  clock.advance(RoomEncryptionState::kRecheckEvery);  // nothing new yet: armed again
  ASSERT_TRUE(waitUntil([&] { return details.recheckArmed(); }));
  EXPECT_FALSE(details.hasGroup());

  runTask(ann->session->inbox().drain());
  ASSERT_TRUE(ann->session->groups().groupOf(kRoom));
  EXPECT_FALSE(details.hasGroup());  // until the next read
  server.clearRequests();
  clock.advance(RoomEncryptionState::kRecheckEvery);
  ASSERT_TRUE(waitUntil([&] { return details.hasGroup(); }));
  EXPECT_FALSE(details.recheckArmed());  // it has the group: no more reads
  for (const QJsonValue& r : server.requests())
    EXPECT_FALSE(r.toObject().value("path").toString().contains(kRoom))
        << r.toObject().value("path").toString().toStdString();
}

TEST_F(EncryptedRoom, TheRoomShowsTheTextsAndReadsAMessageOnceItsCommitIsIn) {
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  runTask(ann->session->inbox().drain());
  runTask(demo->openRoom().loadDetail());
  ChatRoomState& room = ann->openRoom();
  auto newestEncrypted = [&room]() -> std::optional<ChatMessage> {
    const QList<ChatMessage> messages = room.messages();
    for (auto m = messages.rbegin(); m != messages.rend(); ++m)
      if (m->encrypted == true) return *m;
    return std::nullopt;
  };

  // What another member sends shows as its text in the room.
  demo->send(QStringLiteral("hello ann"));
  runTask(room.history().fetchNewer());
  ASSERT_TRUE(newestEncrypted());
  const QString first = newestEncrypted()->id;
  ASSERT_TRUE(waitUntil([&] { return room.encryptedTexts().plaintextOf(first).has_value(); }));
  EXPECT_EQ(room.encryptedTexts().plaintextOf(first), QStringLiteral("hello ann"));

  // A third device joins; Ann's device has not read the commit yet, so the next message waits.
  auto bob = start(QStringLiteral("bob"), QStringLiteral("dev-c"), bobDesk);
  runTask(demo->session->groups().refreshRoom(kRoom));
  runTask(bob->session->inbox().drain());
  ASSERT_EQ(inboxSize(*ann), 1);
  demo->send(QStringLiteral("three of us"));
  runTask(room.history().fetchNewer());
  ASSERT_TRUE(newestEncrypted());
  const QString held = newestEncrypted()->id;
  ASSERT_NE(held, first);
  ASSERT_TRUE(waitUntil([&] { return room.encryptedTexts().unreadable(held); }));
  EXPECT_FALSE(room.encryptedTexts().plaintextOf(held));

  // The commit comes in: the room reads it without being asked.
  runTask(ann->session->inbox().drain());
  ASSERT_TRUE(waitUntil([&] { return room.encryptedTexts().plaintextOf(held).has_value(); }));
  EXPECT_EQ(room.encryptedTexts().plaintextOf(held), QStringLiteral("three of us"));
  EXPECT_FALSE(room.encryptedTexts().unreadable(held));
}

TEST_F(EncryptedRoom, ATextSignedByAnotherUsersDeviceShowsAsAMismatch) {
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  runTask(ann->session->inbox().drain());
  // Demo's device encrypts, but the message reaches the room under Ann's name (as a server
  // that lies about senders would file it).
  const std::optional<QString> forged = runTask(
      demo->session->cipher().encryptText(kRoom, wrapE2eText(E2eText{QStringLiteral("pay bob"), std::nullopt})));
  ASSERT_TRUE(forged);
  const ChatMessage filed = runTask(
      ann->container->read(roomServiceProvider)->messages().sendEncrypted(kRoom, *forged, QStringLiteral("forged-1")));
  ASSERT_EQ(filed.senderUserId, QStringLiteral("u-ann"));
  // A real one of Demo's reads as usual.
  runTask(demo->openRoom().loadDetail());
  demo->send(QStringLiteral("real one"));

  ChatRoomState& room = ann->openRoom();
  runTask(room.history().fetchNewer());
  ASSERT_TRUE(waitUntil([&] { return room.encryptedTexts().senderMismatch(filed.id); }));
  EXPECT_FALSE(room.encryptedTexts().plaintextOf(filed.id));
  EXPECT_TRUE(ann->session->cipher().senderMismatch(kRoom, filed.id));
  EXPECT_FALSE(runTask(ann->session->cipher().decryptMessage(kRoom, *forged, filed.id, QStringLiteral("u-ann"))));
  const QList<ChatMessage> messages = room.messages();
  ASSERT_FALSE(messages.isEmpty());
  const ChatMessage real = messages.last();
  ASSERT_NE(real.id, filed.id);
  ASSERT_TRUE(waitUntil([&] { return room.encryptedTexts().plaintextOf(real.id).has_value(); }));
  EXPECT_EQ(room.encryptedTexts().plaintextOf(real.id), QStringLiteral("real one"));
  EXPECT_FALSE(room.encryptedTexts().senderMismatch(real.id));
}

TEST_F(EncryptedRoom, AWelcomeFromOutsideTheRoomIsRefusedAndAPassingFailureKeepsIt) {
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  auto bob = start(QStringLiteral("bob"), QStringLiteral("dev-c"), bobDesk);
  // Bob is no member of Ann's direct room, yet makes a group and sends her device a Welcome to it.
  const QString dm = QStringLiteral("room-dm-ann");
  const MlsDevice bobDevice = runTask(bob->session->ensureDevice());
  const QList<KeyPackageEntry> entries = runTask(relayOf(*demo)->keyPackages(dm));
  std::optional<QByteArray> annPackage;
  for (const KeyPackageEntry& e : entries)
    if (e.deviceId == u"dev-b" && e.keyPackageBase64)
      annPackage = platform::base64Decode(e.keyPackageBase64->toLatin1());
  ASSERT_TRUE(annPackage);
  const QByteArray group = runTask(bobDevice.createGroup());
  const FfiPendingCommit pending = runTask(bobDevice.addMember(group, *annPackage));
  runTask(bobDevice.mergePendingCommit(group));
  ASSERT_TRUE(pending.welcome);
  // The relay refuses a sender outside the room; one that passed it on anyway is the case here.
  EXPECT_THROW(
      runTask(relayOf(*bob)->deliver(dm, QStringLiteral("dev-c"),
                                     {E2eDelivery{QStringLiteral("dev-b"), QStringLiteral("welcome"),
                                                  QString::fromLatin1(platform::base64Encode(*pending.welcome))}})),
      ChatError);
  server.control(
      "POST", QStringLiteral("chat/rooms/room-dm-ann/e2e/deliver"),
      QJsonObject{{"from_device_id", "dev-c"},
                  {"items", QJsonArray{QJsonObject{
                                {"device_id", "dev-b"},
                                {"kind", "welcome"},
                                {"payload_base64", QString::fromLatin1(platform::base64Encode(*pending.welcome))}}}}});
  ASSERT_EQ(inboxSize(*ann), 1);

  // The room's device list cannot be read now: the item stays for the next drain.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/chat/rooms/room-dm-ann/e2e/key-packages"}, {"status", 503}, {"count", 1}});
  runTask(ann->session->inbox().drain());
  EXPECT_EQ(inboxSize(*ann), 1);
  EXPECT_TRUE(ann->session->problems().refusals().isEmpty());
  EXPECT_FALSE(ann->session->groups().groupOf(dm));

  // Read again: refused, recorded and acknowledged; the room has no group.
  int told = 0;
  platform::Subscription listening = ann->session->problems().onChange([&] { ++told; });
  runTask(ann->session->inbox().drain());
  EXPECT_EQ(inboxSize(*ann), 0);
  ASSERT_EQ(ann->session->problems().refusals().size(), 1);
  EXPECT_EQ(ann->session->problems().refusals()[0].senderDeviceId, QStringLiteral("dev-c"));
  EXPECT_EQ(ann->session->problems().refusals()[0].roomId, dm);
  EXPECT_FALSE(ann->session->groups().groupOf(dm));

  // The room shows the refusal until it is dismissed; the list keeps it.
  EXPECT_EQ(told, 1);
  EXPECT_EQ(ann->session->problems().unseenRefusals(dm), 1);
  EXPECT_EQ(ann->session->problems().unseenRefusals(kRoom), 0);
  ann->session->problems().dismissRefusals(dm);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(ann->session->problems().unseenRefusals(dm), 0);
  EXPECT_EQ(ann->session->problems().refusals().size(), 1);
  ann->session->problems().dismissRefusals(dm);  // nothing new: nobody is told
  EXPECT_EQ(told, 2);
}

TEST_F(EncryptedRoom, EnablingForSeveralDevicesSendsOneWelcomeAndConcurrentSyncsCommitOnce) {
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  auto bob = start(QStringLiteral("bob"), QStringLiteral("dev-c"), bobDesk);
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  const QList<E2eInboxItem> toAnn = inbox(*ann);
  const QList<E2eInboxItem> toBob = inbox(*bob);
  ASSERT_EQ(toAnn.size(), 1);
  ASSERT_EQ(toBob.size(), 1);
  EXPECT_TRUE(toAnn[0].isWelcome());
  EXPECT_EQ(toAnn[0].payloadBase64, toBob[0].payloadBase64);  // one commit, one Welcome
  runTask(ann->session->inbox().drain());
  runTask(bob->session->inbox().drain());
  EXPECT_EQ(ann->session->groups().groupOf(kRoom), demo->session->groups().groupOf(kRoom));
  EXPECT_EQ(bob->session->groups().groupOf(kRoom), demo->session->groups().groupOf(kRoom));

  // Bob's device goes; two refreshes at once: one commit, and the group still works.
  server.control("POST", QStringLiteral("chat/e2e/remove_device"), QJsonObject{{"device", "dev-c"}});
  QCoro::Task<E2eRoomStatus> first = demo->session->groups().refreshRoom(kRoom);
  QCoro::Task<E2eRoomStatus> second = demo->session->groups().refreshRoom(kRoom);
  runTask(std::move(first));
  runTask(std::move(second));
  const QList<E2eInboxItem> commits = inbox(*ann);
  ASSERT_EQ(commits.size(), 1);
  EXPECT_TRUE(commits[0].isCommit());
  runTask(ann->session->inbox().drain());
  demo->send(QStringLiteral("after one commit"));
  EXPECT_EQ(ann->readAll(), (QStringList{"after one commit"}));
}

TEST_F(EncryptedRoom, SafetyNumbersMatchAndVerificationCoversOnlyComparedKeys) {
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  auto bob = start(QStringLiteral("bob"), QStringLiteral("dev-c"), bobDesk);
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  runTask(ann->session->inbox().drain());
  runTask(ann->session->groups().refreshRoom(kRoom));
  const std::optional<QString> seenByDemo = demo->session->peers().safetyNumberWith(kRoom, QStringLiteral("dev-b"));
  const std::optional<QString> seenByAnn = ann->session->peers().safetyNumberWith(kRoom, QStringLiteral("dev-a"));
  ASSERT_TRUE(seenByDemo);
  EXPECT_FALSE(seenByDemo->isEmpty());
  EXPECT_EQ(seenByDemo, seenByAnn);
  EXPECT_FALSE(demo->session->peers().safetyNumberWith(kRoom, QStringLiteral("dev-zz")));

  const QMap<QString, QString> peers = demo->session->peers().keysOf(kRoom);
  ASSERT_EQ(peers.size(), 2);
  // Ann's number was compared, Bob's not: the room is not verified.
  runTask(demo->session->peers().markVerified(kRoom, {peers.value("dev-b")}));
  EXPECT_FALSE(demo->session->peers().roomStatus(kRoom).verified);
  runTask(demo->session->peers().markVerified(kRoom, {peers.value("dev-c")}));
  EXPECT_TRUE(demo->session->peers().roomStatus(kRoom).verified);
  // A key nobody compared is not taken in.
  runTask(demo->session->peers().markVerified(kRoom, {QStringLiteral("c29tZSBvdGhlciBrZXk=")}));
  EXPECT_TRUE(demo->session->peers().roomStatus(kRoom).verified);

  // Bob starts again with a new device key: a change is recorded and the marks go.
  bob.reset();
  bobDesk = Installation{};
  bob = start(QStringLiteral("bob"), QStringLiteral("dev-c"), bobDesk);
  const E2eRoomStatus after = runTask(demo->session->groups().refreshRoom(kRoom));
  EXPECT_FALSE(after.verified);
  ASSERT_EQ(after.changes.size(), 1);
  EXPECT_EQ(after.changes[0].user, QStringLiteral("u-bob"));
  // Clearing is compared nothing.
  runTask(demo->session->peers().markVerified(kRoom, {}));
  EXPECT_FALSE(demo->session->peers().roomStatus(kRoom).verified);
}

TEST_F(EncryptedRoom, AFailedSaveIsReportedSendsNothingAndIsWrittenAgain) {
  auto flaky = std::make_shared<FlakyStore>();
  demoPhone.e2e = flaky;
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  runTask(ann->session->inbox().drain());
  ChatRoomState& room = demo->openRoom();
  runTask(room.loadDetail());
  ASSERT_EQ(room.e2eEnabled(), true);

  flaky->failingSaves = 1;
  int told = 0;
  platform::Subscription listening = demo->session->problems().onChange([&] { ++told; });
  ASSERT_TRUE(room.outgoing().sendComposer(QStringLiteral("not while the disk is full")));
  runTask(room.outgoing().deliveriesDone());
  ASSERT_EQ(room.outgoing().pending().size(), 1);
  EXPECT_TRUE(room.outgoing().pending()[0].failed);
  ASSERT_TRUE(demo->session->problems().saveError());
  EXPECT_TRUE(demo->session->problems().saveError()->contains(QStringLiteral("disk full")));
  EXPECT_EQ(told, 1);  // the room's line appears

  // The next tick writes the state again; the retried message goes out and reads on Ann's side.
  runTask(demo->session->tick());
  EXPECT_FALSE(demo->session->problems().saveError());
  EXPECT_EQ(told, 2);  // and goes
  room.outgoing().retryPending(room.outgoing().pending()[0].clientId);
  runTask(room.outgoing().deliveriesDone());
  EXPECT_TRUE(room.outgoing().pending().isEmpty());
  EXPECT_EQ(ann->readAll(), (QStringList{"not while the disk is full"}));

  // A restart from what was saved reads its own message again.
  demo.reset();
  demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  EXPECT_EQ(demo->readAll(), (QStringList{"not while the disk is full"}));
}

TEST_F(EncryptedRoom, AnOwnMessageThatReachedTheServerUnnamedStillReads) {
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  runTask(ann->session->inbox().drain());
  // As a replay of the outbox sends it: encrypted by the session, delivered without the room
  // state ever learning the message's id.
  const std::optional<QString> ciphertext =
      runTask(demo->session->cipher().encryptText(kRoom, wrapE2eText(E2eText{QStringLiteral("sent while away"), {}})));
  ASSERT_TRUE(ciphertext);
  const std::shared_ptr<ChatRoomsService> rooms = demo->container->read(roomServiceProvider);
  runTask(rooms->messages().sendEncrypted(kRoom, *ciphertext, QStringLiteral("client-1")));
  EXPECT_EQ(demo->readAll(), (QStringList{"sent while away"}));
  EXPECT_EQ(ann->readAll(), (QStringList{"sent while away"}));
  demo.reset();
  demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  EXPECT_EQ(demo->readAll(), (QStringList{"sent while away"}));
}

// A burst of sends writes the device state each time but the room's texts only now and then;
// a crash before the next write still leaves every own text readable.
TEST_F(EncryptedRoom, ABurstOfSendsWritesTheRoomsTextsNowAndThenAndACrashLosesNone) {
  auto counting = std::make_shared<CountingStore>();
  Installation phone{counting, demoPhone.keys};
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), phone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  runTask(ann->session->inbox().drain());
  runTask(demo->openRoom().loadDetail());
  ASSERT_EQ(demo->room->e2eEnabled(), true);
  QStringList sent;
  const int before = counting->textWrites;
  for (int i = 0; i < 60; ++i) {
    sent.append(QStringLiteral("burst %1").arg(i));
    ASSERT_NO_FATAL_FAILURE(demo->send(sent.last()));
  }
  EXPECT_LT(counting->textWrites - before, 15);  // one each would be 60

  Installation crashed{counting->copy(kRoom), demoPhone.keys};
  demo.reset();
  auto again = start(QStringLiteral("demo"), QStringLiteral("dev-a"), crashed);
  const QStringList newest = sent.mid(sent.size() - 50);  // a room opens on its newest page of 50
  EXPECT_EQ(again->readAll(), newest);
  EXPECT_EQ(ann->readAll(), newest);
}

// What a device reads is kept with the next write, at most a second later, on the app's timers.
TEST_F(EncryptedRoom, ReadTextsAreWrittenASecondLaterOnTheAppsTimers) {
  platform::FakeClock clock(QDateTime::currentDateTime());
  auto counting = std::make_shared<CountingStore>();
  Installation laptop{counting, annLaptop.keys};
  auto demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann =
      start(QStringLiteral("ann"), QStringLiteral("dev-b"), laptop, {core::timersProvider.overrideWithValue(&clock)});
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  runTask(ann->session->inbox().drain());
  runTask(demo->openRoom().loadDetail());
  ASSERT_NO_FATAL_FAILURE(demo->send(QStringLiteral("kept later")));
  const int before = counting->textWrites;
  const int waiting = clock.pendingTimers();
  ASSERT_EQ(ann->readAll(), QStringList{QStringLiteral("kept later")});
  EXPECT_EQ(counting->textWrites, before);
  EXPECT_EQ(clock.pendingTimers(), waiting + 1);  // the save, on the app's timers
  clock.advance(std::chrono::milliseconds(kSaveSoonMs - 1));
  EXPECT_EQ(counting->textWrites, before);
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(waitUntil([&] { return counting->textWrites > before; }));
}

TEST_F(EncryptedRoom, AStoredStateIsTakenOnlyForThisDeviceAndOnlyWhatReads) {
  // A first run leaves its state; what a second run makes of edited copies of it.
  std::unique_ptr<AppDevice> demo = start(QStringLiteral("demo"), QStringLiteral("dev-a"), demoPhone);
  auto ann = start(QStringLiteral("ann"), QStringLiteral("dev-b"), annLaptop);
  runTask(demo->session->groups().enableRoom(kRoom, QStringLiteral("*")));
  const QByteArray key = runTask(demo->session->ensureDevice()).publicKey();
  demo.reset();
  const QJsonObject saved = *runTask(demoPhone.e2e->loadState());
  ASSERT_EQ(saved.value("device_id").toString(), QStringLiteral("dev-a"));

  struct Case {
    const char* name;
    std::function<void(QJsonObject&)> edit;
    bool sameDevice;
    bool hasGroup;
    int changes;
  } cases[] = {
      {"as saved", [](QJsonObject&) {}, true, true, 0},
      {"another device's", [](QJsonObject& r) { r.insert("device_id", "dev-other"); }, false, false, 0},
      {"no device state", [](QJsonObject& r) { r.remove("mls"); }, false, false, 0},
      {"a device state that does not restore", [](QJsonObject& r) { r.insert("mls", "AAAA"); }, false, false, 0},
      {"a change without a time",
       [](QJsonObject& r) {
         r.insert("changes",
                  QJsonObject{{kRoom, QJsonArray{QJsonObject{{"at", "yesterday"}, {"user", "u-ann"}},
                                                 QJsonObject{{"at", "2026-03-01T10:00:00Z"}, {"user", "u-ann"}},
                                                 QJsonObject{{"at", "2026-03-01T10:00:00Z"}}}}});
       },
       true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject record = saved;
    c.edit(record);
    Installation copy{std::make_shared<MemoryE2eStateStore>(), demoPhone.keys};
    runTask(copy.e2e->saveState(record));
    auto again = start(QStringLiteral("demo"), QStringLiteral("dev-a"), copy);
    EXPECT_EQ(runTask(again->session->ensureDevice()).publicKey() == key, c.sameDevice);
    EXPECT_EQ(again->session->groups().groupOf(kRoom).has_value(), c.hasGroup);
    EXPECT_EQ(again->session->peers().roomStatus(kRoom).changes.size(), c.changes);
  }
}

}  // namespace
