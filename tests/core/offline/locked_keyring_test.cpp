// The encryption-state files over a real Secret Service (gnome-keyring on a private D-Bus bus)
// whose collection gets locked: it reads as a failing store, not an empty one, so nothing is
// read, nothing saved and no new key made. Skips only when the daemon cannot run here.
#include "app/core/accounts/secret_service_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"

#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>

#include <gtest/gtest.h>

#include "tests/core/accounts/private_session.h"
#include "tests/support/qt_test_support.h"

using tarn::test::runTask;

namespace tarn::core {
namespace {

const QString kAccount = QStringLiteral("a1");

// Waits until the daemon owns its name and its login collection takes writes.
// Each try is a round trip on the bus, so the wait between tries sleeps in the event loop.
bool keyringReady(tarn::test::PrivateSession& session) {
  SecretServiceKeyStore probe;
  bool written = false;
  const bool settled = tarn::test::waitUntil(
      [&] {
        if (!session.keyringRunning()) return true;
        try {
          runTask(probe.writeItem(VaultAttributes::ofService(QStringLiteral("probe")), QStringLiteral("p"),
                                  QStringLiteral("1")));
          written = true;
        } catch (const std::exception&) {
        }
        return written;
      },
      std::chrono::seconds(20));
  return settled && written;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(LockedKeyring, IsNotAnAbsentKey) {
  tarn::test::PrivateSession session;
  const QString problem = session.start(tarn::test::PrivateSession::Mode::keyring);
  if (!problem.isEmpty()) GTEST_SKIP() << "no headless Secret Service: " << problem.toStdString();
  if (!keyringReady(session)) GTEST_SKIP() << "gnome-keyring did not serve: " << session.keyringOutput().toStdString();

  QTemporaryDir dir;
  const QString root = dir.path() + QStringLiteral("/e2e");
  const QString stateFile = root + u'/' + EncryptionStateStore::folderName(kAccount) + QStringLiteral("/state.bin");
  const QString keyName = QStringLiteral("velk.acct.a1.e2e_key");
  std::optional<QString> firstKey;
  {
    SecureStore secure(std::make_shared<SecretServiceKeyStore>());
    auto files = std::make_shared<EncryptionStateStore>(kAccount, root, secure);
    runTask(files->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 7}}));
    ASSERT_EQ(files->writes(), 1);
    firstKey = runTask(secure.read(keyName));
    ASSERT_TRUE(firstKey);
  }
  const QByteArray sealed = readFile(stateFile);

  QDBusMessage lock = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
  lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
  const QDBusMessage locked = QDBusConnection::sessionBus().call(lock, QDBus::Block, 10000);
  ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();

  {
    SecureStore secure(std::make_shared<SecretServiceKeyStore>());
    auto files = std::make_shared<EncryptionStateStore>(kAccount, root, secure);
    EXPECT_EQ(runTask(files->getRecord(QStringLiteral("state"))), std::nullopt);
    runTask(files->putRecord(QStringLiteral("state"), QJsonObject{{"epoch", 0}}));
    EXPECT_EQ(files->writes(), 0);
    EXPECT_EQ(readFile(stateFile), sealed);
    // Not read as an empty key store, so nothing was written over the stored items.
    EXPECT_EQ(secure.loadState(), SecureStore::LoadState::memoryOnly);
    EXPECT_EQ(secure.memoryOnlyCause(), SecureStore::MemoryOnlyCause::unreadable);
  }
}

}  // namespace
}  // namespace tarn::core
