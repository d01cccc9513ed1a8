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

// A text to a number asked from outside the app (an sms: link): the new-text sheet, laid over
// every page, opens with the number as its recipient and the user writes and sends; `serial`
// moves with each request.
struct NewSmsRequest {
  QString recipient;
  int serial = 0;
  bool operator==(const NewSmsRequest&) const = default;
};
extern const platform::StateProvider<NewSmsRequest> newSmsRequestProvider;
// Offers the sheet for the number when the user has a company line to send from; false, and
// nothing shown, otherwise. Never throws.
QCoro::Task<bool> offerNewSms(platform::ProviderContainer& container, QString recipient);

// A notification's inline reply to a thread, for a signed-in user: the text (not blank, at most
// 1600 code points) goes from the thread's own line to its peer with the Idempotency-Key
// "notif-" + replyId (a repeated reply is one message), the thread is marked read and the
// thread list refreshes. True only when the server took the message; never throws.
QCoro::Task<bool> sendSmsInlineReply(platform::ProviderContainer& container, QString conversationId, QString text,
                                     QString replyId);

}  // namespace tarn::inbox
