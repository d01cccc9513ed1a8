// One call's live captions: the device's recogniser or the server's stream, with retries, pauses and stops.
#include "app/call/captions/captions_api.h"
#include "app/call/captions/captions_parts.h"
#include "app/call/captions/device_captions.h"
#include "app/call/public/captions.h"
#include "app/platform/async/handled_failure.h"

#include "app/core/http/api_client.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <algorithm>

namespace tarn::call::captions {

using namespace detail;

namespace {

constexpr platform::Millis kRetryDelays[] = {platform::Millis(500),  platform::Millis(1000), platform::Millis(2000),
                                             platform::Millis(4000), platform::Millis(8000), platform::Millis(15000)};

// The status of a failed reply; none when no reply arrived.
std::optional<int> statusOf(const std::exception_ptr& error) {
  // An error that is no HttpException, such as the "no account" one thrown below, also gives none,
  // and onServerError() then treats it as worth a retry.
  const auto* e = platform::errorAs<platform::HttpException>(error);
  if (e && e->response) return e->response->statusCode;
  return std::nullopt;
}

}  // namespace

// --- LiveCaptions

LiveCaptions::LiveCaptions(QString callId, CallDirection direction, CaptionsDeps deps, QObject* parent)
    : QObject(parent), callId_(std::move(callId)), direction_(direction), deps_(std::move(deps)) {
  // The rest of the class uses timers without a null check.
  if (!deps_.timers) deps_.timers = &platform::systemTimers();
}

// alive_ is shared with every coroutine and callback that may outlast this object. It turns false
// first, so whatever resumes later sees it and leaves without touching a member. Telling the
// recogniser to stop is left to dispose().
LiveCaptions::~LiveCaptions() {
  *alive_ = false;
  retryTimer_.cancel();
  stream_.cancel();
  deviceEvents_.cancel();
}

// The fallback bridge reports itself as not available, so begin() passes over it and callers need
// no null check.
std::shared_ptr<const DeviceCaptionsBridge> LiveCaptions::device() const {
  static const std::shared_ptr<const DeviceCaptionsBridge> none = std::make_shared<DeviceCaptionsBridge>();
  return deps_.device ? deps_.device : none;
}

namespace {

// Detached calls keep the bridge alive on their own.
QCoro::Task<void> stopRecogniser(std::shared_ptr<const DeviceCaptionsBridge> bridge) {
  QCoro::Task<void> stopping = bridge->stop();
  co_await std::move(stopping);
}

QCoro::Task<void> pauseRecogniser(std::shared_ptr<const DeviceCaptionsBridge> bridge, bool paused) {
  QCoro::Task<void> pausing = bridge->setLocalPaused(paused);
  co_await std::move(pausing);
}

}  // namespace

// Callers copy state_, change the copy and hand it over here, so several fields change under one
// signal. An equal state emits nothing, and the member is already new when changed() goes out.
void LiveCaptions::setState(CaptionsState next) {
  if (next == state_) return;
  state_ = std::move(next);
  emit changed();
}

void LiveCaptions::dispose() {
  if (disposed_) return;
  // The source is `device` only once startDevice() has succeeded, so a recogniser that never ran
  // gets no stop.
  if (state_.source == CaptionSource::device)
    platform::detach(stopRecogniser(device()), QStringLiteral("captions device stop"));
  deviceEvents_.cancel();
  disposed_ = true;
  retryTimer_.cancel();
  stream_.cancel();
  // Wakes a startServer() that still waits for its first connection; it then finds disposed_ set
  // and leaves.
  if (connectedWait_) connectedWait_->cancel();
}

// The id under which the server knows this call, looked up once and then kept until a 404 makes
// onServerError() forget it. Throws when there is no account, which startServer() catches as a
// failed start.
QCoro::Task<QString> LiveCaptions::serverCallId() {
  // A copy first: GCC 12 moves from the operand of co_return even when it is a member.
  if (serverCallId_) {
    const QString known = *serverCallId_;
    co_return known;
  }
  std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
  if (!api) throw std::runtime_error("no account");
  // The copy lives in the coroutine's frame, so it can be read after the await even when the
  // object is gone. In that case the id is still returned but not stored.
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<QString> looking = api->group<CaptionsApi>().lookup(callId_);
  const QString id = co_await std::move(looking);
  if (*alive) serverCallId_ = id;
  co_return id;
}

void LiveCaptions::beginRun() {
  seqBase_ = maxSeq_ + 1;
  CaptionsState next = state_;
  next.lines = finaliseCaptionLines(next.lines);
  setState(std::move(next));
}

void LiveCaptions::addLine(const CaptionLine& line) {
  CaptionLine stored = line;
  stored.seq = seqBase_ + line.seq;
  // An update to an earlier line carries a lower number, so the maximum must not simply follow the
  // last line.
  maxSeq_ = std::max(maxSeq_, stored.seq);
  // Only real text ends a row of failures: after it the next retry waits 500 ms again. A restart
  // that yields nothing but blank lines keeps using up the retries.
  if (retryIndex_ > 0 && !line.text.trimmed().isEmpty()) retryIndex_ = 0;
  CaptionsState next = state_;
  next.lines = mergeCaptionLine(next.lines, stored);
  if (line.language) next.detectedLanguage = line.language;
  setState(std::move(next));
}

QCoro::Task<void> LiveCaptions::begin(QString language, CaptionsOptions options, bool preferServer) {
  if (disposed_ || state_.on) co_return;
  retryIndex_ = 0;
  CaptionsState next = state_;
  // Set before the first await, so a second begin() in the meantime returns at the check above.
  next.on = true;
  next.starting = true;
  next.language = language;
  next.reconnecting = false;
  next.restarting = false;
  next.paused = paused_;
  next.detectedLanguage.reset();
  next.problem.reset();
  setState(std::move(next));
  // "auto" is the server's to detect; a wish for the server gives way only in private mode.
  const std::shared_ptr<const DeviceCaptionsBridge> bridge = device();
  const bool tryDevice =
      options.onDevice && language != u"auto" && !(preferServer && !options.privateMode) && bridge->available();
  if (tryDevice) {
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<bool> asking = bridge->supports(language);
    const bool supported = co_await std::move(asking);
    // stop() or dispose() may have run while the bridge was answering; their state must stand.
    if (!*alive || disposed_ || !state_.on) co_return;
    if (supported) {
      QCoro::Task<std::optional<CaptionProblem>> starting = startDevice(language);
      const std::optional<CaptionProblem> problem = co_await std::move(starting);
      if (!*alive) co_return;
      if (!problem) co_return;
      // A refused permission ends the captions even when the server is allowed. Any other problem
      // of the recogniser falls through to the server if the options permit it.
      if (!options.server || problem == CaptionProblem::permission || disposed_) {
        stopWithProblem(problem);
        co_return;
      }
    }
  }
  // Without the server the problem tells what was ruled out: `language` when the device was
  // allowed but did not take the job, as with "auto", and `unavailable` when neither source was
  // allowed.
  if (!options.server) {
    stopWithProblem(options.onDevice ? CaptionProblem::language : CaptionProblem::unavailable);
    co_return;
  }
  QCoro::Task<void> starting = startServer(language);
  co_await std::move(starting);
}

// Gives none once the recogniser runs. On a problem it leaves `on` and `starting` as they are,
// because begin() and runPipeline() each decide differently what follows.
QCoro::Task<std::optional<CaptionProblem>> LiveCaptions::startDevice(QString language) {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<const DeviceCaptionsBridge> bridge = device();
  deviceEvents_.cancel();
  beginRun();
  // Listening begins before start, so events sent while the start is still being answered are not
  // missed.
  deviceEvents_ = bridge->listen([this, alive](const QVariant& event) {
    if (*alive) onDeviceEvent(event);
  });
  QCoro::Task<std::optional<CaptionProblem>> starting = bridge->start(language);
  const std::optional<CaptionProblem> problem = co_await std::move(starting);
  // The value hardly matters here: both callers check their own alive flag before they look at it.
  if (!*alive) co_return CaptionProblem::failed;
  if (problem) {
    deviceEvents_.cancel();
    co_return problem;
  }
  CaptionsState next = state_;
  next.source = CaptionSource::device;
  next.starting = false;
  setState(std::move(next));
  // setPaused() informs the recogniser only while the source is `device`, so a mute or pause from
  // before this point has to be passed on now.
  if (muted_ || paused_) platform::detach(pauseRecogniser(device(), true), QStringLiteral("captions pause"));
  co_return std::nullopt;
}

void LiveCaptions::onDeviceEvent(const QVariant& event) {
  if (disposed_ || !state_.on) return;
  const DeviceCaptionEvent e = deviceCaptionEvent(event);
  if (const auto* line = std::get_if<CaptionLine>(&e)) {
    addLine(*line);
  } else if (const auto* problem = std::get_if<CaptionProblem>(&e)) {
    // `failed` may pass, so it is retried; the other problems would come back on each attempt and
    // end the captions.
    if (*problem == CaptionProblem::failed)
      scheduleRetry();
    else
      platform::detach(stop(*problem), QStringLiteral("captions stop"));
  }
}

// The order matters: the call's id, then the stream, then the start command, so that the first
// lines find someone listening. An exception from any step ends up in onServerError().
QCoro::Task<void> LiveCaptions::startServer(QString language) {
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QString> looking = serverCallId();
    const QString serverId = co_await std::move(looking);
    if (!*alive || disposed_) co_return;
    stream_.cancel();
    // Both flags are reset before the stream opens, because the stream may report its connection
    // during the openStream call itself. The wait below is then skipped.
    streamLost_ = false;
    sawConnected_ = false;
    connectedWait_ = std::make_shared<platform::CancelSource>();
    // onStreamItem() drops the member when the connection comes, so this copy keeps the source
    // alive for the wait.
    const std::shared_ptr<platform::CancelSource> wait = connectedWait_;
    if (deps_.openStream)
      stream_ = deps_.openStream([this, alive](const core::StreamItem<core::TopicEvent>& item) {
        if (*alive) onStreamItem(item);
      });
    if (!sawConnected_) {
      // Ends with the connection, with a cancel or after kFirstConnectWait. The result is ignored:
      // a slow stream delays the start command but does not prevent it.
      QCoro::Task<bool> waiting = deps_.timers->wait(kFirstConnectWait, wait->token());
      co_await std::move(waiting);
    }
    if (!*alive || disposed_) co_return;
    // From here on a StreamConnected no longer ends a wait but can lead to resync().
    connectedWait_.reset();
    beginRun();
    std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
    if (!api) throw std::runtime_error("no account");
    QCoro::Task<QJsonObject> starting = api->group<CaptionsApi>().command(serverId, QStringLiteral("start"), language);
    const QJsonObject reply = co_await std::move(starting);
    if (!*alive) co_return;
    // The captions were switched off while the start was under way. The server may have begun
    // after the earlier stop, so another one is sent.
    if (disposed_ || !state_.on) {
      QCoro::Task<void> stopping = postStop(serverId);
      co_await std::move(stopping);
      co_return;
    }
    CaptionsState next = state_;
    next.announced = reply.value(u"announced").toBool();
    next.saving = reply.value(u"saving").toBool();
    next.source = CaptionSource::server;
    next.reconnecting = false;
    next.starting = false;
    setState(std::move(next));
  });
  const platform::Outcome<void> started = co_await std::move(running);
  if (!started && *alive) onServerError(started.failure(), true);
}

