/*
 * Keeps one mailbox in box_ and runs two forms over it, e-mail delivery and the PIN. Each form
 * checks its input locally, raises busy_, sends its request from a detached coroutine and then
 * brings box_ up to date, from the answer itself or through load(). The coroutines hold the object
 * by QPointer and test it after each wait, since it may be gone by then. The mailbox id has to be
 * set before start(), and both forms do nothing until a load has filled box_.
 */
#include "app/voicemail/mailbox_settings_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

namespace tarn::voicemail {

QStringList emailDeliveryModes() {
  return {QStringLiteral("off"), QStringLiteral("notify"), QStringLiteral("attach"), QStringLiteral("attach_delete")};
}

QString currentEmailMode(const std::optional<VoicemailBox>& box) {
  if (box && emailDeliveryModes().contains(box->emailMode)) return box->emailMode;
  return QStringLiteral("off");
}

QString pinStateKey(const VoicemailBox& box) {
  // The order is the priority: a locked mailbox that also has a PIN reads as locked, not as set.
  if (box.locked) return QStringLiteral("vm.settings.pin.locked");
  if (box.pinMustChange) return QStringLiteral("vm.settings.pin.must_change");
  if (box.pinSet) return QStringLiteral("vm.settings.pin.is_set");
  return QStringLiteral("vm.settings.pin.none");
}

QString emailAddressError(const QString& trimmed) {
  static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  if (trimmed.isEmpty() || pattern.match(trimmed).hasMatch()) return {};
  return QStringLiteral("vm.settings.email.bad");
}

QString newPinError(const QString& newPin, const QString& repeat) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{4,10}$"));
  // The format is tested before the repeat, so "123" with "124" gives the short key, not the
  // mismatch. That key also covers letters and more than ten digits.
  if (!pattern.match(newPin).hasMatch()) return QStringLiteral("vm.settings.pin.short");
  if (repeat != newPin) return QStringLiteral("vm.settings.pin.mismatch");
  return {};
}

MailboxSettingsState::MailboxSettingsState(QObject* parent) : ViewModel(parent) {}
MailboxSettingsState::~MailboxSettingsState() = default;

void MailboxSettingsState::setMailboxId(const QString& id) {
  if (id == mailboxId_) return;
  mailboxId_ = id;
  emit changed();
}

void MailboxSettingsState::setAddress(const QString& a) {
  if (a == address_) return;
  address_ = a;
  emit addressChanged();
}

std::shared_ptr<core::ApiClient> MailboxSettingsState::api() { return container().read(core::apiClientProvider); }

// Replaces whatever the user has typed in the address field, with empty text when the mailbox has
// no address. It does not emit changed; the callers do that once their other fields are set.
void MailboxSettingsState::take(const VoicemailBox& box) {
  box_ = box;
  setAddress(box.notifyEmail.value_or(QString()));
}

void MailboxSettingsState::start() {
  if (started_) return;
  // Set even when the id is still empty; after that only retry() can load.
  started_ = true;
  retry();
}

void MailboxSettingsState::retry() {
  if (mailboxId_.isEmpty()) return;
  platform::detach(load(), QStringLiteral("[voicemail] settings"));
}

QCoro::Task<bool> MailboxSettingsState::load() {
  QPointer<MailboxSettingsState> self(this);
  std::shared_ptr<core::ApiClient> client = api();
  const QString id = mailboxId_;
  QCoro::Task<std::optional<VoicemailBox>> reading = platform::valueOrNothing(
      [&] {
        return runMailboxCall<VoicemailBox>([client, id] { return client->group<VoicemailApi>().getMailbox(id); });
      },
      "voicemail", "the mailbox was not read");
  const std::optional<VoicemailBox> box = co_await std::move(reading);
  if (!self) co_return false;
  // Independent of box_: after one good load, a failed reload leaves loaded and loadFailed both
  // true.
  loadFailed_ = !box;
  if (box) take(*box);  // a failed reload keeps what is shown
  emit changed();
  co_return true;
}

