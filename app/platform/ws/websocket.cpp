#include "app/platform/ws/websocket.h"

#include "app/platform/http/tls_config.h"

#include <QtCore/QMetaEnum>
#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketHandshakeOptions>

namespace tarn::platform {

QString toString(WebSocketFailureKind kind) {
  switch (kind) {
    case WebSocketFailureKind::connectionTimeout:
      return QStringLiteral("WebSocketFailureKind.connectionTimeout");
    case WebSocketFailureKind::connectionError:
      return QStringLiteral("WebSocketFailureKind.connectionError");
  }
  return {};
}

WebSocketException::WebSocketException(WebSocketFailureKind kind, const QString& message)
    : std::runtime_error(
          (toString(kind) + (message.isEmpty() ? QString() : QStringLiteral(": ") + message)).toStdString()),
      kind(kind) {}

WebSocketConnection::WebSocketConnection(WebSocketOptions options)
    : options_(std::move(options)), timers_(options_.timers ? *options_.timers : systemTimers()) {
  socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  QSslConfiguration tls = tlsConfiguration(options_.extraTrustedCertificate);
  if (options_.trustOnlyExtraCertificate) {
    QList<QSslCertificate> anchors;
    if (options_.extraTrustedCertificate && !options_.extraTrustedCertificate->isNull())
      anchors << *options_.extraTrustedCertificate;
    tls.setCaCertificates(anchors);
  }
  socket_->setSslConfiguration(tls);
  // Qt checks a frame's announced length before it reads the payload, so an oversize frame is
  // refused at once; the message limit covers many small fragments.
  const auto limit = static_cast<quint64>(std::max<qint64>(options_.maxIncomingMessageBytes, 1));
  socket_->setMaxAllowedIncomingFrameSize(limit);
  socket_->setMaxAllowedIncomingMessageSize(limit);
  connect(socket_, &QWebSocket::connected, this, [this] {
    open_ = true;
    opened_ = true;
    startPings();
    notify();
  });
  connect(socket_, &QWebSocket::disconnected, this, &WebSocketConnection::onDisconnected);
  connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
          [this](QAbstractSocket::SocketError error) {
            // The enum's name, not errorString(): Qt's texts may quote the URL.
            const char* name = QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error);
            if (error_.isEmpty()) error_ = QString::fromLatin1(name ? name : "socket error");
            notify();
          });
  connect(socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
    frames_.append(WebSocketFrame::ofText(text));
    frameQueuedNow();
  });
  connect(socket_, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& data) {
    frames_.append(WebSocketFrame::ofBinary(data));
    frameQueuedNow();
  });
  connect(socket_, &QWebSocket::pong, this, [this](quint64 elapsed, const QByteArray&) { emit pongReceived(elapsed); });
}

WebSocketConnection::~WebSocketConnection() {
  pingTimer_.cancel();
  if (socket_) {
    socket_->disconnect(this);
    socket_->abort();
  }
}

void WebSocketConnection::onDisconnected() {
  if (ended_) return;
  ended_ = true;
  const bool wasOpen = open_;
  open_ = false;
  pingTimer_.cancel();
  closeCode_ = static_cast<int>(socket_->closeCode());
  closeReason_ = socket_->closeReason();
  notify();
  if (wasOpen) emit closed(*closeCode_, closeReason_);
}

void WebSocketConnection::endNow() {
  // Taken first: a listener of `closed` or a resumed connect may end this object.
  const std::vector<std::coroutine_handle<>> waiting = std::exchange(waiters_, {});
  if (error_.isEmpty() && !opened_) error_ = QStringLiteral("ended at its owner's teardown");
  // Frames not yet taken go too: a reader resumed here reads the end at once, rather than a frame
  // whose handling may wait for a turn of the loop that never comes.
  frames_.clear();
  socket_->disconnect(this);
  socket_->abort();
  if (!ended_) {
    ended_ = true;
    const bool wasOpen = open_;
    open_ = false;
    pingTimer_.cancel();
    closeCode_ = static_cast<int>(QWebSocketProtocol::CloseCodeAbnormalDisconnection);
    if (wasOpen) emit closed(*closeCode_, closeReason_);
  }
  if (readerDepth_ > 0) {
    waiters_ = waiting;
    resumeAfterReader_ = true;
    return;
  }
  for (auto h : waiting) h.resume();
}

void WebSocketConnection::startPings() {
  pingTimer_.cancel();
  if (options_.pingInterval.count() > 0)
    pingTimer_ = timers_.periodic(options_.pingInterval, [this] { socket_->ping(); });
}

