#pragma once
// The flow-notifications count (open approvals and unread notices) that the settings entry shows:
// none until it was first loaded, which readers take as 0. Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::notify {

extern const platform::StateProvider<std::optional<int>> flowNotificationsBadgeProvider;

// Loads the counts and sets the badge to the larger of open approvals and unread notices; any
// failure leaves it as it was.
QCoro::Task<void> badgeCountFromServer(platform::ProviderContainer& container);

}  // namespace tarn::notify
