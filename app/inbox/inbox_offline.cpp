/*
 * Registers the cache group and the two read-marker routes of the messages section with the
 * offline layer, once per process.
 */
#include "app/inbox/inbox_offline.h"

#include "app/core/offline/offline_cache.h"
#include "app/core/offline/outbox_routes.h"

namespace tarn::inbox {

namespace {

// A conversation marked read elsewhere answers the replay 409: in place already.
core::OutboxRoute readRoute(const char* kind, const char* pattern, const char* keyPrefix) {
  // The pattern's group stops at a slash, so "sms/conversations/42/read" matches with 42 and a
  // longer path does not.
  core::OutboxRoute r = core::makeOutboxRoute(kind, "POST", pattern);
  r.dedupe = core::outboxKeyOf(keyPrefix, 1);
  r.appliedStatuses = {409};
  return r;
}

}  // namespace

void registerInboxOffline() {
  // The static's initializer runs on the first call only, so repeated calls register nothing
  // twice.
  static const bool registered = [] {
    core::registerOfflineCacheGroup(types::OfflineSection::messages, {QStringLiteral("sms"), QStringLiteral("inbox")});
    core::registerOutboxRoute(readRoute("sms.read", "^sms/conversations/([^/]+)/read$", "sms.read:"));
    core::registerOutboxRoute(readRoute("inbox.read", "^inbox/conversations/([^/]+)/read$", "inbox.read:"));
    return true;
  }();
  (void)registered;
}

}  // namespace tarn::inbox
