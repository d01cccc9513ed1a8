#include "app/core/accounts/secret_service_store.h"

#include "app/core/accounts/read_ahead.h"
#include "app/core/accounts/secret_service_direct.h"
#include "app/platform/async/promise.h"
#include "app/platform/async/timeout.h"
#include "app/platform/modules/system_library.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusVariant>

#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tarn::core {

namespace {

using keychain::JobError;
using keychain::JobKind;
using keychain::JobOutcome;

// The thread the Secret Service's jobs run on, made on the first one and ended with the
// application. A job is a chain of round trips on the bus (the first one opens a session), each
// answered through the event loop of the thread that made it: on the UI thread each waited for
// whatever that thread was busy with, the first read at start for the whole set-up of the window.
// Qt drops, unseen, an event delivered on any thread before the application object exists (the
// start's warm-up, posted to the thread before it, was lost in some starts, and the first read
// then went the long way): the thread's event loop starts only once the application object is
// there.
class JobThread {
 public:
  static QObject* worker() {
    const std::lock_guard lock(mutex);
    if (!instance) {
      instance = new JobThread;
      qAddPostRoutine(&JobThread::end);
    }
    return &instance->worker_;
  }
  // From the application object's constructor (see the startup function below).
  static void applicationExists() {
    {
      const std::lock_guard lock(mutex);
      applicationMade = true;
    }
    applicationReady.notify_all();
  }

 private:
  class Thread : public QThread {
    void run() override {
      {
        std::unique_lock lock(mutex);
        applicationReady.wait(lock, [] { return applicationMade; });
      }
      exec();
    }
  };

