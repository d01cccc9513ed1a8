#pragma once
// The state objects of the root chain's layers that keep something of their own today:
// RootObserverScope registers with the app's lifecycle (its observers come with the features
// that need them) and CallHost follows whether the application is in the background (the call
// engine's camera-request notices read it); the tray's layer, TrayHost, is the desktop's. The
// other layers declare their states with their kept values only until their subsystems bring the
// factories. Threading: event loop only.

#include "app/platform/screens/screen_state.h"

namespace tarn::platform {
class AppLifecycleHub;
}

namespace tarn::shell {

class RootObserverScopeState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QString lifecycle READ lifecycleName NOTIFY lifecycleChanged)
 public:
  explicit RootObserverScopeState(platform::AppLifecycleHub* hub = nullptr, QObject* parent = nullptr);
  ~RootObserverScopeState() override;
  platform::AppLifecycle lifecycle() const { return lifecycle_; }
  QString lifecycleName() const;

 signals:
  void lifecycleChanged();

 protected:
  void onStart() override;

 private:
  platform::AppLifecycleHub* hub_;
  platform::AppLifecycle lifecycle_ = platform::AppLifecycle::resumed;
};

class CallHostState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool inBackground READ inBackground NOTIFY backgroundChanged)
 public:
  explicit CallHostState(platform::AppLifecycleHub* hub = nullptr, QObject* parent = nullptr);
  ~CallHostState() override;
  bool inBackground() const { return kept(QStringLiteral("inBackground")).toBool(); }

 signals:
  // Only when the flag changed: the camera-request notices run their step then.
  void backgroundChanged();

 protected:
  void onStart() override;

 private:
  platform::AppLifecycleHub* hub_;
};

}  // namespace tarn::shell