// Sends "start" again after a lost connection. It does not call beginRun(), so line numbers go on
// in the same range and open lines can still be updated.
QCoro::Task<void> LiveCaptions::resync() {
  if (disposed_ || !state_.on || !serverCallId_ || !state_.language) co_return;
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([&]() -> QCoro::Task<void> {
    std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
    if (!api) throw std::runtime_error("no account");
    QCoro::Task<QJsonObject> starting =
        api->group<CaptionsApi>().command(*serverCallId_, QStringLiteral("start"), state_.language);
    co_await std::move(starting);
    if (!*alive || disposed_ || !state_.on) co_return;
    CaptionsState next = state_;
    next.reconnecting = false;
    next.starting = false;
    setState(std::move(next));
  });
  const platform::Outcome<void> resynced = co_await std::move(running);
  if (!resynced && *alive) onServerError(resynced.failure(), false);
}

void LiveCaptions::onStreamItem(const core::StreamItem<core::TopicEvent>& item) {
  if (disposed_) return;
  if (std::holds_alternative<core::StreamConnected>(item)) {
    const bool first = !sawConnected_;
    sawConnected_ = true;
    // startServer() is waiting for this and sends the start command itself, so a resync would only
    // double it.
    if (connectedWait_) {
      const std::shared_ptr<platform::CancelSource> wait = connectedWait_;
      connectedWait_.reset();
      wait->cancel();
      return;
    }
    // A resync needs an earlier connection and a loss while the captions were on; a first
    // connection that comes after the wait ran out needs none.
    if (!first && streamLost_) {
      streamLost_ = false;
      platform::detach(resync(), QStringLiteral("captions resync"));
    }
    return;
  }
  if (std::holds_alternative<core::StreamDisconnected>(item)) {
    // A drop before the first connection is still part of starting and is not shown as
    // reconnecting.
    if (!sawConnected_ || !state_.on) return;
    streamLost_ = true;
    CaptionsState next = state_;
    next.reconnecting = true;
    setState(std::move(next));
    return;
  }
  const core::TopicEvent& event = std::get<core::TopicEvent>(item);
  // Only the events of this call; the server sends every call's captions on the one topic.
  if (!serverCallId_ || event.data.value(u"call_id").toString() != *serverCallId_) return;
  if (event.type == u"caption.started") {
    CaptionsState next = state_;
    next.saving = event.data.value(u"saving").toBool(false);
    next.announced = event.data.value(u"announced").toBool(false);
    setState(std::move(next));
  } else if (event.type == u"caption.line") {
    if (!state_.on) return;
    const std::optional<CaptionLine> line = captionLineOfEvent(event.data, direction_ != CallDirection::incoming);
    if (line) addLine(*line);
  } else if (event.type == u"caption.stopped") {
    const QString reason = event.data.value(u"reason").toString();
    if (reason == u"call_ended") {
      stream_.cancel();
      stopWithProblem(std::nullopt);
    } else if (reason == u"error") {
      // The stream stays open during the delay; startServer() replaces it when the retry runs.
      if (state_.on) scheduleRetry();
    } else {
      stream_.cancel();
      stopWithProblem(CaptionProblem::ended);
    }
  }
}

