/*
 * Handles a call's microphone, audio devices and key tones on the engine and peer connection of
 * its WebRtcMediaSession. Each object registers itself in a shared list while it lives, which lets
 * a device change reach all open sessions. Tones are queued through a chain of promises, each call
 * waiting for the one before.
 */
#include "app/call/media/session_audio.h"

#include "app/call/media/media_session.h"
#include "app/call/media/media_session_steps.h"

#include "app/platform/async/outcome.h"

#include <algorithm>

namespace tarn::call {

namespace pm = platform::media;
using namespace detail;

SessionAudio::SessionAudio(WebRtcMediaSession& session, pm::MediaStream microphone)
    : session_(session), microphone_(std::move(microphone)) {
  // Starts resolved, so the first tones have nothing to wait for.
  dtmfTail_.resolve();
  openSessions().append(this);
}

SessionAudio::~SessionAudio() { openSessions().removeAll(this); }

QList<SessionAudio*>& SessionAudio::openSessions() {
  static QList<SessionAudio*> sessions;
  return sessions;
}

bool SessionAudio::microphoneMissing() const {
  const QList<pm::TrackPtr> tracks = microphone_.audioTracks();
  return std::any_of(tracks.cbegin(), tracks.cend(), [](const pm::TrackPtr& t) { return t->silent(); });
}

// ---- devices ----

bool SessionAudio::setAudioOutput(const QString& deviceId) {
  return !session_.closed_ && session_.engine_->selectAudioOutput(deviceId);
}

int SessionAudio::setAudioOutputOfOpenSessions(const QString& deviceId) {
  int moved = 0;
  // Walks a copy, so the loop doesn't depend on the shared list staying unchanged.
  for (SessionAudio* s : QList<SessionAudio*>(openSessions()))
    if (s->setAudioOutput(deviceId)) ++moved;
  return moved;
}

bool SessionAudio::setAudioInput(const QString& deviceId) {
  if (session_.closed_ || !session_.engine_) return false;
  const bool moved = session_.engine_->selectAudioInput(deviceId);
  if (moved) session_.notifyChanged();  // a microphone that was missing may be back
  return moved;
}

int SessionAudio::setAudioInputOfOpenSessions(const QString& deviceId) {
  int moved = 0;
  for (SessionAudio* s : QList<SessionAudio*>(openSessions()))
    if (s->setAudioInput(deviceId)) ++moved;
  return moved;
}

// ---- mute and tones ----

void SessionAudio::setMuted(bool muted) {
  for (const auto& t : microphone_.tracks)
    if (t->enabled() == muted) t->setEnabled(!muted);
}

// Switches every track off first, so an unmuted one really goes off and on again, while a muted
// one stays off.
void SessionAudio::restartCapture(bool muted) {
  for (const auto& t : microphone_.tracks) t->setEnabled(false);
  setMuted(muted);
}

QCoro::Task<void> SessionAudio::sendDtmf(QString tones, std::optional<int> toneDurationMs) {
  const platform::Promise<void> previous = dtmfTail_;
  platform::Promise<void> mine;
  // Takes its place in the queue before the first wait, so a call made meanwhile lines up behind
  // this one.
  dtmfTail_ = mine;
  QCoro::Task<bool> waiting =
      awaitedOrSkipped("waiting for the earlier tones", [previous]() -> QCoro::Task<void> { co_await previous; });
  co_await std::move(waiting);
  // The failure is caught as an outcome so that mine is resolved either way; otherwise all later
  // tones would wait forever. It is rethrown at the end.
  QCoro::Task<platform::Outcome<void>> sending = platform::outcomeOf([&]() -> QCoro::Task<void> {
    // Checked after the wait, during which the session may have closed.
    if (session_.closed_ || !session_.current_) co_return;
    const int duration = std::clamp(toneDurationMs.value_or(160), 160, 2000);
    if (!session_.current_->dtmf().insertDtmf(tones, duration, 80)) co_return;
    qint64 total = 40;
    // Estimates the playing time: "1,2" at 160 ms takes 40 + 240 + 2000 + 240 = 2520 ms.
    for (QChar c : tones) total += c == u',' ? 2000 : duration + 80;
    QCoro::Task<bool> playing = session_.factory_->timers().wait(std::chrono::milliseconds(total));
    co_await std::move(playing);
  });
  const platform::Outcome<void> sent = co_await std::move(sending);
  mine.resolve();
  if (!sent) std::rethrow_exception(sent.failure());
}

}  // namespace tarn::call