void WebSocketConnection::setPingInterval(Millis interval) {
  options_.pingInterval = interval;
  if (open_) startPings();
}

void WebSocketConnection::setFrameReader(std::function<void()> reader) {
  if (readerDepth_ > 0 && frameReader_) retiredReaders_.push_back(std::move(frameReader_));
  frameReader_ = reader ? std::make_unique<std::function<void()>>(std::move(reader)) : nullptr;
}

void WebSocketConnection::frameQueuedNow() {
  // The reader may end the wait of next() by taking the frame; the waiter, resumed later, then
  // finds the queue empty and waits on.
  if (frameReader_) {
    ++readerDepth_;
    (*frameReader_)();
    if (--readerDepth_ == 0) {
      retiredReaders_.clear();
      if (std::exchange(resumeAfterReader_, false)) {
        for (auto h : std::exchange(waiters_, {})) h.resume();
        return;  // ended: the socket's signals are disconnected
      }
    }
  }
  emit frameQueued();
  notify();
}

void WebSocketConnection::notify() {
  // Resume the waiting coroutine from the event loop, once, never inside a socket signal.
  if (waiters_.empty() || resumePosted_) return;
  resumePosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        resumePosted_ = false;
        for (auto h : std::exchange(waiters_, {})) h.resume();
      },
      Qt::QueuedConnection);
}

QString WebSocketConnection::protocol() const { return socket_->subprotocol(); }

bool WebSocketConnection::sendText(const QString& text) {
  if (!open_) return false;
  socket_->sendTextMessage(text);
  return true;
}

bool WebSocketConnection::sendBinary(const QByteArray& data) {
  if (!open_) return false;
  socket_->sendBinaryMessage(data);
  return true;
}

QCoro::Task<std::optional<WebSocketFrame>> WebSocketConnection::next() {
  while (frames_.isEmpty() && !ended_) co_await change();
  if (!frames_.isEmpty()) co_return frames_.dequeue();
  co_return std::nullopt;
}

std::optional<WebSocketFrame> WebSocketConnection::takeFrame() {
  if (frames_.isEmpty()) return std::nullopt;
  return frames_.dequeue();
}

QCoro::AsyncGenerator<WebSocketFrame> WebSocketConnection::frames() {
  while (auto frame = co_await next()) co_yield std::move(*frame);
}

QCoro::Task<void> WebSocketConnection::close(int code, const QString& reason, std::optional<Millis> limit) {
  if (ended_) co_return;
  bool expired = false;
  Timer limitTimer = timers_.singleShot(limit.value_or(options_.closeTimeout), [this, &expired] {
    expired = true;
    notify();
  });
  socket_->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
  while (!ended_ && !expired) co_await change();
  if (!ended_) {
    socket_->abort();
    onDisconnected();
  }
}

QCoro::Task<std::unique_ptr<WebSocketConnection>> connectWebSocket(QUrl url, WebSocketOptions options) {
  std::unique_ptr<WebSocketConnection> c(new WebSocketConnection(std::move(options)));
  QNetworkRequest request(url);
  for (const auto& [name, value] : c->options_.headers.entries()) request.setRawHeader(name.toLatin1(), value.toUtf8());
  QWebSocketHandshakeOptions handshake;
  handshake.setSubprotocols(c->options_.subprotocols);
  auto* raw = c.get();
  Timer limit;
  if (c->options_.connectTimeout.count() > 0) {
    limit = c->timers_.singleShot(c->options_.connectTimeout, [raw] {
      raw->connectTimedOut_ = true;
      raw->notify();
    });
  }
  bool cancelled = false;
  const CancelRegistration onCancel = c->options_.cancel.onCancel([raw, &cancelled] {
    cancelled = true;
    raw->notify();
  });
  c->socket_->open(request, handshake);
  while (!c->open_ && !c->ended_ && !c->connectTimedOut_ && c->error_.isEmpty() && !cancelled) co_await c->change();
  // A socket the server closed right after the upgrade did open: its frames and close code are
  // the caller's to read (a refusal code would be lost as a connection error otherwise).
  if (!cancelled && (c->open_ || c->opened_)) co_return c;
  const bool timedOut = !cancelled && c->connectTimedOut_ && c->error_.isEmpty();
  const QString error = cancelled ? QStringLiteral("cancelled") : c->error_;
  c->socket_->disconnect(c.get());
  c->socket_->abort();
  if (timedOut)
    throw WebSocketException(WebSocketFailureKind::connectionTimeout, QStringLiteral("no connection in time"));
  throw WebSocketException(WebSocketFailureKind::connectionError, error);
}

}  // namespace tarn::platform
