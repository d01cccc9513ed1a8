#pragma once
// The application's lifecycle as the hooks receive it (the app lock, the call host, the
// dialer's clipboard check, push-to-talk and integration views on return). AppLifecycleHub is
// the one place they observe: it follows Qt's application state, and a screen observes it
// through ScreenState::observeLifecycle, so the registration ends with the screen.
// Threading: event loop only.

#include "app/platform/async/subscription.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QWindow>

#include <functional>

namespace tarn::platform {

enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

// Qt's application state as a lifecycle state.
AppLifecycle lifecycleOf(Qt::ApplicationState state);
// What the hooks hear on the desktop: a window that lost the focus is still in front of the
// user (no pause, no lock, no resume on its return); only a hidden or minimised window is away.
AppLifecycle desktopLifecycle(Qt::ApplicationState state, QWindow::Visibility window);

class AppLifecycleHub : public QObject {
  Q_OBJECT
 public:
  // Follows the running QGuiApplication (when there is one) from its first use.
  static AppLifecycleHub& instance();
  explicit AppLifecycleHub(QObject* parent = nullptr);

  AppLifecycle current() const { return current_; }
  // The app's main window: its being hidden or minimised is what sends the app away.
  void followWindow(QWindow* window);
  // Calls `hook` with every later change until the subscription ends.
  [[nodiscard]] Subscription observe(std::function<void(AppLifecycle)> hook);
  // A new lifecycle state (from Qt, or a test); the same state twice is told once.
  void post(AppLifecycle state);

 signals:
  void changed(tarn::platform::AppLifecycle state);

 private:
  void follow();

  AppLifecycle current_ = AppLifecycle::resumed;
  Qt::ApplicationState appState_ = Qt::ApplicationActive;
  QPointer<QWindow> window_;
};

}  // namespace tarn::platform
