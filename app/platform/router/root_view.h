#pragma once
// The window's root view as the services below the shell see it: the item a dialog or sheet
// opens over (the root navigator's context), whether it is on screen, and the end of its frames.
// The host registers its view in the run's container (rootViewProvider) once the window is made;
// until then, and after the view is gone, the holder is null.
//
// waitForDialogContext(...) is the wait of a service that must ask the user something: up to 30
// tries, the context once it exists and the router has left "/" for a page, between tries the end
// of the view's next frame. Before any view is registered (a link handled during start-up) a try
// waits for the registration, or one frame period on the timers when it does not come; a view
// whose window is hidden draws no frames, so a try then waits one frame period too. After the
// last try: whatever context the view has then, possibly none.
// Threading: event loop only.

#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::platform {

class Router;

class RootView : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The item dialogs open over; null once it is gone.
  virtual QObject* context() const = 0;
  // Its window is shown and the item visible.
  virtual bool onScreen() const = 0;
  // Asks for a frame; frameEnded follows once it is drawn. False when none will come (the window
  // is hidden).
  virtual bool requestFrame() = 0;

 signals:
  void frameEnded();
};

extern const StateProvider<QPointer<RootView>> rootViewProvider;

// The registered view's context, or null.
QObject* rootViewContext(ProviderContainer& container);
// A context exists and its window is on screen.
bool rootViewOnScreen(ProviderContainer& container);

inline constexpr int kDialogContextTries = 30;
inline constexpr Millis kFramePeriod{16};
// A frame asked of a shown window that never comes (the window hidden meanwhile) ends a try
// after this long.
inline constexpr Millis kFrameCeiling{500};

// `stopped` (may be empty) ends the wait with none at the next try; it is asked before the
// container is read again, so a wait whose owner is gone touches nothing.
QCoro::Task<QObject*> waitForDialogContext(ProviderContainer& container, QPointer<Router> router, TimerService& timers,
                                           std::function<bool()> stopped = {});

}  // namespace tarn::platform