  JobThread() {
    thread_.setObjectName(QStringLiteral("KeyStore"));
    worker_.moveToThread(&thread_);
    thread_.start();
  }
  static void end() {
    JobThread* ending = nullptr;
    {
      const std::lock_guard lock(mutex);
      ending = std::exchange(instance, nullptr);
    }
    if (!ending) return;
    ending->thread_.quit();
    ending->thread_.wait();
    delete ending;
  }
  static inline std::mutex mutex;
  static inline std::condition_variable applicationReady;
  static inline bool applicationMade = false;
  static inline JobThread* instance = nullptr;
  Thread thread_;
  QObject worker_;
};

// Called by every QCoreApplication's constructor once the instance is set (and at once when one
// already exists).
void releaseJobThread() { JobThread::applicationExists(); }
Q_COREAPP_STARTUP_FUNCTION(releaseJobThread)

// What the store's thread calls of GIO and of the Secret Service's library, looked up at run
// time: App links neither (qtkeychain opens the library, which brings GIO, on its first job).
struct SessionCalls {
  void* (*busGet)(int, void*, void**) = nullptr;
  void (*setExitOnClose)(void*, int) = nullptr;
  void (*unref)(void*) = nullptr;
  void (*freeError)(void*) = nullptr;
  void (*serviceGet)(int, void*, void (*)(void*, void*, void*), void*) = nullptr;
  void* (*serviceGetFinish)(void*, void**) = nullptr;
};

const SessionCalls& sessionCalls() {
  static const SessionCalls calls = [] {
    SessionCalls c;
    platform::SystemLibrary gio("libgio-2.0.so.0");
    gio.find(c.busGet, "g_bus_get_sync");
    gio.find(c.setExitOnClose, "g_dbus_connection_set_exit_on_close");
    gio.find(c.unref, "g_object_unref");
    gio.find(c.freeError, "g_error_free");
    platform::SystemLibrary secret("libsecret-1.so.0");
    secret.find(c.serviceGet, "secret_service_get");
    secret.find(c.serviceGetFinish, "secret_service_get_finish");
    return c;
  }();
  return calls;
}

// GLib ends the process when its shared session-bus connection closes, from the event loop of
// the thread that made the connection: the store's own thread, whose loop always runs. A bus that
// goes away (a test's private one, the end of the desktop session) fails the store's calls
// instead.
void keepRunningWhenTheBusCloses() {
  const SessionCalls& c = sessionCalls();
  if (!c.busGet || !c.setExitOnClose || !c.unref || !c.freeError) return;
  constexpr int kSessionBus = 2;  // G_BUS_TYPE_SESSION
  void* error = nullptr;
  // The process's shared connection (made now if there is none): a new one after a bus came back
  // is made to end the process again, so every job looks.
  if (void* bus = c.busGet(kSessionBus, nullptr, &error)) {
    c.setExitOnClose(bus, 0);
    c.unref(bus);
  } else if (error) {
    c.freeError(error);
  }
}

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

// On the key store's thread: makes the job and starts it; `done` hears its outcome there. The
// job deletes itself when it finishes.
void runOnStoreThread(JobKind kind, const QString& service, const QString& key, const QString& value,
                      const std::function<void(JobOutcome)>& done) {
  keepRunningWhenTheBusCloses();
  QKeychain::Job* job = makeJob(kind, service, key, value);
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  QObject::connect(
      job, &QKeychain::Job::finished, job,
      [kind, done](QKeychain::Job* finished) {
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

// The item the start reads first (read_ahead.h), on the store's thread only.
ReadAhead* readAhead = nullptr;

void readFirstItem() {
  if (!readAhead) return;
  runOnStoreThread(JobKind::read, readAhead->service(), readAhead->key(), {}, [](JobOutcome o) {
    readAhead->answer(std::move(o), [](ReadAhead::Done done) {
      runOnStoreThread(JobKind::read, readAhead->service(), readAhead->key(), {}, done);
    });
  });
}

// The Secret Service's library keeps one service, with its session, per thread's event loop:
// asked for on the store's thread, it is the one every later job there uses. Kept for the
// process's life, or the library would let it and its session go. The first item is read once
// the session is open (or could not be), so that its job does not open a second one.
void* keptService = nullptr;
void openServiceSession() {
  const SessionCalls& c = sessionCalls();
  if (!c.serviceGet || !c.serviceGetFinish || !c.freeError) {
    readFirstItem();
    return;
  }
  constexpr int kOpenSession = 1 << 1;  // SECRET_SERVICE_OPEN_SESSION
  // Asynchronous: a service that does not answer holds up no job behind it.
  c.serviceGet(
      kOpenSession, nullptr,
      [](void*, void* result, void*) {
        void* error = nullptr;
        if (void* service = sessionCalls().serviceGetFinish(result, &error))
          keptService = service;
        else if (error)
          sessionCalls().freeError(error);
        readFirstItem();
      },
      nullptr);
}

// On the key store's thread: starts the job; `done` hears its outcome there.
void startJob(JobKind kind, const QString& service, const QString& key, const QString& value,
              const std::function<void(JobOutcome)>& done) {
  if (readAhead && readAhead->take(kind, service, key, done)) return;
  runOnStoreThread(kind, service, key, value, done);
}

// Runs the job on the key store's thread and settles with its outcome on the caller's event loop.
// A job whose caller timed out still runs to its end.
QCoro::Task<JobOutcome> runJob(JobKind kind, QString service, QString key, QString value = {}) {
  platform::Promise<JobOutcome> settled;
  // The caller's end of the answer: nothing else deletes it, so the store's thread may post to
  // it at any time.
  auto* answer = new QObject;
  const std::function<void(JobOutcome)> deliver = [settled, answer](JobOutcome o) {
    QMetaObject::invokeMethod(answer, [settled, answer, o = std::move(o)]() mutable {
      settled.resolve(std::move(o));
      answer->deleteLater();
    });
  };
  QMetaObject::invokeMethod(JobThread::worker(),
                            [kind, service = std::move(service), key = std::move(key), value = std::move(value),
                             deliver] { startJob(kind, service, key, value, deliver); });
  co_return co_await settled;
}

[[noreturn]] void fail(const JobOutcome& o) {
  throw KeyStoreError(o.errorText.isEmpty() ? QStringLiteral("key store error %1").arg(o.code).toStdString()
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

void SecretServiceKeyStore::warmUp(const VaultAttributes& attributes, const QString& firstKey) {
  QMetaObject::invokeMethod(JobThread::worker(), [service = attributes.service, firstKey] {
    if (readAhead || firstKey.isEmpty()) return;
    readAhead = new ReadAhead(service, firstKey);
    // Straight over the bus first; what that does not find, the Secret Service's library reads,
    // its session opened first.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (std::optional<QString> text = readSecretServiceItem(bus, service, firstKey)) {
      JobOutcome found;
      found.text = std::move(*text);
      readAhead->answer(std::move(found), {});
      return;
    }
    keepRunningWhenTheBusCloses();
    openServiceSession();
  });
}

// Each task is named before its co_await: GCC 12 may destroy a temporary there twice.
QCoro::Task<std::optional<QString>> SecretServiceKeyStore::readItem(VaultAttributes attributes, QString key) {
  QCoro::Task<JobOutcome> running = runJob(JobKind::read, attributes.service, std::move(key));
  const JobOutcome o = co_await platform::withTimeout(std::move(running), limit_, timers_);
  if (o.error == JobError::entryNotFound) {
    auto locking = defaultCollectionLocked();
    if (co_await platform::withTimeout(std::move(locking), limit_, timers_))
      throw KeyStoreError("the key store is locked");
    co_return std::nullopt;
  }
  if (o.error != JobError::none) fail(o);
  co_return o.text;
}

QCoro::Task<void> SecretServiceKeyStore::writeItem(VaultAttributes attributes, QString key, QString value) {
  QCoro::Task<JobOutcome> running = runJob(JobKind::write, attributes.service, std::move(key), std::move(value));
  const JobOutcome o = co_await platform::withTimeout(std::move(running), limit_, timers_);
  if (o.error != JobError::none) fail(o);
}

QCoro::Task<void> SecretServiceKeyStore::removeItem(VaultAttributes attributes, QString key) {
  QCoro::Task<JobOutcome> running = runJob(JobKind::remove, attributes.service, std::move(key));
  const JobOutcome o = co_await platform::withTimeout(std::move(running), limit_, timers_);
  if (o.error != JobError::none && o.error != JobError::entryNotFound) fail(o);
}

}  // namespace tarn::core
