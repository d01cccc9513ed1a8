#include "app/platform/router/window_frames.h"

#include "app/platform/async/deferred.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace tarn::platform {

void installWindowFrameScheduler(QQuickWindow* window) {
  QPointer<QQuickWindow> target(window);
  setFrameScheduler([target](std::function<void()> step) {
    if (!target || !target->isExposed()) return false;
    auto connection = std::make_shared<QMetaObject::Connection>();
    // frameSwapped may come from the render thread; the step runs on the event loop.
    *connection = QObject::connect(
        target.data(), &QQuickWindow::frameSwapped, target.data(),
        [connection, step] {
          QObject::disconnect(*connection);
          step();
        },
        Qt::QueuedConnection);
    target->update();
    return true;
  });
}

}  // namespace tarn::platform
