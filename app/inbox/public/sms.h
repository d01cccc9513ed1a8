#pragma once
// What other features use of SMS: whether the user may text, the counter that makes the thread
// list refresh (the notification centre moves it after an inline reply), and the entry that
// starts a text to a number (the new-SMS sheet). Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <functional>

namespace tarn::inbox {

// Moved by anyone who changed SMS threads outside the SMS screens; the thread list refreshes.
extern const platform::StateProvider<int> smsRefreshCounterProvider;
// True once the enabled company lines have loaded and are not empty.
extern const platform::Provider<bool> hasSmsNumbersProvider;

}  // namespace tarn::inbox
