#pragma once
// PhoneState: the phone's immutable state record, replaced whole through copyWith on every
// change. Optional fields are emptied only through their clear flags.

#include "app/call/engine/call_records.h"
#include "app/call/media/call_info.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::call {

using types::LineProblem;
using types::PhoneActionError;
using types::PhoneSetup;
using types::SipSetupFailureKind;

struct PhoneStateChange {
  std::optional<LineProblem> lineProblem;
  std::optional<QDateTime> lastAttemptAt;
  std::optional<QString> lineProblemDetail;
  std::optional<PhoneSetup> phase;
  std::optional<SipSetupFailureKind> setupFailure;
  std::optional<RegistrationStatus> registration;
  std::optional<QList<CallInfo>> calls;
  std::optional<CallInfo> lastEndedCall;
  std::optional<PhoneActionError> error;
  bool clearLineProblem = false;  // lineProblem and lineProblemDetail
  bool clearSetupFailure = false;
  bool clearError = false;
};

// One change built field by field.
template <typename F>
PhoneStateChange phoneChangeOf(F fill) {
  PhoneStateChange c;
  fill(c);
  return c;
}

struct PhoneState {
  std::optional<LineProblem> lineProblem;
  std::optional<QDateTime> lastAttemptAt;
  std::optional<QString> lineProblemDetail;
  PhoneSetup phase = PhoneSetup::idle;
  std::optional<SipSetupFailureKind> setupFailure;
  RegistrationStatus registration;
  QList<CallInfo> calls;  // live calls; an updated one moves to the end
  std::optional<CallInfo> lastEndedCall;
  std::optional<PhoneActionError> error;

  PhoneState copyWith(const PhoneStateChange& change) const;
  // The line cannot come back without new credentials: the set-up found the device revoked or
  // its credentials invalid, or the registrar keeps refusing them.
  bool needsNewCredentials() const;
  // The call list after one snapshot: an ended call leaves it and becomes lastEndedCall.
  PhoneState withCall(const CallInfo& info) const;
  bool operator==(const PhoneState&) const = default;
};

// A line attempt's time as the line-problem card shows it: the local date in the locale's short
// form, a blank, and the time of day in hours and minutes.
QString formatLineTime(const QDateTime& at);

}  // namespace tarn::call
