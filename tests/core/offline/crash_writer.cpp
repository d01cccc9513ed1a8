// The child of the crash test: queues chat sends and writes sealed entries and the encryption
// state without end, and prints "acked <n>" once all writes of step n are on disk. The parent
// kills it at a random moment.
#include "app/chat/service/offline/chat_offline.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "tests/core/offline/file_key_store.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>

#include <cstdio>

using namespace tarn::core;

namespace {

// Chat's queued writes and kept lists, registered as the app does when chat starts.
[[maybe_unused]] const bool kChatOffline = (tarn::chat::registerChatOffline(), true);

QCoro::Task<void> writeForever(QString dir) {
  auto keys = std::make_shared<tarn::test::FileKeyStore>(dir + QStringLiteral("/keys.json"));
  SecureStore secure(keys);
  BlobKeyring ring(secure);
  auto store = std::make_shared<FileBlobStore>(QStringLiteral("a1"), dir + QStringLiteral("/offline"), ring,
                                               tarn::platform::systemClock());
  auto e2e = std::make_shared<EncryptionStateStore>(QStringLiteral("a1"), dir + QStringLiteral("/e2e"), secure);
  Outbox::Deps d;
  d.store = store;
  d.clock = &tarn::platform::systemClock();
  d.reactions = std::make_shared<ReactionCache>();
  d.netState = [] { return tarn::types::NetState::offline; };
  auto outbox = std::make_shared<Outbox>(std::move(d));
  outbox->start();
  auto loaded = outbox->loaded();
  co_await std::move(loaded);
  // A step killed after its entry was queued is finished now: its writes are done again, its
  // entry is not queued twice.
  int queuedUpTo = 0;
  for (const OutboxEntry& e : outbox->entries())
    queuedUpTo =
        std::max(queuedUpTo, e.body->toObject().value(QStringLiteral("client_id")).toString().mid(1).toInt() + 1);
  auto lastState = e2e->getRecord(QStringLiteral("state"));
  const std::optional<QJsonValue> state = co_await std::move(lastState);
  const int next = state ? state->toObject().value(QStringLiteral("i")).toInt() + 1 : 0;
  for (int i = next;; ++i) {
    tarn::platform::RequestOptions o;
    o.method = QStringLiteral("POST");
    o.baseUrl = QStringLiteral("http://127.0.0.1:9/api/v1");
    o.path = QStringLiteral("chat/rooms/r1/messages");
    o.body = tarn::platform::RequestBody(
        QJsonObject{{"body", QStringLiteral("m%1").arg(i)}, {"client_id", QStringLiteral("c%1").arg(i)}});
    if (i >= queuedUpTo) {
      auto enqueue = outbox->enqueue(o);
      co_await std::move(enqueue);
      auto saved = outbox->saved();
      co_await std::move(saved);
    }
    // Grows with i so that some writes are large enough for the sealing worker.
    QByteArray payload = QByteArray::number(i) + ':' + QByteArray((i % 7) * 60'000, 'x');
    auto put = store->put(QStringLiteral("k%1").arg(i % 4), BlobEntry{QDateTime::currentDateTime(), payload, true});
    co_await std::move(put);
    auto record = e2e->putRecord(QStringLiteral("state"), QJsonObject{{"i", i}});
    co_await std::move(record);
    std::printf("acked %d\n", i);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  tarn::platform::detach(writeForever(QString::fromLocal8Bit(argv[1])), QStringLiteral("crash writer"));
  return app.exec();
}
