#pragma once
// Values the secure store could not take. A value that must not be lost (rotated tokens, the
// credentials of a device the server just issued) is kept in memory when its write fails:
// readers of its key see it in place of the stored text, and it is written again with back-off
// (a few attempts; after the last one it lives for this run only). Every later write or removal
// of the key through these functions replaces it, so an older kept value never lands over a
// newer one (the store runs its writes in call order).
// Keyed by store and full key. Threading: event loop only.

#include "app/core/accounts/secure_store.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::platform {
class TimerService;
}

namespace tarn::auth {

// The kept value of the key, else the stored one. Store errors of the read propagate.
QCoro::Task<std::optional<QString>> readKeepingUnsaved(core::AccountStore store, QString key);

// Writes the value. When the store refuses it, keeps it as above, logs the failure under
// `area` (never the value) and returns normally.
QCoro::Task<void> writeOrKeep(core::AccountStore store, QString key, QString value, QString area);

// Writes (or, with none, removes) the key; a store error propagates. A kept value of the key is
// dropped first either way: this write decides.
QCoro::Task<void> writeReplacingUnsaved(core::AccountStore store, QString key, std::optional<QString> value);

bool hasUnsavedValue(const core::AccountStore& store, const QString& key);

// The timers the write attempts wait on; null gives the real ones (tests pass a FakeClock).
void setUnsavedRetryTimers(platform::TimerService* timers);

}  // namespace tarn::auth
