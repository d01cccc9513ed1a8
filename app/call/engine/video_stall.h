#pragma once
// Frozen far-end video: the decoded-frame counter of the call's statistics stands still while
// video is expected. After 2.5 s without progress a key frame is asked for (at most every 3 s)
// and, when the video had moved before, the call is marked stalled; video that never started
// is not called stalled. Times are milliseconds on any monotonic clock.

#include <QtCore/QtGlobal>

#include <optional>

namespace tarn::call {

class VideoStallDetector {
 public:
  static constexpr qint64 kStallAfterMs = 2500;
  static constexpr qint64 kKeyFrameIntervalMs = 3000;

  struct Verdict {
    bool requestKeyFrame = false;
    bool stalled = false;
    bool operator==(const Verdict&) const = default;
  };
  Verdict update(qint64 nowMs, std::optional<qint64> frames, bool expected);

 private:
  std::optional<qint64> lastFrames_;
  qint64 lastProgressAt_ = 0;
  std::optional<qint64> lastKeyFrameRequestAt_;
  bool hadProgress_ = false;
  bool stalled_ = false;
};

}  // namespace tarn::call
