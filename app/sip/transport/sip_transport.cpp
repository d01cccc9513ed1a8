#include "app/sip/transport/sip_transport.h"

#include "app/platform/async/outcome.h"
#include "app/platform/ws/websocket.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QPointer>
#include <QtNetwork/QSslCertificate>

namespace tarn::sip {
namespace {

using Millis = std::chrono::milliseconds;

// The shared WebSocket client seen as a SIP connection: frames are handed on as they are
// queued, the close of the socket is the loss.
class SipWebSocket final : public SipConnection {
 public:
  explicit SipWebSocket(std::unique_ptr<platform::WebSocketConnection> ws) : ws_(std::move(ws)) {
    connect(ws_.get(), &platform::WebSocketConnection::frameQueued, this, &SipWebSocket::drain);
    connect(ws_.get(), &platform::WebSocketConnection::closed, this, &SipWebSocket::markLost);
    // Frames or a close that came before anyone listened are handed on from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
          drain();
          if (!ws_->isOpen()) markLost();
        },
        Qt::QueuedConnection);
  }
  ~SipWebSocket() override { ws_->disconnect(this); }

  bool sendText(const QString& text) override { return ws_->sendText(text); }
  void setPingInterval(Millis interval) override { ws_->setPingInterval(interval); }
  Millis pingInterval() const override { return ws_->pingInterval(); }
  QString subprotocol() const override { return ws_->protocol(); }

  QCoro::Task<void> close(int code, Millis limit) override {
    ws_->setPingInterval(Millis(0));
    const QString reason;
    co_await ws_->close(code, reason, limit);
  }

 private:
  void drain() {
    while (auto frame = ws_->takeFrame())
      Q_EMIT frameReceived(SipFrame{frame->binary, std::move(frame->text), std::move(frame->data)});
  }
  void markLost() {
    if (lostSent_) return;
    lostSent_ = true;
    Q_EMIT lost();
  }

  std::unique_ptr<platform::WebSocketConnection> ws_;
  bool lostSent_ = false;
};

std::optional<QSslCertificate> parseCertificate(const QByteArray& bytes) {
  QList<QSslCertificate> certs = QSslCertificate::fromData(bytes, QSsl::Pem);
  if (certs.isEmpty()) certs = QSslCertificate::fromData(bytes, QSsl::Der);
  // Unreadable bytes leave no trust anchor at all, never the system roots.
  return certs.isEmpty() ? QSslCertificate() : certs.first();
}

}  // namespace

QCoro::Task<std::shared_ptr<SipConnection>> openSipWebSocket(const QUrl& url, std::optional<QByteArray> certificate,
                                                             platform::TimerService& timers) {
  platform::WebSocketOptions options;
  options.subprotocols = {QStringLiteral("sip")};
  options.connectTimeout = kHandshakeTimeout;
  options.pingInterval = kDefaultPingInterval;
  options.maxIncomingMessageBytes = kMaxSipFrameBytes;
  options.timers = &timers;
  if (certificate) {
    options.extraTrustedCertificate = parseCertificate(*certificate);
    options.trustOnlyExtraCertificate = true;
  }
  std::unique_ptr<platform::WebSocketConnection> ws;
  try {
    ws = co_await platform::connectWebSocket(url, options);
  } catch (const platform::WebSocketException& e) {
    throw SipTransportError(e.what());
  }
  if (ws->protocol() != u"sip") {
    // Leaving the scope aborts the socket.
    throw SipTransportError("server did not accept the sip subprotocol");
  }
  // Deleted later: the last reference may go while the socket is still emitting a signal.
  std::shared_ptr<SipWebSocket> conn(new SipWebSocket(std::move(ws)), [](SipWebSocket* c) { c->deleteLater(); });
  co_return conn;
}

SipTransport::SipTransport(QUrl url, std::optional<QByteArray> extraCertificate, platform::TimerService& timers,
                           SipConnector connector, std::function<double()> random)
    : url_(std::move(url)),
      certificate_(std::move(extraCertificate)),
      timers_(timers),
      connector_(std::move(connector)),
      backoff_(platform::Backoff::doubling(Millis(500), Millis(30000)).jittered(0.2, std::move(random))) {
  if (!connector_) {
    connector_ = [&timers](const QUrl& u, const std::optional<QByteArray>& c) {
      return openSipWebSocket(u, c, timers);
    };
  }
}

SipTransport::~SipTransport() {
  reconnectTimer_.cancel();
  if (connection_) connection_->disconnect(this);
}

void SipTransport::setState(TransportState s) {
  if (state_ == s) return;
  state_ = s;
  if (!disposed_) Q_EMIT stateChanged(s);
}

std::shared_ptr<SipConnection> SipTransport::takeConnection() {
  auto conn = std::move(connection_);
  connection_.reset();
  if (conn) conn->disconnect(this);
  return conn;
}

