/*
 * Turns a call from elsewhere in the app into shared state: offerNewSms reads the text lines and,
 * when there is at least one, puts a NewSmsRequest into newSmsRequestProvider for its watchers.
 */
#include "app/inbox/public/sms.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

namespace tarn::inbox {

const platform::StateProvider<NewSmsRequest> newSmsRequestProvider(QStringLiteral("newSmsRequestProvider"),
                                                                   [](platform::Ref&) { return NewSmsRequest{}; });

QCoro::Task<bool> offerNewSms(platform::ProviderContainer& container, QString recipient) {
  QCoro::Task<bool> offering = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        QCoro::Task<std::optional<QList<SmsNumber>>> reading = container.future(smsLinesProvider);
        const std::optional<QList<SmsNumber>> lines = co_await std::move(reading);
        if (!lines || lines->isEmpty()) co_return false;
        auto& request = container.readNotifier(newSmsRequestProvider);
        // The raised serial makes a repeat for the same recipient a new request: serial 4 becomes
        // 5, and watchers compare that, not the recipient.
        request.setState(NewSmsRequest{recipient, request.state().serial + 1});
        co_return true;
      },
      false, "inbox.sms", "no text lines: no new message offered");
  co_return co_await std::move(offering);
}

}  // namespace tarn::inbox
