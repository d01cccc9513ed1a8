#pragma once
// The start-at-login switch of the settings hub ("StartAtLoginSwitch"): shows what the login
// item reports (startAtLoginProvider) and hands a toggle to the desktop shell, which re-reads
// the login item afterwards, so a change the system refuses springs back.
// Threading: event loop only.

#include "app/platform/screens/screen_state.h"

namespace tarn::settings {

class StartAtLoginSwitchState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool on READ on NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit StartAtLoginSwitchState(QObject* parent = nullptr);
  ~StartAtLoginSwitchState() override;
  bool on() const { return on_; }
  bool busy() const { return busy_; }
  Q_INVOKABLE void set(bool on);

 signals:
  void changed();

 protected:
  void onStart() override;

 private:
  void finish();
  bool on_ = false;
  bool busy_ = false;
};

}  // namespace tarn::settings
