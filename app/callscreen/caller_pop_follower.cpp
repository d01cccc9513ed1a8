/*
 * Turns the phone state into the list of incoming calls that get a caller pop, held in a keyed
 * model for QML. Each phone state update rebuilds the list from the new state and the model's own
 * previous items, so the model is also the memory of calls answered elsewhere. Nothing is followed
 * until start() runs.
 */
#include "app/callscreen/caller_pop_follower.h"

#include "app/call/phone/phone_controller.h"

#include <algorithm>

namespace tarn::call::ui {

namespace {
// Calls answered elsewhere stay long enough for their lookup to answer; the pop's own keys
// keep each from opening twice.
constexpr qsizetype kAnsweredElsewhereKept = 4;
}  // namespace

QList<CallerPopCall> callerPopCalls(const QList<CallerPopCall>& before, const QList<CallInfo>& calls,
                                    const std::optional<CallInfo>& lastEnded) {
  QList<CallerPopCall> out;
  for (const CallInfo& c : calls) {
    // Calls placed here are the shown call's own: its screen's pop follows them.
    if (c.direction != CallDirection::incoming) continue;
    QString phase;
    if (c.state == CallState::incoming || c.state == CallState::connecting)
      phase = QStringLiteral("ring");
    else if (c.state == CallState::active || c.state == CallState::held)
      phase = QStringLiteral("answer");
    // A call in any other state gets no phase and so leaves the list.
    if (!phase.isEmpty()) out.append({c.id, c.remoteNumber, phase});
  }
  const auto listed = [&out](const QString& id) {
    return std::any_of(out.begin(), out.end(), [&](const CallerPopCall& p) { return p.callId == id; });
  };
  QList<CallerPopCall> elsewhere;
  // Only these entries are carried over; the others must be found in calls again. An id listed now
  // is left out, because callId is the model's key and must stay unique.
  for (const CallerPopCall& p : before)
    if (p.answeredElsewhere && !listed(p.callId)) elsewhere.append(p);
  // lastEnded can be the same call over many updates, so it is added only when neither list has
  // its id.
  if (lastEnded && lastEnded->direction == CallDirection::incoming &&
      lastEnded->endReason == CallEndReason::answeredElsewhere && !listed(lastEnded->id) &&
      std::none_of(elsewhere.begin(), elsewhere.end(),
                   [&](const CallerPopCall& p) { return p.callId == lastEnded->id; }))
    elsewhere.append({lastEnded->id, lastEnded->remoteNumber, QStringLiteral("answer"), true});
  // New entries go to the end, so the oldest are in front: with five, 5 - 4 = 1 is removed from
  // index 0.
  if (elsewhere.size() > kAnsweredElsewhereKept) elsewhere.remove(0, elsewhere.size() - kAnsweredElsewhereKept);
  return out + elsewhere;
}

CallerPopFollower::CallerPopFollower(QObject* parent)
    : platform::ViewModel(parent),
      calls_(std::make_unique<platform::KeyedListModel<CallerPopCall>>(
          [](const CallerPopCall& c) { return c.callId; },
          std::vector<platform::ListRole<CallerPopCall>>{platform::listRole("callId", &CallerPopCall::callId),
                                                         platform::listRole("number", &CallerPopCall::number),
                                                         platform::listRole("phase", &CallerPopCall::phase)})) {}

void CallerPopFollower::start() {
  if (started_) return;
  started_ = true;
  watch(phoneControllerProvider,
        [this](const PhoneState& s) { calls_->setItems(callerPopCalls(calls_->items(), s.calls, s.lastEndedCall)); });
}

}  // namespace tarn::call::ui
