#pragma once
// CallFeaturesController: what the in-call screens keep about the features beyond one dialog —
// which calls record (polled every 10 s) and which recordings are paused, which calls are merged
// into a server conference, the last park code, the call to keep in front, and the one notice a
// failed feature leaves. It follows the phone's call list, acts through CallFeaturesService and
// the phone controller, and never throws to a screen. People added to a call are dialled one
// after the other; each who answers is merged into the call, each who does not leaves a notice.
//
// Threading: event loop only.

#include "app/call/media/call_errors.h"
#include "app/call/media/call_info.h"
#include "app/call/public/call_features_service.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::call {

class PhoneController;
using types::AddFailure;
using types::InCallNotice;

struct CallFeaturesState {
  std::optional<QString> focusCallId;
  QSet<QString> recordingCallIds;
  QSet<QString> pausedCallIds;
  QList<QString> conferenceCallIds;  // the first is the host
  std::optional<QString> parkResult;
  std::optional<InCallNotice> notice;
  std::optional<QString> noticeDetail;
  std::optional<QString> noticeCode;
  std::optional<AddFailure> addFailure;
  bool operator==(const CallFeaturesState&) const = default;
};

// The calls dialled to add people to a call. The call-ended notice reads it (a participant who
// did not join has the controller's notice instead); it changes in place, without notification.
struct ParticipantCalls {
  static constexpr int kKept = 16;
  QSet<QString> heldForAdd;                      // calls put aside to be merged with the participant
  std::optional<QSet<QString>> callsBeforeDial;  // the calls there were when the participant was dialled
  QList<QString> participantCallIds;             // oldest first
  void remember(const QString& callId);
  // A participant's call, or an outgoing call not yet told apart from one.
  bool claims(const CallInfo& call) const;
};
extern const platform::Provider<std::shared_ptr<ParticipantCalls>> participantCallsProvider;

// Why a participant's call did not join: its final SIP code first, else its end reason.
AddFailure addFailureOf(const std::optional<CallInfo>& ended);

class CallFeaturesController final : public platform::Notifier<CallFeaturesState> {
 public:
  static constexpr platform::Millis kRecordingPoll{10000};
  static constexpr platform::Millis kParticipantWait{5000};  // for the dialled call to appear
  static constexpr platform::Millis kResumeWait{5000};

  // The phone's side: its live calls and the call actions (the app's run through PhoneController).
  struct Parts {
    std::function<QList<CallInfo>()> calls;
    std::function<std::optional<CallInfo>()> lastEnded;  // the phone's latest ended call
    std::function<QCoro::Task<void>(QString callId, bool hold)> setHold;
    std::function<QCoro::Task<void>(QString callId)> hangUp;
    std::function<QCoro::Task<void>(QString callId)> answer;
    std::function<QCoro::Task<void>(QString number)> dial;
    std::function<std::shared_ptr<CallFeaturesService>()> service;
    std::function<QCoro::Task<ParkDialPlan>()> parkPlan;
    std::function<QString()> activeAccountId;
    std::function<bool()> activeHasServerFeatures;
    std::function<QSet<QString>()> linesWithServerFeatures;
    platform::TimerService* timers = nullptr;
    std::shared_ptr<ParticipantCalls> participants;  // its own when none
  };

  CallFeaturesController() = default;
  explicit CallFeaturesController(Parts parts) : parts_(std::move(parts)), partsGiven_(true) {}
  ~CallFeaturesController() override;

  CallFeaturesState build(platform::Ref& ref) override;

  QSet<CallFeature> availableCallFeatures(const CallInfo& call, const QSet<CallFeature>& requested) const;
  // Throws CallFeatureException {feature, unsupported} when the call is listed and not offered it.
  void requireCallFeature(const QString& callId, CallFeature feature) const;
  // Clears the notice, runs the action, turns a failure into the notice.
  QCoro::Task<bool> guard(std::function<QCoro::Task<void>()> action);

  QCoro::Task<void> toggleRecording(QString callId);
  QCoro::Task<void> toggleRecordingPause(QString callId);
  QCoro::Task<bool> startVideoConference(QString callId);
  QCoro::Task<bool> endVideoConference(QString callId);
  QCoro::Task<void> mergeCalls();
  // Queues the (name, number) pairs and dials the next; completes once that dial was placed.
  QCoro::Task<void> addParticipants(QList<QPair<QString, QString>> namesAndNumbers);
  QCoro::Task<void> park(QString callId, int orbit);
  QCoro::Task<void> unparkOrbit(int orbit);
  // Another call while calls run (the add-call keypad, a parked call's pick-up code): the focus
  // and the notice go, every active call is held, then the number is dialled.
  QCoro::Task<void> startAnotherCall(QString number);
  QCoro::Task<void> blindTransfer(QString callId, QString target);
  QCoro::Task<void> attendedTransfer(QString callId, QString otherCallId);
  void clearNotice();
  QCoro::Task<void> holdOtherCalls(std::optional<QString> callId);
  QCoro::Task<void> switchToCall(QString callId);
  QCoro::Task<void> answerWaitingCall(QString callId, bool endOthers = false);

  // Follows a new call list (the app's controller listens to the phone itself).
  void onCalls(const QList<CallInfo>& calls, const std::optional<CallInfo>& lastEnded);
  void refreshRecordings();

 private:
  QList<CallInfo> calls() const;
  std::optional<CallInfo> callById(const QString& id) const;
  QCoro::Task<void> refreshRecording(QString callId);
  QCoro::Task<void> finishMerge(QList<QString> members);
  void update(const std::function<void(CallFeaturesState&)>& change);
  void runRecordingPoll();
  QList<QString> conferenceMembers() const;
  bool attemptRunning() const { return callsBeforeDial_.has_value() || pendingParticipant_.has_value(); }
  QCoro::Task<void> dialNextParticipant();
  void watchParticipant(const QList<CallInfo>& list, const std::optional<CallInfo>& lastEnded, bool mayEnd = true);
  QCoro::Task<void> mergeParticipant();
  QCoro::Task<void> endAttempt(std::optional<CallInfo> ended);
  void watchResume(const QList<CallInfo>& list);
  void releaseHeldForAdd();

  Parts parts_;
  bool partsGiven_ = false;
  QSet<QString> polled_;
  platform::Timer recordingPoll_;
  // The participant being added and the ones still to come.
  QList<QPair<QString, QString>> queue_;
  std::optional<QString> pendingParticipant_;
  std::optional<QSet<QString>> callsBeforeDial_;
  platform::Timer dialWatchdog_;
  QString participantLabel_;
  QList<QString> mergeTargets_;
  QList<QString> carriedTargets_;  // the held targets of a participant who did not join, for the next
  std::optional<QString> resumeCallId_;
  platform::Timer resumeWatchdog_;
};

CallFeaturesController::Parts callFeaturesParts(platform::ProviderContainer& container);
extern const platform::NotifierProvider<CallFeaturesController> callFeaturesControllerProvider;

}  // namespace tarn::call
