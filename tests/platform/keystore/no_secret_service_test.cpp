// A session bus without a usable Secret Service: every call ends within the limit as a
// failure (failed or timedOut), never as "absent".
#include "app/platform/keystore/key_store.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include "tests/platform/keystore/private_session.h"
#include "tests/support/qt_test_support.h"

using namespace std::chrono_literals;
using tarn::test::runTask;

namespace tarn::platform {
namespace {

TEST(SecretServiceKeyStore, BusWithoutSecretServiceReportsFailureWithinTheLimit) {
  tarn::test::PrivateSession session;
  const QString problem = session.start(tarn::test::PrivateSession::Mode::bareBus);
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  SecretServiceKeyStore store(nullptr, 1500ms);
  QElapsedTimer t;
  t.start();
  const KeyStoreResult read = runTask(store.read("velk_settings", "velk.vault.v1"));
  const KeyStoreResult write = runTask(store.write("velk_settings", "velk.vault.v1", "{}"));
  EXPECT_TRUE(read.isFailure()) << toString(read.status).toStdString() << " " << read.error.toStdString();
  EXPECT_TRUE(write.isFailure()) << toString(write.status).toStdString();
  EXPECT_LT(t.elapsed(), 8000);
}

}  // namespace
}  // namespace tarn::platform
