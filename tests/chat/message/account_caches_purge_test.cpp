// The chat's media bytes and encryption state as steps of the account's purge: each registers
// its step while its entry lives, a run empties both, and an entry made again replaces its
// step, so a later run does not touch the cache that was disposed.
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/model/account_purgers.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/media_cache.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using test::runTask;

TEST(AccountCachesPurge, MediaBytesAndEncryptionStateGoAndADisposedCacheIsLeftAlone) {
  // Signed out: the encryption state is kept in memory.
  core::SecureStore store{std::make_shared<core::MemoryKeyStore>()};
  core::AccountServices services(store);
  platform::ProviderContainer container(
      std::vector<platform::Override>{core::accountServicesProvider.overrideWithValue(&services)});
  const std::shared_ptr<core::MediaCache> media = container.read(chatMediaCacheProvider);
  const std::shared_ptr<E2eStateStore> e2e = container.read(e2eStateStoreProvider);
  const std::shared_ptr<AccountDataPurgers> purgers = container.read(accountDataPurgersProvider);
  ASSERT_EQ(purgers->size(), 2);
  media->putMemory(QStringLiteral("att-1"), QByteArray("picture"));
  runTask(e2e->saveState(QJsonObject{{QStringLiteral("epoch"), 3}}));

  runTask(purgers->runAll());
  EXPECT_FALSE(media->inMemory(QStringLiteral("att-1")));
  EXPECT_EQ(runTask(e2e->loadState()), std::nullopt);
  runTask(e2e->saveState(QJsonObject{{QStringLiteral("epoch"), 4}}));  // kept nowhere any more
  EXPECT_EQ(runTask(e2e->loadState()), std::nullopt);

  // A new cache for the next account client: the old one's step went with it.
  container.invalidate(chatMediaCacheProvider);
  const std::shared_ptr<core::MediaCache> next = container.read(chatMediaCacheProvider);
  ASSERT_NE(next, media);
  EXPECT_EQ(purgers->size(), 2);
  media->putMemory(QStringLiteral("att-2"), QByteArray("old"));
  next->putMemory(QStringLiteral("att-3"), QByteArray("new"));
  runTask(purgers->runAll());
  EXPECT_TRUE(media->inMemory(QStringLiteral("att-2")));
  EXPECT_FALSE(next->inMemory(QStringLiteral("att-3")));
}
