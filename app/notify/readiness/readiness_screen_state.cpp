/*
 * Feeds the readiness screen from three watched sources: the readiness state, the phone state and
 * the sign-in state. Their callbacks copy the values into members, and the getters derive the
 * summary and the rows from those copies. User actions go the other way, to the readiness
 * notifier, the phone controller or the device dialog, and their effects on readiness and the line
 * come back through the watches. The dialog has a small life cycle of its own: loading, open,
 * closed, with at most one at a time.
 */
#include "app/notify/readiness/readiness_screen_state.h"

#include "app/call/phone/phone_controller.h"
#include "app/call/public/sip_setup_failure.h"
#include "app/call/public/sip_setup_service.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLocale>

#include <algorithm>

namespace tarn::notify {
namespace {

// This app's device id (none without a record or when it cannot be read) and the user's other
// devices; none when the profile could not be fetched.
QCoro::Task<std::optional<QList<call::SipProfileDevice>>> loadRemovableDevices(call::SipSetupService service) {
  // The service was taken by value and lives in this coroutine's frame, so the reference captures
  // here and below stay valid across each suspension.
  QCoro::Task<std::optional<call::StoredSipDevice>> loading =
      platform::valueOr([&] { return service.storedDevice(); }, std::optional<call::StoredSipDevice>(), "devices",
                        "stored device unreadable");
  const std::optional<call::StoredSipDevice> stored = co_await std::move(loading);
  // Needed before the fetch, whose result is filtered by it; when it is empty the list is still
  // fetched.
  const std::optional<QString> own = stored ? std::optional(stored->deviceId) : std::nullopt;
  QCoro::Task<std::optional<QList<call::SipProfileDevice>>> fetching = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QList<call::SipProfileDevice>>> {
        QCoro::Task<call::SipProfile> profile = service.fetchSipProfile();
        co_return removableDevices((co_await std::move(profile)).devices, own);
      },
      std::optional<QList<call::SipProfileDevice>>(), "devices", "profile not loaded");
  co_return co_await std::move(fetching);
}

// Both arguments are held by value, in the frame and in the inner lambda, so the API object lives
// until the request has finished. The reply is dropped; an exception from the awaited task passes
// on to whoever awaits this one.
QCoro::Task<void> revokeMyDevice(std::shared_ptr<core::MyDevicesApi> devices, QString deviceId) {
  QCoro::Task<QJsonObject> revoking =
      call::runWithErrorTable<QJsonObject>([devices, deviceId] { return devices->revokeDevice(deviceId); });
  co_await std::move(revoking);
}

}  // namespace

ReadinessScreenState::ReadinessScreenState(QObject* parent) : ScreenState(QStringLiteral("ReadinessScreen"), parent) {}

// Done here while the object is still whole: from the base destructor a virtual call would no
// longer reach onEnd of this class, and dialog_ would be gone.
ReadinessScreenState::~ReadinessScreenState() { end(); }

QString ReadinessScreenState::statusTone() const {
  switch (status_.tone) {
    case LineTone::success:
      return QStringLiteral("success");
    case LineTone::error:
      return QStringLiteral("error");
    case LineTone::muted:
      break;
  }
  return QStringLiteral("muted");
}

void ReadinessScreenState::onStart() {
  watch(pushReadinessProvider, [this](const PushReadiness& r) {
    readiness_ = r;
    emit readinessChanged();
  });
  // Placed after the readiness watch, whose callback sets the checking flag that recheck tests and
  // brings the new result to the screen.
  recheck();
  watch(call::phoneControllerProvider, [this](const call::PhoneState& s) {
    phone_ = s;
    refresh();
  });
  watch(auth::authStateProvider, [this](const auth::AuthState& s) {
    const auto* in = std::get_if<auth::AuthSignedIn>(&s);
    // False for any state other than signed in, which also withdraws the offer to enrol again.
    deviceOnly_ = in && in->deviceOnly;
    // Cleared first, so the address of the former account does not linger when no active account
    // is found.
    server_.clear();
    if (core::AccountServices* services = container().read(core::accountServicesProvider))
      if (const auto account = services->accountList().find(services->activeAccountId())) server_ = account->serverUrl;
    refresh();
  });
}

// The card and the status are rebuilt from the same phone state before the one signal. That signal
// also announces server_ and deviceOnly_, so the sign-in callback must end here too.
void ReadinessScreenState::refresh() {
  card_ = lineCardOf(phone_);
  status_ = lineStatusText(phone_);
  emit lineChanged();
}

