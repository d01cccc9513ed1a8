/*
 * Carries out call features with the phone controller alone, and holds the fallbacks and helpers
 * shared by the call screens. Transfers run as engine steps through throughPhone(), which turns an
 * engine error into CallFeatureFailure; dialling and picking up a parked call go through
 * dialFurther(). What this class cannot do fails with the unsupported notice. The providers here
 * install the controller-backed features and the device outputs, so PhoneCallFeatures is made only
 * through makePhoneCallFeatures().
 */
#include "app/callscreen/call_features.h"

#include "app/call/phone/phone_controller.h"
#include "app/callscreen/bound_call_features.h"

namespace tarn::call::ui {

namespace {

// Runs one engine step through the phone's guard; an engine failure becomes the notice's
// failure instead of the phone's action error.
QCoro::Task<void> throughPhone(PhoneController& phone, QString callId,
                               std::function<QCoro::Task<void>(WebRtcSipEngine&)> step) {
  // Shared, so every copy of the action writes to the same flag that is read after the wait.
  auto failed = std::make_shared<bool>(false);
  auto message = std::make_shared<QString>();
  // Catches only SipEngineException; any other exception leaves the action and reaches
  // runCallAction.
  const PhoneCallActions::Action action = [step, failed, message](WebRtcSipEngine& e) -> QCoro::Task<void> {
    try {
      auto running = step(e);
      co_await std::move(running);
    } catch (const SipEngineException& ex) {
      *failed = true;
      *message = QString::fromUtf8(ex.what());
    }
  };
  auto running = phone.actions().runCallAction(callId, action);
  co_await std::move(running);
  // Thrown only after runCallAction has finished, so the phone sees an action that ended normally
  // and the failure goes to the caller alone.
  if (*failed) throw CallFeatureFailure(InCallNotice::featureFailed);
}

class PhoneCallFeatures final : public CallFeatureActions {
 public:
  explicit PhoneCallFeatures(platform::ProviderContainer& c) : container_(&c) {}

  QSet<CallFeature> features() const override { return {CallFeature::blindTransfer, CallFeature::attendedTransfer}; }

  QCoro::Task<void> blindTransfer(QString callId, QString target) override {
    auto step = [callId, target](WebRtcSipEngine& e) -> QCoro::Task<void> {
      auto referring = e.transfers().transfer(callId, target);
      co_await std::move(referring);
    };
    auto running = throughPhone(phone(), callId, step);
    co_await std::move(running);
  }
  QCoro::Task<void> attendedTransfer(QString callId, QString otherCallId) override {
    auto step = [callId, otherCallId](WebRtcSipEngine& e) -> QCoro::Task<void> {
      auto referring = e.transfers().attendedTransfer(callId, otherCallId);
      co_await std::move(referring);
    };
    auto running = throughPhone(phone(), callId, step);
    co_await std::move(running);
  }
  QCoro::Task<QString> park(QString, int) override {
    throw CallFeatureFailure(InCallNotice::unsupported);
    // Never reached, but the co_return makes this a coroutine: the exception is kept in the task
    // and thrown where the caller awaits it, not at the call itself. The other unsupported
    // features do the same.
    co_return QString();
  }
  QCoro::Task<void> unparkOrbit(int orbit) override {
    // The park plan is the base class's default here, as this class does not override it. The
    // orbit's code is dialled like any number, so active calls are held first.
    auto dialling = dialFurther(unparkCode(parkDialPlan(), orbit));
    co_await std::move(dialling);
  }
  QCoro::Task<void> addParticipants(QList<QPair<QString, QString>>) override {
    throw CallFeatureFailure(InCallNotice::unsupported);
    co_return;
  }
  QCoro::Task<void> dialFurther(QString number) override {
    PhoneController& p = phone();
    // A copy of the list, because the calls may change during each wait below and the loop must
    // not run over a list that is being altered.
    const QList<CallInfo> calls = p.state().calls;
    for (const CallInfo& c : calls) {
      if (c.state != CallState::active) continue;
      auto holding = p.actions().setHold(c.id, true);
      // Holds go one after another, each awaited before the next. With A active, B held and C
      // active, A is held, then C, and only then is the number dialled; a hold that throws ends
      // this before the dial.
      co_await std::move(holding);
    }
    auto dialling = p.actions().dial(number);
    co_await std::move(dialling);
  }

