#pragma once
// The call engine's place in screen tests: records what the screens ask it to dial.
#include "app/call/phone/call_placer.h"

#include <QtCore/QStringList>

namespace tarn::test {

class RecordingPlacer : public recents::CallPlacer {
 public:
  // How a video call stands in `dialled`: the bare number, or the number followed by " video".
  enum class Video { apart, marked };
  explicit RecordingPlacer(Video video = Video::apart) : video_(video) {}
  QStringList dialled;
  // The numbers dialled with video, when they stand apart.
  QStringList videoDialled;
  bool ready() const override { return true; }
  QStringList callIds() const override { return {}; }
  bool hasActionError() const override { return false; }
  QCoro::Task<void> dial(QString number, bool video) override {
    if (video && video_ == Video::marked) {
      dialled.append(number + QStringLiteral(" video"));
    } else {
      dialled.append(number);
      if (video) videoDialled.append(number);
    }
    co_return;
  }
  QCoro::Task<void> hangUp(QString) override { co_return; }

 private:
  Video video_;
};

}  // namespace tarn::test
