#pragma once
// PhoneTurnCredentials: the ICE servers the phone's line runs with and the refresh of their
// TURN credentials (PhoneController::turn()). Between calls a timer armed at each start and
// each refresh fetches them again (a minute before they run out or at 80 % of their time, at
// most a week ahead; 30 s after a failed refresh); before a call, credentials close to expiry
// are refreshed at once. One refresh runs at a time, shared by those that wait for it.
//
// Threading: event loop only. A refresh that belongs to a superseded start of the phone falls
// away with the phone's start generation.

#include "app/call/media/media_session.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"

#include <QtCore/QList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::call {

class PhoneController;

class PhoneTurnCredentials {
 public:
  static constexpr platform::Millis kRefreshWait{3000};
  static constexpr platform::Millis kRefreshRetry{30000};

  explicit PhoneTurnCredentials(PhoneController& phone) : phone_(phone) {}

  // Before a call: TURN credentials that expire within 30 s are refreshed (one refresh at a
  // time, shared), waiting for it at most 3 s.
  QCoro::Task<void> refreshIfExpiring();
  const QList<IceServerConfig>& iceServers() const { return iceServers_; }
  // A TURN credential refresh was asked for and has not been answered yet.
  bool refreshingTurnCredentials() const { return refreshing_.has_value(); }

 private:
  friend class PhoneController;
  // The line started with these servers: the refresh is armed for this start.
  void begin(QList<IceServerConfig> servers, quint64 generation);
  // The phone stopped: no servers, no refresh armed.
  void clear();
  QCoro::Task<void> refreshOnce(quint64 generation);
  // Arms the refresh before the TURN credentials run out (or after `delay`), for this start.
  void scheduleCredentialRefresh(quint64 generation, std::optional<platform::Millis> delay = std::nullopt);

  PhoneController& phone_;
  QList<IceServerConfig> iceServers_;
  std::optional<platform::Promise<void>> refreshing_;
  platform::Timer credentialRefreshTimer_;
};

}  // namespace tarn::call
