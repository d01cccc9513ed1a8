#pragma once
// SipRegistration: the registration of a SipUserAgent's contact, a part of the agent
// (`ua.registration()`): REGISTER with Outbound, ICE and push parameters, digest retries, 423,
// refresh and retry timers, Flow-Timer keep-alive and removal. Its status reaches listeners as
// the agent's regStatusChanged.
//
// Threading: event loop only. A member of its agent; its timers end with it.

#include "app/platform/async/backoff.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"
#include "app/sip/message/sip_message.h"
#include "app/sip/ua/reg_status.h"
#include "app/sip/ua/sip_ua_config.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::sip {

class SipUserAgent;

class SipRegistration {
 public:
  SipRegistration(SipUserAgent& ua, std::function<double()> random);

  // Wants a registration (the "register" operation; the word is reserved in C++).
  QCoro::Task<void> registerContact();
  QCoro::Task<void> registerNow();  // single flight
  QCoro::Task<void> sendRegister(int expires);
  QCoro::Task<void> unregister();
  // false when equal to the current parameters; true when replaced (then re-register).
  bool setContactParams(const ContactParams& params);
  std::optional<qint64> grantedExpires(const SipMessage& response) const;
  QString registrationContact() const;
  const RegStatus& status() const { return status_; }
  const QString& callId() const { return callId_; }

 private:
  friend class SipUserAgent;
  void setStatus(RegStatus status);
  SipMessage buildRegister(int expires, const QString& authHeader, const QString& authValue);
  // The agent's flow came up or went down.
  void onConnected();
  void onDisconnected();

  SipUserAgent& ua_;
  platform::Backoff backoff_;
  RegStatus status_;
  QString callId_;
  QString fromTag_;
  qint64 cseq_ = 0;
  bool wanted_ = false;
  bool blocked_ = false;
  platform::Timer refreshTimer_;
  platform::Timer retryTimer_;
  std::optional<platform::Promise<void>> inFlight_;
};

}  // namespace tarn::sip
