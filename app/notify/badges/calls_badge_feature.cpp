// The calls tab shows its count, and the recents read again each time the tab comes into view.
#include "app/core/history/recents_providers.h"
#include "app/notify/badges/calls_badge.h"
#include "app/registry/feature_registry.h"

TARN_FEATURE(calls_badge) {
  r.addTabBadge(QStringLiteral("calls"), tarn::notify::callsTabBadgeProvider);
  r.addTabShownCounter(QStringLiteral("calls"), tarn::recents::recentsRefreshCounterProvider);
}
