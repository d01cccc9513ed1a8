#include "app/sip/transport/sip_transport.h"

#include "app/platform/async/promise.h"

#include <QtCore/QPointer>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketHandshakeOptions>

namespace tarn::sip {
namespace {

using Millis = std::chrono::milliseconds;

class WebSocketConnection final : public SipConnection {
 public:
  explicit WebSocketConnection(platform::TimerService& timers) : timers_(timers) {
  }
  ~WebSocketConnection() override {
    ping_.cancel();
    socket_.disconnect(this);
    socket_.abort();
  }

  QWebSocket& socket() { return socket_; }

  void attach() {
    connect(&socket_, &QWebSocket::textMessageReceived, this, &SipConnection::textReceived);
    connect(&socket_, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray& bytes) { Q_EMIT textReceived(QString::fromUtf8(bytes)); });
    connect(&socket_, &QWebSocket::disconnected, this, &WebSocketConnection::markLost);
    connect(&socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, &WebSocketConnection::markLost);
  }

  bool sendText(const QString& text) override {
    if (socket_.state() != QAbstractSocket::ConnectedState) return false;
    socket_.sendTextMessage(text);
    return true;
  }

  void setPingInterval(Millis interval) override {
    interval_ = interval;
    ping_ = timers_.periodic(interval, [this] {
      if (socket_.state() == QAbstractSocket::ConnectedState) {
        ++pingsSent_;
        socket_.ping();
      }
    });
  }
  Millis pingInterval() const override { return interval_; }
  QString subprotocol() const override { return socket_.subprotocol(); }

  QCoro::Task<void> close(int code, Millis limit) override {
    ping_.cancel();
    if (socket_.state() == QAbstractSocket::UnconnectedState) co_return;
    platform::Promise<void> closed;
    auto done = connect(&socket_, &QWebSocket::disconnected, this, [closed]() mutable { closed.resolve(); });
    platform::Timer limitTimer = timers_.singleShot(limit, [closed]() mutable { closed.resolve(); });
    QPointer<WebSocketConnection> self(this);
    socket_.close(static_cast<QWebSocketProtocol::CloseCode>(code));
    co_await closed;
    if (!self) co_return;
    disconnect(done);
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
  }

  int pingsSent() const { return pingsSent_; }

 private:
  void markLost() {
    if (lostSent_) return;
    lostSent_ = true;
    ping_.cancel();
    Q_EMIT lost();
  }

  platform::TimerService& timers_;
  QWebSocket socket_{QString(), QWebSocketProtocol::VersionLatest};
  platform::Timer ping_;
  Millis interval_{0};
  int pingsSent_ = 0;
  bool lostSent_ = false;
};

}  // namespace

QCoro::Task<std::shared_ptr<SipConnection>> openSipWebSocket(const QUrl& url, std::optional<QByteArray> certificate,
                                                             platform::TimerService& timers) {
  // Deleted later: the last reference may go while the socket is still emitting a signal.
  std::shared_ptr<WebSocketConnection> conn(new WebSocketConnection(timers), [](WebSocketConnection* c) { c->deleteLater(); });
  QWebSocket& socket = conn->socket();
  if (certificate) {
    QList<QSslCertificate> certs = QSslCertificate::fromData(*certificate, QSsl::Pem);
    if (certs.isEmpty()) certs = QSslCertificate::fromData(*certificate, QSsl::Der);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(certs);  // exactly this one; no built-in roots
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(tls);
  }
  platform::Promise<QString> outcome;  // empty text: open
  QList<QMetaObject::Connection> links;
  links << QObject::connect(&socket, &QWebSocket::connected, conn.get(), [outcome]() mutable { outcome.resolve(QString()); });
  links << QObject::connect(&socket, &QWebSocket::disconnected, conn.get(), [outcome, &socket]() mutable {
    outcome.resolve(socket.errorString().isEmpty() ? QStringLiteral("connection closed") : socket.errorString());
  });
  links << QObject::connect(&socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), conn.get(),
                            [outcome, &socket](QAbstractSocket::SocketError) mutable { outcome.resolve(socket.errorString()); });
  platform::Timer timeout = timers.singleShot(kHandshakeTimeout, [outcome]() mutable {
    outcome.resolve(QStringLiteral("WebSocket handshake timed out"));
  });
  QWebSocketHandshakeOptions options;
  options.setSubprotocols({QStringLiteral("sip")});
  socket.open(url, options);
  const QString error = co_await outcome;
  timeout.cancel();
  for (const auto& l : links) QObject::disconnect(l);
  if (!error.isEmpty()) {
    // A late handshake is abandoned with "going away".
    socket.close(QWebSocketProtocol::CloseCodeGoingAway);
    socket.abort();
    throw SipTransportError(error.toStdString());
  }
  if (socket.subprotocol() != u"sip") {
    socket.close();
    socket.abort();
    throw SipTransportError("server did not accept the sip subprotocol");
  }
  conn->attach();
  conn->setPingInterval(kDefaultPingInterval);
  co_return conn;
}

SipTransport::SipTransport(QUrl url, std::optional<QByteArray> extraCertificate, platform::TimerService& timers,
                           SipConnector connector, std::function<double()> random)
    : url_(std::move(url)),
      certificate_(std::move(extraCertificate)),
      timers_(timers),
      connector_(std::move(connector)),
      backoff_(Millis(500), Millis(30000), std::move(random)) {
  if (!connector_) {
    connector_ = [&timers](const QUrl& u, const std::optional<QByteArray>& c) { return openSipWebSocket(u, c, timers); };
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
  try {
    conn = co_await connector_(url_, certificate_);
  } catch (const std::exception&) {
    failed = true;
  }
  if (!self) co_return;
  if (failed || !conn) {
    if (generation_ != g) co_return;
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
  backoff_.reset();
  if (pingOverride_) conn->setPingInterval(*pingOverride_);
  connect(conn.get(), &SipConnection::textReceived, this, [this](const QString& text) {
    if (!disposed_) Q_EMIT frameReceived(text);
  });
  connect(conn.get(), &SipConnection::lost, this, [this, g] { onLost(g); });
  setState(TransportState::connected);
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
