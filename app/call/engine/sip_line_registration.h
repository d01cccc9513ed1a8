#pragma once
// The registration of one account line, a part of its WebRtcSipEngine: the status the engine
// publishes (registrationChanged) from the user agent's, the Contact push parameters kept up to
// date, and the waits and renewals the phone asks for.
//
// Threading and ownership: event loop only. A member of its engine; it reaches the agent
// through the engine, and has nothing to do while the line is stopped.

#include "app/call/engine/call_records.h"
#include "app/platform/async/clock.h"
#include "app/sip/ua/reg_status.h"
#include "app/sip/ua/sip_ua_config.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::call {

class WebRtcSipEngine;

class SipLineRegistration {
 public:
  using Millis = platform::Millis;
  // The Contact push parameters of this device, asked before every start and re-registration.
  using PushParamsSource = std::function<sip::ContactParams()>;

  SipLineRegistration(WebRtcSipEngine& engine, PushParamsSource pushParams)
      : engine_(engine), pushParams_(std::move(pushParams)) {}

  const RegistrationStatus& status() const { return status_; }
  QCoro::Task<bool> ensure(Millis timeout = Millis(10000));
  // With a password the digest credentials are replaced first (auth user kept when none).
  QCoro::Task<void> reRegister(std::optional<QString> authUser = std::nullopt,
                               std::optional<QString> password = std::nullopt);

  static RegistrationStatus toRegistrationStatus(const sip::RegStatus& status);

  // --- what the engine uses
  // The push parameters for a new agent's Contact; none without a source.
  std::optional<sip::ContactParams> pushParams() const;
  // Publishes the status (registrationChanged of the engine).
  void set(const RegistrationStatus& status);

 private:
  bool updatePushParams();

  WebRtcSipEngine& engine_;
  PushParamsSource pushParams_;
  RegistrationStatus status_;
};

}  // namespace tarn::call
