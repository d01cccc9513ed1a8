#include "app/call/features/call_features_controller.h"

#include "app/call/lines/account_lines_controller.h"
#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QMetaObject>

#include <algorithm>

namespace tarn::call {

namespace {
bool isActiveOrHeld(const CallInfo& c) { return c.state == CallState::active || c.state == CallState::held; }
}  // namespace

void ParticipantCalls::remember(const QString& callId) {
  participantCallIds.removeAll(callId);
  participantCallIds << callId;
  while (participantCallIds.size() > kKept) participantCallIds.removeFirst();
}

bool ParticipantCalls::claims(const CallInfo& call) const {
  if (participantCallIds.contains(call.id)) return true;
  return callsBeforeDial && call.direction == CallDirection::outgoing && !callsBeforeDial->contains(call.id);
}

const platform::Provider<std::shared_ptr<ParticipantCalls>> participantCallsProvider(
    QStringLiteral("participantCalls"), [](platform::Ref&) { return std::make_shared<ParticipantCalls>(); });

AddFailure addFailureOf(const std::optional<CallInfo>& ended) {
  if (!ended) return AddFailure::other;
  switch (ended->sipCode.value_or(0)) {
    case 408:
    case 487:
      return AddFailure::noAnswer;
    case 410:
    case 480:
    case 503:
      return AddFailure::unreachable;
    case 486:
    case 600:
      return AddFailure::busy;
    case 603:
      return AddFailure::declined;
    default:
      break;
  }
  if (!ended->endReason) return AddFailure::other;
  switch (*ended->endReason) {
    case CallEndReason::busy:
      return AddFailure::busy;
    case CallEndReason::declined:
    case CallEndReason::rejected:
      return AddFailure::declined;
    case CallEndReason::noAnswer:
      return AddFailure::noAnswer;
    case CallEndReason::notFound:
      return AddFailure::notFound;
    case CallEndReason::forbidden:
      return AddFailure::forbidden;
    case CallEndReason::serverUnreachable:
      return AddFailure::unreachable;
    default:
      return AddFailure::other;
  }
}

CallFeaturesController::~CallFeaturesController() {
  recordingPoll_.cancel();
  dialWatchdog_.cancel();
  resumeWatchdog_.cancel();
  if (parts_.participants) {
    parts_.participants->heldForAdd.clear();
    parts_.participants->callsBeforeDial.reset();
  }
}

CallFeaturesState CallFeaturesController::build(platform::Ref& ref) {
  if (!partsGiven_) parts_ = callFeaturesParts(ref.container());
  if (!parts_.timers) parts_.timers = &platform::systemTimers();
  if (!parts_.participants) parts_.participants = std::make_shared<ParticipantCalls>();
  if (!partsGiven_) {
    const platform::AliveGuard alive = this->alive();
    // Followed a turn later, on the phone's state at that time: a list handed over with the
    // change would be older than what the controller's own steps have seen meanwhile.
    ref.listen(phoneControllerProvider, [this, alive](const PhoneState* previous, const PhoneState& next) {
      if (previous && previous->calls == next.calls) return;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, alive] {
            if (alive) onCalls(calls(), parts_.lastEnded ? parts_.lastEnded() : std::nullopt);
          },
          Qt::QueuedConnection);
    });
  }
  return CallFeaturesState{};
}

QList<CallInfo> CallFeaturesController::calls() const { return parts_.calls ? parts_.calls() : QList<CallInfo>{}; }

std::optional<CallInfo> CallFeaturesController::callById(const QString& id) const {
  for (const CallInfo& c : calls())
    if (c.id == id) return c;
  return std::nullopt;
}

void CallFeaturesController::update(const std::function<void(CallFeaturesState&)>& change) {
  CallFeaturesState next = state();
  change(next);
  setStateIfChanged(std::move(next));
}