// Sorts a failed start or resync into stop or retry. `firstStart` is true for startServer(), also
// when that runs as a retry.
void LiveCaptions::onServerError(const std::exception_ptr& error, bool firstStart) {
  if (disposed_) return;
  const std::optional<int> status = statusOf(error);
  if (status == 404) {
    // Forgetting the id makes the next attempt look it up afresh. Only a start goes on to retry; a
    // 404 during a resync ends the captions.
    serverCallId_.reset();
    if (!firstStart) {
      stream_.cancel();
      stopWithProblem(CaptionProblem::failed);
      return;
    }
  } else if (status == 400 || status == 403 || status == 429 || status == 503) {
    // These replies are final and use no retry. Other statuses, such as 500, and errors without a
    // reply go on to scheduleRetry().
    stream_.cancel();
    stopWithProblem(*status == 403 ? CaptionProblem::unavailable : CaptionProblem::failed);
    return;
  }
  // runPipeline() chooses by source. If it stayed empty after a failed first start, the retry
  // would go to the recogniser instead of the server.
  if (!state_.source) {
    CaptionsState next = state_;
    next.source = CaptionSource::server;
    setState(std::move(next));
  }
  scheduleRetry();
}

void LiveCaptions::scheduleRetry() {
  if (disposed_ || !state_.on) return;
  // stop() rather than stopWithProblem(), because the recogniser or the server must be told as
  // well.
  if (retryIndex_ >= kRetries) {
    platform::detach(stop(CaptionProblem::failed), QStringLiteral("captions stop"));
    return;
  }
  // The attempt is counted before it runs, and a successful restart does not give it back; text in
  // addLine(), a new begin() or the end of a pause does.
  const platform::Millis delay = kRetryDelays[retryIndex_++];
  CaptionsState next = state_;
  next.reconnecting = state_.source != CaptionSource::device;
  next.lines = finaliseCaptionLines(next.lines);
  setState(std::move(next));
  const std::shared_ptr<bool> alive = alive_;
  retryTimer_ = deps_.timers->singleShot(delay, [this, alive] {
    if (*alive) runPipelineDetached();
  });
}

