#pragma once
// Small immutable values the call engine publishes: the media state a call announces to its
// peer, the registration status the phone sees, the report of one media recovery and one audio
// endpoint of the host. Plain values with a text form for log lines; no Qt object model.

#include "app/types/enums/platform_call_enums.h"
#include "app/types/enums/text_form.h"
#include "app/types/enums/value_record.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <chrono>
#include <optional>

namespace tarn::call {

using types::AudioEndpointType;
using types::HandoverOutcome;
using types::HandoverTrigger;
using types::LineProblem;
using types::RegistrationError;
using types::RegistrationState;

// What a call tells its peer about its own media: muted = CallInfo.muted, videoOff = camera off.
struct MediaState {
  bool muted = false;
  bool videoOff = false;

  QString toString() const;  // "MediaState(muted: true, videoOff: false)"
  auto fields() const { return std::tie(muted, videoOff); }
  TARN_VALUE_RECORD(MediaState)
};

// Registration of one line as the phone sees it.
struct RegistrationStatus {
  RegistrationState state = RegistrationState::unregistered;
  std::optional<RegistrationError> error;
  std::optional<QDateTime> retryAt;  // next attempt after a retryable failure
  // While registering: why the server could not be reached (name, refusal, certificate).
  std::optional<LineProblem> connectProblem;

  QString toString() const;  // "RegistrationStatus(failed forbidden)"
  auto fields() const { return std::tie(state, error, retryAt, connectProblem); }
  TARN_VALUE_RECORD(RegistrationStatus)
};

// One finished media recovery of a call.
struct HandoverReport {
  HandoverTrigger trigger = HandoverTrigger::mediaFailure;
  HandoverOutcome outcome = HandoverOutcome::recovered;
  std::chrono::milliseconds duration{0};  // from the start of the recovery
  int restarts = 0;                       // ICE restarts made during it

  QString toString() const;  // "HandoverReport(networkChange recovered 1250 ms, 2 restarts)"
  auto fields() const { return std::make_tuple(trigger, outcome, qint64(duration.count()), restarts); }
  TARN_VALUE_RECORD(HandoverReport)
};

// An audio route of the host's call screen.
struct AudioEndpoint {
  QString id;
  AudioEndpointType type = AudioEndpointType::unknown;
  QString name;

  // From a host map: "id" must be a text; a "type" that names no member gives unknown; "name"
  // defaults to the empty text. None when "id" is missing or not a text.
  static std::optional<AudioEndpoint> fromMap(const QVariantMap& map);

  QString toString() const;  // "AudioEndpoint(bluetooth, bt-1)"
  auto fields() const { return std::tie(id, type, name); }
  TARN_VALUE_RECORD(AudioEndpoint)
};

}  // namespace tarn::call
