// 1,000 texts sent and received in an encrypted room of two devices: through the end-to-end
// session (each text encrypted and saved with its plaintext on one side, decrypted, kept and
// saved on the other), against its peer, the library's bare encrypt and decrypt of the same
// texts on two devices of the same group. Both run through tarn_mls on its worker pool. The
// sessions run once over stores in memory and once over the account's sealed files in a
// temporary folder, as the app keeps them. Prints session / bare for each, and the sealed files
// against the bare pair that also writes and flushes a record of the device's state's size
// before each send (goal: within 1.2): the disk's flush costs every durable sender alike.
#include "app/chat/model/e2e_store.h"
#include "app/chat/service/e2e/e2e_kept_texts.h"
#include "app/chat/service/e2e/e2e_message_cipher.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/mls_bridge.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/http/api_client.h"
#include "app/core/offline/blob_store.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <QCoro/QCoroTask>

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace tarn;
using namespace tarn::chat;

constexpr int kMessages = 1000;
const QString kRoom = QStringLiteral("room-bench");

QStringList texts() {
  QStringList out;
  for (int i = 0; i < kMessages; ++i) out.append(QStringLiteral("message %1: the quick brown fox jumps over").arg(i));
  return out;
}

struct Pair {
  MlsDevice a, b;
  QByteArray group;
};

QCoro::Task<Pair> makePair() {
  co_await ensureBridge();
  Pair p{MlsDevice::create("dev-a"), MlsDevice::create("dev-b"), {}};
  p.group = co_await p.a.createGroup();
  const QByteArray kp = co_await p.b.keyPackage();
  const FfiPendingCommit pending = co_await p.a.addMember(p.group, kp);
  co_await p.a.mergePendingCommit(p.group);
  const QByteArray joined = co_await p.b.joinGroup(pending.welcome.value_or(QByteArray()));
  if (joined != p.group) throw std::runtime_error("join failed");
  co_return p;
}

// A device's stored state with the room's group, as a session restores it.
QCoro::Task<std::shared_ptr<E2eStateStore>> storeOf(MlsDevice device, QString id, QByteArray group,
                                                    std::shared_ptr<E2eStateStore> store) {
  const QByteArray mls = co_await device.exportState();
  QJsonObject record{{"v", 1},
                     {"device_id", id},
                     {"mls", QString::fromLatin1(platform::base64Encode(mls))},
                     {"rooms", QJsonObject{{kRoom, QString::fromLatin1(platform::base64Encode(group))}}}};
  co_await store->saveState(record);
  co_return store;
}

// The account's sealed files of one device, under a folder of its own.
struct SealedFiles {
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore secure{keys};
  std::shared_ptr<E2eStateStore> store(const QString& account, const QString& root) {
    return std::make_shared<SealedE2eStateStore>(std::make_shared<core::EncryptionStateStore>(account, root, secure));
  }
};

QCoro::Task<int> viaSessions(QStringList all, bool sealed) {
  Pair p = co_await makePair();
  QTemporaryDir folder;
  SealedFiles filesA, filesB;
  std::shared_ptr<E2eStateStore> emptyA =
      sealed ? filesA.store(QStringLiteral("a"), folder.path()) : std::make_shared<MemoryE2eStateStore>();
  std::shared_ptr<E2eStateStore> emptyB =
      sealed ? filesB.store(QStringLiteral("b"), folder.path()) : std::make_shared<MemoryE2eStateStore>();
  // The relay is never called on this road; its client points nowhere.
  auto relay = std::make_shared<E2eRelayService>(std::make_shared<core::ApiClient>(
      std::make_shared<platform::HttpClient>(), QStringLiteral("http://127.0.0.1:9")));
  std::shared_ptr<E2eStateStore> storeA = co_await storeOf(p.a, QStringLiteral("dev-a"), p.group, emptyA);
  std::shared_ptr<E2eStateStore> storeB = co_await storeOf(p.b, QStringLiteral("dev-b"), p.group, emptyB);
  auto a = E2eSession::create(relay, QStringLiteral("dev-a"), storeA);
  auto b = E2eSession::create(relay, QStringLiteral("dev-b"), storeB);
  int read = 0;
  for (int i = 0; i < all.size(); ++i) {
    QCoro::Task<std::optional<QString>> encrypting = a->cipher().encryptText(kRoom, all[i]);
    const std::optional<QString> ct = co_await std::move(encrypting);
    if (!ct) throw std::runtime_error("not encrypted");
    const QString id = QStringLiteral("m%1").arg(i);
    QCoro::Task<void> remembering = a->texts().rememberPlaintext(kRoom, id, all[i]);
    co_await std::move(remembering);
    QCoro::Task<std::optional<QString>> decrypting = b->cipher().decryptMessage(kRoom, *ct, id);
    const std::optional<QString> text = co_await std::move(decrypting);
    if (text == all[i]) ++read;
  }
  // What waits is written before the stores go.
  QCoro::Task<bool> savingA = a->save();
  co_await std::move(savingA);
  QCoro::Task<bool> savingB = b->save();
  co_await std::move(savingB);
  co_return read;
}