void LiveCaptions::runPipelineDetached() { platform::detach(runPipeline(), QStringLiteral("captions retry")); }

QCoro::Task<void> LiveCaptions::runPipeline() {
  // setPaused() can call this ahead of time, and the pending timer must not start a second run.
  retryTimer_.cancel();
  if (disposed_ || !state_.on || !state_.language) co_return;
  if (state_.source == CaptionSource::server) {
    QCoro::Task<void> starting = startServer(*state_.language);
    co_await std::move(starting);
    co_return;
  }
  // The device source (or none yet): the recogniser again.
  const std::shared_ptr<bool> alive = alive_;
  const QString language = *state_.language;
  deviceEvents_.cancel();
  // The recogniser may still be running after it reported a failure. The stop is awaited, not
  // detached, so that it cannot overtake the start that follows.
  QCoro::Task<void> stopping = stopRecogniser(device());
  co_await std::move(stopping);
  if (!*alive || disposed_ || !state_.on) co_return;
  QCoro::Task<std::optional<CaptionProblem>> starting = startDevice(language);
  const std::optional<CaptionProblem> problem = co_await std::move(starting);
  if (!*alive || disposed_) co_return;
  if (!problem) {
    CaptionsState next = state_;
    next.reconnecting = false;
    setState(std::move(next));
  } else if (*problem == CaptionProblem::failed) {
    scheduleRetry();
  } else {
    stopWithProblem(problem);
  }
}