std::optional<ConnectFailure> connectFailureOf(const QString& socketError) {
  if (socketError.contains(u"HostNotFoundError")) return ConnectFailure::nameNotFound;
  if (socketError.contains(u"ConnectionRefusedError")) return ConnectFailure::refused;
  if (socketError.contains(u"SslHandshakeFailedError") || socketError.contains(u"SslInvalidUserDataError"))
    return ConnectFailure::certificateUntrusted;
  return std::nullopt;
}

QCoro::Task<void> SipTransport::start() {
  started_ = true;
  co_await attempt();
}

QCoro::Task<void> SipTransport::ensureConnected() {
  if (!started_ || state_ != TransportState::disconnected) co_return;
  backoff_.reset();
  co_await attempt();
}

QCoro::Task<void> SipTransport::attempt() {
  if (!started_ || state_ != TransportState::disconnected) co_return;
  reconnectTimer_.cancel();
  const quint64 g = ++generation_;
  setState(TransportState::connecting);
  QPointer<SipTransport> self(this);
  std::shared_ptr<SipConnection> conn;
  bool failed = false;
  std::optional<ConnectFailure> why;
  QCoro::Task<platform::Outcome<std::shared_ptr<SipConnection>>> connecting =
      platform::outcomeOf([this] { return connector_(url_, certificate_); });
  const platform::Outcome<std::shared_ptr<SipConnection>> connected = co_await std::move(connecting);
  if (connected) {
    conn = connected.value();
  } else {
    failed = true;
    const auto* e = platform::errorAs<std::exception>(connected.failure());
    why = connectFailureOf(e ? QString::fromUtf8(e->what()) : QString());
  }
  if (!self) co_return;
  if (failed || !conn) {
    if (generation_ != g) co_return;
    lastFailure_ = why;
    setState(TransportState::disconnected);
    scheduleReconnect();
    co_return;
  }
  if (!started_ || generation_ != g) {
    co_await conn->close(1000, Millis(2000));
    if (self && generation_ == g) setState(TransportState::disconnected);
    co_return;
  }
  connection_ = conn;
  lastFailure_.reset();
  backoff_.reset();
  if (pingOverride_) conn->setPingInterval(*pingOverride_);
  connect(conn.get(), &SipConnection::frameReceived, this, &SipTransport::deliver);
  connect(conn.get(), &SipConnection::lost, this, [this, g] { onLost(g); });
  setState(TransportState::connected);
}

void SipTransport::deliver(const SipFrame& frame) {
  if (disposed_) return;
  QPointer<SipTransport> self(this);
  Q_EMIT received(frame);
  if (!self || disposed_) return;
  if (!frame.binary)
    Q_EMIT frameReceived(frame.text);
  else if (isSignalConnected(QMetaMethod::fromSignal(&SipTransport::frameReceived)))
    Q_EMIT frameReceived(QString::fromUtf8(frame.bytes));
}

void SipTransport::onLost(quint64 generation) {
  if (generation != generation_) return;
  auto conn = takeConnection();
  if (conn) {
    // Closed in the background; the task keeps the connection alive until it is done.
    [](std::shared_ptr<SipConnection> c) -> QCoro::Task<void> { co_await c->close(1000, Millis(2000)); }(conn);
  }
  setState(TransportState::disconnected);
  scheduleReconnect();
}

void SipTransport::scheduleReconnect() {
  if (!started_) return;
  reconnectTimer_.cancel();
  reconnectTimer_ = timers_.singleShot(backoff_.next(), [this] { attempt(); });
}

QCoro::Task<void> SipTransport::stop() {
  started_ = false;
  reconnectTimer_.cancel();
  ++generation_;
  auto conn = takeConnection();
  QPointer<SipTransport> self(this);
  if (conn) co_await conn->close(1000, Millis(2000));
  if (self) setState(TransportState::disconnected);
}

QCoro::Task<void> SipTransport::dispose() {
  QPointer<SipTransport> self(this);
  co_await stop();
  if (self) disposed_ = true;
}

QCoro::Task<void> SipTransport::reconnectNow() {
  if (!started_) co_return;
  reconnectTimer_.cancel();
  backoff_.reset();
  if (connection_) {
    ++generation_;
    auto conn = takeConnection();
    setState(TransportState::disconnected);
    [](std::shared_ptr<SipConnection> c) -> QCoro::Task<void> { co_await c->close(1000, Millis(2000)); }(conn);
  } else if (state_ == TransportState::connecting) {
    ++generation_;
    setState(TransportState::disconnected);
  }
  co_await attempt();
}

bool SipTransport::send(const QString& text) {
  if (!connection_ || state_ != TransportState::connected) return false;
  return connection_->sendText(text);
}

void SipTransport::setPingInterval(Millis interval) {
  pingOverride_ = interval;
  if (connection_) connection_->setPingInterval(interval);
}

}  // namespace tarn::sip
