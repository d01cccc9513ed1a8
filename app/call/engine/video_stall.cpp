/*
 * Compares each reading of the frame counter with the last one and measures how long it has stood
 * still.
 */
#include "app/call/engine/video_stall.h"

namespace tarn::call {

VideoStallDetector::Verdict VideoStallDetector::update(qint64 nowMs, std::optional<qint64> frames, bool expected) {
  // Forgets everything, so a pause in which no video is expected does not count as standstill
  // later.
  if (!expected || !frames) {
    lastFrames_ = frames;
    lastProgressAt_ = nowMs;
    lastKeyFrameRequestAt_.reset();
    hadProgress_ = false;
    stalled_ = false;
    return {};
  }
  if (!lastFrames_ || *frames < *lastFrames_) {  // a new counter, as with a new peer connection
    lastFrames_ = frames;
    lastProgressAt_ = nowMs;
    return {false, stalled_};
  }
  if (*frames > *lastFrames_) {
    lastFrames_ = frames;
    lastProgressAt_ = nowMs;
    lastKeyFrameRequestAt_.reset();
    hadProgress_ = true;
    stalled_ = false;
    return {};
  }
  // With the last progress at 1000 ms, a reading at 3400 is still quiet, one at 3500 asks for a
  // key frame, and the next request comes at 6500 at the earliest.
  if (nowMs - lastProgressAt_ < kStallAfterMs) return {false, stalled_};
  stalled_ = hadProgress_;
  const bool ask = !lastKeyFrameRequestAt_ || nowMs - *lastKeyFrameRequestAt_ >= kKeyFrameIntervalMs;
  if (ask) lastKeyFrameRequestAt_ = nowMs;
  return {ask, stalled_};
}

}  // namespace tarn::call
