#pragma once
// What the readiness screen says of the phone line: the one-line status other screens reuse
// (`lineStatusKey`) and the line card shown while the line has a problem, failed to set up or
// needs new credentials.

#include "app/call/phone/phone_state.h"

#include <QtCore/QString>

namespace tarn::notify {

// The severity the line's status is shown in.
enum class LineTone { muted, success, error };

struct LineStatus {
  QString key;  // a text key
  LineTone tone = LineTone::muted;
  bool operator==(const LineStatus&) const = default;
};

// A line problem on a line that is not registered first; else by set-up phase and registration.
LineStatus lineStatusText(const call::PhoneState& phone);

struct LineCard {
  bool shown = false;
  bool deviceLimit = false;  // too many devices: the removal hint instead of the four lines
  QString headlineKey;
  QString lastError;          // the phone's last error text, "-" without one
  QString lastAttempt;        // formatLineTime, "-" without one
  bool needsReenrol = false;  // new credentials are needed (offered for a device-only sign-in)
  bool operator==(const LineCard&) const = default;
};

LineCard lineCardOf(const call::PhoneState& phone);

}  // namespace tarn::notify
