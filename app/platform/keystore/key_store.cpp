/*
 * Turns the store operations into calls that settle within a limit and report failure as a result
 * instead of an exception. A public call starts the matching item operation of the subclass and
 * passes its task through one shared wrapper, which maps a timeout or an exception to a status.
 * One subclass keeps the items in a hash and can refuse or hang on request; the other creates one
 * qtkeychain job per call and waits for its finished signal. A timeout ends only the caller's
 * wait, so a job or a hanging call has to stay valid without its caller.
 */
#include "app/platform/keystore/key_store.h"

#include "app/platform/async/promise.h"
#include "app/platform/async/timeout.h"

#include <qt6keychain/keychain.h>

namespace tarn::platform {

QString toString(KeyStoreStatus status) {
  switch (status) {
    case KeyStoreStatus::ok: return QStringLiteral("KeyStoreStatus.ok");
    case KeyStoreStatus::absent: return QStringLiteral("KeyStoreStatus.absent");
    case KeyStoreStatus::failed: return QStringLiteral("KeyStoreStatus.failed");
    case KeyStoreStatus::timedOut: return QStringLiteral("KeyStoreStatus.timedOut");
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new status lacks its text.
  return {};
}

KeyStore::KeyStore(TimerService* timers, Millis limit) : timers_(timers ? *timers : systemTimers()), limit_(limit) {}

KeyStore::~KeyStore() = default;

// The limit is read as the call starts, so a later setLimit() affects only later calls.
QCoro::Task<KeyStoreResult> KeyStore::bounded(QCoro::Task<KeyStoreResult> operation) {
  try {
    co_return co_await withTimeout(std::move(operation), limit_, timers_);
  } catch (const TimeoutError&) {
    co_return KeyStoreResult::timedOut();
  } catch (const std::exception& e) {
    co_return KeyStoreResult::failed(QString::fromUtf8(e.what()));
  } catch (...) {
    co_return KeyStoreResult::failed(QStringLiteral("unknown failure"));
  }
}

QCoro::Task<KeyStoreResult> KeyStore::read(QString service, QString key) {
  return bounded(readItem(std::move(service), std::move(key)));
}

QCoro::Task<KeyStoreResult> KeyStore::write(QString service, QString key, QString value) {
  return bounded(writeItem(std::move(service), std::move(key), std::move(value)));
}

QCoro::Task<KeyStoreResult> KeyStore::remove(QString service, QString key) {
  return bounded(removeItem(std::move(service), std::move(key)));
}

// ---- in memory

struct InMemoryKeyStore::Hang {
  Promise<KeyStoreResult> release;
};

namespace {
// The NUL between the parts keeps pairs apart: ("ab", "c") and ("a", "bc") would both give "abc"
// without it. This relies on neither part holding a NUL itself.
QString slot(const QString& service, const QString& key) { return service + QChar(0) + key; }
}  // namespace

InMemoryKeyStore::~InMemoryKeyStore() {
  // Let hanging calls finish (their callers gave up long ago); they no longer touch the store.
  if (hangs_)
    for (const auto& h : *hangs_) h->release.resolve(KeyStoreResult::failed(QStringLiteral("store destroyed")));
}

std::optional<QString> InMemoryKeyStore::item(const QString& service, const QString& key) const {
  const auto it = items_.constFind(slot(service, key));
  if (it == items_.cend()) return std::nullopt;
  return *it;
}

// Expects a fault other than none, which the callers check first: whatever is not fail hangs. The
// promise is listed in hangs_ so that the destructor can settle it.
QCoro::Task<KeyStoreResult> InMemoryKeyStore::faulted(Fault f) {
  if (f == Fault::fail) co_return KeyStoreResult::failed(QStringLiteral("key store refused the call"));
  if (!hangs_) hangs_ = std::make_shared<std::vector<std::shared_ptr<Hang>>>();
  auto hang = std::make_shared<Hang>();
  hangs_->push_back(hang);
  co_return co_await hang->release;
}

QCoro::Task<KeyStoreResult> InMemoryKeyStore::readItem(QString service, QString key) {
  if (readFault_ != Fault::none) co_return co_await faulted(readFault_);
  const auto value = item(service, key);
  // An item stored with an empty text is still ok; only a missing slot is absent.
  co_return value ? KeyStoreResult::ok(*value) : KeyStoreResult::absent();
}

QCoro::Task<KeyStoreResult> InMemoryKeyStore::writeItem(QString service, QString key, QString value) {
  if (writeFault_ != Fault::none) co_return co_await faulted(writeFault_);
  items_.insert(slot(service, key), value);
  // Counts successful writes only, replacements included; a faulted write returned above and left
  // both the items and the count as they were.
  ++writes_;
  co_return KeyStoreResult::ok();
}

QCoro::Task<KeyStoreResult> InMemoryKeyStore::removeItem(QString service, QString key) {
  if (removeFault_ != Fault::none) co_return co_await faulted(removeFault_);
  co_return items_.remove(slot(service, key)) ? KeyStoreResult::ok() : KeyStoreResult::absent();
}

// ---- Secret Service

namespace {

// Starts the job and settles with its outcome from the event loop (not inside qtkeychain's
// signal). The job outlives a caller that timed out and deletes itself when it finishes.
template <typename Job, typename Outcome>
QCoro::Task<KeyStoreResult> runJob(Job* job, Outcome outcome) {
  Promise<KeyStoreResult> done;
  // The finished handler below deletes the job, so the library's own deletion is turned off.
  job->setAutoDelete(false);
  // Without a usable secret service the job must fail rather than store the text unprotected.
  job->setInsecureFallback(false);
  QObject::connect(
      job, &QKeychain::Job::finished, job,
      [done, outcome](QKeychain::Job* finished) mutable {
        done.resolve(outcome(static_cast<Job*>(finished)));
        finished->deleteLater();
      },
      Qt::QueuedConnection);
  // Started only after the connection exists, so the finished signal cannot be missed.
  job->start();
  co_return co_await done;
}

// Falls back to the number when the library gives no text: error 7 without one becomes "key store
// error 7".
KeyStoreResult failure(const QKeychain::Job* job) {
  return KeyStoreResult::failed(job->errorString().isEmpty() ? QStringLiteral("key store error %1").arg(job->error())
                                                             : job->errorString());
}

}  // namespace

QCoro::Task<KeyStoreResult> SecretServiceKeyStore::readItem(QString service, QString key) {
  auto* job = new QKeychain::ReadPasswordJob(service);
  job->setKey(key);
  co_return co_await runJob(job, [](QKeychain::ReadPasswordJob* j) {
    if (j->error() == QKeychain::NoError) return KeyStoreResult::ok(j->textData());
    if (j->error() == QKeychain::EntryNotFound) return KeyStoreResult::absent();
    return failure(j);
  });
}

QCoro::Task<KeyStoreResult> SecretServiceKeyStore::writeItem(QString service, QString key, QString value) {
  auto* job = new QKeychain::WritePasswordJob(service);
  job->setKey(key);
  job->setTextData(value);
  co_return co_await runJob(job, [](QKeychain::WritePasswordJob* j) {
    return j->error() == QKeychain::NoError ? KeyStoreResult::ok() : failure(j);
  });
}

QCoro::Task<KeyStoreResult> SecretServiceKeyStore::removeItem(QString service, QString key) {
  auto* job = new QKeychain::DeletePasswordJob(service);
  job->setKey(key);
  co_return co_await runJob(job, [](QKeychain::DeletePasswordJob* j) {
    if (j->error() == QKeychain::NoError) return KeyStoreResult::ok();
    // Nothing to delete is reported as absent, the same answer the in-memory store gives.
    if (j->error() == QKeychain::EntryNotFound) return KeyStoreResult::absent();
    return failure(j);
  });
}

}  // namespace tarn::platform