QSet<CallFeature> CallFeaturesController::availableCallFeatures(const CallInfo& call,
                                                                const QSet<CallFeature>& requested) const {
  const QString active = parts_.activeAccountId ? parts_.activeAccountId() : QString();
  QSet<CallFeature> out = requested;
  if (call.lineId && *call.lineId != active) {
    const QSet<QString> served = parts_.linesWithServerFeatures ? parts_.linesWithServerFeatures() : QSet<QString>{};
    if (!served.contains(*call.lineId)) {
      out.remove(CallFeature::park);
      out.remove(CallFeature::record);
    }
    return out;
  }
  if (parts_.activeHasServerFeatures && parts_.activeHasServerFeatures()) return out;
  out.remove(CallFeature::record);
  out.remove(CallFeature::conference);
  out.remove(CallFeature::videoConference);
  return out;
}

void CallFeaturesController::requireCallFeature(const QString& callId, CallFeature feature) const {
  const std::optional<CallInfo> call = callById(callId);
  if (!call) return;
  if (!availableCallFeatures(*call, {feature}).contains(feature)) throw CallFeatureException(feature, true);
}

QCoro::Task<bool> CallFeaturesController::guard(std::function<QCoro::Task<void>()> action) {
  const platform::AliveGuard alive = this->alive();
  clearNotice();
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf(std::move(action));
  const platform::Outcome<void> ran = co_await std::move(running);
  if (ran) co_return true;
  std::optional<CallFeatureException> failure;
  if (const auto* e = platform::errorAs<CallFeatureException>(ran.failure())) failure = *e;
  const bool other = !failure;
  if (other) qInfo("call features: %s", qPrintable(platform::describeError(ran.failure())));
  if (!alive) co_return false;
  update([&](CallFeaturesState& s) {
    if (failure) {
      s.notice = failure->unsupported() ? InCallNotice::unsupported : InCallNotice::featureFailed;
      s.noticeDetail = failure->message();
      s.noticeCode = failure->code();
    } else if (other) {
      s.notice = InCallNotice::featureFailed;
      s.noticeDetail.reset();
      s.noticeCode.reset();
    }
  });
  co_return false;
}

void CallFeaturesController::clearNotice() {
  update([](CallFeaturesState& s) {
    s.notice.reset();
    s.noticeDetail.reset();
    s.noticeCode.reset();
    s.addFailure.reset();
  });
}

QCoro::Task<void> CallFeaturesController::toggleRecording(QString callId) {
  const platform::AliveGuard alive = this->alive();
  auto guarded = guard([this, alive, callId]() -> QCoro::Task<void> {
    requireCallFeature(callId, CallFeature::record);
    const bool on = !state().recordingCallIds.contains(callId);
    auto setting = parts_.service()->setRecording(callId, on);
    co_await std::move(setting);
    if (!alive) co_return;
    update([&](CallFeaturesState& s) {
      if (on)
        s.recordingCallIds.insert(callId);
      else
        s.recordingCallIds.remove(callId);
      s.pausedCallIds.remove(callId);
    });
  });
  co_await std::move(guarded);
}

QCoro::Task<void> CallFeaturesController::toggleRecordingPause(QString callId) {
  const platform::AliveGuard alive = this->alive();
  auto guarded = guard([this, alive, callId]() -> QCoro::Task<void> {
    const bool pause = !state().pausedCallIds.contains(callId);
    auto setting = parts_.service()->pauseRecording(callId, pause);
    co_await std::move(setting);
    if (!alive) co_return;
    update([&](CallFeaturesState& s) {
      if (pause)
        s.pausedCallIds.insert(callId);
      else
        s.pausedCallIds.remove(callId);
    });
  });
  co_await std::move(guarded);
}

