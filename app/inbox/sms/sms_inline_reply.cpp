/*
 * Sends a reply to a thread from its id alone, without the thread screen: it reads the newest
 * message for the user's own line and the thread for the peer, sends, marks the thread read and
 * signals a refresh. The result is true once the send has gone through.
 */
#include "app/inbox/public/sms.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

namespace tarn::inbox {

// The strings are copied into the coroutine, but container is a reference and must live until the
// task ends.
QCoro::Task<bool> sendSmsInlineReply(platform::ProviderContainer& container, QString conversationId, QString text,
                                     QString replyId) {
  if (conversationId.isEmpty() || replyId.isEmpty() || !smsBodyWithinLimit(text)) co_return false;
  QCoro::Task<bool> replying = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        const std::shared_ptr<SmsRepository> repo = container.read(smsRepositoryProvider);
        // The own line from the newest message, the peer from the thread.
        auto listing = repo->listMessages(conversationId, std::nullopt, 1);
        const SmsMessagePage page = co_await std::move(listing);
        const std::optional<QString> own = smsOwnLine(page.items);
        if (!own) co_return false;
        auto reading = repo->getConversation(conversationId);
        const SmsConversation thread = co_await std::move(reading);
        // The key comes from replyId alone, so a repeat of reply 7 sends "notif-7" again and can
        // be recognised as the same message.
        auto sending = repo->send(thread.peer, text, *own, QStringLiteral("notif-") + replyId);
        co_await std::move(sending);
        // This is a step of its own, so a failed read mark does not turn a sent reply into false.
        QCoro::Task<bool> marking = platform::stepOrNote(
            [&]() -> QCoro::Task<void> {
              auto marking = repo->markRead(conversationId);
              co_await std::move(marking);
            },
            "inbox.sms", "the reply went but the thread was not marked read");
        co_await std::move(marking);
        auto& counter = container.readNotifier(smsRefreshCounterProvider);
        // The changed value is the signal: an open thread polls and the thread list refreshes.
        counter.setState(counter.state() + 1);
        co_return true;
      },
      false, "inbox.sms", "the inline reply was not sent");
  co_return co_await std::move(replying);
}

}  // namespace tarn::inbox
