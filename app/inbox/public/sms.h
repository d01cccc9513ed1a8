#pragma once
// What other features use of SMS: whether the user may text, the counter that makes the thread
// list refresh (the notification centre moves it after an inline reply), the entry that starts
// a text to a number (the new-SMS sheet) and the unread count. Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::inbox {

// Moved by anyone who changed SMS threads outside the SMS screens; the thread list refreshes.
extern const platform::StateProvider<int> smsRefreshCounterProvider;
// True once the enabled company lines have loaded and are not empty.
extern const platform::Provider<bool> hasSmsNumbersProvider;
// The unread texts over the threads the SMS list holds (0 while it holds none).
extern const platform::Provider<int> smsUnreadTotalProvider;

// A notification's inline reply to a thread, for a signed-in user: the text (not blank, at most
// 1600 code points) goes from the thread's own line to its peer with the Idempotency-Key
// "notif-" + replyId (a repeated reply is one message), the thread is marked read and the
// thread list refreshes. True only when the server took the message; never throws.
QCoro::Task<bool> sendSmsInlineReply(platform::ProviderContainer& container, QString conversationId, QString text,
                                     QString replyId);

}  // namespace tarn::inbox
