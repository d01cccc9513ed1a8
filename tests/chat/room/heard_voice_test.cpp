// Heard voice messages: kept in the account's sealed store, read back, bounded, and nothing
// kept without a store.
#include "app/chat/room/heard_voice.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/sealed.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/memory_blobs.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace tarn;
using tarn::test::runTask;

using tarn::test::MemoryBlobs;

TEST(HeardVoice, KeptPerAccountStore) {
  platform::FakeClock clock;
  auto first = std::make_shared<MemoryBlobs>();
  auto second = std::make_shared<MemoryBlobs>();
  std::shared_ptr<core::BlobStore> current = first;
  const chat::HeardVoicePersistence persistence = chat::sealedHeardVoice([&current] { return current; }, clock);
  runTask(persistence.save({QStringLiteral("m1"), QStringLiteral("m2")}));
  EXPECT_EQ(runTask(persistence.load()), QStringList({"m1", "m2"}));
  current = second;  // another account: its own list
  EXPECT_TRUE(runTask(persistence.load()).isEmpty());
  // A damaged entry reads as nothing heard.
  second->entries.insert(chat::kHeardVoiceBlobKey, core::BlobEntry{clock.now(), "{not json", false});
  EXPECT_TRUE(runTask(persistence.load()).isEmpty());
  current.reset();
  runTask(persistence.save({QStringLiteral("m3")}));
  EXPECT_TRUE(runTask(persistence.load()).isEmpty());
}

TEST(HeardVoice, NewestKeptOnce) {
  QStringList ids;
  for (int i = 0; i < chat::kHeardVoiceLimit; ++i) ids.append(QString::number(i));
  ids = chat::withHeard(ids, QStringLiteral("5"));
  EXPECT_EQ(ids.size(), chat::kHeardVoiceLimit);
  EXPECT_EQ(ids.last(), "5");
  ids = chat::withHeard(ids, QStringLiteral("new"));
  EXPECT_EQ(ids.size(), chat::kHeardVoiceLimit);
  EXPECT_EQ(ids.first(), "1");
  EXPECT_EQ(ids.last(), "new");
}

}  // namespace
