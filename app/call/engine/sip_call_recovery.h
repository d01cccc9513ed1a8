#pragma once
// The media path of a call, a part of its SipCall: the watchdog that ends a call whose media
// never connects, ICE restarts when the connection fails or the network changes (a few at most,
// unless a network change asks), and the report of each recovery to the engine.
//
// Threading and ownership: event loop only. A member of its call; each coroutine keeps the call
// (and with it this part) alive.

#include "app/call/engine/call_records.h"
#include "app/call/media/call_info.h"
#include "app/call/media/media_session.h"
#include "app/platform/async/clock.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::call {

class SipCall;

class SipCallRecovery {
 public:
  explicit SipCallRecovery(SipCall& call) : call_(call) {}

  // The media has this long to connect once the offer and answer are in.
  void startConnectWatchdog();
  void onMediaConnectionState(MediaConnectionState state);
  bool mediaConnectedOnce() const { return mediaConnectedOnce_; }
  bool recovering() const { return recovering_; }
  // force: a network change asked for it; the limit of automatic restarts does not apply.
  void restartIce(bool force = false);
  // An ICE restart put off by a renegotiation or by our 200 still waiting for its ACK.
  void resumeDeferredIceRestart();
  // A network change: the call restarts ICE once the line is registered again.
  void prepareNetworkChange();
  // The line registered (again): pending announcements and a network change's ICE restart.
  void onLineRegistered();
  // The call is released: a recovery under way is reported as failed.
  void close();
  // The engine is going: the timers stop, nothing is reported.
  void detach();

  // What a call whose media never connected tried: candidates on both sides by type, the ICE
  // servers by kind and the ICE restarts. No address and no credential.
  static QString mediaPathReport(const QString& localSdp, const std::optional<QString>& remoteSdp,
                                 const QList<IceServerConfig>& servers, int iceRestarts);

 private:
  // The media did not connect: the call ends as having no media path, or as lost once it flowed.
  void endForMedia();
  QCoro::Task<void> runIceRestart();
  void startRecovery(HandoverTrigger trigger);
  void finishRecovery(bool recovered);

  SipCall& call_;
  MediaConnectionState mediaConnection_ = MediaConnectionState::connecting;
  bool mediaConnectedOnce_ = false;
  platform::Timer connectWatchdog_;
  bool iceRestartAfterRenegotiation_ = false;
  int iceRestarts_ = 0;
  bool recovering_ = false;
  platform::Millis recoveryStarted_{0};
  int recoveryRestarts_ = 0;
  HandoverTrigger recoveryTrigger_ = HandoverTrigger::networkChange;
  bool restartAfterRegistration_ = false;
  platform::Timer iceRestartTimer_;
};

}  // namespace tarn::call
