// The keychain module: qtkeychain's jobs behind keychain_module.h.
#include "app/core/accounts/keychain_module.h"

#include <qt6keychain/keychain.h>

namespace tarn::core::keychain {

namespace {

QKeychain::Job* makeJob(JobKind kind, const QString& service, const QString& key, const QString& value) {
  switch (kind) {
    case JobKind::read: {
      auto* job = new QKeychain::ReadPasswordJob(service);
      job->setKey(key);
      return job;
    }
    case JobKind::write: {
      auto* job = new QKeychain::WritePasswordJob(service);
      job->setKey(key);
      job->setTextData(value);
      return job;
    }
    case JobKind::remove: {
      auto* job = new QKeychain::DeletePasswordJob(service);
      job->setKey(key);
      return job;
    }
  }
  return nullptr;
}

}  // namespace

// The module's entry (kStartJob). The job deletes itself when it finishes.
extern "C" __attribute__((visibility("default"))) void tarn_keychain_start_job(JobKind kind, const QString& service,
                                                                               const QString& key, const QString& value,
                                                                               std::function<void(JobOutcome)> done) {
  QKeychain::Job* job = makeJob(kind, service, key, value);
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  QObject::connect(
      job, &QKeychain::Job::finished, job,
      [kind, done = std::move(done)](QKeychain::Job* finished) {
        JobOutcome o;
        o.code = int(finished->error());
        o.error = finished->error() == QKeychain::NoError         ? JobError::none
                  : finished->error() == QKeychain::EntryNotFound ? JobError::entryNotFound
                                                                  : JobError::other;
        o.errorText = finished->errorString();
        if (kind == JobKind::read && o.error == JobError::none)
          o.text = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
        done(std::move(o));
        finished->deleteLater();
      },
      Qt::QueuedConnection);
  job->start();
}

}  // namespace tarn::core::keychain
