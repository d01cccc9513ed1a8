/*
 * Runs the two actions for the other party of a thread, reading the number, container and lifetime
 * from the screen that owns it. Both start detached tasks and do nothing without a number. The
 * screen's changed signal is passed on as the object's own, so blocking is announced through the
 * screen.
 */
#include "app/inbox/sms/sms_actions_state.h"

#include "app/call/phone/call_placer.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/call_blocks.h"
#include "app/core/history/call_record.h"
#include "app/core/history/recents_providers.h"
#include "app/inbox/sms/sms_conversation_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

namespace tarn::inbox {

namespace {

// Holds the placer by value, so it lives until dialling ends even if the screen is closed.
QCoro::Task<void> dialOn(std::shared_ptr<recents::CallPlacer> placer, QString number) {
  QCoro::Task<void> dialling = placer->dial(std::move(number), false);
  co_await std::move(dialling);
}

}  // namespace

SmsActionsState::SmsActionsState(SmsConversationScreenState& screen) : QObject(&screen), screen_(screen) {
  connect(&screen, &SmsConversationScreenState::changed, this, &SmsActionsState::changed);
}

void SmsActionsState::call() {
  const std::optional<QString>& peer = screen_.peerNumber();
  if (!peer) return;
  const std::optional<QString> target = recents::dialableTarget(*peer);
  if (!target) return;
  platform::detach(dialOn(screen_.container().read(recents::callPlacerProvider), *target),
                   QStringLiteral("[sms] call"));
}

void SmsActionsState::block() {
  const std::optional<QString>& peer = screen_.peerNumber();
  if (!screen_.shown().isAlive() || !peer || blocking_) return;
  // Set before the task starts, so a second press is ignored until runBlock clears it.
  blocking_ = true;
  emit screen_.changed();
  platform::detach(runBlock(*peer), QStringLiteral("[sms] block"));
}

QCoro::Task<void> SmsActionsState::runBlock(QString number) {
  const platform::AliveGuard alive = screen_.shown().guard();
  QCoro::Task<bool> blocking = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<core::ApiClient> api = screen_.container().read(core::apiClientProvider);
        auto adding =
            api->group<recents::CallBlocksApi>().add(recents::quickBlockDraft(number, types::BlockSource::sms));
        co_await std::move(adding);
      },
      "inbox.sms", "the number was not blocked");
  const bool ok = co_await std::move(blocking);
  // A screen that went gets neither signal nor toast.
  if (!alive) co_return;
  blocking_ = false;
  // After a successful add the cached block list is dropped, so it is read anew; after a failure
  // it still holds.
  if (ok) screen_.container().invalidate(recents::callBlocksProvider);
  emit screen_.changed();
  emit screen_.toast(ok ? QStringLiteral("app.blocklist.added") : QStringLiteral("app.sms.block_failed"));
}

}  // namespace tarn::inbox
