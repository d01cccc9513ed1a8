/*
 * Keeps at most one question open, as a kind in confirming_ and, for a removal, an account id in
 * account_. The ask methods open it, the key getters turn the kind into text keys for QML, and
 * confirm() starts the matching operation while cancel() drops the question. Removal and sign-out
 * of all accounts go through run_, which may refuse; the sign-out of the active account goes
 * through the callback given to setSignOut. Apart from that, changes of the auth state decide
 * whether the device-only note shows.
 */
#include "app/auth/ui/account_actions.h"

#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_services.h"

namespace tarn::auth {

AccountActions::AccountActions(AuthController& auth, core::AccountServices& services, Runner run, QObject* parent)
    : QObject(parent), auth_(auth), services_(services), run_(std::move(run)) {
  // authChanged fires on every state change, because provisionedOnly is worked out from
  // auth_.state() at each read and no earlier value is kept to compare with.
  connect(&auth_, &AuthController::stateChanged, this, [this] {
    // A new device-only session shows its note again.
    if (!provisionedOnly()) noteDismissed_ = false;
    emit authChanged();
  });
  // An account that went away meanwhile takes its question with it.
  connect(&services_, &core::AccountServices::accountListChanged, this, [this] {
    if (confirming_ == u"remove" && !services_.accountList().find(account_)) cancel();
  });
}

QString AccountActions::confirmTitleKey() const {
  if (confirming_ == u"remove") return QStringLiteral("app.accounts.remove_title");
  if (confirming_ == u"signOutAll") return QStringLiteral("app.accounts.sign_out_all_title");
  if (confirming_ == u"signOut") return QStringLiteral("app.accounts.sign_out_title");
  return {};
}

QString AccountActions::confirmMessageKey() const {
  if (confirming_ == u"remove") return QStringLiteral("app.accounts.remove_confirm");
  if (confirming_ == u"signOutAll") return QStringLiteral("app.accounts.sign_out_all_confirm");
  if (confirming_ == u"signOut") return QStringLiteral("app.accounts.sign_out_waiting");
  return {};
}

QString AccountActions::confirmActionKey() const {
  if (confirming_ == u"remove") return QStringLiteral("app.accounts.remove");
  if (confirming_ == u"signOutAll") return QStringLiteral("app.accounts.sign_out_all");
  if (confirming_ == u"signOut") return QStringLiteral("app.auth.sign_out");
  return {};
}

bool AccountActions::provisionedOnly() const { return isProvisionedOnly(auth_.state()); }

void AccountActions::setConfirming(QString kind, QString account) {
  // Asking the same question again emits nothing. Kind and account are both replaced before the
  // signal, so a binding can't read a new kind with the old account.
  if (kind == confirming_ && account == account_) return;
  confirming_ = std::move(kind);
  account_ = std::move(account);
  emit confirmingChanged();
}

void AccountActions::askRemove(const QString& accountId) {
  if (accountId.isEmpty() || accountId == services_.activeAccountId() || !services_.accountList().find(accountId))
    return;
  setConfirming(QStringLiteral("remove"), accountId);
}

void AccountActions::askSignOutAll() { setConfirming(QStringLiteral("signOutAll"), {}); }

void AccountActions::setSignOut(std::function<int()> waitingWrites, std::function<void()> signOut) {
  waitingWrites_ = std::move(waitingWrites);
  signOut_ = std::move(signOut);
}

void AccountActions::askSignOut() {
  // Without a counter the outbox counts as empty. With 0 writes signOut_ runs at once and no
  // question opens; with 3 the question opens and confirmWaiting stays 3 even if the outbox drains
  // meanwhile.
  const int waiting = waitingWrites_ ? waitingWrites_() : 0;
  if (waiting <= 0) {
    if (signOut_) signOut_();
    return;
  }
  waitingAtAsk_ = waiting;
  setConfirming(QStringLiteral("signOut"), {});
}

bool AccountActions::confirm() {
  if (confirming_.isEmpty()) return false;
  bool started = false;
  if (confirming_ == u"remove") {
    // The active account may have changed since the question: it is never removed from here.
    if (account_ != services_.activeAccountId() && services_.accountList().find(account_))
      started = run_([this, id = account_] { return auth_.removeAccount(id); }, "[auth] account removal");
  } else if (confirming_ == u"signOut") {
    started = signOut_ != nullptr;
    if (started) signOut_();
  } else {
    started = run_([this] { return auth_.signOutAll(); }, "[auth] sign-out of all accounts");
  }
  // A refused start leaves the question open, so the user can confirm again later without asking
  // anew.
  if (started) setConfirming({}, {});
  return started;
}

void AccountActions::cancel() { setConfirming({}, {}); }

void AccountActions::leaveDeviceOnly() { auth_.leaveDeviceOnly(); }

void AccountActions::dismissDeviceOnlyNote() {
  if (noteDismissed_) return;
  noteDismissed_ = true;
  emit authChanged();
}

}  // namespace tarn::auth
