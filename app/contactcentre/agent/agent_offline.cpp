/*
 * Registers the agent's two cached paths as one offline group, at most once per process however
 * often the function is called.
 */
#include "app/contactcentre/agent/agent_offline.h"

#include "app/core/offline/offline_cache.h"

namespace tarn::contactcentre {

void registerAgentOffline() {
  static const bool registered = [] {
    core::registerOfflineCacheGroup(types::OfflineSection::messages,
                                    {QStringLiteral("me/agent"), QStringLiteral("me/agent-message-alerts")});
    return true;
  }();
  (void)registered;
}

}  // namespace tarn::contactcentre
