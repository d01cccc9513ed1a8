#pragma once
// A root view without a window for the services that wait for one: a context object that can
// come and go, a shown flag, and frames that end when the test says so, or on the next turn of
// the event loop (`framesRun`, a window that keeps drawing).
#include "app/platform/async/deferred.h"
#include "app/platform/router/root_view.h"

#include <memory>

namespace tarn::test {

class FakeRootView final : public platform::RootView {
 public:
  explicit FakeRootView(bool framesRun = false) : framesRun(framesRun) {}
  std::unique_ptr<QObject> item = std::make_unique<QObject>();
  bool shown = true;
  bool framesRun;
  int framesAsked = 0;

  QObject* context() const override { return item.get(); }
  bool onScreen() const override { return shown; }
  bool requestFrame() override {
    if (!shown) return false;
    ++framesAsked;
    if (framesRun) platform::deferred(this, [this] { endFrame(); });
    return true;
  }
  void endFrame() { emit frameEnded(); }
};

}  // namespace tarn::test
