#pragma once
// One call of one account line: binds one INVITE dialog to one media session, runs the call's
// state machine and hands every new CallInfo snapshot to its engine.
//
// Threading and ownership: event loop only. The engine's table holds the call (shared) from its
// creation until release() removes it; every coroutine of the call keeps its own reference, so
// a late callback finds a closed call, never a freed one. The dialog reaches the call only
// through SipCallHandler. An incoming call has no media until it is answered: the microphone
// and the peer connection are opened for a call the user takes, not for every ringing INVITE.

#include "app/call/engine/sip_call_announcer.h"
#include "app/call/engine/sip_call_controls.h"
#include "app/call/engine/sip_call_health.h"
#include "app/call/engine/sip_call_recovery.h"
#include "app/call/engine/sip_call_renegotiation.h"
#include "app/call/engine/sip_call_rules.h"
#include "app/call/engine/sip_call_video.h"
#include "app/call/media/call_info.h"
#include "app/call/media/media_session.h"
#include "app/platform/async/clock.h"
#include "app/sip/dialog/invite_session.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::call {

class WebRtcSipEngine;

class SipCall : public QObject, public sip::SipCallHandler, public std::enable_shared_from_this<SipCall> {
  Q_OBJECT
 public:
  static constexpr platform::Millis kConnectWatchdog{20000};
  static constexpr platform::Millis kIceRestartDelay{3000};
  static constexpr int kMaxIceRestarts = 3;
  static constexpr platform::Millis kQualityInterval{5000};
  static constexpr platform::Millis kHealthInterval{1000};
  // Stalls ask for at most this many ICE restarts until the media was healthy for 30 s.
  static constexpr int kMaxStallRestarts = 3;
  static constexpr platform::Millis kHealthyReset{30000};

  // media: the open media session of an outgoing call; none for an incoming one.
  SipCall(WebRtcSipEngine& engine, std::shared_ptr<sip::InviteSession> dialog, CallDirection direction,
          std::shared_ptr<WebRtcMediaSession> media, CallInfo first);
  ~SipCall() override;

  const CallInfo& info() const { return info_; }
  sip::InviteSession& dialog() const { return *dialog_; }
  const std::shared_ptr<sip::InviteSession>& dialogPtr() const { return dialog_; }
  WebRtcMediaSession* media() const { return media_.get(); }
  // The camera and the shared screen.
  SipCallVideo& video() { return video_; }
  // The media path: the connect watchdog, ICE restarts and recovery after a network change.
  SipCallRecovery& recovery() { return recovery_; }
  // Hold, mute and keys.
  SipCallControls& controls() { return controls_; }
  // The re-INVITEs with a new offer, one at a time.
  SipCallRenegotiation& renegotiation() { return renegotiation_; }
  // What the peer is told of our media.
  SipCallAnnouncer& announcer() { return announcer_; }
  bool isClosed() const { return closed_; }
  // Our INVITE has no final answer yet, or our 200 waits for its ACK.
  bool isSettingUp() const;

  // Creates the offer and sends the INVITE; ends the call as cancelled or failed on its own.
  QCoro::Task<void> startOutgoing();
  QCoro::Task<void> answer(bool video);
  QCoro::Task<void> reject(bool decline);
  QCoro::Task<void> hangUp();
  QCoro::Task<void> end(CallEndReason reason);
  QCoro::Task<void> release();
  // The engine is going: the call ends here without touching it again (a coroutine of the call
  // may still resume after the engine is gone).
  void detachFromEngine();

  // --- SipCallHandler
  void onProvisional(int status, const std::optional<QString>& body) override;
  void onAnswered(const QString& answer) override;
  void onInviteFailed(sip::InviteSession& session, int status, const QString& reason) override;
  void onSessionEnded(bool remote, const QString& reason) override;
  void onAckSdp(const QString& sdp) override;
  void onInfo(const QString& contentType, const QString& body) override;
  QCoro::Task<std::optional<QString>> answerReoffer(const QString& offer) override;
  QCoro::Task<std::optional<QString>> offerForReinvite() override;
  bool onRefer(const sip::ReferTarget& target, const std::optional<QString>& referredBy) override;

 private:
  // The parts read the call's state and publish their changes through it.
  friend class SipCallHealth;
  friend class SipCallVideo;
  friend class SipCallRecovery;
  friend class SipCallControls;
  friend class SipCallRenegotiation;
  friend class SipCallAnnouncer;
  void setState(CallState state, std::optional<CallEndReason> reason = std::nullopt);
  void change(const CallInfoChange& change);
  void publish();
  void applyRemoteSdpFlags(const QString& sdp);
  void attachMedia();
  QCoro::Task<void> applyAnswerAndConnect(QString answer);
  QCoro::Task<void> applyEarly(QString sdp);
  QCoro::Task<void> applyAckSdp(QString sdp);
  void requireActive() const;
  // An incoming offer with no audio format we have: 488 with a Warning, the call ended.
  bool refuseUnusableOffer();

  WebRtcSipEngine& engine_;
  std::shared_ptr<sip::InviteSession> dialog_;
  CallDirection direction_;
  std::shared_ptr<WebRtcMediaSession> media_;
  CallInfo info_;
  std::optional<QString> remoteSdp_;
  bool closed_ = false;
  bool engineGone_ = false;
  bool earlyMediaApplied_ = false;
  bool cancelRequested_ = false;
  bool answering_ = false;
  std::optional<platform::Millis> lastKeyFrame_;
  SipCallHealth health_{*this};
  SipCallVideo video_{*this};
  SipCallRecovery recovery_{*this};
  SipCallControls controls_{*this};
  SipCallRenegotiation renegotiation_{*this};
  SipCallAnnouncer announcer_{*this};
  QMetaObject::Connection stateSubscription_;
  QMetaObject::Connection changeSubscription_;
};

}  // namespace tarn::call
