#pragma once
// The SIP endpoint of one account line over one WebSocket flow (RFC 7118 with Outbound,
// RFC 5626): builds requests and responses, runs client transactions with local time-outs,
// answers what it can answer itself (OPTIONS, requests for unknown dialogs, CANCEL without a
// dialog), routes dialog requests to their SipDialog (its table: SipDialogTable, `dialogs()`),
// and keeps the registration (SipRegistration, `registration()`).
//
// Threading and ownership: event loop only. The agent owns its transport, digest client,
// transactions and dialog table. No request ever fails for network reasons: the result is a
// response, made locally when needed (503 "Service Unavailable" when no connection came within
// 10 s, 503 "Flow Failed" when the send was refused or the flow dropped, 408 "Request Timeout"
// after 32 s, or 180 s after the last provisional response to an INVITE). Only a request that
// cannot be serialised throws (SipFormatError). Time comes from the injected Clock and
// TimerService, so a FakeClock drives every time-out in tests.

#include "app/platform/async/backoff.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"
#include "app/sip/auth/digest.h"
#include "app/sip/message/sip_message.h"
#include "app/sip/transport/sip_transport.h"
#include "app/sip/ua/reg_status.h"
#include "app/sip/ua/sip_dialog.h"
#include "app/sip/ua/sip_dialog_table.h"
#include "app/sip/ua/sip_registration.h"
#include "app/sip/ua/sip_ua_config.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::sip {

inline constexpr const char* kAllowedMethods = "INVITE, ACK, CANCEL, BYE, OPTIONS, INFO, UPDATE, NOTIFY";

struct ClientTransaction {
  SipMessage request;
  std::function<void(const SipMessage&)> onProvisional;
  platform::Promise<SipMessage> result;
  platform::Timer timer;
};

// A response with the request's Vias, Record-Routes (101..299), From, To (with the tag when
// given and not already there), Call-ID and CSeq.
SipMessage buildResponse(const SipMessage& request, int status, const QString& reason,
                         const std::optional<QString>& toTag = std::nullopt);

class SipUserAgent : public QObject {
  Q_OBJECT
 public:
  using Millis = std::chrono::milliseconds;
  using ProvisionalCallback = std::function<void(const SipMessage&)>;
  using IncomingDialogFactory = SipDialogTable::IncomingDialogFactory;

  static constexpr Millis kConnectWait{10000};
  static constexpr Millis kTransactionTimeout{32000};
  static constexpr Millis kInviteProvisionalTimeout{180000};
  static constexpr Millis kUnregisterOnStopLimit{3000};
  // A stop does not wait longer than this for its hang-ups (a BYE may get no answer).
  static constexpr Millis kHangUpOnStopLimit{1000};
  // What the phone engine allows a stop in all (hang-ups, unregister and close).
  static constexpr Millis kStopBudget{2000};
  // How long after the first 2xx to an INVITE the agent still takes 2xx responses of other forks
  // to it (64 * T1, RFC 3261 13.2.2.4), and re-sends the ACK of an ended fork.
  static constexpr Millis kForkWindow{32000};

  SipUserAgent(SipUaConfig config, platform::Clock& clock, platform::TimerService& timers, SipConnector connector = {},
               std::function<double()> random = {});
  ~SipUserAgent() override;

  // Subscribes to the transport and starts it.
  QCoro::Task<void> start();
  // Hangs up every dialog (all at once, waiting at most 1 s), removes the registration (at
  // most 3 s), stops the transport.
  QCoro::Task<void> stop();
  // stop() kept within the budget as a whole: half of it for the hang-ups, up to three
  // quarters for the unregister, the rest for closing the flow.
  QCoro::Task<void> stopWithin(Millis budget);
  QCoro::Task<void> dispose();

  // --- transactions
  QCoro::Task<SipMessage> sendRequest(SipMessage request, ProvisionalCallback onProvisional = {});
  // Without a transaction (responses, ACK); false when the transport refused it.
  bool send(const SipMessage& message);
  SipMessage buildRequest(const QString& method, const QString& requestUri, const QString& callId, qint64 cseq,
                          const QString& from, const QString& to) const;
  QString viaHeader() const;        // new branch on every call
  QString outboundContact() const;  // sip:<user>@<host>.invalid;transport=ws;ob
  QString contactHeader() const { return u'<' + outboundContact() + u'>'; }
  static SipMessage localResponse(const SipMessage& request, int status, const QString& reason);
  void completeTransaction(const std::shared_ptr<ClientTransaction>& tx, const SipMessage& response);
  int pendingTransactions() const { return int(transactions_.size()); }
  // A 2xx to the INVITE from a fork other than the dialog's (RFC 3261 13.2.2.4): acknowledged
  // and ended with BYE at once; its retransmissions get the same ACK again, and no second BYE.
  void endForkedAnswer(const SipMessage& invite, const SipMessage& response);

  // The dialogs by Call-ID, and the factory of incoming ones.
  SipDialogTable& dialogs() { return dialogs_; }
  const SipDialogTable& dialogs() const { return dialogs_; }

  // The registration of the contact.
  SipRegistration& registration() { return registration_; }
  const SipRegistration& registration() const { return registration_; }
  // New digest credentials (fresh nonce counts); the next request that is challenged uses them.
  void setCredentials(const QString& authUser, const QString& password);

  const SipUaConfig& config() const { return config_; }
  SipTransport& transport() { return *transport_; }
  DigestClient& digest() { return digest_; }
  platform::TimerService& timers() { return timers_; }
  const QString& contactHost() const { return contactHost_; }

  // Six hex digits drawn once per process; every Call-ID ends with "@" + it.
  static const QString& processSuffix();
  static QString newCallId();

 Q_SIGNALS:
  // Both delivered asynchronously (queued on the event loop).
  void regStatusChanged(const tarn::sip::RegStatus& status);
  void incomingSession(std::shared_ptr<tarn::sip::SipDialog> session);

 private:
  friend class SipRegistration;
  QCoro::Task<void> stopBounded(std::optional<Millis> budget);
  void onFrame(const SipFrame& frame);
  void onTransportState(TransportState state);
  void handleResponse(const SipMessage& response);
  void handleRequest(const SipMessage& request);
  // A request refused by the parser: answered with its status where it can be, else dropped.
  void refuseFrame(const SipFormatError& error, const SipFrame& frame);
  void trace(const char* direction, const SipMessage& message) const;

  SipUaConfig config_;
  platform::Clock& clock_;
  platform::TimerService& timers_;
  std::unique_ptr<SipTransport> transport_;
  DigestClient digest_;
  QString contactUser_;
  QString contactHost_;
  QHash<QString, std::shared_ptr<ClientTransaction>> transactions_;
  SipDialogTable dialogs_;
  // Our INVITEs answered with a 2xx, by branch, for kForkWindow: the To tag the dialog took.
  struct AnsweredInvite {
    SipMessage invite;
    QString tag;
    platform::Timer expiry;
  };
  QHash<QString, std::shared_ptr<AnsweredInvite>> answeredInvites_;
  // Forks ended with BYE, by Call-ID and To tag, with their ACK, for kForkWindow.
  struct EndedFork {
    QString callId;
    QString tag;
    SipMessage ack;
    platform::Timer expiry;
  };
  QList<std::shared_ptr<EndedFork>> endedForks_;
  QList<platform::Promise<bool>> connectWaiters_;
  SipRegistration registration_;

  QMetaObject::Connection frameSubscription_;
  QMetaObject::Connection stateSubscription_;
};

}  // namespace tarn::sip
