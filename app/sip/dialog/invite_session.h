#pragma once
// One INVITE dialog of a SipUserAgent, outgoing or incoming, from the first INVITE to its end,
// with the requests inside it (BYE, INFO, REFER, re-INVITE, UPDATE, NOTIFY).
//
// Threading and ownership: event loop only. The user agent's table holds the session (shared)
// from its INVITE until it ends; the call that owns the media keeps another reference and links
// itself with setCall(). The session reaches its call only through SipCallHandler, and only
// while linked: a handler unlinks itself when it is destroyed. The session carries SDP text
// and never looks inside it. Every timer runs on the agent's TimerService (a FakeClock in tests).
//
// Beyond the bare dialog rules: a 200 to a re-INVITE is retransmitted at most 32 s like the
// first one and a missing ACK then ends the dialog with BYE; a 2xx from another fork (another
// To tag) is acknowledged and ended with BYE at once (by the agent, SipUserAgent::endForkedAnswer).
//
// Its parts, each a member reaching back into it: OutgoingInvite (our INVITE until its final
// answer, with its CANCEL), InviteReoffers (re-INVITE and UPDATE both ways), InviteTransfer
// (REFER both ways) and AckWait (our 200 sent again until its ACK).

#include "app/sip/dialog/ack_wait.h"
#include "app/sip/dialog/incoming_invite_facts.h"
#include "app/sip/dialog/invite_reoffers.h"
#include "app/sip/dialog/invite_transfer.h"
#include "app/sip/dialog/outgoing_invite.h"
#include "app/sip/message/sip_message.h"
#include "app/sip/ua/sip_dialog.h"
#include "app/sip/ua/sip_user_agent.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarn::sip {

enum class SessionState { calling, early, confirmed, terminated };
QString toString(SessionState s);  // "SessionState.confirmed"

// Reason texts handed to SipCallHandler::onSessionEnded.
namespace end_reason {
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kAnsweredElsewhere = "answered elsewhere";
inline constexpr const char* kRemoteHangup = "remote hangup";
inline constexpr const char* kLocalHangup = "local hangup";
inline constexpr const char* kRejected = "rejected";
inline constexpr const char* kDialogGone = "dialog gone";
}  // namespace end_reason

class InviteSession;

// What a dialog tells its call (the call implements it). Callbacks run inline on the event loop.
class SipCallHandler {
 public:
  virtual ~SipCallHandler();
  // Every 1xx other than 100 to our INVITE; body when non-empty after trimming.
  virtual void onProvisional(int status, const std::optional<QString>& body);
  // 2xx to our INVITE, after the ACK went out (not when we had asked to cancel).
  virtual void onAnswered(const QString& answer);
  // Final non-2xx to our INVITE after the one digest retry (not when we had asked to cancel).
  virtual void onInviteFailed(InviteSession& session, int status, const QString& reason);
  // At most once per session.
  virtual void onSessionEnded(bool remote, const QString& reason);
  // The ACK to our offer-carrying 200 brought the answer.
  virtual void onAckSdp(const QString& sdp);
  virtual void onInfo(const QString& contentType, const QString& body);
  // Our answer to the other side's offer (re-INVITE or UPDATE with SDP); none refuses with 488.
  virtual QCoro::Task<std::optional<QString>> answerReoffer(const QString& offer);
  // Our offer for a re-INVITE without SDP; none refuses with 488.
  virtual QCoro::Task<std::optional<QString>> offerForReinvite();
  // A REFER inside the confirmed dialog: true takes it (202, a "100 Trying" NOTIFY, then the
  // call reports the outcome with notifyRefer), false declines it with 603.
  virtual bool onRefer(const ReferTarget& target, const std::optional<QString>& referredBy);

 private:
  friend class InviteSession;
  std::weak_ptr<InviteSession> linked_;
};

// Who a dialog is between and how its requests reach the other side: the name-addrs of both
// ends, the other side's tag (none before its answer) and URI, the target and route set its
// requests follow, and the CSeq numbers of both directions.
struct DialogRoute {
  std::optional<QString> remoteTag;
  QString localNameAddr;
  QString remoteNameAddr;
  QString remoteUri;
  std::optional<QString> remoteTarget;
  QStringList routeSet;
  qint64 localCSeq = 0;
  std::optional<qint64> remoteCSeq;
};

class InviteSession : public QObject, public SipDialog, public std::enable_shared_from_this<InviteSession> {
  Q_OBJECT
 public:
  using Millis = std::chrono::milliseconds;
  using ExtraHeaders = OutgoingInvite::ExtraHeaders;
  using AnswerApplier = InviteReoffers::AnswerApplier;
  // Turns a dial target into a SIP URI or throws SipFormatError (outgoing creation, REFER).
  using TargetNormalizer = std::function<QString(const QString& target)>;

