// What a send writes of the device: its state as it stands after the message, whether the
// session writes the state the library gave with the message or asks for it again because the
// device moved on while the save waited its turn.
#include "app/chat/model/e2e_store.h"
#include "app/chat/service/e2e/e2e_message_cipher.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/mls_bridge.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/http/http_client.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kRoom = QStringLiteral("room-saves");

// The room's texts wait at the gate while it is shut; the device state goes through.
class GatedStore final : public E2eStateStore {
 public:
  std::optional<platform::Promise<void>> gate;
  int waiting = 0;
  QCoro::Task<std::optional<QJsonObject>> loadState() override { return inner_.loadState(); }
  QCoro::Task<void> saveState(QJsonObject state) override { return inner_.saveState(std::move(state)); }
  QCoro::Task<QMap<QString, QString>> loadPlaintexts(QString roomId) override {
    return inner_.loadPlaintexts(std::move(roomId));
  }
  QCoro::Task<void> savePlaintexts(QString roomId, QMap<QString, QString> texts) override {
    if (gate) {
      const platform::Promise<void> shut = *gate;
      ++waiting;
      co_await shut;
      --waiting;
    }
    QCoro::Task<void> writing = inner_.savePlaintexts(std::move(roomId), std::move(texts));
    co_await std::move(writing);
  }
  void wipe() override { inner_.wipe(); }
  // The library state the last write holds.
  QByteArray storedMls() {
    const std::optional<QJsonObject> state = runTask(inner_.loadState());
    if (!state) return {};
    return platform::base64Decode(state->value(QStringLiteral("mls")).toString().toLatin1()).value_or(QByteArray());
  }

 private:
  MemoryE2eStateStore inner_;
};

MlsDevice deviceNamed(const char* identity) {
  runTask(ensureBridge());
  return MlsDevice::create(identity);
}

class SendSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    MlsDevice alice = deviceNamed("dev-a");
    const QByteArray group = runTask(alice.createGroup());
    const FfiPendingCommit added = runTask(alice.addMember(group, runTask(peer.keyPackage())));
    runTask(alice.mergePendingCommit(group));
    ASSERT_EQ(runTask(peer.joinGroup(added.welcome.value_or(QByteArray()))), group);
    this->group = group;
    const QJsonObject record{{"v", 1},
                             {"device_id", "dev-a"},
                             {"mls", QString::fromLatin1(platform::base64Encode(runTask(alice.exportState())))},
                             {"rooms", QJsonObject{{kRoom, QString::fromLatin1(platform::base64Encode(group))}}}};
    runTask(store->saveState(record));
    // The relay is never asked on this road; its client points nowhere.
    auto relay = std::make_shared<E2eRelayService>(std::make_shared<core::ApiClient>(
        std::make_shared<platform::HttpClient>(), QStringLiteral("http://127.0.0.1:9")));
    session = E2eSession::create(relay, QStringLiteral("dev-a"), store);
    session->useTimers(&clock);  // the later save of read texts waits for this clock
  }
  // A device restored from what the store holds now, as the next start restores it.
  MlsDevice restored() { return MlsDevice::restore(store->storedMls()); }
  QString fromPeer(const char* text) {
    return QString::fromLatin1(platform::base64Encode(runTask(peer.encrypt(group, text))));
  }

  platform::FakeClock clock{QDateTime::currentDateTime()};
  std::shared_ptr<GatedStore> store = std::make_shared<GatedStore>();
  MlsDevice peer = deviceNamed("dev-b");
  QByteArray group;
  std::shared_ptr<E2eSession> session;
};

// Restored from a state written before its message, a device would send under the message's
// key again, which the peer has used up.
TEST_F(SendSaves, ASendWritesTheStateAsItStandsAfterTheMessage) {
  const std::optional<QString> sent = runTask(session->cipher().encryptText(kRoom, QStringLiteral("one")));
  ASSERT_TRUE(sent);
  EXPECT_EQ(runTask(peer.decrypt(group, platform::base64Decode(sent->toLatin1()).value_or(QByteArray()))),
            QByteArray("one"));
  const QByteArray next = runTask(restored().encrypt(group, "after a restart"));
  EXPECT_EQ(runTask(peer.decrypt(group, next)), QByteArray("after a restart"));
}

// The send's save waits behind the room's texts; a message read meanwhile changes the device,
// and the state written is the one after that read (which has used up its key), not the one
// exported with the send.
TEST_F(SendSaves, ADeviceChangedWhileTheSaveWaitedIsExportedAgain) {
  ASSERT_EQ(runTask(session->cipher().decryptMessage(kRoom, fromPeer("first"), QStringLiteral("m1"))),
            QStringLiteral("first"));
  store->gate.emplace();
  QCoro::Task<std::optional<QString>> sending = session->cipher().encryptText(kRoom, QStringLiteral("mine"));
  ASSERT_TRUE(waitUntil([&] { return store->waiting == 1; }));
  const QString second = fromPeer("second");
  ASSERT_EQ(runTask(session->cipher().decryptMessage(kRoom, second, QStringLiteral("m2"))), QStringLiteral("second"));
  store->gate->resolve();
  store->gate.reset();
  ASSERT_TRUE(runTask(std::move(sending)));
  MlsDevice again = restored();
  EXPECT_THROW(runTask(again.decrypt(group, platform::base64Decode(second.toLatin1()).value_or(QByteArray()))),
               MlsFfiError);
  EXPECT_EQ(runTask(again.decrypt(group, runTask(peer.encrypt(group, "third")))), QByteArray("third"));
}

}  // namespace
