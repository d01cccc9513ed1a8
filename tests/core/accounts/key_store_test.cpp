// The key store contract on the in-process store: items by attributes and key, a missing item
// read as none and removed without a failure, and faults that throw and change nothing.
#include "app/core/accounts/key_store.h"

#include <gtest/gtest.h>

#include "tests/support/qt_test_support.h"

using tarn::test::runTask;

namespace tarn::core {
namespace {

TEST(MemoryKeyStore, ReadsWritesAndRemovesByAttributesAndKey) {
  MemoryKeyStore store;
  const VaultAttributes a = VaultAttributes::ofService(QStringLiteral("velk_settings"));
  const QString key = QStringLiteral("velk.vault.v1");
  EXPECT_EQ(runTask(store.readItem(a, key)), std::nullopt);
  runTask(store.writeItem(a, key, QStringLiteral(R"({"a":"1"})")));
  EXPECT_EQ(runTask(store.readItem(a, key)), QStringLiteral(R"({"a":"1"})"));
  EXPECT_EQ(runTask(store.readItem(VaultAttributes::ofService(QStringLiteral("other_service")), key)), std::nullopt);
  EXPECT_EQ(runTask(store.readItem(VaultAttributes::primary(), key)), std::nullopt);  // another keychain
  runTask(store.writeItem(a, key, QString()));
  EXPECT_EQ(runTask(store.readItem(a, key)), QString());  // empty text is not absent
  runTask(store.removeItem(a, key));
  EXPECT_EQ(runTask(store.readItem(a, key)), std::nullopt);
  runTask(store.removeItem(a, key));  // nothing there: still fine
}

TEST(MemoryKeyStore, FailuresThrowAndChangeNothing) {
  MemoryKeyStore store;
  const VaultAttributes a = VaultAttributes::ofService(QStringLiteral("s"));
  runTask(store.writeItem(a, QStringLiteral("k"), QStringLiteral("kept")));
  store.setReadFault(a, MemoryKeyStore::Fault::fail);
  store.setWriteFault(a, MemoryKeyStore::Fault::fail);
  for (auto call :
       {std::function<void()>([&] { runTask(store.readItem(a, QStringLiteral("k"))); }),
        std::function<void()>([&] { runTask(store.writeItem(a, QStringLiteral("k"), QStringLiteral("new"))); }),
        std::function<void()>([&] { runTask(store.removeItem(a, QStringLiteral("k"))); })}) {
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const KeyStoreError& e) {
      EXPECT_FALSE(QString::fromUtf8(e.what()).contains(u"kept"));
    }
  }
  EXPECT_EQ(store.item(a, QStringLiteral("k")), QStringLiteral("kept"));
}

}  // namespace
}  // namespace tarn::core
