#pragma once
// What other features use of SMS: whether the user may text, the counter that makes the thread
// list refresh (the notification centre moves it after an inline reply), the entry that starts
// a text to a number (the new-SMS sheet) and the unread count. Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <functional>

namespace tarn::inbox {

// Moved by anyone who changed SMS threads outside the SMS screens; the thread list refreshes.
extern const platform::StateProvider<int> smsRefreshCounterProvider;
// True once the enabled company lines have loaded and are not empty.
extern const platform::Provider<bool> hasSmsNumbersProvider;
// The unread texts over the threads the SMS list holds (0 while it holds none).
extern const platform::Provider<int> smsUnreadTotalProvider;

}  // namespace tarn::inbox
