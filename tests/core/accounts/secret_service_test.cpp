// SecretServiceKeyStore against a real Secret Service: gnome-keyring-daemon, unlocked, on a
// private D-Bus session that goes away before the process ends. Skips only when that daemon
// cannot run here.
#include "app/core/accounts/secret_service_store.h"

#include <QtDBus/QDBusConnection>

#include <gtest/gtest.h>

#include "app/core/accounts/secret_service_direct.h"
#include "tests/core/accounts/private_session.h"
#include "tests/support/qt_test_support.h"

using tarn::test::runTask;

namespace tarn::core {
namespace {

const QString kKey = QStringLiteral("velk.vault.v1");

struct Read {
  bool failed = false;
  std::optional<QString> value;
  QString error;
};

Read tryRead(SecretServiceKeyStore& store, const QString& service) {
  try {
    return {false, runTask(store.readItem(VaultAttributes::ofService(service), kKey)), {}};
  } catch (const std::exception& e) {
    return {true, std::nullopt, QString::fromUtf8(e.what())};
  }
}

TEST(SecretServiceKeyStore, StoresReadsAndRemovesItemsInARealSecretService) {
  tarn::test::PrivateSession session;
  const QString problem = session.start(tarn::test::PrivateSession::Mode::keyring);
  if (!problem.isEmpty()) GTEST_SKIP() << "no headless Secret Service: " << problem.toStdString();

  // As the app's start does: the session is opened and the first item read on the store's thread
  // before the first job, while the daemon may not own its name yet; the jobs after it (the
  // first read of that item among them) still go through.
  const VaultAttributes settings = VaultAttributes::ofService(QStringLiteral("velk_settings"));
  SecretServiceKeyStore::warmUp(settings, kKey);
  SecretServiceKeyStore store;
  // The daemon takes its bus name first and makes the unlocked login collection a moment later;
  // until both are there, reads or writes fail. Wait for a write to go through. (The bus starts
  // nothing on demand, so no second, locked daemon can take the name first.)
  const QString firstValue = QStringLiteral(R"({"velk.theme":"dark"})");
  Read first;
  QString writeError;
  // Each try is a round trip on the bus, so the wait between tries sleeps in the event loop.
  const bool settled = tarn::test::waitUntil(
      [&] {
        if (!session.keyringRunning()) return true;
        first = tryRead(store, settings.service);
        if (first.failed) return false;
        EXPECT_EQ(first.value, std::nullopt);
        try {
          runTask(store.writeItem(settings, kKey, firstValue));
          writeError.clear();
          return true;
        } catch (const std::exception& e) {
          writeError = QString::fromUtf8(e.what());
          return false;
        }
      },
      std::chrono::seconds(20));
  if (!session.keyringRunning())
    GTEST_SKIP() << "gnome-keyring-daemon exited: " << session.keyringOutput().toStdString();
  ASSERT_FALSE(first.failed) << first.error.toStdString() << "; " << session.keyringOutput().toStdString();
  ASSERT_TRUE(settled) << session.keyringOutput().toStdString();
  ASSERT_TRUE(writeError.isEmpty()) << writeError.toStdString() << "; " << session.keyringOutput().toStdString();

  EXPECT_EQ(runTask(store.readItem(settings, kKey)), firstValue);
  EXPECT_EQ(runTask(store.readItem(VaultAttributes::ofService(QStringLiteral("other_service")), kKey)), std::nullopt);

  runTask(store.writeItem(settings, kKey, QStringLiteral("ünïcode ✓")));
  EXPECT_EQ(runTask(store.readItem(settings, kKey)), QStringLiteral("ünïcode ✓"));
  // What the start reads straight over the bus is what qtkeychain stored (the daemon's half of
  // the encrypted session, the attributes, the text).
  QDBusConnection bus = QDBusConnection::sessionBus();
  EXPECT_EQ(readSecretServiceItem(bus, settings.service, kKey), QStringLiteral("ünïcode ✓"));
  EXPECT_EQ(readSecretServiceItem(bus, QStringLiteral("other_service"), kKey), std::nullopt);

  runTask(store.removeItem(settings, kKey));
  EXPECT_EQ(runTask(store.readItem(settings, kKey)), std::nullopt);
  EXPECT_EQ(readSecretServiceItem(bus, settings.service, kKey), std::nullopt);
  runTask(store.removeItem(settings, kKey));  // nothing there: still fine
}

}  // namespace
}  // namespace tarn::core