void ReadinessScreenState::removeOldDevices() {
  // Refuses a second request both while the list loads and while the dialog is open, so repeated
  // taps cannot start a second load or replace an open dialog.
  if (dialog_ || dialogLoading_) return;
  dialogLoading_ = true;
  emit deviceDialogChanged();
  const call::SipSetupService service = call::SipSetupService::create(container());
  // Success and failure both end in openDeviceDialog, the place where the loading flag is cleared.
  // A failure opens the dialog with no list, which differs from an empty list.
  applyWhileShown(
      loadRemovableDevices(service),
      [this](std::optional<QList<call::SipProfileDevice>> devices) { openDeviceDialog(std::move(devices)); },
      [this](const std::exception_ptr&) { openDeviceDialog(std::nullopt); });
}

void ReadinessScreenState::openDeviceDialog(std::optional<QList<call::SipProfileDevice>> devices) {
  dialogLoading_ = false;
  std::shared_ptr<core::MyDevicesApi> api = call::SipSetupService::create(container()).parts().devices;
  // The callback holds its own share of the API object, so a removal does not depend on the
  // temporary service created above. The dialog is parented to this state, which deletes it if
  // nothing else has.
  dialog_ = new DeviceLimitDialogState(
      std::move(devices), [api](QString id) { return revokeMyDevice(api, std::move(id)); }, this);
  connect(dialog_, &DeviceLimitDialogState::closed, this, [this](bool removed) {
    // The dialog is closed first, and the line is retried just when a device was really removed; a
    // plain dismissal leaves the line alone.
    closeDeviceDialog();
    if (removed) retryLine();
  });
  emit deviceDialogChanged();
}

void ReadinessScreenState::closeDeviceDialog() {
  if (!dialog_) return;
  // Deletion is deferred because this can run inside the dialog's own closed signal, where
  // deleting the sender at once would pull it away beneath the running call.
  dialog_->deleteLater();
  dialog_ = nullptr;
  emit deviceDialogChanged();
}

void ReadinessScreenState::onEnd() {
  if (dialog_) {
    // Disconnected before cancel, so a closed signal sent by the cancel cannot reach the handler
    // and retry the line for a screen that is ending.
    dialog_->disconnect(this);
    dialog_->cancel();
    closeDeviceDialog();
  }
}

void ReadinessScreenState::recheck() {
  if (readiness_.checking) return;
  PushReadinessNotifier& notifier = container().readNotifier(pushReadinessProvider);
  // Runs unawaited; progress and result arrive through the readiness watch, not from this call.
  platform::detach(notifier.refresh(), QStringLiteral("readiness refresh"));
}

void ReadinessScreenState::fix(const QString& fix) {
  // Holds for every fix, the test call included, not just for recheck.
  if (readiness_.checking) return;
  const std::optional<types::ReadinessFix> which = types::fromName<types::ReadinessFix>(fix);
  // A name that matches no member is ignored.
  if (!which) return;
  switch (*which) {
    case types::ReadinessFix::recheck:
      recheck();
      return;
    case types::ReadinessFix::signIn:
      return;  // the page leaves the device-only session through the shell's account actions
    case types::ReadinessFix::microphone:
      // The desktop has no permission to ask: the devices are looked at anew.
      recheck();
      return;
    case types::ReadinessFix::testCall:
      container().readNotifier(pushReadinessProvider).runTestCall();
      return;
    default:
      return;  // the mobile settings pages have no counterpart here
  }
}

QString ReadinessScreenState::checkedAt() const {
  if (!readiness_.checkedAt) return {};
  const QLocale locale;
  return locale.toString(readiness_.checkedAt->date(), QLocale::ShortFormat) + u' ' +
         locale.toString(readiness_.checkedAt->time(), QLocale::ShortFormat);
}

int ReadinessScreenState::blockingCount() const { return blockingIssueCount(readiness_); }

namespace {
// Unknown is not open here: it is listed for the user but not counted as something to fix.
bool openStatus(types::CheckStatus s) { return s == types::CheckStatus::fail || s == types::CheckStatus::warning; }
}  // namespace

QString ReadinessScreenState::summaryTitleKey() const {
  // No report yet reads the same as a report without issues; the tone and the hint follow this
  // rule too, so hasReport is what tells the two apart.
  if (!readiness_.report || readiness_.report->issues.isEmpty()) return QStringLiteral("app.readiness.subtitle.ready");
  return QStringLiteral("app.readiness.fix_count");
}

int ReadinessScreenState::summaryCount() const {
  if (!readiness_.report) return 0;
  const auto& checks = readiness_.report->checks;
  const int open = static_cast<int>(
      std::count_if(checks.begin(), checks.end(), [](const ReadinessCheckResult& c) { return openStatus(c.status); }));
  // Counts checks, not issues: a battery check with three issues adds 1. Reports from
  // evaluateReadiness give each check with issues an open status, so the fallback to the issue
  // count matters just for a report put together otherwise.
  return open > 0 ? open : static_cast<int>(readiness_.report->issues.size());
}