QCoro::Task<bool> CallFeaturesController::startVideoConference(QString callId) {
  const platform::AliveGuard alive = this->alive();
  auto guarded = guard([this, alive, callId]() -> QCoro::Task<void> {
    requireCallFeature(callId, CallFeature::videoConference);
    auto starting = parts_.service()->startVideoConference(callId);
    co_await std::move(starting);
    if (!alive) co_return;
    update([&](CallFeaturesState& s) {
      if (!s.conferenceCallIds.contains(callId)) s.conferenceCallIds << callId;
    });
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<bool> CallFeaturesController::endVideoConference(QString callId) {
  const platform::AliveGuard alive = this->alive();
  auto guarded = guard([this, alive, callId]() -> QCoro::Task<void> {
    requireCallFeature(callId, CallFeature::videoConference);
    auto ending = parts_.service()->endVideoConference(callId);
    co_await std::move(ending);
    if (!alive) co_return;
    update([&](CallFeaturesState& s) { s.conferenceCallIds.removeAll(callId); });
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> CallFeaturesController::mergeCalls() {
  const platform::AliveGuard alive = this->alive();
  auto guarded = guard([this, alive]() -> QCoro::Task<void> {
    QList<QString> ids;
    for (const CallInfo& c : calls())
      if (isActiveOrHeld(c)) ids << c.id;
    QList<QString> members, others;
    for (const QString& id : conferenceMembers())
      if (ids.contains(id)) members << id;
    for (const QString& id : ids)
      if (!members.contains(id)) others << id;
    const std::shared_ptr<CallFeaturesService> service = parts_.service();
    if (members.isEmpty()) {
      if (others.size() < 2) throw CallFeatureException(CallFeature::conference, true);
      const QString a = others.takeFirst();
      const QString b = others.takeFirst();
      auto merging = service->conference({a, b});
      co_await std::move(merging);
      if (!alive) co_return;
      members = {a, b};
      update([&](CallFeaturesState& s) { s.conferenceCallIds = members; });
    } else if (others.isEmpty()) {
      throw CallFeatureException(CallFeature::conference, true);
    }
    for (const QString& c : others) {
      const std::optional<CallInfo> host = callById(members.first());
      const std::optional<QString> room = host && host->room && !host->room->roomId.isEmpty()
                                              ? std::optional<QString>(host->room->roomId)
                                              : std::nullopt;
      auto adding = service->addToConference(members.first(), c, room);
      co_await std::move(adding);
      if (!alive) co_return;
      members << c;
      update([&](CallFeaturesState& s) { s.conferenceCallIds = members; });
    }
    auto finishing = finishMerge(members);
    co_await std::move(finishing);
  });
  co_await std::move(guarded);
}

QCoro::Task<void> CallFeaturesController::finishMerge(QList<QString> members) {
  if (members.isEmpty()) co_return;
  const platform::AliveGuard alive = this->alive();
  const QString host = members.first();
  for (const QString& id : members.mid(1)) {
    const std::optional<CallInfo> c = callById(id);
    if (!c || c->state != CallState::active) continue;
    auto holding = parts_.setHold(id, true);
    co_await std::move(holding);
    if (!alive) co_return;
  }
  if (const std::optional<CallInfo> h = callById(host); h && h->state == CallState::held) {
    auto resuming = parts_.setHold(host, false);
    co_await std::move(resuming);
    if (!alive) co_return;
  }
  update([&](CallFeaturesState& s) { s.focusCallId = host; });
}

QCoro::Task<void> CallFeaturesController::park(QString callId, int orbit) {
  const platform::AliveGuard alive = this->alive();
  auto guarded = guard([this, alive, callId, orbit]() -> QCoro::Task<void> {
    requireCallFeature(callId, CallFeature::park);
    auto parking = parts_.service()->park(callId, orbit);
    const QString code = co_await std::move(parking);
    if (alive) update([&](CallFeaturesState& s) { s.parkResult = code; });
  });
  co_await std::move(guarded);
}

QCoro::Task<void> CallFeaturesController::unparkOrbit(int orbit) {
  ParkDialPlan plan;
  if (parts_.parkPlan) {
    auto planning = parts_.parkPlan();
    plan = co_await std::move(planning);
  }
  auto picking = startAnotherCall(plan.unparkCode(orbit));
  co_await std::move(picking);
}

QCoro::Task<void> CallFeaturesController::startAnotherCall(QString number) {
  update([](CallFeaturesState& s) { s.focusCallId.reset(); });
  clearNotice();
  auto holding = holdOtherCalls(std::nullopt);
  co_await std::move(holding);
  auto dialling = parts_.dial(number);
  co_await std::move(dialling);
}

QCoro::Task<void> CallFeaturesController::blindTransfer(QString callId, QString target) {
  auto guarded = guard([this, callId, target]() { return parts_.service()->blindTransfer(callId, target); });
  co_await std::move(guarded);
}

QCoro::Task<void> CallFeaturesController::attendedTransfer(QString callId, QString otherCallId) {
  auto guarded =
      guard([this, callId, otherCallId]() { return parts_.service()->attendedTransfer(callId, otherCallId); });
  co_await std::move(guarded);
}

QCoro::Task<void> CallFeaturesController::holdOtherCalls(std::optional<QString> callId) {
  for (const CallInfo& c : calls()) {
    if ((callId && c.id == *callId) || c.state != CallState::active) continue;
    auto holding = parts_.setHold(c.id, true);
    co_await std::move(holding);
  }
}

QCoro::Task<void> CallFeaturesController::switchToCall(QString callId) {
  const std::optional<CallInfo> call = callById(callId);
  if (!call) co_return;
  update([&](CallFeaturesState& s) { s.focusCallId = callId; });
  clearNotice();
  auto holding = holdOtherCalls(callId);
  co_await std::move(holding);
  if (call->state == CallState::held) {
    auto resuming = parts_.setHold(callId, false);
    co_await std::move(resuming);
  }
}

QCoro::Task<void> CallFeaturesController::answerWaitingCall(QString callId, bool endOthers) {
  update([&](CallFeaturesState& s) { s.focusCallId = callId; });
  clearNotice();
  for (const CallInfo& c : calls()) {
    if (c.id == callId) continue;
    const bool live = c.state == CallState::calling || c.state == CallState::ringing ||
                      c.state == CallState::connecting || c.state == CallState::active;
    if (!live) continue;
    if (endOthers) {
      auto ending = parts_.hangUp(c.id);
      co_await std::move(ending);
    } else if (c.state == CallState::active) {
      auto holding = parts_.setHold(c.id, true);
      co_await std::move(holding);
    }
  }
  auto answering = parts_.answer(callId);
  co_await std::move(answering);
}

void CallFeaturesController::onCalls(const QList<CallInfo>& list, const std::optional<CallInfo>& lastEnded) {
  QSet<QString> present;
  for (const CallInfo& c : list)
    if (isCallLive(c)) present.insert(c.id);
  const QList<QString> conference = state().conferenceCallIds;
  if (conference.size() > 1 && !present.contains(conference.first())) {
    QList<QString> remaining;
    for (const QString& id : conference.mid(1))
      if (present.contains(id)) remaining << id;
    const bool hostHungUp =
        lastEnded && lastEnded->id == conference.first() && lastEnded->endReason == CallEndReason::localHangup;
    if (!remaining.isEmpty() && hostHungUp) {
      update([](CallFeaturesState& s) { s.conferenceCallIds.clear(); });
      for (const QString& id : remaining)
        platform::detach(parts_.hangUp(id), QStringLiteral("conference member hang-up"));
    } else if (!remaining.isEmpty()) {
      update([&](CallFeaturesState& s) {
        s.conferenceCallIds = remaining;
        s.focusCallId = remaining.first();
      });
      for (const CallInfo& c : list)
        if (c.id == remaining.first() && c.state == CallState::held)
          platform::detach(parts_.setHold(c.id, false), QStringLiteral("conference host resume"));
    }
  }
  if (present.isEmpty()) {
    setStateIfChanged(CallFeaturesState{});
  } else {
    update([&](CallFeaturesState& s) {
      for (auto it = s.recordingCallIds.begin(); it != s.recordingCallIds.end();)
        it = present.contains(*it) ? std::next(it) : s.recordingCallIds.erase(it);
      for (auto it = s.pausedCallIds.begin(); it != s.pausedCallIds.end();)
        it = present.contains(*it) ? std::next(it) : s.pausedCallIds.erase(it);
      s.conferenceCallIds.removeIf([&](const QString& id) { return !present.contains(id); });
    });
  }
  runRecordingPoll();
  watchParticipant(list, lastEnded);
  watchResume(list);
}

QList<QString> CallFeaturesController::conferenceMembers() const {
  const QList<CallInfo> list = calls();
  QList<QString> members;
  for (const QString& id : state().conferenceCallIds)
    for (const CallInfo& c : list)
      if (c.id == id && isActiveOrHeld(c)) members << id;
  // A call the server's mixer already reports a roster for is in a conference too.
  for (const CallInfo& c : list)
    if (c.room && isActiveOrHeld(c) && !members.contains(c.id)) members << c.id;
  return members;
}

QCoro::Task<void> CallFeaturesController::addParticipants(QList<QPair<QString, QString>> namesAndNumbers) {
  queue_ += namesAndNumbers;
  auto dialling = dialNextParticipant();
  co_await std::move(dialling);
}

QCoro::Task<void> CallFeaturesController::dialNextParticipant() {
  if (attemptRunning() || queue_.isEmpty()) co_return;
  const platform::AliveGuard alive = this->alive();
  const QPair<QString, QString> next = queue_.takeFirst();
  participantLabel_ = next.first.trimmed().isEmpty() ? next.second : next.first;
  QSet<QString> before;
  mergeTargets_.clear();
  const QList<QString> carried = std::exchange(carriedTargets_, {});
  for (const CallInfo& c : calls()) {
    before.insert(c.id);
    // The calls an earlier participant's dial put on hold stay the ones to come back to.
    if (c.state == CallState::active || (c.state == CallState::held && carried.contains(c.id))) mergeTargets_ << c.id;
  }
  callsBeforeDial_ = before;
  update([](CallFeaturesState& s) { s.focusCallId.reset(); });
  clearNotice();
  parts_.participants->callsBeforeDial = before;
  const QList<QString> members = conferenceMembers();
  if (members.isEmpty()) {
    auto holding = holdOtherCalls(std::nullopt);
    co_await std::move(holding);
    if (!alive) co_return;
  } else {
    for (const QString& id : mergeTargets_)
      if (members.contains(id)) parts_.participants->heldForAdd.insert(id);
  }
  QCoro::Task<bool> dialling =
      platform::stepOrNote([&] { return parts_.dial(next.second); }, "call.features",
                           "a participant's dial failed; the wait for its call ends the attempt");
  co_await std::move(dialling);
  if (!alive) co_return;
  // A dial that never shows up as a call ends the attempt.
  if (callsBeforeDial_) {
    dialWatchdog_ = parts_.timers->singleShot(kParticipantWait, [this, alive] {
      if (!alive || !callsBeforeDial_) return;
      callsBeforeDial_.reset();
      parts_.participants->callsBeforeDial.reset();
      platform::detach(endAttempt(std::nullopt), QStringLiteral("participant not dialled"));
    });
  }
  // The dial may have waited for the far end's answer: the call is told apart here, and what
  // became of it is read from the phone's report of the call list.
  watchParticipant(calls(), std::nullopt, false);
}

void CallFeaturesController::watchParticipant(const QList<CallInfo>& list, const std::optional<CallInfo>& lastEnded,
                                              bool mayEnd) {
  if (!attemptRunning() && queue_.isEmpty()) return;
  if (!anyCallLive(list)) {
    queue_.clear();
    carriedTargets_.clear();
    pendingParticipant_.reset();
    callsBeforeDial_.reset();
    dialWatchdog_.cancel();
    parts_.participants->heldForAdd.clear();
    parts_.participants->callsBeforeDial.reset();
    return;
  }
  if (!pendingParticipant_) {
    if (!callsBeforeDial_) return;
    const auto added = std::find_if(list.begin(), list.end(), [&](const CallInfo& c) {
      return c.direction == CallDirection::outgoing && !callsBeforeDial_->contains(c.id);
    });
    if (added == list.end()) return;
    dialWatchdog_.cancel();
    callsBeforeDial_.reset();
    pendingParticipant_ = added->id;
    parts_.participants->callsBeforeDial.reset();
    parts_.participants->remember(added->id);
  }
  const auto pending =
      std::find_if(list.begin(), list.end(), [&](const CallInfo& c) { return c.id == *pendingParticipant_; });
  if (pending != list.end() && pending->state != CallState::ended) {
    if (pending->state != CallState::active) return;
    pendingParticipant_.reset();
    mergeTargets_.clear();
    platform::detach(mergeParticipant(), QStringLiteral("participant merge"));
    return;
  }
  // Gone from the list: the phone's next report names how it ended.
  if (pending == list.end() && !mayEnd) return;
  const QString id = *std::exchange(pendingParticipant_, std::nullopt);
  std::optional<CallInfo> ended;
  const std::optional<CallInfo> latest = parts_.lastEnded ? parts_.lastEnded() : std::nullopt;
  if (pending != list.end())
    ended = *pending;
  else if (lastEnded && lastEnded->id == id)
    ended = lastEnded;
  else if (latest && latest->id == id)
    ended = latest;
  platform::detach(endAttempt(ended), QStringLiteral("participant missed"));
}

QCoro::Task<void> CallFeaturesController::mergeParticipant() {
  const platform::AliveGuard alive = this->alive();
  auto merging = mergeCalls();
  co_await std::move(merging);
  if (!alive) co_return;
  releaseHeldForAdd();
  auto next = dialNextParticipant();
  co_await std::move(next);
}

void CallFeaturesController::releaseHeldForAdd() {
  if (!attemptRunning()) parts_.participants->heldForAdd.clear();
}

QCoro::Task<void> CallFeaturesController::endAttempt(std::optional<CallInfo> ended) {
  const platform::AliveGuard alive = this->alive();
  const AddFailure reason = addFailureOf(ended);
  const QString label = participantLabel_;
  update([&](CallFeaturesState& s) {
    s.notice = InCallNotice::participantMissed;
    s.noticeDetail = label;
    s.noticeCode.reset();
    s.addFailure = reason;
  });
  const QList<QString> targets = std::exchange(mergeTargets_, {});
  resumeCallId_.reset();
  resumeWatchdog_.cancel();
  if (const QList<QString> members = conferenceMembers(); !members.isEmpty()) {
    auto finishing = finishMerge(members);
    co_await std::move(finishing);
    if (!alive) co_return;
    resumeCallId_ = members.first();
  } else if (!queue_.isEmpty()) {
    carriedTargets_ = targets;
  } else {
    for (const QString& id : targets) {
      const std::optional<CallInfo> c = callById(id);
      if (!c || !isActiveOrHeld(*c)) continue;
      resumeCallId_ = id;
      break;
    }
  }
  if (resumeCallId_) {
    resumeWatchdog_ = parts_.timers->singleShot(kResumeWait, [this, alive] {
      if (!alive) return;
      resumeCallId_.reset();
      releaseHeldForAdd();
    });
    watchResume(calls());
  } else {
    releaseHeldForAdd();
  }
  auto next = dialNextParticipant();
  co_await std::move(next);
}

void CallFeaturesController::watchResume(const QList<CallInfo>& list) {
  if (!resumeCallId_ || attemptRunning()) return;
  const auto call = std::find_if(list.begin(), list.end(), [&](const CallInfo& c) { return c.id == *resumeCallId_; });
  if (call == list.end() || call->state == CallState::ended) {
    resumeCallId_.reset();
    return;
  }
  if (call->state != CallState::held) return;
  const QString id = *std::exchange(resumeCallId_, std::nullopt);
  update([&](CallFeaturesState& s) { s.focusCallId = id; });
  platform::detach(parts_.setHold(id, false), QStringLiteral("resume after adding"));
}

void CallFeaturesController::runRecordingPoll() {
  QList<QString> ids;
  for (const CallInfo& c : calls())
    if (isActiveOrHeld(c)) ids << c.id;
  for (auto it = polled_.begin(); it != polled_.end();) it = ids.contains(*it) ? std::next(it) : polled_.erase(it);
  const std::shared_ptr<CallFeaturesService> service = parts_.service ? parts_.service() : nullptr;
  if (ids.isEmpty() || !service || !service->features().contains(CallFeature::record)) {
    recordingPoll_.cancel();
    return;
  }
  for (const QString& id : ids) {
    if (polled_.contains(id)) continue;
    polled_.insert(id);
    platform::detach(refreshRecording(id), QStringLiteral("recording state"));
  }
  if (!recordingPoll_.isActive()) {
    const platform::AliveGuard alive = this->alive();
    recordingPoll_ = parts_.timers->periodic(kRecordingPoll, [this, alive] {
      if (alive) refreshRecordings();
    });
  }
}

void CallFeaturesController::refreshRecordings() {
  for (const CallInfo& c : calls())
    if (isActiveOrHeld(c)) platform::detach(refreshRecording(c.id), QStringLiteral("recording state"));
}

QCoro::Task<void> CallFeaturesController::refreshRecording(QString callId) {
  const platform::AliveGuard alive = this->alive();
  QCoro::Task<platform::Outcome<QString>> asking =
      platform::outcomeOf([&] { return parts_.service()->recordingState(callId); });
  const platform::Outcome<QString> read = co_await std::move(asking);
  if (!read) {
    platform::noteHandledFailure("call.features", "the recording state was not read; the next tick tries again",
                                 read.failure());
    co_return;  // the next tick tries again
  }
  const QString& recording = read.value();
  if (!alive || !callById(callId)) co_return;
  const bool on = isRecordingOn(recording);
  const bool paused = recording == u"paused";
  update([&](CallFeaturesState& s) {
    s.recordingCallIds.remove(callId);
    s.pausedCallIds.remove(callId);
    if (on) s.recordingCallIds.insert(callId);
    if (paused) s.pausedCallIds.insert(callId);
  });
}

CallFeaturesController::Parts callFeaturesParts(platform::ProviderContainer& reader) {
  platform::ProviderContainer* container = &reader;
  CallFeaturesController::Parts parts;
  const auto phone = [container]() -> PhoneController& { return container->readNotifier(phoneControllerProvider); };
  parts.calls = [phone] { return phone().state().calls; };
  parts.lastEnded = [phone] { return phone().state().lastEndedCall; };
  parts.setHold = [phone](QString id, bool hold) { return phone().actions().setHold(std::move(id), hold); };
  parts.hangUp = [phone](QString id) { return phone().actions().hangUp(std::move(id)); };
  parts.answer = [phone](QString id) { return phone().actions().answer(std::move(id)); };
  parts.dial = [phone](QString number) { return phone().actions().dial(std::move(number)); };
  parts.service = [container] { return container->read(callFeaturesServiceProvider); };
  parts.parkPlan = [container]() -> QCoro::Task<ParkDialPlan> {
    const auto current = container->read(parkDialPlanProvider);
    co_return current.hasValue() ? current.value() : ParkDialPlan{};
  };
  parts.activeAccountId = [container] {
    core::AccountServices* services = container->read(core::accountServicesProvider);
    return services ? services->activeAccountId().value_or(QString()) : QString();
  };
  parts.activeHasServerFeatures = [container] {
    return auth::hasUserSession(container->read(auth::authStateProvider));
  };
  parts.linesWithServerFeatures = [container] { return container->read(accountLinesControllerProvider).online; };
  parts.participants = container->read(participantCallsProvider);
  return parts;
}

const platform::NotifierProvider<CallFeaturesController> callFeaturesControllerProvider(
    QStringLiteral("callFeaturesController"));

}  // namespace tarn::call
