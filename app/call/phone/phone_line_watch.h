#pragma once
// PhoneLineWatch: the phone's watch over its line's registration (PhoneController::lineWatch()).
// It turns registration outcomes into line problems with a short detail, renews refused
// credentials (at once the first time, then after growing waits), marks a registration still
// under way after its watchdog, reconnects every line on a network change, and runs the line
// problem card's retry and the keypad's manual refresh.
//
// Threading: event loop only. Its timers belong to one start of the phone: the phone's start
// generation makes the results of a superseded start fall away.

#include "app/call/engine/call_records.h"
#include "app/platform/async/clock.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::call {

class PhoneController;

class PhoneLineWatch {
 public:
  // A registration still under way this long shows the line as unreachable.
  static constexpr platform::Millis kRegistrationWatchdog{25000};
  // Waits before the n-th repair of refused credentials; the last one repeats.
  static constexpr platform::Millis kReprovisionDelays[] = {platform::Millis(0), platform::Millis(15000),
                                                            platform::Millis(60000), platform::Millis(300000),
                                                            platform::Millis(900000)};
  static constexpr platform::Millis kRefreshOutcomeWait{10000};

  explicit PhoneLineWatch(PhoneController& phone) : phone_(phone) {}

  // A line problem with its detail and the attempt's time; "unreachable" without any network
  // reads "offline". A registered line is never marked.
  void reportSetupProblem(LineProblem problem, const QString& detail);
  // The line-problem card's retry: a fresh attempt now (registering again when set up, else a
  // new start with the last start's sign-in kind), watched by the registration watchdog.
  QCoro::Task<void> retryLine();
  // The keypad's manual refresh: while set up, every line registers again (a failure reads as
  // failed/server) and the active line's outcome is awaited, at most 10 s while it registers;
  // otherwise the state's registration as it is.
  QCoro::Task<RegistrationStatus> refreshRegistration();
  // The registrar refused the credentials, the identity or the user: repair and register again.
  QCoro::Task<void> reprovision(quint64 generation, RegistrationError error);
  QCoro::Task<void> reRegister(quint64 generation);

 private:
  friend class PhoneController;
  // A start or a retry begins: the repairs start over and the watchdog watches the new attempt.
  void restart();
  // The phone stopped: nothing is repaired or watched any more.
  void cancel();
  void onRegistration(const RegistrationStatus& status);
  void onNetworkChange();
  void scheduleReprovision(RegistrationError error);
  void startRegistrationWatchdog();

  PhoneController& phone_;
  int reprovisionAttempts_ = 0;
  platform::Timer reprovisionTimer_;
  platform::Timer watchdog_;
};

}  // namespace tarn::call
