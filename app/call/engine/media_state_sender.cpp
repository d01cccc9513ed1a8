/*
 * Tells the peer of a call about our own mute and camera state, and decodes bodies of the same
 * form. update() stores the wanted state and arms a timer; step() then encodes it, sends it and
 * acts on the outcome. desired_ is what the peer should know and acknowledged_ what it last
 * accepted, and nothing is sent while the two are equal. An unsupported outcome disables the
 * sender for good.
 */
#include "app/call/engine/media_state_sender.h"
#include "app/platform/async/handled_failure.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::call {

QString normalizedContentType(const QString& contentType) {
  return contentType.section(u';', 0, 0).trimmed().toLower();
}

QString encodeMediaState(const MediaState& state) {
  const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("{\"event\":\"media-state\",\"muted\":") + flag(state.muted) +
         QStringLiteral(",\"video_off\":") + flag(state.videoOff) + u'}';
}

std::optional<MediaState> parseMediaState(const QString& body) {
  if (body.isEmpty()) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  if (o.value(u"event") != QStringLiteral("media-state") || !o.value(u"muted").isBool()) return std::nullopt;
  MediaState s;
  s.muted = o.value(u"muted").toBool();
  // A missing or non-boolean video_off counts as camera on: {"event":"media-state","muted":true}
  // gives muted true and videoOff false.
  s.videoOff = o.value(u"video_off").isBool() && o.value(u"video_off").toBool();
  return s;
}

MediaStateSendOutcome mediaStateOutcome(int status, bool hasRetryAfter) {
  if (status >= 200 && status < 300) return MediaStateSendOutcome::accepted;
  // Has to stand before the plain 503 check: with Retry-After a 503 is rateLimited, which step()
  // does not retry, without it transient. A status not named here, such as 415, becomes
  // unsupported and silences the sender.
  if (status == 503 && hasRetryAfter) return MediaStateSendOutcome::rateLimited;
  if (status == 408 || status == 503) return MediaStateSendOutcome::transient;
  return MediaStateSendOutcome::unsupported;
}

MediaStateSender::MediaStateSender(Send send, CanSend canSend, platform::TimerService& timers)
    : send_(std::move(send)), canSend_(std::move(canSend)), timers_(timers) {}

MediaStateSender::~MediaStateSender() { *alive_ = false; }

void MediaStateSender::update(const MediaState& state) {
  if (closed_ || desired_ == state) return;
  desired_ = state;
  retried_ = false;
  if (!disabled_) schedule(kDebounce);
}

void MediaStateSender::flushNow() {
  if (closed_ || disabled_ || !desired_) return;
  // Forgetting the acknowledgement makes step() send a state the peer has already accepted;
  // resendIfChanged() keeps it and so sends only a difference.
  acknowledged_.reset();
  retried_ = false;
  schedule(platform::Millis(0));
}

void MediaStateSender::resendIfChanged() {
  if (closed_ || disabled_ || !desired_ || desired_ == acknowledged_) return;
  schedule(platform::Millis(0));
}

void MediaStateSender::close() {
  closed_ = true;
  timer_.cancel();
}

void MediaStateSender::schedule(platform::Millis delay) {
  timer_ = timers_.singleShot(delay, [this] { platform::detach(step(), QStringLiteral("media state")); });
}

QCoro::Task<void> MediaStateSender::step() {
  if (closed_ || disabled_) co_return;
  if (inFlight_) {
    // The step() that is waiting for its reply finds dirty_ afterwards and schedules another
    // round, which reads the newest desired_.
    dirty_ = true;
    co_return;
  }
  if (!desired_ || desired_ == acknowledged_ || !canSend_()) co_return;
  // The sender may be destroyed during the await. This copy keeps the flag alive, so the resumed
  // coroutine can check it before touching a member.
  const std::shared_ptr<bool> alive = alive_;
  inFlight_ = true;
  const MediaState sent = *desired_;
  QCoro::Task<MediaStateSendOutcome> sending =
      platform::valueOr([&] { return send_(encodeMediaState(sent)); }, MediaStateSendOutcome::transient, "call.engine",
                        "media state not sent; counted as a passing failure");
  const MediaStateSendOutcome outcome = co_await std::move(sending);
  if (!*alive) co_return;
  inFlight_ = false;
  if (closed_) co_return;
  switch (outcome) {
    case MediaStateSendOutcome::accepted:
      acknowledged_ = sent;
      break;
    case MediaStateSendOutcome::transient:
      if (!retried_) {
        retried_ = true;
        // The retry reads desired_ afresh, so changes made meanwhile need no round of their own. A
        // second transient reply schedules no retry until update() or flushNow() clears retried_.
        dirty_ = false;
        schedule(kRetryDelay);
        co_return;
      }
      break;
    case MediaStateSendOutcome::unsupported:
      disabled_ = true;
      timer_.cancel();
      co_return;
    case MediaStateSendOutcome::rateLimited:
      break;
  }
  if (dirty_) {
    dirty_ = false;
    schedule(platform::Millis(0));
  }
}

}  // namespace tarn::call