// In place and flushed (its data and length), as the sealed store writes a record.
bool writeInPlaceAndSync(int fd, const QByteArray& data) {
  return ::pwrite(fd, data.constData(), static_cast<size_t>(data.size()), 0) == data.size() && ::fdatasync(fd) == 0;
}

QCoro::Task<int> bare(QStringList all, bool durable) {
  Pair p = co_await makePair();
  QTemporaryDir folder;
  int fd = -1;
  QByteArray record;
  if (durable) {
    record = co_await p.a.exportState();
    fd = ::open(QFile::encodeName(folder.filePath(QStringLiteral("record"))).constData(),
                O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("no record file");
  }
  int read = 0;
  for (const QString& t : all) {
    QCoro::Task<QByteArray> encrypting = p.a.encrypt(p.group, t.toUtf8());
    const QByteArray ct = co_await std::move(encrypting);
    if (durable && !writeInPlaceAndSync(fd, record)) throw std::runtime_error("record not written");
    QCoro::Task<QByteArray> decrypting = p.b.decrypt(p.group, ct);
    const QByteArray plain = co_await std::move(decrypting);
    if (plain == t.toUtf8()) ++read;
  }
  if (fd >= 0) ::close(fd);
  co_return read;
}

void BM_SessionSendReceive(benchmark::State& state, bool sealed) {
  const QStringList all = texts();
  for (auto _ : state) {
    const int read = QCoro::waitFor(viaSessions(all, sealed));
    if (read != kMessages) state.SkipWithError("a text did not read back");
  }
}
BENCHMARK_CAPTURE(BM_SessionSendReceive, memory, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_SessionSendReceive, sealed_files, true)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareEncryptDecrypt(benchmark::State& state, bool durable) {
  const QStringList all = texts();
  for (auto _ : state) {
    const int read = QCoro::waitFor(bare(all, durable));
    if (read != kMessages) state.SkipWithError("a text did not read back");
  }
}
BENCHMARK_CAPTURE(BM_BareEncryptDecrypt, plain, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BareEncryptDecrypt, durable_write, true)->Unit(benchmark::kMillisecond)->Iterations(3);

using tarn::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  tarn::bench::initializeRepeated(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string peer = "BM_BareEncryptDecrypt/plain/iterations:3";
  for (const char* side :
       {"BM_SessionSendReceive/memory/iterations:3", "BM_SessionSendReceive/sealed_files/iterations:3"}) {
    const std::string label = std::string(side) + " / bare encrypt-decrypt (ms)";
    reporter.printRatio(label.c_str(), side, peer);
  }
  // The goal is for the account's real sealed files, judged against the bare pair that flushes
  // its state the same way before each send.
  const std::string sealed = "BM_SessionSendReceive/sealed_files/iterations:3";
  const std::string durable = "BM_BareEncryptDecrypt/durable_write/iterations:3";
  if (!reporter.printRatio("sealed files / bare with the same durable write (ms)", sealed, durable)) return 1;
  reporter.printGoalAtMost(sealed, durable, 1.2, "sealed files / bare with the same write");
  benchmark::Shutdown();
  return 0;
}
