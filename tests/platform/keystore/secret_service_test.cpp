// SecretServiceKeyStore against a real Secret Service: gnome-keyring-daemon, unlocked, on a
// private D-Bus session. Skips only when that daemon cannot run here.
#include "app/platform/keystore/key_store.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include "tests/platform/keystore/private_session.h"
#include "tests/support/qt_test_support.h"

using namespace std::chrono_literals;
using tarn::test::runTask;

namespace tarn::platform {
namespace {

TEST(SecretServiceKeyStore, StoresReadsAndRemovesItemsInARealSecretService) {
  tarn::test::PrivateSession session;
  const QString problem = session.start(tarn::test::PrivateSession::Mode::keyring);
  if (!problem.isEmpty()) GTEST_SKIP() << "no headless Secret Service: " << problem.toStdString();

  SecretServiceKeyStore store;
  // The daemon needs a moment to take its bus name; until then calls fail.
  KeyStoreResult first;
  QElapsedTimer since;
  since.start();
  do {
    first = runTask(store.read("velk_settings", "velk.vault.v1"));
    if (!first.isFailure()) break;
    tarn::test::spin(100ms);
  } while (since.elapsed() < 10000 && session.keyringRunning());
  if (first.isFailure() && !session.keyringRunning())
    GTEST_SKIP() << "gnome-keyring-daemon exited: " << session.keyringOutput().toStdString();
  ASSERT_EQ(first.status, KeyStoreStatus::absent) << first.error.toStdString();

  ASSERT_TRUE(runTask(store.write("velk_settings", "velk.vault.v1", R"({"velk.theme":"dark"})")).isOk());
  KeyStoreResult r = runTask(store.read("velk_settings", "velk.vault.v1"));
  ASSERT_TRUE(r.isOk()) << r.error.toStdString();
  EXPECT_EQ(r.value, R"({"velk.theme":"dark"})");
  EXPECT_TRUE(runTask(store.read("other_service", "velk.vault.v1")).isAbsent());

  ASSERT_TRUE(runTask(store.write("velk_settings", "velk.vault.v1", "ünïcode ✓")).isOk());
  EXPECT_EQ(runTask(store.read("velk_settings", "velk.vault.v1")).value, "ünïcode ✓");

  EXPECT_EQ(runTask(store.remove("velk_settings", "velk.vault.v1")).status, KeyStoreStatus::ok);
  EXPECT_TRUE(runTask(store.read("velk_settings", "velk.vault.v1")).isAbsent());
}

}  // namespace
}  // namespace tarn::platform
