/*
 * Keeps values in memory when their write to the secure store fails, and retries those writes in a
 * detached loop. Each write or removal takes a new number for its slot and drops the kept value
 * before it touches the store. After every wait, a coroutine compares its number with the latest
 * one and gives up if it has been overtaken. The maps are plain process-wide state without locks,
 * so everything must run on the event loop.
 */
#include "app/core/accounts/unsaved_values.h"

#include "app/platform/async/backoff.h"
#include "app/platform/async/cancel.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>

#include <chrono>

namespace tarn::auth {

namespace {

Q_LOGGING_CATEGORY(lcUnsaved, "tarn.vault.unsaved")

using namespace std::chrono_literals;

// 2, 4, 8, 16 and 32 s: a key store that was busy or locked for a moment gets about a minute.
constexpr int kAttempts = 5;
constexpr platform::Millis kFirstWait = 2s;
constexpr platform::Millis kLongestWait = 32s;

// One value waiting to be saved: the number of the write that failed, and the source that ends the
// wait of its retry loop.
struct Kept {
  QString value;
  quint64 issue = 0;
  platform::CancelSource stop;
};

// Slots are the few keys that ever had a failed write; they stay for the run.
QHash<QString, Kept>& keptValues() {
  static QHash<QString, Kept> map;
  return map;
}

// The number of the latest write or removal issued per slot.
QHash<QString, quint64>& issues() {
  static QHash<QString, quint64> map;
  return map;
}

// Not owned. A retry loop reads it once at its start, so a change affects only loops started
// later.
platform::TimerService* gTimers = nullptr;

QString slotOf(const core::AccountStore& store, const QString& key) {
  // The store's address keeps equal keys of two stores apart: a store at 0x1f40 with key "a" gives
  // "1f40|a".
  return QString::number(reinterpret_cast<quintptr>(store.store()), 16) + u'|' + key;
}

quint64 issue(const QString& slot) {
  // One counter serves all slots and the first number is 1, so the 0 read for an unknown slot
  // matches no write.
  static quint64 counter = 0;
  const quint64 n = ++counter;
  issues().insert(slot, n);
  return n;
}

void drop(const QString& slot) {
  auto it = keptValues().find(slot);
  if (it == keptValues().end()) return;
  // Copied first because erasing destroys the entry. Cancelling comes last, so that a loop resumed
  // by it already finds the value gone.
  platform::CancelSource stop = it->stop;
  keptValues().erase(it);
  stop.cancel();  // resumes a waiting attempt, which then finds its value gone
}

bool isCurrent(const QString& slot, quint64 n) {
  const auto it = keptValues().constFind(slot);
  return it != keptValues().cend() && it->issue == n;
}

// The task refers to the caller's store, key and value, so these must stay alive until it has been
// awaited.
QCoro::Task<platform::Outcome<void>> writeOutcome(core::AccountStore& store, const QString& key, const QString& value) {
  return platform::outcomeOf([&store, &key, &value] { return store.write(key, value); });
}

qint64 seconds(platform::Millis d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

QCoro::Task<void> saveAgain(core::AccountStore store, QString key, QString slot, quint64 n, QString area,
                            platform::CancelToken stop) {
  platform::TimerService& timers = gTimers ? *gTimers : platform::systemTimers();
  platform::Backoff backoff = platform::Backoff::doubling(kFirstWait, kLongestWait);
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // A false result means the wait was cancelled, so the loop ends without writing.
    if (!co_await timers.wait(backoff.next(), stop)) co_return;
    if (!isCurrent(slot, n)) co_return;
    const QString value = keptValues().value(slot).value;
    QCoro::Task<platform::Outcome<void>> writing = writeOutcome(store, key, value);
    const platform::Outcome<void> written = co_await std::move(writing);
    if (!isCurrent(slot, n)) co_return;  // a later write or removal decides
    if (written) {
      keptValues().remove(slot);
      // The first write, in writeOrKeep, counts as attempt 1; success in the first round here is
      // logged as attempt 2.
      qCInfo(lcUnsaved).noquote() << "[" + area + "] saved on attempt" << attempt + 1;
      co_return;
    }
    if (attempt < kAttempts)
      qCWarning(lcUnsaved).noquote() << "[" + area + "] saving failed again (" +
                                            platform::describeError(written.failure()) + "); next attempt in"
                                     << seconds(backoff.peek()) << "s";
  }
  // The entry is left in place, so readers go on getting the value after the last attempt.
  qCWarning(lcUnsaved).noquote() << "[" + area + "] could not be saved; it is kept in memory for this run only";
}

}  // namespace

QCoro::Task<std::optional<QString>> readKeepingUnsaved(core::AccountStore store, QString key) {
  const auto it = keptValues().constFind(slotOf(store, key));
  // The iterator is used before any suspension, while the map cannot change.
  if (it != keptValues().cend()) co_return it->value;
  co_return co_await store.read(std::move(key));
}

QCoro::Task<void> writeOrKeep(core::AccountStore store, QString key, QString value, QString area) {
  const QString slot = slotOf(store, key);
  // Numbered before the write starts, so that a call made during the wait gets a higher number.
  const quint64 n = issue(slot);
  drop(slot);
  QCoro::Task<platform::Outcome<void>> writing = writeOutcome(store, key, value);
  const platform::Outcome<void> written = co_await std::move(writing);
  if (written) co_return;
  // If write 4 fails after write 5 was issued for the slot, the slot holds 5 and the older value
  // is not kept.
  if (issues().value(slot) != n) co_return;  // a later write or removal was issued meanwhile
  Kept kept{value, n, {}};
  const platform::CancelToken stop = kept.stop.token();
  keptValues().insert(slot, kept);
  qCWarning(lcUnsaved).noquote() << "[" + area + "] saving failed (" + platform::describeError(written.failure()) +
                                        "); kept in memory, next attempt in"
                                 << seconds(kFirstWait) << "s";
  platform::detach(saveAgain(store, key, slot, n, area, stop), QStringLiteral("[%1] saving again").arg(area));
}

QCoro::Task<void> writeReplacingUnsaved(core::AccountStore store, QString key, std::optional<QString> value) {
  const QString slot = slotOf(store, key);
  // Taking a number also outdates a writeOrKeep still in progress: should that one fail, it will
  // not keep its value.
  issue(slot);
  drop(slot);
  if (value)
    co_await store.write(std::move(key), std::move(value));
  else
    co_await store.remove(std::move(key));
}

bool hasUnsavedValue(const core::AccountStore& store, const QString& key) {
  return keptValues().contains(slotOf(store, key));
}

void setUnsavedRetryTimers(platform::TimerService* timers) { gTimers = timers; }

}  // namespace tarn::auth
