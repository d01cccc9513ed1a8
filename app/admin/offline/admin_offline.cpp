/*
 * Registers the names of the administration console's cached records as one group under
 * OfflineSection::admin. The work sits in the initialiser of a function-local static, so the first
 * call registers the group and later calls do nothing.
 */
#include "app/admin/offline/admin_offline.h"

#include "app/core/offline/offline_cache.h"

namespace tarn::admin {

void registerAdminOffline() {
  // C++ runs this initialiser once, even when several threads arrive together: the others wait
  // until it is done. That lets both the app's start and a test call the function without
  // registering the group twice. If the registration threw, the static would stay uninitialised
  // and the next call would try again.
  static const bool registered = [] {
    // The whole group goes over in a single call, so a new kind of record is added to this list.
    // Related names are separate entries: "queues" and "queue-settings", or "alerts" and
    // "app-alerts".
    core::registerOfflineCacheGroup(types::OfflineSection::admin, {"users",
                                                                   "extensions",
                                                                   "departments",
                                                                   "queues",
                                                                   "queue-settings",
                                                                   "ring-groups",
                                                                   "call-groups",
                                                                   "ivrs",
                                                                   "devices",
                                                                   "trunks",
                                                                   "dial-plan",
                                                                   "schedules",
                                                                   "holiday-sets",
                                                                   "park-slots",
                                                                   "roles",
                                                                   "supervisor",
                                                                   "dashboard",
                                                                   "agent-skills",
                                                                   "conference-rooms",
                                                                   "cdr",
                                                                   "reports",
                                                                   "recordings",
                                                                   "wallboard-kiosks",
                                                                   "hot-desk",
                                                                   "switchboard",
                                                                   "emergency-numbers",
                                                                   "inbound-routes",
                                                                   "outbound-rules",
                                                                   "alerts",
                                                                   "app-alerts"});
    // The value carries no result; it only gives the static something to hold, and the cast below
    // keeps the unused variable from raising a warning.
    return true;
  }();
  (void)registered;
}

}  // namespace tarn::admin
