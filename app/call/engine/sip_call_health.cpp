/*
 * Reads the media statistics on two timers and turns them into call state and repairs. The quality
 * sample grades the growth of the packet counters. The health tick feeds a monitor whose verdict
 * sets the reconnecting state and may restart the capture or ICE, and then looks for frozen video.
 * Each task has its own running flag, so a slow read is not overlapped by the next tick. A restart
 * asked for by the far end joins the same path and counts against the same limit.
 */
#include "app/call/engine/sip_call_health.h"

#include "app/call/engine/sip_call.h"
#include "app/call/engine/sip_call_parts.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"

#include <algorithm>

namespace tarn::call {

using sip::SessionState;
using namespace detail;

void SipCallHealth::start() {
  if (!qualityTimer_.isActive())
    qualityTimer_ = call_.engine_.timers().periodic(
        SipCall::kQualityInterval, [this] { platform::detach(sampleQuality(), QStringLiteral("quality sample")); });
  if (!healthTimer_.isActive())
    healthTimer_ = call_.engine_.timers().periodic(
        SipCall::kHealthInterval, [this] { platform::detach(healthTick(), QStringLiteral("media health")); });
}

void SipCallHealth::stop() {
  // Cancelling stops new ticks only. A task already waiting for statistics resumes and returns at
  // its closed_ check once the call is closed.
  qualityTimer_.cancel();
  healthTimer_.cancel();
}

QCoro::Task<void> SipCallHealth::sampleQuality() {
  if (call_.closed_ || sampling_ || call_.info_.state != CallState::active || !call_.media_) co_return;
  auto self = call_.shared_from_this();
  sampling_ = true;
  QCoro::Task<std::optional<MediaStats>> reading = platform::valueOrNothing(
      [&] { return call_.media_->stats(); }, "call.engine", "call statistics not read; the sample is skipped");
  const std::optional<MediaStats> read = co_await std::move(reading);
  // Cleared before the checks below, so a failed read does not block later samples.
  sampling_ = false;
  if (call_.closed_ || !read) co_return;
  const MediaStats& st = *read;
  // Counters start again with a new peer connection: a drop counts as no growth.
  const auto grow = [](qint64 now, qint64& prev) {
    const qint64 d = std::max<qint64>(0, now - prev);
    // Moved on a drop as well: from 5000 to 40 the growth is 0, and the next reading of 290 gives
    // 250.
    prev = now;
    return d;
  };
  const qint64 received = grow(st.packetsReceived, prevReceived_);
  const qint64 lost = grow(st.packetsLost, prevLost_);
  const qint64 sent = grow(st.packetsSent, prevSent_);
  const qint64 remoteLost = grow(st.remotePacketsLost, prevRemoteLost_);
  // While the media reconnects the grade is poor whatever the counters say.
  const CallQuality grade = call_.info_.mediaReconnecting
                                ? CallQuality::poor
                                : sip::gradeCallQuality(st.jitter, lost, received, st.roundTripTime, sent, remoteLost,
                                                        call_.engine_.thresholds());
  // With 190 received and 10 lost the share is 10 / 200 = 0.05. Below 20 packets it counts as 0,
  // so one loss among three packets does not read as a third of the audio. The MOS uses the worse
  // direction.
  const double inbound = received + lost >= 20 ? double(lost) / double(received + lost) : 0;
  const double outbound = sent + remoteLost >= 20 ? double(remoteLost) / double(sent + remoteLost) : 0;
  const double mos = sip::estimateMos(st.jitter, st.roundTripTime, std::max(inbound, outbound));
  // An unknown grade keeps the last known quality and MOS on show.
  if (grade == CallQuality::unknown || (grade == call_.info_.quality && call_.info_.mos == mos)) co_return;
  call_.change(changeOf([&](CallInfoChange& c) {
    c.quality = grade;
    c.mos = mos;
  }));
}

QCoro::Task<void> SipCallHealth::healthTick() {
  if (call_.closed_ || healthRunning_ || !call_.media_ || call_.dialog_->state() != SessionState::confirmed) co_return;
  auto self = call_.shared_from_this();
  // On hold or during a renegotiation audio may rightly stop, so silence then is no sign of a
  // stall.
  const bool paused = call_.info_.state != CallState::active || call_.info_.held || call_.info_.remoteHeld ||
                      call_.renegotiation_.running();
  healthRunning_ = true;
  QCoro::Task<std::optional<MediaStats>> reading =
      platform::valueOrNothing([&] { return call_.media_->stats(); }, "call.engine",
                               "call statistics not read; the health check waits for the next tick");
  const std::optional<MediaStats> read = co_await std::move(reading);
  healthRunning_ = false;
  if (call_.closed_ || !read) co_return;
  // Audio that never flowed both ways (a statistics report without it, say) is not judged: the
  // connect watchdog covers a path that never came up.
  if (read->packetsSent > 0 && read->packetsReceived > 0) audioFlowed_ = true;
  const sip::MediaHealth verdict = healthMonitor_.evaluate(call_.engine_.clock().monotonic().count(),
                                                           read->toQualitySample(), paused || !audioFlowed_);
  // A stall seen before the pause would otherwise stay on show, since applyHealth ignores baseline
  // verdicts. If a recovery is running, the reconnecting state belongs to it and is left alone.
  if (paused && weak_) {
    weak_ = false;
    healthySince_.reset();
    if (!call_.recovery_.recovering() && call_.info_.mediaReconnecting)
      call_.change(changeOf([&](CallInfoChange& c) {
        c.mediaReconnecting = false;
        c.weakSide = MediaWeakSide::unknown;
      }));
  }
  applyHealth(verdict);
  checkVideoStall(*read);
}

void SipCallHealth::applyHealth(const sip::MediaHealth& verdict) {
  if (verdict.baseline || call_.closed_) return;
  const platform::Millis now = call_.engine_.clock().monotonic();
  if (verdict.stalled) {
    healthySince_.reset();
  } else {
    if (!healthySince_) healthySince_ = now;
    // The restart count is forgiven only after an unbroken healthy stretch of kHealthyReset. One
    // stalled verdict starts the stretch again, so audio that comes and goes does not earn new
    // restarts.
    if (now - *healthySince_ >= SipCall::kHealthyReset) stallRestarts_ = 0;
  }
  weak_ = verdict.stalled;
  const MediaWeakSide side = verdict.stalled ? verdict.weak : MediaWeakSide::unknown;
  // Either source keeps the call reconnecting: a healthy verdict does not clear it while a
  // recovery still runs.
  const bool reconnecting = verdict.stalled || call_.recovery_.recovering();
  if (reconnecting != call_.info_.mediaReconnecting || side != call_.info_.weakSide)
    call_.change(changeOf([&](CallInfoChange& c) {
      c.mediaReconnecting = reconnecting;
      c.weakSide = side;
    }));
  // The microphone's track starts sending again when it is turned off and back on.
  if (verdict.refresh && call_.media_) call_.media_->audio().restartCapture(call_.info_.muted);
  if (verdict.restart) stallRestart();
}

void SipCallHealth::checkVideoStall(const MediaStats& stats) {
  if (call_.closed_) return;
  // Frames are expected only from a far end that is sending video in an active call, with neither
  // side on hold, no renegotiation and no room.
  const bool expected = call_.info_.remoteVideo && call_.info_.state == CallState::active && !call_.info_.remoteHeld &&
                        !call_.info_.held && !call_.renegotiation_.running() && !call_.info_.room;
  const VideoStallDetector::Verdict v =
      videoStall_.update(call_.engine_.clock().monotonic().count(), stats.framesDecoded, expected);
  if (v.stalled != call_.info_.remoteVideoStalled)
    call_.change(changeOf([&](CallInfoChange& c) { c.remoteVideoStalled = v.stalled; }));
  // Detached so that the health tick does not wait for the far end's answer to the INFO.
  if (v.requestKeyFrame) platform::detach(requestKeyFrame(), QStringLiteral("key frame request"));
}

void SipCallHealth::stallRestart() {
  // At the limit nothing more is tried until applyHealth has set the count back to 0.
  if (call_.closed_ || call_.dialog_->state() != SessionState::confirmed ||
      stallRestarts_ >= SipCall::kMaxStallRestarts)
    return;
  ++stallRestarts_;
  // The monitor starts afresh, so samples from before the restart do not count against the new
  // path.
  healthMonitor_.reset();
  call_.recovery_.restartIce(true);
}

void SipCallHealth::onRemoteIceRestartRequest() {
  if (call_.closed_ || call_.info_.state != CallState::active) return;
  // The far end hears what our own counters may not show, so its word sets weak_ directly. The
  // next verdict that is not a baseline replaces it.
  weak_ = true;
  healthySince_.reset();
  if (!call_.info_.mediaReconnecting || call_.info_.weakSide != MediaWeakSide::local)
    call_.change(changeOf([&](CallInfoChange& c) {
      c.mediaReconnecting = true;
      c.weakSide = MediaWeakSide::local;
    }));
  stallRestart();
}

QCoro::Task<void> SipCallHealth::requestKeyFrame() {
  auto self = call_.shared_from_this();
  if (call_.closed_) co_return;
  QCoro::Task<bool> sending = stepRan(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<sip::SipMessage> sent = call_.dialog_->sendInfo(QString::fromLatin1(kMediaControlXmlType),
                                                                    QString::fromLatin1(kKeyFrameRequestBody));
        co_await std::move(sent);
      },
      "key frame request not sent");
  // The result is dropped: a request that fails leaves the call as it is.
  co_await std::move(sending);
}

}  // namespace tarn::call
