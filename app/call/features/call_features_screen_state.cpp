/*
 * Bridges controller state to QML and sends user actions back the other way. The call half holds
 * no copy of the feature state: each getter reads the controller's current state anew, and the
 * changed signal tells bindings to read again. Its actions are started as detached tasks, so they
 * return to QML before the work is done, and results come back through that same state. The
 * account half does keep a copy, a keyed list model that is rebuilt from the lines state and
 * replaced just when the rows differ. In both halves, start() must run before changes are
 * followed.
 */
#include "call_features_screen_state.h"

#include "app/call/features/call_features_controller.h"
#include "app/call/lines/account_lines_controller.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/line_refresh_texts.h"
#include "app/platform/async/detach.h"
#include "app/types/enums/enum_traits.h"

#include <algorithm>

namespace tarn::call {

namespace {

// QSet iteration order is unspecified and can differ between equal sets, so the ids are sorted to
// give QML the same list for the same content: {"b", "a"} becomes ["a", "b"].
QStringList sorted(const QSet<QString>& ids) {
  QStringList out(ids.begin(), ids.end());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Returns a copy by value, so two getters called in a row each take their own snapshot.
CallFeaturesState CallFeaturesScreenState::features() const {
  // Reading finds the container lazily, which the const getters of QML may be first to do.
  return const_cast<CallFeaturesScreenState*>(this)->container().read(callFeaturesControllerProvider);
}

// QML gets an empty string where the optional is unset; the two cases look the same to a binding.
QString CallFeaturesScreenState::focusCallId() const { return features().focusCallId.value_or(QString()); }
QStringList CallFeaturesScreenState::recordingCallIds() const { return sorted(features().recordingCallIds); }
QStringList CallFeaturesScreenState::pausedCallIds() const { return sorted(features().pausedCallIds); }
// Left unsorted on purpose of meaning: the first id is the host, and sorting would lose that.
QStringList CallFeaturesScreenState::conferenceCallIds() const { return features().conferenceCallIds; }
QString CallFeaturesScreenState::parkResult() const { return features().parkResult.value_or(QString()); }
QString CallFeaturesScreenState::notice() const {
  const auto n = features().notice;
  return n ? types::memberName(*n) : QString();
}
QString CallFeaturesScreenState::noticeDetail() const { return features().noticeDetail.value_or(QString()); }
QString CallFeaturesScreenState::noticeCode() const { return features().noticeCode.value_or(QString()); }

// The flag makes repeated calls harmless; a second watch would emit changed twice per state
// change. The getters work without start(), but bindings would not be told to refresh.
void CallFeaturesScreenState::start() {
  if (started_) return;
  started_ = true;
  watch(callFeaturesControllerProvider, [this](const CallFeaturesState&) { Q_EMIT changed(); });
}

// Needs the full CallInfo, so the id is looked up in the phone's current list. An empty list can
// mean no service, an unlisted call or a call with no features on offer.
QStringList CallFeaturesScreenState::available(const QString& callId) {
  const std::shared_ptr<CallFeaturesService> service = container().read(callFeaturesServiceProvider);
  if (!service) return {};
  for (const CallInfo& c : container().readNotifier(phoneControllerProvider).state().calls) {
    if (c.id != callId) continue;
    QStringList out;
    for (CallFeature f :
         container().readNotifier(callFeaturesControllerProvider).availableCallFeatures(c, service->features()))
      out << types::memberName(f);
    // Orders by member name, since the set of features has no order of its own.
    std::sort(out.begin(), out.end());
    return out;
  }
  return {};
}

// The controller's coroutine takes the id by value, so it keeps its own copy after this reference
// is gone. The label names the detached task.
void CallFeaturesScreenState::toggleRecording(const QString& callId) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).toggleRecording(callId),
                   QStringLiteral("toggle recording"));
}
void CallFeaturesScreenState::toggleRecordingPause(const QString& callId) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).toggleRecordingPause(callId),
                   QStringLiteral("pause recording"));
}
// The task's bool result is dropped here, so QML cannot learn the outcome from this call.
void CallFeaturesScreenState::startVideoConference(const QString& callId) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).startVideoConference(callId),
                   QStringLiteral("start video conference"));
}
void CallFeaturesScreenState::endVideoConference(const QString& callId) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).endVideoConference(callId),
                   QStringLiteral("end video conference"));
}
void CallFeaturesScreenState::mergeCalls() {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).mergeCalls(), QStringLiteral("merge"));
}
void CallFeaturesScreenState::park(const QString& callId, int orbit) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).park(callId, orbit),
                   QStringLiteral("park"));
}
void CallFeaturesScreenState::unparkOrbit(int orbit) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).unparkOrbit(orbit),
                   QStringLiteral("unpark"));
}
void CallFeaturesScreenState::blindTransfer(const QString& callId, const QString& target) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).blindTransfer(callId, target),
                   QStringLiteral("blind transfer"));
}
void CallFeaturesScreenState::attendedTransfer(const QString& callId, const QString& otherCallId) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).attendedTransfer(callId, otherCallId),
                   QStringLiteral("attended transfer"));
}
void CallFeaturesScreenState::switchToCall(const QString& callId) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).switchToCall(callId),
                   QStringLiteral("switch call"));
}
void CallFeaturesScreenState::answerWaitingCall(const QString& callId, bool endOthers) {
  platform::detach(container().readNotifier(callFeaturesControllerProvider).answerWaitingCall(callId, endOthers),
                   QStringLiteral("answer waiting call"));
}
// Runs synchronously, with no task to detach, unlike the actions above.
void CallFeaturesScreenState::clearNotice() { container().readNotifier(callFeaturesControllerProvider).clearNotice(); }

// Rows are identified by account id. The role names are what delegates bind to, and two differ
// from the fields: state is exposed as lineState and error as lineError.
AccountLinesScreenState::AccountLinesScreenState(QObject* parent)
    : ViewModel(parent),
      lines_([](const AccountLineRow& r) { return r.accountId; },
             {platform::listRole("accountId", &AccountLineRow::accountId),
              platform::listRole("lineState", &AccountLineRow::state),
              platform::listRole("lineError", &AccountLineRow::error),
              platform::listRole("setupFailureKey", &AccountLineRow::setupFailureKey)}) {}

void AccountLinesScreenState::start() {
  if (started_) return;
  started_ = true;
  watch(accountLinesControllerProvider, [this](const AccountLinesState& s) {
    QList<AccountLineRow> rows;
    // Rows are built from the lines map alone, so a set-up failure for an account without a line
    // entry yields no row. A missing error or failure becomes an empty string.
    for (auto it = s.lines.cbegin(); it != s.lines.cend(); ++it)
      rows.append(
          {it.key(), types::memberName(it.value().state),
           it.value().error ? types::memberName(*it.value().error) : QString(),
           s.setupFailures.contains(it.key()) ? setupFailureTextKey(s.setupFailures.value(it.key())) : QString()});
    // Skips the model update and the signal when nothing visible changed. The comparison has to
    // come before the move below, which leaves rows unspecified.
    if (rows == lines_.items()) return;
    lines_.setItems(std::move(rows));
    Q_EMIT changed();
  });
}

// The flag is inverted because the controller stores detachment: enabled = true passes false. The
// list is not touched here; it follows once the lines state changes.
void AccountLinesScreenState::setLineEnabled(const QString& accountId, bool enabled) {
  container().readNotifier(accountLinesControllerProvider).setDetachedByUser(accountId, !enabled);
}

}  // namespace tarn::call
