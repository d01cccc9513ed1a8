#include "app/platform/router/window_frames.h"

#include "app/platform/async/deferred.h"
#include "app/platform/router/root_view.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace tarn::platform {

namespace {

class WindowRootView final : public RootView {
 public:
  WindowRootView(QQuickWindow* window, QQuickItem* item) : RootView(window), window_(window), item_(item) {
    // frameSwapped may come from the render thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, this, &RootView::frameEnded, Qt::QueuedConnection);
  }
  QObject* context() const override { return item_.data(); }
  bool onScreen() const override {
    return window_ && window_->isVisible() && window_->isExposed() && item_ && item_->isVisible();
  }
  bool requestFrame() override {
    if (!window_ || !window_->isExposed()) return false;
    window_->update();
    return true;
  }

 private:
  QPointer<QQuickWindow> window_;
  QPointer<QQuickItem> item_;
};

}  // namespace

RootView* makeWindowRootView(QQuickWindow* window, QQuickItem* item) { return new WindowRootView(window, item); }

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
