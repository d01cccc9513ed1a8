/*
 * Turns the user's permission and one creation request into the state of the setup page's button.
 * start() follows the permission and turnOn() sends the request. A refusal raises forbidden_,
 * which nothing here lowers, so canCreate() stays false from then on.
 */
#include "app/voicemail/mailbox_setup_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QPointer>

namespace tarn::voicemail {

MailboxSetupState::MailboxSetupState(QObject* parent) : ViewModel(parent) {}
MailboxSetupState::~MailboxSetupState() = default;

void MailboxSetupState::start() {
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    const bool may = p.has(QStringLiteral("extensions:write"));
    // Permission updates that leave this one answer as it was end here without a signal.
    if (may == mayWrite_) return;
    mayWrite_ = may;
    emit changed();
  });
}

void MailboxSetupState::turnOn() {
  // Keeps a second tap from sending another request while the first is running.
  if (creating_ || !canCreate()) return;
  creating_ = true;
  errorKey_.clear();
  emit changed();
  platform::detach(
      [](QPointer<MailboxSetupState> self, std::shared_ptr<core::ApiClient> api) -> QCoro::Task<void> {
        QCoro::Task<platform::Outcome<VoicemailBox>> creating =
            platform::outcomeOf([&] { return createOwnMailbox(api); });
        const platform::Outcome<VoicemailBox> box = co_await std::move(creating);
        const std::exception_ptr& failure = box.failure();
        if (!self) co_return;
        self->creating_ = false;
        if (box) {
          emit self->changed();
          emit self->created(mailboxSettingsLocation(box->id));
          co_return;
        }
        if (const auto* e = platform::errorAs<MailboxError>(failure))
          self->forbidden_ = self->forbidden_ || e->forbidden;
        // A refusal shows through forbidden_ alone; errorKey_ then stays empty, as cleared when
        // the request began.
        if (!self->forbidden_) self->errorKey_ = mailboxSetupErrorKey(failure);
        emit self->changed();
      }(this, container().read(core::apiClientProvider)),
      QStringLiteral("[voicemail] mailbox setup"));
}

}  // namespace tarn::voicemail
