#pragma once
// The crash-report switch of the settings hub ("CrashReportsSwitch"): the opt-in as the run
// holds it, and setCrashOptIn, which applies the choice at once and stores it under
// "velk.crash_opt_in" ("1" or "0"); a failing write is logged and the choice holds for the run.
// Threading: event loop only.

#include "app/platform/screens/screen_state.h"

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::settings {

void setCrashOptIn(platform::ProviderContainer& container, bool on);

class CrashReportsSwitchState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool on READ on NOTIFY changed)

 public:
  explicit CrashReportsSwitchState(QObject* parent = nullptr);
  ~CrashReportsSwitchState() override;
  bool on() const { return on_; }
  Q_INVOKABLE void set(bool on);

 signals:
  void changed();

 protected:
  void onStart() override;

 private:
  bool on_ = false;
};

}  // namespace tarn::settings
