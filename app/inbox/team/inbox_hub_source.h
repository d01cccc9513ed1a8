#pragma once
// The inbox list as the messages hub's "customer" source, and the overrides that put it there.
// Threading: event loop only.

#include "app/chat/public/hub_sources.h"
#include "app/inbox/team/inbox_notifier.h"

#include <vector>

namespace tarn::inbox {

chat::hub::HubSourceList hubInboxSource(const InboxState& state, bool active);
std::vector<platform::Override> inboxHubOverrides();

}  // namespace tarn::inbox
