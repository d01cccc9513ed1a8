/*
 * Finds the item a dialog can open over, at once or by waiting for it. The container holds the
 * view as a QPointer, so a lookup copes with one that was never registered or has been destroyed.
 * The wait is a loop of tries: each asks whether to stop, then checks for a context and a router
 * that has left "/", then sleeps until a frame, a registration or a timer wakes it.
 */
#include "app/platform/router/root_view.h"

#include "app/platform/async/deferred.h"
#include "app/platform/async/promise.h"
#include "app/platform/async/subscription.h"
#include "app/platform/router/router.h"

namespace tarn::platform {

const StateProvider<QPointer<RootView>> rootViewProvider(QStringLiteral("rootViewProvider"),
                                                         [](Ref&) { return QPointer<RootView>(); });

QObject* rootViewContext(ProviderContainer& container) {
  const QPointer<RootView> view = container.read(rootViewProvider);
  return view ? view->context() : nullptr;
}

bool rootViewOnScreen(ProviderContainer& container) {
  const QPointer<RootView> view = container.read(rootViewProvider);
  return view && view->context() && view->onScreen();
}

namespace {

// One try's wait: the end of the view's next frame; without a view that draws, its registration
// or one frame period. Resumes on the turn after, never inside the frame's, the timer's or the
// holder's own call.
QCoro::Task<void> endOfNextFrame(ProviderContainer& container, TimerService& timers) {
  Promise<void> done;
  const auto finish = [done] { deferred([done]() mutable { done.resolve(); }); };
  const QPointer<RootView> view = container.read(rootViewProvider);
  QMetaObject::Connection frame;
  QMetaObject::Connection gone;
  Subscription registration;
  Timer limit;
  // The first branch waits at most 500 ms and the second 16 ms, so thirty tries end after about 15
  // s with a view that accepts frame requests and about half a second without one.
  if (view && view->requestFrame()) {
    frame = QObject::connect(view.data(), &RootView::frameEnded, view.data(), finish);
    gone = QObject::connect(view.data(), &QObject::destroyed, finish);
    limit = timers.singleShot(kFrameCeiling, finish);
  } else {
    registration = container.listen(rootViewProvider, [finish](const QPointer<RootView>&) { finish(); });
    limit = timers.singleShot(kFramePeriod, finish);
  }
  co_await done;
  // Without this, finish would stay connected to a view that lives on, and each try would add to
  // it. After the other branch both handles are empty and this does nothing.
  QObject::disconnect(frame);
  QObject::disconnect(gone);
}

bool onAPage(const Router* router) {
  if (!router) return false;
  // "/?tab=calls" is cut to "/" and is not a page; "/chat/5?x=1" is cut to "/chat/5" and is one.
  const QString path = router->location().section(u'?', 0, 0);
  return !path.isEmpty() && path != u"/";
}

}  // namespace

QCoro::Task<QObject*> waitForDialogContext(ProviderContainer& container, QPointer<Router> router, TimerService& timers,
                                           std::function<bool()> stopped) {
  for (int i = 0; i < kDialogContextTries; ++i) {
    if (stopped && stopped()) co_return nullptr;
    if (QObject* context = rootViewContext(container); context && onAPage(router)) co_return context;
    co_await endOfNextFrame(container, timers);
  }
  // The owner may have gone during the last wait, so this is asked once more before the container
  // is read.
  if (stopped && stopped()) co_return nullptr;
  co_return rootViewContext(container);
}

}  // namespace tarn::platform