 private:
  PhoneController& phone() { return container_->readNotifier(phoneControllerProvider); }
  platform::ProviderContainer* container_;
};

}  // namespace

QCoro::Task<void> CallFeatureActions::startAnotherCall(QString number) {
  // Forwards to the virtual dialFurther(), so the implementation decides how calls are held and
  // the number is dialled.
  auto dialling = dialFurther(std::move(number));
  co_await std::move(dialling);
}

// Recording and video conference have a refusing default, so an implementation without them need
// not override these.
QCoro::Task<void> CallFeatureActions::toggleRecording(QString) {
  throw CallFeatureFailure(InCallNotice::unsupported);
  co_return;
}
QCoro::Task<void> CallFeatureActions::toggleRecordingPause(QString) {
  throw CallFeatureFailure(InCallNotice::unsupported);
  co_return;
}
QCoro::Task<bool> CallFeatureActions::setVideoConference(QString, bool) {
  throw CallFeatureFailure(InCallNotice::unsupported);
  co_return false;
}

std::shared_ptr<CallFeatureActions> makePhoneCallFeatures(platform::ProviderContainer& container) {
  return std::make_shared<PhoneCallFeatures>(container);
}

const platform::Provider<std::shared_ptr<CallFeatureActions>> callFeatureActionsProvider(
    QStringLiteral("callFeatureActions"), [](platform::Ref& ref) -> std::shared_ptr<CallFeatureActions> {
      return makeControllerCallFeatures(ref.container());
    });

QList<AudioOutputChoice> DefaultAudioOutput::choices() const {
  // The id must match the one selectedId() returns. As the list has one entry, CallControls shows
  // no audio button for it.
  return {{QStringLiteral("default"), AudioRoute::speaker, QString()}};
}

// There is no other output to switch to, so any id is accepted and the task ends at once.
QCoro::Task<void> DefaultAudioOutput::select(QString) { co_return; }

const platform::Provider<std::shared_ptr<AudioOutputSource>> audioOutputSourceProvider(
    QStringLiteral("audioOutputSource"),
    [](platform::Ref& ref) -> std::shared_ptr<AudioOutputSource> { return makeDeviceAudioOutputs(ref.container()); });

QString audioRouteName(AudioRoute route) {
  switch (route) {
    case AudioRoute::earpiece:
      return QStringLiteral("earpiece");
    case AudioRoute::speaker:
      return QStringLiteral("speaker");
    case AudioRoute::bluetooth:
      return QStringLiteral("bluetooth");
    case AudioRoute::wired:
      return QStringLiteral("wired");
  }
  // Reached for a value without a case above, which gets an empty name.
  return {};
}

QStringList audioOutputKeys(const QList<AudioOutputChoice>& choices, const QString& prefix) {
  QHash<AudioRoute, int> total, seen;
  // Totals are counted first, because the first of several equal types already needs its counter.
  for (const AudioOutputChoice& c : choices) ++total[c.type];
  QStringList keys;
  for (const AudioOutputChoice& c : choices) {
    QString key = prefix + audioRouteName(c.type);
    // With the prefix "out-", a speaker and two bluetooth devices give out-speaker,
    // out-bluetooth-0 and out-bluetooth-1. The counter follows the list order, so reordering
    // devices of one type swaps their keys.
    if (total[c.type] > 1) key += u'-' + QString::number(seen[c.type]++);
    keys << key;
  }
  return keys;
}

bool isNamedDeviceChoice(const AudioOutputChoice& choice) {
  // A label of spaces counts as no name, and a speaker or earpiece is not treated as named even
  // when it has a label.
  return !choice.label.trimmed().isEmpty() &&
         (choice.type == AudioRoute::bluetooth || choice.type == AudioRoute::wired);
}

}  // namespace tarn::call::ui
