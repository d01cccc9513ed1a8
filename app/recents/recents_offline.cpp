#include "app/recents/recents_offline.h"

#include "app/core/offline/offline_cache.h"
#include "app/core/offline/outbox_routes.h"

namespace tarn::recents {

void registerRecentsOffline() {
  static const bool registered = [] {
    core::registerOfflineCacheGroup(
        types::OfflineSection::calls,
        {QStringLiteral("me/calls"), QStringLiteral("voicemail"), QStringLiteral("me/recordings")});
    core::registerBinaryApiPath(QStringLiteral("^voicemail/messages/[^/]+/audio$"));
    return true;
  }();
  (void)registered;
}

}  // namespace tarn::recents
