#pragma once
// Back from being away (the app in the background, or its window without focus): the phone
// registers its line again when the line is not registered, or when no call runs and the app
// was away more than 20 s (a computer that slept has usually lost its registration), and then
// refreshes its TURN credentials if they run out soon. At most one such attempt every 3 s. The
// time away is read on the wall clock, so a sleep of the computer counts.
// Threading: event loop only.

#include "app/platform/async/clock.h"
#include "app/platform/screens/app_lifecycle.h"

#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::call {

// What the phone is like at the moment of the return.
struct PhoneResumeFacts {
  bool registered = false;
  bool callInProgress = false;
};

class PhoneResume {
 public:
  static constexpr platform::Millis kAwayLimit{20000};
  static constexpr platform::Millis kMinGap{3000};

  struct Parts {
    const platform::Clock* clock = nullptr;
    // None while the phone has no line engine or its set-up is not ready.
    std::function<std::optional<PhoneResumeFacts>()> facts;
    // Registers again and refreshes the credentials that run out soon.
    std::function<QCoro::Task<void>()> reRegister;
  };
  explicit PhoneResume(Parts parts);

  // One change of the app's lifecycle; true when it asked the phone to register again.
  bool lifecycleChanged(platform::AppLifecycle state);

 private:
  Parts parts_;
  std::optional<QDateTime> awaySince_;
  std::optional<QDateTime> lastAttempt_;
};

}  // namespace tarn::call
