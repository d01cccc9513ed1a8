#pragma once
// The call engine of one account line: owns the line's SIP user agent and its calls by Call-ID,
// places and accepts calls, forwards every per-call operation to the call, and publishes three
// streams as signals: call snapshots, the registration status and media-recovery reports.
//
// Threading and ownership: event loop only. The engine owns the agent (between start and stop)
// and the calls; the phone reaches calls only through the operations here, keyed by Call-ID.
// Per-call failures the user asked for throw SipEngineException; failures that happen on their
// own end the call with a CallEndReason instead.

#include "app/call/engine/call_records.h"
#include "app/call/engine/sip_account_config.h"
#include "app/call/engine/sip_line_registration.h"
#include "app/call/engine/sip_line_video.h"
#include "app/call/engine/sip_transfers.h"
#include "app/call/media/call_errors.h"
#include "app/call/media/call_info.h"
#include "app/call/media/media_session.h"
#include "app/platform/async/clock.h"
#include "app/sip/quality/call_quality.h"
#include "app/sip/transport/sip_transport.h"
#include "app/sip/ua/reg_status.h"
#include "app/sip/ua/sip_ua_config.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::sip {
class SipUserAgent;
class SipDialog;
class InviteSession;
struct ReferTarget;
struct ReplacesId;
}  // namespace tarn::sip

namespace tarn::call {

class SipCall;

class WebRtcSipEngine : public QObject {
  Q_OBJECT
 public:
  using Millis = platform::Millis;
  using PushParamsSource = SipLineRegistration::PushParamsSource;

  static constexpr int kMaxIncomingCalls = 8;
  static constexpr Millis kTransferReportWait{8000};
  static constexpr Millis kStopBudget{2000};

  explicit WebRtcSipEngine(MediaSessionFactory& media, PushParamsSource pushParams = {},
                           sip::SipConnector connector = {});
  ~WebRtcSipEngine() override;

  // Stops a running line first, then starts the agent and registers.
  QCoro::Task<void> start(SipAccountConfig account);
  // Every call hung up and the registration removed, together within the budget.
  QCoro::Task<void> stop(Millis budget = kStopBudget);
  QCoro::Task<void> dispose();
  bool isStarted() const { return agent_ != nullptr; }

  // The new call's Call-ID, once its microphone is open; the INVITE follows on its own.
  QCoro::Task<QString> call(QString target, std::optional<QString> callerId = std::nullopt, bool video = false,
                            bool anonymous = false, std::optional<QString> accountCode = std::nullopt);
  QCoro::Task<void> answer(QString callId, bool video = false);
  QCoro::Task<void> reject(QString callId, bool decline = false);
  QCoro::Task<void> hangUp(QString callId);
  void setMuted(const QString& callId, bool muted);
  QCoro::Task<void> setHold(QString callId, bool hold);
  QCoro::Task<void> sendDtmf(QString callId, QString digits, std::optional<int> durationMs = std::nullopt);
  // The camera, the shared screen and the video views of this line's calls.
  SipLineVideo& video() { return video_; }
  // Blind and attended transfers and parks of this line's calls, and the ones the far end asks for.
  SipTransfers& transfers() { return transfers_; }
  QCoro::Task<MediaStats> stats(QString callId);

  QList<CallInfo> currentCalls() const;
  // The media of a live call (what its video views and level meters read); none before answer.
  WebRtcMediaSession* mediaSession(const QString& callId) const;
  // The line's registration: its status, the waits for it and its renewals.
  SipLineRegistration& registration() { return registration_; }
  const SipLineRegistration& registration() const { return registration_; }
  void setIceServers(const QList<IceServerConfig>& servers);
  // The network changed (or the system woke): reconnect the line, register again, then restart
  // ICE in every confirmed call. Waits while a call is still being set up.
  QCoro::Task<void> networkChanged();
  static constexpr Millis kNetworkChangePoll{1000};
  // Grading limits for later quality samples (the server's call-quality settings).
  void setQualityThresholds(const sip::QualityThresholds& thresholds) { thresholds_ = thresholds; }
  const sip::QualityThresholds& thresholds() const { return thresholds_; }

  // Target rules: a SIP URI is kept, "user@host" gets "sip:", a dialable name gets the domain.
  static QString normalizeTarget(const QString& target, const QString& domain);

  // --- what the calls use
  void publishCall(const CallInfo& info);
  void removeCall(SipCall* call);
  MediaSessionFactory& mediaFactory() { return media_; }
  QList<IceServerConfig> iceServers() const;
  platform::TimerService& timers() const { return media_.timers(); }
  platform::Clock& clock() const { return media_.clock(); }
  sip::SipUserAgent* agent() const { return agent_.get(); }
  // One finished media recovery of a call.
  void reportHandover(const HandoverReport& report) { Q_EMIT handoverReported(report); }

 Q_SIGNALS:
  void callUpdated(const tarn::call::CallInfo& info);
  void registrationChanged(const tarn::call::RegistrationStatus& status);
  void handoverReported(const tarn::call::HandoverReport& report);

 private:
  friend class SipTransfers;
  friend class SipLineVideo;
  std::shared_ptr<SipCall> lookup(const QString& callId) const;
  void onIncomingSession(std::shared_ptr<sip::SipDialog> session);
  void onRegStatus(const sip::RegStatus& status);
  // Opens the media and starts the INVITE of a new outgoing dialog; the new call's Call-ID.
  QCoro::Task<QString> startCall(std::shared_ptr<sip::InviteSession> dialog, bool video);

  MediaSessionFactory& media_;
  sip::SipConnector connector_;
  std::unique_ptr<sip::SipUserAgent> agent_;
  std::optional<SipAccountConfig> account_;
  std::optional<QList<IceServerConfig>> iceOverride_;
  QHash<QString, std::shared_ptr<SipCall>> calls_;
  QList<QString> order_;  // Call-IDs in creation order
  sip::QualityThresholds thresholds_;
  QList<QMetaObject::Connection> agentSubscriptions_;
  bool networkChangePending_ = false;
  platform::Timer networkPoll_;
  SipTransfers transfers_{*this};
  SipLineRegistration registration_;
  SipLineVideo video_{*this};
};

}  // namespace tarn::call
