/*
 * Sums what the registered caches hold and clears them on request. A clear raises a busy flag,
 * awaits the registry in a detached coroutine, then recounts in a callback that lowers the flag.
 * Both ends emit changed() so bound properties are read again.
 */
#include "app/core/offline/cache_settings.h"
#include "app/platform/async/outcome.h"

#include "app/core/offline/media_cache.h"

#include "app/platform/async/detach.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

#include <functional>

#include <algorithm>

namespace tarn::core {

QString cacheSizeText(qint64 bytes) { return QLocale().formattedDataSize(std::max<qint64>(0, bytes), 1); }

void CacheSettingsState::refresh() {
  bytes_ = CacheClearRegistry::instance().totalBytes();
  emit changed();
}

namespace {
QCoro::Task<void> clearAndCount(QPointer<CacheSettingsState> state, qint64 before,
                                std::function<void(qint64 before)> done) {
  QCoro::Task<bool> clearing = platform::stepOrNote([] { return CacheClearRegistry::instance().clearAll(); },
                                                    "core.offline", "What was cleared is counted all the same.");
  co_await std::move(clearing);
  // The state may be destroyed during the await, and the callback dereferences its pointer
  // unchecked.
  if (state) done(before);
}
}  // namespace

void CacheSettingsState::clear() {
  if (clearing_) return;
  clearing_ = true;
  emit changed();
  QPointer<CacheSettingsState> self(this);
  std::function<void(qint64)> done = [self](qint64 before) {
    self->clearing_ = false;
    self->bytes_ = CacheClearRegistry::instance().totalBytes();
    // Caches can grow meanwhile: 5 MB before and 6 MB after gives 0, since a negative value would
    // read as not cleared.
    self->freed_ = std::max<qint64>(0, before - self->bytes_);
    emit self->changed();
  };
  // The total is an argument, so it is read before any clearing starts.
  platform::detach(clearAndCount(self, CacheClearRegistry::instance().totalBytes(), std::move(done)),
                   QStringLiteral("[storage] clear"));
}

}  // namespace tarn::core
