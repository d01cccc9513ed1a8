#pragma once
// The unread total the tray counts: the unread texts of the SMS list and, over the chat rooms,
// each room's unread messages (only its unread mentions while it is muted, nothing while it is
// archived). Follows both lists. Threading: event loop only.

#include "app/platform/state/provider.h"

namespace tarn::desktop {

extern const platform::Provider<int> unreadTotalProvider;

}  // namespace tarn::desktop