void MailboxSettingsState::saveEmail(const QString& mode) {
  if (!box_ || busy_) return;
  const QString address = address_.trimmed();
  emailFieldError_ = emailAddressError(address);
  if (!emailFieldError_.isEmpty()) {
    emit changed();
    return;
  }
  busy_ = true;
  emailMessage_.clear();
  emit changed();
  MailboxPatch patch;
  // An empty mode means only the address is being saved, so a mailbox on "notify" sends "notify"
  // again.
  patch.emailMode = mode.isEmpty() ? currentMode() : mode;
  if (!address.isEmpty()) patch.notifyEmail = address;
  // The values go in as parameters, not captures: parameters live in the coroutine's frame, while
  // captures would die with the temporary lambda at the first suspension.
  platform::detach(
      [](QPointer<MailboxSettingsState> self, std::shared_ptr<core::ApiClient> client, QString id, MailboxPatch patch,
         qint64 version) -> QCoro::Task<void> {
        QCoro::Task<platform::Outcome<VoicemailBox>> saving = platform::outcomeOf([&] {
          return runMailboxCall<VoicemailBox>(
              [client, id, patch, version] { return client->group<VoicemailApi>().patchMailbox(id, patch, version); });
        });
        const platform::Outcome<VoicemailBox> changedBox = co_await std::move(saving);
        const std::exception_ptr& failure = changedBox.failure();
        if (!self) co_return;
        if (changedBox) {
          self->take(changedBox.value());
          self->emailMessage_ = QStringLiteral("vm.settings.saved");
          self->emailSuccess_ = true;
        } else {
          self->emailMessage_ = settingsErrorText(failure);
          self->emailSuccess_ = false;
          const auto* e = platform::errorAs<MailboxError>(failure);
          const bool stale = e && e->stale;
          // Shows the error before the reload starts. busy_ stays up until the reload ends, so no
          // second save can leave with the old version: with 7 here and 8 on the server, the next
          // save carries 8.
          emit self->changed();
          if (stale) {
            QCoro::Task<bool> reloading = self->load();
            // False means the object is gone, so busy_ must not be touched.
            if (!co_await std::move(reloading)) co_return;
          }
        }
        self->busy_ = false;
        emit self->changed();
      }(QPointer<MailboxSettingsState>(this), api(), mailboxId_, patch, box_->version),
      QStringLiteral("[voicemail] e-mail delivery"));
}

void MailboxSettingsState::changePin(const QString& currentPin, const QString& newPin, const QString& repeat) {
  if (!box_ || busy_) return;
  pinFieldError_ = newPinError(newPin, repeat);
  if (!pinFieldError_.isEmpty()) {
    emit changed();
    return;
  }
  busy_ = true;
  pinMessage_.clear();
  emit changed();
  PinChangeRequest request;
  // The current PIN is sent only when the mailbox already has one.
  if (box_->pinSet) request.currentPin = currentPin;
  request.newPin = newPin;
  platform::detach(
      [](QPointer<MailboxSettingsState> self, std::shared_ptr<core::ApiClient> client, QString id,
         PinChangeRequest request) -> QCoro::Task<void> {
        QCoro::Task<platform::Outcome<void>> setting = platform::outcomeOf([&] {
          return runMailboxCall<void>(
              [client, id, request] { return client->group<VoicemailApi>().setPin(id, request); });
        });
        const platform::Outcome<void> set = co_await std::move(setting);
        const std::exception_ptr& failure = set.failure();
        if (!self) co_return;
        // A successful change returns no mailbox, so pinSet and the PIN state line come from a
        // fresh read. Of the failures only the locked code asks for one, to show the lock.
        bool again = !failure;
        if (!failure) {
          self->pinMessage_ = QStringLiteral("vm.settings.pin.changed");
          self->pinSuccess_ = true;
          emit self->pinChanged();
        } else {
          self->pinMessage_ = pinErrorText(failure);
          self->pinSuccess_ = false;
          if (const auto* e = platform::errorAs<MailboxError>(failure))
            again = e->code == QStringLiteral("VELK-VM-MAILBOX-LOCKED");
        }
        emit self->changed();
        if (again) {
          QCoro::Task<bool> reloading = self->load();
          if (!co_await std::move(reloading)) co_return;
        }
        self->busy_ = false;
        emit self->changed();
      }(QPointer<MailboxSettingsState>(this), api(), mailboxId_, request),
      QStringLiteral("[voicemail] PIN"));
}

}  // namespace tarn::voicemail
