#pragma once
// What the call screens ask of the server's call features and of the audio outputs, as two
// small interfaces. The app's providers give working stand-ins over the phone controller: a
// blind transfer is a REFER of the call, an attended one joins two calls of this line, a dial
// from the add-call keypad holds the active calls first; park and adding participants need the
// server's call-feature requests and answer "not offered" until a controller over them is
// installed by overriding callFeatureActionsProvider. DefaultAudioOutput lists only the system
// default. The app's providers give the real ones (bound_call_features.h).
// A failed request throws CallFeatureFailure; the call screen turns it into its notice.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/callscreen/call_screen_rules.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::call::ui {

using types::CallFeature;

struct CallFeatureFailure : std::runtime_error {
  CallFeatureFailure(InCallNotice kind, std::optional<QString> code = std::nullopt,
                     std::optional<QString> message = std::nullopt)
      : std::runtime_error("call feature failed"), kind(kind), code(std::move(code)), message(std::move(message)) {}
  InCallNotice kind;
  std::optional<QString> code;
  std::optional<QString> message;
};

class CallFeatureActions {
 public:
  virtual ~CallFeatureActions() = default;
  // The features the server offers (without the per-call narrowing).
  virtual QSet<CallFeature> features() const = 0;
  virtual ParkDialPlan parkDialPlan() const { return {}; }
  // Orbits that hold a parked call; none when not known.
  virtual std::optional<QSet<int>> occupiedOrbits() const { return std::nullopt; }
  // Reads the orbits in use again (the park sheets call it when they open).
  virtual void refreshOccupiedOrbits() {}
  virtual QCoro::Task<void> blindTransfer(QString callId, QString target) = 0;
  virtual QCoro::Task<void> attendedTransfer(QString callId, QString otherCallId) = 0;
  // The dial code under which the call was parked ("" when the server gave none).
  virtual QCoro::Task<QString> park(QString callId, int orbit) = 0;
  virtual QCoro::Task<void> unparkOrbit(int orbit) = 0;
  virtual QCoro::Task<void> addParticipants(QList<QPair<QString, QString>> namesAndNumbers) = 0;
  // Holds every active call, then dials the number as a further call.
  virtual QCoro::Task<void> dialFurther(QString number) = 0;
  // The add-call keypad's number (a parked call's pick-up code, or any number): the focus and
  // the notice go, every active call is held, then the number is dialled.
  virtual QCoro::Task<void> startAnotherCall(QString number);

  // The features offered for this call: the server's, narrowed by the call's line and sign-in.
  virtual QSet<CallFeature> featuresFor(const CallInfo&) const { return features(); }
  virtual bool recordingOn(const QString&) const { return false; }
  virtual bool recordingPaused(const QString&) const { return false; }
  virtual bool videoConferenceOn(const QString&) const { return false; }
  virtual QCoro::Task<void> toggleRecording(QString callId);
  virtual QCoro::Task<void> toggleRecordingPause(QString callId);
  // Starts or ends the server's video conference of the call; true when the server accepted.
  virtual QCoro::Task<bool> setVideoConference(QString callId, bool on);
  // Whether the call may move to another of the user's devices, and the move sheet's state
  // (a MoveCallSheetState, owned by the caller; none when not offered).
  virtual bool canMove(const CallInfo&) const { return false; }
  virtual QObject* makeMoveSheet(const QString&) { return nullptr; }
  // Calls back when the per-call state above changes.
  virtual platform::Subscription onChanged(std::function<void()>) { return {}; }
};

extern const platform::Provider<std::shared_ptr<CallFeatureActions>> callFeatureActionsProvider;
std::shared_ptr<CallFeatureActions> makePhoneCallFeatures(platform::ProviderContainer& container);

using types::AudioRoute;
struct AudioOutputChoice {
  QString id;
  AudioRoute type = AudioRoute::speaker;
  QString label;
  bool operator==(const AudioOutputChoice&) const = default;
};

// The outputs the call's audio can play on; emits changed() when they or the current one change.
class AudioOutputSource : public QObject {
  Q_OBJECT
 public:
  virtual QList<AudioOutputChoice> choices() const = 0;
  virtual std::optional<QString> selectedId() const = 0;
  virtual QCoro::Task<void> select(QString id) = 0;
  // Reads the outputs again (one plugged in since the last read); `changed` when they differ.
  virtual void refresh() {}

 signals:
  void changed();
};

// The system's default output only.
class DefaultAudioOutput final : public AudioOutputSource {
 public:
  QList<AudioOutputChoice> choices() const override;
  std::optional<QString> selectedId() const override { return QStringLiteral("default"); }
  QCoro::Task<void> select(QString id) override;
};

extern const platform::Provider<std::shared_ptr<AudioOutputSource>> audioOutputSourceProvider;

// Keys of the choices: the prefix and the type, with a counter where a type repeats.
QStringList audioOutputKeys(const QList<AudioOutputChoice>& choices, const QString& prefix);
QString audioRouteName(AudioRoute route);
bool isNamedDeviceChoice(const AudioOutputChoice& choice);

}  // namespace tarn::call::ui
