/*
 * Applies the crash-report choice to the running app first and then stores it in the background.
 * The switch does not set its own value on a toggle: set() changes the provider, and the watch
 * from onStart brings the new value back.
 */
#include "app/settings/prefs/crash_reports_switch.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/crash/crash_reporting.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/screens/screen_states.h"

#include <QtCore/QDebug>

namespace tarn::settings {

void setCrashOptIn(platform::ProviderContainer& c, bool on) {
  c.readNotifier(core::crashOptInProvider).setState(on);
  core::AccountServices* services = c.read(core::accountServicesProvider);
  // Without account services the choice still holds in the provider, but nothing is written.
  if (!services) return;
  core::SecureStore* store = &services->secureStore();
  // The store and the value are passed as parameters, not captured: a coroutine copies its
  // parameters into its frame, while captures would die with the temporary lambda at the end of
  // this statement.
  platform::detach(
      [](core::SecureStore* s, QString value) -> QCoro::Task<void> {
        QCoro::Task<bool> writing = platform::stepOrNote(
            [&] {
              return s->write(QString::fromLatin1(core::kCrashOptInKey), std::optional<QString>(std::move(value)));
            },
            "settings", "the crash-report choice was not stored; it holds until the app ends");
        co_await std::move(writing);
      }(store, on ? QStringLiteral("1") : QStringLiteral("0")),
      QStringLiteral("[settings] crash-report choice"));
}

CrashReportsSwitchState::CrashReportsSwitchState(QObject* parent)
    : ScreenState(QStringLiteral("CrashReportsSwitch"), parent) {}

CrashReportsSwitchState::~CrashReportsSwitchState() { end(); }

void CrashReportsSwitchState::onStart() {
  watch(core::crashOptInProvider, [this](bool on) {
    if (on == on_) return;
    on_ = on;
    emit changed();
  });
}

void CrashReportsSwitchState::set(bool on) {
  if (isShown()) setCrashOptIn(container(), on);
}

}  // namespace tarn::settings

TARN_SCREEN_STATE(CrashReportsSwitch) { return new tarn::settings::CrashReportsSwitchState(); }
