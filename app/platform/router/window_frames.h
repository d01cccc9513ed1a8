#pragma once
// Installs the after-next-frame scheduler of app/platform/async/deferred.h for a window: a
// step runs (queued, on the event loop) after the window's next swapped frame. While the
// window is not exposed, or after it is gone, steps fall back to a plain deferred step.
// makeWindowRootView gives the window's root view for rootViewProvider: `item` is what dialogs
// open over, the frames are the window's; the view belongs to the window.

class QQuickItem;
class QQuickWindow;

namespace tarn::platform {

class RootView;

void installWindowFrameScheduler(QQuickWindow* window);
RootView* makeWindowRootView(QQuickWindow* window, QQuickItem* item);

}  // namespace tarn::platform
