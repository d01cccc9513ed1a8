#pragma once
// A test's camera whose picture can change while the app runs: one camera that faces the user,
// whose source is made from `shown` at each opening (a still picture of a code, a test pattern).
#include "app/platform/camera/camera.h"

#include <memory>

namespace tarn::test {

class ShownCamera final : public platform::camera::CameraBackend {
 public:
  std::shared_ptr<platform::camera::CameraBackend> shown = platform::camera::describedCamera(
      QStringLiteral("Camera"), QStringLiteral("videotestsrc is-live=true pattern=white"), {});
  QList<platform::camera::CameraInfo> cameras() override {
    return {{QStringLiteral("0"), QStringLiteral("Camera"), true}};
  }
  GstElement* makeSource(const platform::camera::CameraInfo&) override {
    return shown->makeSource(shown->cameras().first());
  }
  QString microphone() const override { return {}; }
};

}  // namespace tarn::test
