#include "app/core/offline/cache_settings.h"

#include "app/core/offline/media_cache.h"

#include <QtCore/QLocale>

#include <algorithm>

namespace tarn::core {

QString cacheSizeText(qint64 bytes) { return QLocale().formattedDataSize(std::max<qint64>(0, bytes), 1); }

void CacheSettingsState::refresh() {
  bytes_ = CacheClearRegistry::instance().totalBytes();
  emit changed();
}

void CacheSettingsState::clear() {
  const qint64 before = CacheClearRegistry::instance().totalBytes();
  CacheClearRegistry::instance().clearAll();
  bytes_ = CacheClearRegistry::instance().totalBytes();
  freed_ = std::max<qint64>(0, before - bytes_);
  emit changed();
}

}  // namespace tarn::core
