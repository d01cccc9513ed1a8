#pragma once
// One SIP WebSocket (RFC 7118, sub-protocol "sip") kept open for a user agent: connects on
// start, reconnects with back-off after every failure or loss, pings as keep-alive, and reports
// received frames and state changes as signals delivered synchronously, in order.
//
// Threading and ownership: event loop only. The transport owns its connection and timers and
// releases them on stop(). A generation counter (bumped by each attempt, stop and forced
// reconnect) makes results and events of abandoned connections fall away. Timers come from the
// injected TimerService, so tests drive reconnects and pings with a FakeClock.

#include "app/platform/async/backoff.h"
#include "app/platform/async/clock.h"
#include "app/sip/transport/connect_failure.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::sip {

// The shared enumeration: disconnected, connecting, connected.
using TransportState = types::TransportState;
inline QString toString(TransportState s) { return types::toText(s); }  // "TransportState.connected"

class SipTransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One received message as the socket handed it over: a text frame as its text, a binary frame
// as its bytes (meant to be UTF-8; not checked or decoded here).
struct SipFrame {
  bool binary = false;
  QString text;
  QByteArray bytes;
};

// One open connection. frameReceived carries every message; lost fires once on error or end of
// stream.
class SipConnection : public QObject {
  Q_OBJECT
 public:
  using Millis = std::chrono::milliseconds;
  virtual bool sendText(const QString& text) = 0;
  virtual void setPingInterval(Millis interval) = 0;
  virtual Millis pingInterval() const = 0;
  // Closes with the code; completes when closed or after `limit` (then abandoned).
  virtual QCoro::Task<void> close(int code, Millis limit) = 0;
  virtual QString subprotocol() const = 0;

 Q_SIGNALS:
  void frameReceived(const tarn::sip::SipFrame& frame);
  void lost();
};

using SipConnector = std::function<QCoro::Task<std::shared_ptr<SipConnection>>(
    const QUrl& url, const std::optional<QByteArray>& certificate)>;

inline constexpr std::chrono::milliseconds kDefaultPingInterval{25000};
inline constexpr std::chrono::milliseconds kHandshakeTimeout{10000};
// The largest SIP frame taken from the server; a larger one closes the connection.
inline constexpr qint64 kMaxSipFrameBytes = 64 * 1024;

// Opens the WebSocket (app/platform/ws) offering only "sip"; with a certificate (PEM or DER;
// the first of a bundle) the TLS context trusts exactly that certificate and no built-in root.
// Throws SipTransportError on failure, after 10 s, or with "server did not accept the sip
// subprotocol".
QCoro::Task<std::shared_ptr<SipConnection>> openSipWebSocket(const QUrl& url, std::optional<QByteArray> certificate,
                                                             platform::TimerService& timers);

class SipTransport : public QObject {
  Q_OBJECT
 public:
  using Millis = std::chrono::milliseconds;
  // Without a connector, openSipWebSocket on the same timers is used.
  SipTransport(QUrl url, std::optional<QByteArray> extraCertificate, platform::TimerService& timers,
               SipConnector connector = {}, std::function<double()> random = {});
  ~SipTransport() override;

  // started := on, then one connection attempt.
  QCoro::Task<void> start();
  // Disarms, closes the connection (at most about 2 s); start() may follow again.
  QCoro::Task<void> stop();
  QCoro::Task<void> dispose();
  // When started and disconnected: reset the back-off and make one attempt.
  QCoro::Task<void> ensureConnected();
  // When started: drop the current connection or attempt and connect again at once.
  QCoro::Task<void> reconnectNow();
  // true when handed to the open connection; false when not connected (nothing is queued).
  bool send(const QString& text);
  // Keep-alive interval for this and every later connection.
  void setPingInterval(Millis interval);

  TransportState state() const { return state_; }
  // Why the last attempt failed (none after a connection or an unexplained failure).
  std::optional<ConnectFailure> lastFailure() const { return lastFailure_; }
  bool isStarted() const { return started_; }
  const QUrl& url() const { return url_; }
  platform::Backoff& backoff() { return backoff_; }
  // The open connection, if any (tests read its ping interval).
  SipConnection* connection() const { return connection_.get(); }

 Q_SIGNALS:
  // Every received message, in the form it came in (the user agent parses either).
  void received(const tarn::sip::SipFrame& frame);
  // The same as text (binary frames decoded as UTF-8 with replacement characters, and only
  // while something listens here).
  void frameReceived(const QString& text);
  void stateChanged(tarn::sip::TransportState state);

 private:
  QCoro::Task<void> attempt();
  void onLost(quint64 generation);
  void scheduleReconnect();
  void setState(TransportState s);
  std::shared_ptr<SipConnection> takeConnection();
  void deliver(const SipFrame& frame);

  QUrl url_;
  std::optional<QByteArray> certificate_;
  platform::TimerService& timers_;
  SipConnector connector_;
  platform::Backoff backoff_;
  std::shared_ptr<SipConnection> connection_;
  bool started_ = false;
  bool disposed_ = false;
  platform::Timer reconnectTimer_;
  quint64 generation_ = 0;
  std::optional<Millis> pingOverride_;
  TransportState state_ = TransportState::disconnected;
  std::optional<ConnectFailure> lastFailure_;
};

}  // namespace tarn::sip
