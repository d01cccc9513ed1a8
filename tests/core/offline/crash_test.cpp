// A writer of the outbox and the sealed stores killed with SIGKILL at random moments: after
// every restart each acknowledged entry is there once, nothing is duplicated, and every store
// still opens.
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/clock.h"
#include "tests/core/offline/file_key_store.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <set>

using namespace tarn::core;
using tarn::test::runTask;

namespace {

constexpr int kRuns = 12;

struct Seen {
  std::set<int> queued;
  bool duplicate = false;
  std::optional<int> stateIndex;
  int readableKeys = 0;
};

Seen inspect(const QString& dir) {
  auto keys = std::make_shared<tarn::test::FileKeyStore>(dir + QStringLiteral("/keys.json"));
  SecureStore secure(keys);
  BlobKeyring ring(secure);
  auto store = std::make_shared<FileBlobStore>(QStringLiteral("a1"), dir + QStringLiteral("/offline"), ring,
                                               tarn::platform::systemClock());
  Outbox::Deps d;
  d.store = store;
  d.reactions = std::make_shared<ReactionCache>();
  d.netState = [] { return tarn::types::NetState::offline; };
  auto outbox = std::make_shared<Outbox>(std::move(d));
  outbox->start();
  runTask(outbox->loaded());
  Seen seen;
  QSet<QString> ids;
  for (const OutboxEntry& e : outbox->entries()) {
    const int i = e.body->toObject().value(QStringLiteral("client_id")).toString().mid(1).toInt();
    if (!seen.queued.insert(i).second || ids.contains(e.id)) seen.duplicate = true;
    ids.insert(e.id);
  }
  for (int k = 0; k < 4; ++k)
    if (runTask(store->get(QStringLiteral("k%1").arg(k)))) ++seen.readableKeys;
  auto e2e = std::make_shared<EncryptionStateStore>(QStringLiteral("a1"), dir + QStringLiteral("/e2e"), secure);
  if (const auto state = runTask(e2e->getRecord(QStringLiteral("state"))))
    seen.stateIndex = state->toObject().value(QStringLiteral("i")).toInt();
  outbox->dispose();
  return seen;
}

}  // namespace

TEST(OfflineCrash, KilledWritersLoseAndDuplicateNothing) {
  QTemporaryDir dir;
  int lastAcked = -1;
  for (int run = 0; run < kRuns; ++run) {
    QProcess child;
    child.setProgram(QStringLiteral(TARN_CRASH_WRITER));
    child.setArguments({dir.path()});
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    // Wait for the first acknowledgement, then a random while more: the kill is meant to land
    // at a moment nobody chose, so here the wait is on time itself.
    ASSERT_TRUE(tarn::test::waitUntil([&] { return child.canReadLine(); }, std::chrono::seconds(20)));
    tarn::test::spin(std::chrono::milliseconds(QRandomGenerator::global()->bounded(5, 120)));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
      if (line.startsWith("acked ")) lastAcked = std::max(lastAcked, line.mid(6).toInt());

    const Seen seen = inspect(dir.path());
    EXPECT_FALSE(seen.duplicate) << "run " << run;
    // Every acknowledged step is queued; at most the one in flight beyond it.
    for (int i = 0; i <= lastAcked; ++i) ASSERT_TRUE(seen.queued.count(i)) << "run " << run << " lost " << i;
    ASSERT_FALSE(seen.queued.empty());
    EXPECT_LE(*seen.queued.rbegin(), lastAcked + 1) << "run " << run;
    EXPECT_EQ(seen.queued.size(), static_cast<size_t>(*seen.queued.rbegin() + 1)) << "run " << run;
    ASSERT_TRUE(seen.stateIndex) << "run " << run;
    EXPECT_GE(*seen.stateIndex, lastAcked) << "run " << run;
    // The acknowledged steps' keys, and perhaps the key of the step in flight.
    EXPECT_GE(seen.readableKeys, std::min(lastAcked + 1, 4)) << "run " << run;
    EXPECT_LE(seen.readableKeys, std::min(lastAcked + 2, 4)) << "run " << run;
  }
  // The writer got on in the runs (the kills did not all land before its first step).
  EXPECT_GT(lastAcked, kRuns);
}
