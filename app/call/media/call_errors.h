#pragma once
// Failures thrown by the call engine and its features. Each is an immutable value with value
// equality and a text form; what() gives the same text, so a log line of the exception never
// carries more than the text form does.

#include "app/types/enums/chat_people_enums.h"
#include "app/types/enums/platform_call_enums.h"
#include "app/types/enums/value_record.h"

#include <QtCore/QString>

#include <optional>
#include <stdexcept>

namespace tarn::call {

using types::CallFeature;
using types::PlaybackProblem;
using types::SipEngineErrorKind;

// A per-call operation refused or failed. The message is for diagnostics of the engine only;
// it is not part of the value.
class SipEngineException : public std::runtime_error {
 public:
  explicit SipEngineException(SipEngineErrorKind kind, const QString& message = {});
  SipEngineErrorKind kind() const { return kind_; }
  QString toString() const;  // "SipEngineException(microphoneUnavailable)"
  friend bool operator==(const SipEngineException& a, const SipEngineException& b) { return a.kind_ == b.kind_; }
  friend size_t qHash(const SipEngineException& e, size_t seed = 0) { return types::hashFields(seed, e.kind_); }

 private:
  SipEngineErrorKind kind_;
};

// A call feature (transfer, park, recording, conference) that failed or is not offered.
class CallFeatureException : public std::runtime_error {
 public:
  explicit CallFeatureException(CallFeature feature, bool unsupported = false,
                                std::optional<QString> message = std::nullopt,
                                std::optional<QString> code = std::nullopt);
  CallFeature feature() const { return feature_; }
  // Refused with 403 or 503, not offered for the call, or a merge that cannot be made.
  bool unsupported() const { return unsupported_; }
  const std::optional<QString>& message() const { return message_; }  // the server's detail
  const std::optional<QString>& code() const { return code_; }        // the server's code

  QString toString() const;  // "CallFeatureException(blindTransfer unsupported: not allowed)"
  auto fields() const { return std::tie(feature_, unsupported_, message_, code_); }
  TARN_VALUE_RECORD(CallFeatureException)

 private:
  CallFeature feature_;
  bool unsupported_;
  std::optional<QString> message_;
  std::optional<QString> code_;
};

// Moving a call to another device failed; code is the server's error code, when it sent one.
class HandoverException : public std::runtime_error {
 public:
  explicit HandoverException(std::optional<QString> code = std::nullopt);
  const std::optional<QString>& code() const { return code_; }
  QString toString() const;  // "HandoverException(VELK-PULL-DEVICE-UNAVAILABLE)", "HandoverException(null)"
  auto fields() const { return std::tie(code_); }
  TARN_VALUE_RECORD(HandoverException)

 private:
  std::optional<QString> code_;
};

// Audio that cannot be prepared or played; detail names the format of a codec failure.
class PlaybackException : public std::runtime_error {
 public:
  explicit PlaybackException(PlaybackProblem kind, std::optional<QString> detail = std::nullopt);
  PlaybackProblem kind() const { return kind_; }
  const std::optional<QString>& detail() const { return detail_; }
  QString toString() const;  // "PlaybackException(codec, RIFF)"
  auto fields() const { return std::tie(kind_, detail_); }
  TARN_VALUE_RECORD(PlaybackException)

 private:
  PlaybackProblem kind_;
  std::optional<QString> detail_;
};

}  // namespace tarn::call
