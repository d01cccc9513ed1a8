// A session bus without a usable Secret Service: every call ends within the limit as a
// failure (KeyStoreError or TimeoutError), never as "absent".
#include "app/core/accounts/secret_service_store.h"
#include "app/platform/async/timeout_error.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include "tests/core/accounts/private_session.h"
#include "tests/support/qt_test_support.h"

using namespace std::chrono_literals;
using tarn::test::runTask;

namespace tarn::core {
namespace {

TEST(SecretServiceKeyStore, BusWithoutSecretServiceReportsFailureWithinTheLimit) {
  tarn::test::PrivateSession session;
  const QString problem = session.start(tarn::test::PrivateSession::Mode::bareBus);
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  SecretServiceKeyStore store(nullptr, 1500ms);
  const VaultAttributes settings = VaultAttributes::ofService(QStringLiteral("velk_settings"));
  const QString key = QStringLiteral("velk.vault.v1");
  // Other exceptions escape and fail the test.
  auto fails = [](auto call) {
    try {
      call();
    } catch (const KeyStoreError&) {
      return true;
    } catch (const platform::TimeoutError&) {
      return true;
    }
    return false;
  };
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(fails([&] { runTask(store.readItem(settings, key)); }));
  EXPECT_TRUE(fails([&] { runTask(store.writeItem(settings, key, QStringLiteral("{}"))); }));
  EXPECT_LT(t.elapsed(), 8000);
}

}  // namespace
}  // namespace tarn::core