namespace {
// Blocking issues, and whether every one of them is a push-delivery issue.
std::pair<bool, bool> blockingKinds(const ReadinessReport& report) {
  // allPush starts true and is vacuous without a blocking issue, which is why the result joins it
  // with any.
  bool any = false, allPush = true;
  for (types::ReadinessIssue i : report.issues) {
    if (core::issueSeverity(i) != types::Severity::blocking) continue;
    any = true;
    allPush = allPush && isPushDeliveryIssue(i);
  }
  return {any, any && allPush};
}
}  // namespace

QString ReadinessScreenState::summaryTone() const {
  if (!readiness_.report || readiness_.report->issues.isEmpty()) return QStringLiteral("success");
  const auto [blocking, pushOnly] = blockingKinds(*readiness_.report);
  // Blocking issues that all concern push delivery are softened to a warning. With tokenMissing as
  // the sole blocking issue the tone is a warning; one blocking issue of another kind makes it an
  // error.
  return !blocking || pushOnly ? QStringLiteral("warning") : QStringLiteral("error");
}

QString ReadinessScreenState::summaryHintKey() const {
  if (!readiness_.report || readiness_.report->issues.isEmpty()) return {};
  const auto [blocking, pushOnly] = blockingKinds(*readiness_.report);
  // The special hint needs at least one blocking issue; warnings alone get the general one.
  return pushOnly ? QStringLiteral("app.readiness.push_only_hint") : QStringLiteral("app.readiness.fix_hint");
}

namespace {
QVariantMap rowOf(const ReadinessCheckResult& c, const core::PushReadinessInputs& in) {
  QVariantMap row;
  const QString suffix = checkSuffix(c.check);
  row[QStringLiteral("check")] = types::memberName(c.check);
  row[QStringLiteral("status")] = types::memberName(c.status);
  row[QStringLiteral("titleKey")] = QStringLiteral("app.readiness.check.") + suffix;
  QString detail;
  // The last push row says whether a push was ever recorded, whatever its status. Other rows with
  // a fail or warning keep an empty detail, since their issues carry the text.
  if (c.check == types::CheckId::lastPush)
    detail = in.lastPushAt ? QStringLiteral("app.readiness.detail.last_push.at")
                           : QStringLiteral("app.readiness.detail.last_push.never");
  else if (c.status == types::CheckStatus::unknown)
    detail = QStringLiteral("app.readiness.detail.unknown");
  else if (c.status == types::CheckStatus::ok)
    detail = QStringLiteral("app.readiness.detail.") + suffix + QStringLiteral(".ok");
  row[QStringLiteral("detailKey")] = detail;
  QVariantList issues;
  for (types::ReadinessIssue i : c.issues) {
    QVariantMap issue;
    issue[QStringLiteral("issue")] = types::memberName(i);
    // issueTextKey returns its key without the leading "app.", which is added here;
    // pushNotReceived gives app.readiness.issue.push_not_received.
    issue[QStringLiteral("textKey")] = QStringLiteral("app.") + issueTextKey(i);
    const std::optional<types::ReadinessFix> f = issueFix(i);
    issue[QStringLiteral("fix")] = f ? types::memberName(*f) : QString();
    issue[QStringLiteral("fixKey")] = f ? QStringLiteral("app.readiness.fix.") + fixSuffix(*f) : QString();
    issues.append(issue);
  }
  row[QStringLiteral("issues")] = issues;
  return row;
}
}  // namespace

QVariantList ReadinessScreenState::openChecks() const {
  QVariantList rows;
  if (!readiness_.report || !readiness_.inputs) return rows;
  // Two passes put failing and warning rows ahead of the unknown ones while each group keeps the
  // report's order. Rows need the inputs as well as the report, so without either the list is
  // empty.
  for (const ReadinessCheckResult& c : readiness_.report->checks)
    if (openStatus(c.status)) rows.append(rowOf(c, *readiness_.inputs));
  for (const ReadinessCheckResult& c : readiness_.report->checks)
    if (c.status == types::CheckStatus::unknown) rows.append(rowOf(c, *readiness_.inputs));
  return rows;
}

QVariantList ReadinessScreenState::passedChecks() const {
  QVariantList rows;
  if (!readiness_.report || !readiness_.inputs) return rows;
  for (const ReadinessCheckResult& c : readiness_.report->checks)
    if (c.status == types::CheckStatus::ok) rows.append(rowOf(c, *readiness_.inputs));
  return rows;
}

void ReadinessScreenState::retryLine() {
  call::PhoneController& phone = container().readNotifier(call::phoneControllerProvider);
  platform::detach(phone.lineWatch().retryLine(), QStringLiteral("readiness retry"));
}

}  // namespace tarn::notify