  // An outgoing dialog for the target (normalised at the agent's domain unless a normaliser is
  // given); throws SipFormatError("not a dialable target"). Enters the table when its INVITE goes
  // out (outgoingInvite().send()).
  static std::shared_ptr<InviteSession> outgoing(SipUserAgent& ua, const QString& target,
                                                 ExtraHeaders extraHeaders = {}, TargetNormalizer normalizer = {});
  // The dialog of a received INVITE (the agent's incoming-dialog factory makes it).
  static std::shared_ptr<InviteSession> incoming(SipUserAgent& ua, const SipMessage& invite);
  ~InviteSession() override;

  // Links the call (nullptr unlinks). The handler unlinks itself when destroyed.
  void setCall(SipCallHandler* call);
  SipCallHandler* call() const { return call_; }

  // --- operations
  // The INVITE of an outgoing dialog: sending it, cancelling it, what became of it.
  OutgoingInvite& outgoingInvite() { return outgoingInvite_; }
  // Incoming early only; completes when the ACK came or the dialog ended for lack of it.
  QCoro::Task<void> accept(QString answer);
  // Incoming early only; `headers` go into the response as given (a Warning, say).
  void reject(int status, const QString& reason, const QList<std::pair<QString, QString>>& headers = {});
  QCoro::Task<void> hangUp() override;
  QCoro::Task<void> bye();  // confirmed only
  void terminate(bool remote, const QString& reason);

  // --- in-dialog requests
  SipMessage buildRequest(const QString& method);
  QCoro::Task<SipMessage> sendInfo(QString contentType, QString body);
  // Re-INVITE and UPDATE, both ways.
  InviteReoffers& reoffers() { return reoffers_; }
  // REFER, both ways.
  InviteTransfer& transfer() { return transfer_; }
  const InviteTransfer& transfer() const { return transfer_; }

  // --- SipDialog (called by the user agent)
  QString callId() const override { return callId_; }
  QString localTag() const override { return localTag_; }
  void sendRinging() override;
  void onInviteRetransmission(const SipMessage& invite) override;
  void resendAck(const SipMessage& response) override;
  void onAck(const SipMessage& ack) override;
  void onCancel(const SipMessage& cancel) override;
  void handleInDialogRequest(const SipMessage& request) override;

  // --- state
  bool isOutgoing() const { return outgoing_; }
  SessionState state() const { return state_; }
  const DialogRoute& route() const { return route_; }
  const std::optional<SipMessage>& inviteRequest() const { return invite_; }
  const QString& remoteOffer() const { return remoteOffer_; }
  // What the server wrote into an incoming INVITE (empty for an outgoing dialog).
  const IncomingInviteFacts& facts() const { return facts_; }

 Q_SIGNALS:
  // referStatuses: statuses of NOTIFY sipfrag bodies, delivered asynchronously (queued);
  // referStatusesEnded follows the last one when the dialog ends.
  void referStatus(int status);
  void referStatusesEnded();

 private:
  friend class SipCallHandler;
  friend class InviteTransfer;
  friend class AckWait;
  friend class OutgoingInvite;
  friend class InviteReoffers;
  InviteSession(SipUserAgent& ua, bool outgoing);
  bool uaAlive() const { return !ua_.isNull(); }
  // An in-dialog request `build` makes, sent once more with credentials after a 401 or 407.
  QCoro::Task<int> sendAnsweringChallenge(std::function<SipMessage()> build, QString method, QString body);
  // The ACK of a 2xx carries the credentials its INVITE carried (RFC 3261 13.2.2.4).
  void sendAck(qint64 cseq, const AuthHeader& credentials = std::nullopt);
  void respond(const SipMessage& request, int status, const QString& reason);
  QString requestTarget() const { return route_.remoteTarget.value_or(route_.remoteUri); }

  QPointer<SipUserAgent> ua_;
  bool outgoing_;
  QString callId_;
  QString localTag_;
  DialogRoute route_;
  SessionState state_ = SessionState::calling;
  SipCallHandler* call_ = nullptr;
  std::optional<SipMessage> invite_;
  QString remoteOffer_;
  TargetNormalizer normalizer_;
  IncomingInviteFacts facts_;
  std::optional<SipMessage> lastAck_;
  std::optional<SipMessage> lastProvisional_;
  std::optional<SipMessage> finalResponse_;
  bool endNotified_ = false;
  OutgoingInvite outgoingInvite_{*this};
  InviteReoffers reoffers_{*this};
  InviteTransfer transfer_{*this};
  AckWait ackWait_{*this};
};

// Installs InviteSession as the agent's dialog for incoming INVITEs.
void installInviteSessions(SipUserAgent& ua);
// SipUserAgent.newOutgoingSession: the outgoing dialog for a target with the engine's headers.
std::shared_ptr<InviteSession> newOutgoingSession(SipUserAgent& ua, const QString& target,
                                                  InviteSession::ExtraHeaders extraHeaders = {});

// The header value without its tag parameters.
QString withoutTagParams(const QString& nameAddr);

}  // namespace tarn::sip
