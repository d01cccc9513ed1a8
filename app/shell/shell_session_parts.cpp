/*
 * Connects the session parts that features register with the shell's run. runServices() collects
 * what the parts are built from, start() makes them on the run's container and catches them up,
 * and stop() takes them down. In between, tellSession() compares the sign-in state with the
 * account the parts last heard of and reports only the difference.
 */
#include "app/shell/shell_session_parts.h"

#include "app/auth/auth_controller.h"
#include "app/core/accounts/account_services.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"
#include "app/shell/app_shell.h"
#include "app/shell/links.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_status.h"

#include <utility>

#include <QtCore/QPointer>

namespace tarn::shell {

ShellSessionParts::ShellSessionParts(AppShell& shell) : shell_(shell) {}

ShellSessionParts::~ShellSessionParts() { stop(); }

RunServices ShellSessionParts::runServices(std::optional<QUrl> launchLink) const {
  RunServices run;
  run.accounts = &shell_.accountServices();
  run.offline = &shell_.status()->offline();
  run.auth = &shell_.auth();
  run.signIn = &shell_.signInState();
  run.keepAlive = shell_.keepAlive();
  run.launchLink = std::move(launchLink);
  // A part may call listenAppLinks after the hub is gone; it then gets a function that does
  // nothing.
  const QPointer<LinkHub> hub(&shell_.navigation()->links());
  run.listenAppLinks = [hub](std::function<void(const QUrl&)> listener) -> std::function<void()> {
    if (!hub) return [] {};
    const QMetaObject::Connection c = QObject::connect(hub.data(), &LinkHub::appLink, hub.data(), listener);
    return [c] { QObject::disconnect(c); };
  };
  return run;
}

std::vector<platform::Override> featureOverrides(const RunServices& run) {
  std::vector<platform::Override> overrides;
  for (const SessionPartEntry& entry : FeatureRegistry::instance().run().sessionParts()) {
    if (!entry.overrides) continue;
    for (platform::Override& o : entry.overrides(run)) overrides.push_back(std::move(o));
  }
  return overrides;
}

void ShellSessionParts::start(platform::ProviderContainer& container, const RunServices& run) {
  for (const SessionPartEntry& entry : FeatureRegistry::instance().run().sessionParts()) {
    // A feature may register overrides without a part, and make may also decline by returning
    // null, so parts_ can be shorter than the registry's list.
    if (!entry.make) continue;
    if (std::unique_ptr<SessionPart> part = entry.make(container, run)) parts_.push_back(std::move(part));
  }
  // A session restored, or a window shown, before the container came is told now.
  if (account_)
    for (const auto& part : parts_) part->signedIn(*account_);
  if (shell_.windowShown())
    for (const auto& part : parts_) part->windowShown();
  lifecycle_ = platform::AppLifecycleHub::instance().observe([this](platform::AppLifecycle state) {
    for (const auto& part : parts_) part->lifecycleChanged(state);
  });
}

void ShellSessionParts::stop() {
  // Ended first because its callback walks parts_, which the loop below is taking apart.
  lifecycle_ = {};
  // Later parts may use what earlier ones started: they go first.
  while (!parts_.empty()) parts_.pop_back();
}

void ShellSessionParts::tellWindowShown() {
  for (const auto& part : parts_) part->windowShown();
}

std::vector<platform::Promise<void>> ShellSessionParts::startupWaits() const {
  std::vector<platform::Promise<void>> waits;
  for (const auto& part : parts_)
    if (std::optional<platform::Promise<void>> wait = part->startupWait()) waits.push_back(std::move(*wait));
  return waits;
}

// Switching from account A to B: the passing signed-out state returns early and account_ stays A,
// then B arrives and the parts hear accountSwitched(B). Before start() there are no parts to tell,
// but account_ is still recorded so that start() can report it.
void ShellSessionParts::tellSession() {
  const auth::AuthState& state = shell_.auth().state();
  if (!auth::hasUserSession(state)) {
    // A switch passes through a signed-out state on its way to the other account: the parts
    // hear of the switch when it lands, or of the end if it lands signed out.
    if (const auto* out = std::get_if<auth::AuthSignedOut>(&state); out && out->switching) return;
    // Clears the account and tests the old value in one step, so a repeated signed-out state tells
    // the parts nothing.
    if (!std::exchange(account_, std::nullopt)) return;
    for (const auto& part : parts_) part->signedOut();
    return;
  }
  // A session without an active id is recorded as an empty string, which still differs from no
  // session.
  const QString account = shell_.accountServices().activeAccountId().value_or(QString());
  if (account_ == account) return;
  const bool switched = account_.has_value();
  // Stored before the parts are told, so a nested call for the same account returns at the check
  // above.
  account_ = account;
  for (const auto& part : parts_) {
    if (switched)
      part->accountSwitched(account);
    else
      part->signedIn(account);
  }
}

}  // namespace tarn::shell
