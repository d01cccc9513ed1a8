#include "app/core/accounts/secret_service_store.h"

#include "app/platform/async/promise.h"
#include "app/platform/async/timeout.h"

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

}  // namespace

SecretServiceKeyStore::SecretServiceKeyStore(platform::TimerService* timers, platform::Millis limit)
    : timers_(timers ? *timers : platform::systemTimers()), limit_(limit) {}

QCoro::Task<std::optional<QString>> SecretServiceKeyStore::readItem(VaultAttributes attributes, QString key) {
  auto* job = new QKeychain::ReadPasswordJob(attributes.service);
  job->setKey(key);
  const JobOutcome o = co_await platform::withTimeout(runJob(job), limit_, timers_);
  if (o.error == QKeychain::EntryNotFound) co_return std::nullopt;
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
