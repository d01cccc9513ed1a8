#include "app/core/accounts/secret_service_store.h"

#include "app/platform/async/promise.h"
#include "app/platform/async/timeout.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusVariant>

#include <qt6keychain/keychain.h>

namespace tarn::core {

namespace {

// The outcome of one qtkeychain job: none when it went through, else the job's error.
struct JobOutcome {
  QKeychain::Error error = QKeychain::NoError;
  QString errorText;
  QString text;  // a read's text
};

// Starts the job and settles with its outcome from the event loop (not inside qtkeychain's
// signal). The job outlives a caller that timed out and deletes itself when it finishes.
template <typename Job>
QCoro::Task<JobOutcome> runJob(Job* job) {
  platform::Promise<JobOutcome> done;
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  QObject::connect(
      job, &QKeychain::Job::finished, job,
      [done](QKeychain::Job* finished) mutable {
        JobOutcome o{finished->error(), finished->errorString(), {}};
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>)
          if (o.error == QKeychain::NoError) o.text = static_cast<Job*>(finished)->textData();
        done.resolve(std::move(o));
        finished->deleteLater();
      },
      Qt::QueuedConnection);
  job->start();
  co_return co_await done;
}

[[noreturn]] void fail(const JobOutcome& o) {
  throw KeyStoreError(o.errorText.isEmpty() ? QStringLiteral("key store error %1").arg(o.error).toStdString()
                                            : o.errorText.toStdString());
}

// Whether the Secret Service's default collection is locked now. A read from a locked collection
// answers "not found" (nothing prompts for the password here), which must not pass for an
// empty key store: whoever believed it would make new keys over the stored ones.
QCoro::Task<bool> defaultCollectionLocked() {
  QDBusMessage get = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get, 4000));
  platform::Promise<bool> done;
  QObject::connect(
      watcher, &QDBusPendingCallWatcher::finished, watcher,
      [done](QDBusPendingCallWatcher* w) mutable {
        const QDBusMessage reply = w->reply();
        bool locked = false;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
          locked = reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
        done.resolve(locked);
        w->deleteLater();
      },
      Qt::QueuedConnection);
  co_return co_await done;
}

}  // namespace

SecretServiceKeyStore::SecretServiceKeyStore(platform::TimerService* timers, platform::Millis limit)
    : timers_(timers ? *timers : platform::systemTimers()), limit_(limit) {}

QCoro::Task<std::optional<QString>> SecretServiceKeyStore::readItem(VaultAttributes attributes, QString key) {
  auto* job = new QKeychain::ReadPasswordJob(attributes.service);
  job->setKey(key);
  const JobOutcome o = co_await platform::withTimeout(runJob(job), limit_, timers_);
  if (o.error == QKeychain::EntryNotFound) {
    auto locking = defaultCollectionLocked();
    if (co_await platform::withTimeout(std::move(locking), limit_, timers_))
      throw KeyStoreError("the key store is locked");
    co_return std::nullopt;
  }
  if (o.error != QKeychain::NoError) fail(o);
  co_return o.text;
}

QCoro::Task<void> SecretServiceKeyStore::writeItem(VaultAttributes attributes, QString key, QString value) {
  auto* job = new QKeychain::WritePasswordJob(attributes.service);
  job->setKey(key);
  job->setTextData(value);
  const JobOutcome o = co_await platform::withTimeout(runJob(job), limit_, timers_);
  if (o.error != QKeychain::NoError) fail(o);
}

QCoro::Task<void> SecretServiceKeyStore::removeItem(VaultAttributes attributes, QString key) {
  auto* job = new QKeychain::DeletePasswordJob(attributes.service);
  job->setKey(key);
  const JobOutcome o = co_await platform::withTimeout(runJob(job), limit_, timers_);
  if (o.error != QKeychain::NoError && o.error != QKeychain::EntryNotFound) fail(o);
}

}  // namespace tarn::core
