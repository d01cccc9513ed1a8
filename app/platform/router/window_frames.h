#pragma once
// Installs the after-next-frame scheduler of app/platform/async/deferred.h for a window: a
// step runs (queued, on the event loop) after the window's next swapped frame. While the
// window is not exposed, or after it is gone, steps fall back to a plain deferred step.

class QQuickWindow;

namespace tarn::platform {

void installWindowFrameScheduler(QQuickWindow* window);

}  // namespace tarn::platform