// Changes only the state and the retry timer. Callers deal with the stream, the recogniser and the
// server themselves. The lines and the language are kept, and `on` turning false is what suspended
// starts check for when they resume.
void LiveCaptions::stopWithProblem(std::optional<CaptionProblem> problem, bool restarting) {
  if (disposed_) return;
  retryTimer_.cancel();
  CaptionsState next = state_;
  next.on = false;
  next.starting = false;
  next.source.reset();
  next.detectedLanguage.reset();
  next.lines = finaliseCaptionLines(next.lines);
  next.problem = problem;
  next.announced = false;
  next.saving = false;
  next.reconnecting = false;
  next.paused = paused_;
  next.restarting = restarting;
  setState(std::move(next));
}

// Takes the id by value, since the member may be reset while the request runs. Without an account
// there is nothing to send.
QCoro::Task<void> LiveCaptions::postStop(QString serverId) {
  QCoro::Task<void> stopping = debugNoted(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
        if (!api) co_return;
        QCoro::Task<QJsonObject> sent =
            api->group<CaptionsApi>().command(serverId, QStringLiteral("stop"), std::nullopt);
        co_await std::move(sent);
      },
      "captions stop not confirmed:");
  co_await std::move(stopping);
}

QCoro::Task<void> LiveCaptions::stop(std::optional<CaptionProblem> reason, bool restarting) {
  // Read before stopWithProblem(), which clears the source.
  const bool wasServer = state_.source == CaptionSource::server;
  const bool wasDevice = state_.source == CaptionSource::device;
  stopWithProblem(reason, restarting);
  deviceEvents_.cancel();
  if (wasDevice) platform::detach(stopRecogniser(device()), QStringLiteral("captions device stop"));
  // An open stream also counts, because a stop during starting finds no source yet although the
  // start command may already be out.
  const bool hadStream = stream_.isActive();
  stream_.cancel();
  if (connectedWait_) connectedWait_->cancel();
  if ((hadStream || wasServer) && serverCallId_) {
    QCoro::Task<void> stopping = postStop(*serverCallId_);
    co_await std::move(stopping);
  }
}

void LiveCaptions::setPaused(bool paused, bool muted) {
  const bool wasPaused = paused_;
  // The recogniser knows one flag for mute and pause together and hears only of changes: pausing
  // while already muted goes from true to true and sends nothing.
  const bool wasEffective = muted_ || paused_;
  paused_ = paused;
  muted_ = muted;
  if (state_.paused != paused) {
    CaptionsState next = state_;
    next.paused = paused;
    setState(std::move(next));
  }
  const bool effective = muted || paused;
  if (effective != wasEffective && state_.source == CaptionSource::device)
    platform::detach(pauseRecogniser(device(), effective), QStringLiteral("captions pause"));
  // Ending a pause during a retry delay runs the retry at once with a fresh count. Unmuting alone
  // does not.
  if (wasPaused && !paused && retryTimer_.isActive()) {
    retryTimer_.cancel();
    retryIndex_ = 0;
    runPipelineDetached();
  }
}

void LiveCaptions::clearProblem() {
  if (disposed_ || state_.on || !state_.problem) return;
  CaptionsState next = state_;
  next.problem.reset();
  setState(std::move(next));
}

}  // namespace tarn::call::captions
