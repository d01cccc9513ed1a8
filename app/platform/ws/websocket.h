#pragma once
// WebSocketConnection: one client WebSocket over QWebSocket, as QCoro tasks.
//
// - connectWebSocket(url, options) opens it: offers options.subprotocols (protocol() then reads
//   the one the server chose, empty when none), sends options.headers with the handshake, and
//   is bounded by options.connectTimeout (TCP, TLS and the upgrade together). It throws
//   WebSocketException: connectionTimeout, or connectionError (refused, TLS, rejected upgrade).
// - TLS: the peer is always verified; options.extraTrustedCertificate is trusted besides the
//   system roots (tls_config.h), or alone with options.trustOnlyExtraCertificate.
// - Frames arrive in order into a queue: next() gives the next one, and nullopt once the socket
//   is closed and every frame that came before the close has been taken. frames() is the same
//   as an async generator; takeFrame() takes one without waiting (for readers driven by
//   frameQueued, or by setFrameReader: called inside the socket's read, right after each frame
//   is queued, without a signal's cost per frame; either may take the frame there). A reader
//   may be replaced or cleared from inside itself; a teardown inside it resumes the waiting
//   tasks once it has returned, so that a task is never resumed inside its own reader.
// - A socket that the server closes right after the upgrade is still handed out (closed), so
//   that its frames and close code can be read.
// - After the socket closed, closeCode()/closeReason() tell why (1006 when it dropped without a
//   close frame). close(code, reason) sends the close frame and waits (bounded) until the socket
//   is down.
// - Incoming size: a frame or a message (its fragments together) above
//   options.maxIncomingMessageBytes is not queued; the socket closes with 1009 ("too big") and
//   next() ends.
// - Pings go out every options.pingInterval (0: none), changeable while open with
//   setPingInterval; pongReceived reports each answer.
// Timers come from options.timers (the real ones by default), so tests can use a FakeClock.
// A teardown's endRequestsInFlight() (app/platform/http/requests_in_flight.h) ends its waits at
// once: a connect fails as connectionError, an open socket reads as dropped (1006) and the
// frames not yet taken are dropped.
// Threading: event loop only; the object must outlive every task awaiting it.

#include "app/platform/async/cancel.h"
#include "app/platform/async/clock.h"
#include "app/platform/http/http_types.h"
#include "app/platform/http/requests_in_flight.h"

#include <QtCore/QObject>
#include <QtCore/QQueue>
#include <QtNetwork/QSslCertificate>

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QWebSocket;

namespace tarn::platform {

// The largest incoming message a connection takes unless its options say otherwise: the cap of
// the realtime event streams, whose events are small JSON objects.
inline constexpr qint64 kDefaultMaxIncomingMessageBytes = 1024 * 1024;

struct WebSocketOptions {
  QStringList subprotocols;
  Headers headers;
  Millis connectTimeout{10000};
  Millis pingInterval{0};
  Millis closeTimeout{5000};                                         // how long close() waits for the peer
  qint64 maxIncomingMessageBytes = kDefaultMaxIncomingMessageBytes;  // also the frame limit
  std::optional<QSslCertificate> extraTrustedCertificate;
  // The extra certificate is the only trust anchor: no system roots (none at all without one).
  bool trustOnlyExtraCertificate = false;
  TimerService* timers = nullptr;  // nullptr: systemTimers()
  // A connect whose caller has gone ends on the next turn of the event loop (connectionError
  // "cancelled") instead of waiting for the peer, which may be never at the end of the program.
  CancelToken cancel;
};

enum class WebSocketFailureKind { connectionTimeout, connectionError };
QString toString(WebSocketFailureKind kind);  // "WebSocketFailureKind.connectionError"

// what() names the kind and the socket error, never the URL (it may carry a ticket).
class WebSocketException : public std::runtime_error {
 public:
  WebSocketException(WebSocketFailureKind kind, const QString& message);
  WebSocketFailureKind kind;
};

struct WebSocketFrame {
  bool binary = false;
  QString text;     // text frames
  QByteArray data;  // binary frames

  static WebSocketFrame ofText(const QString& text) { return {false, text, {}}; }
  static WebSocketFrame ofBinary(const QByteArray& data) { return {true, {}, data}; }
  bool operator==(const WebSocketFrame&) const = default;
};

class WebSocketConnection : public QObject, public detail::InFlight {
  Q_OBJECT
 public:
  ~WebSocketConnection() override;

  QString protocol() const;
  bool isOpen() const { return open_; }
  // false when the socket is not open (nothing is sent then).
  bool sendText(const QString& text);
  bool sendBinary(const QByteArray& data);

  QCoro::Task<std::optional<WebSocketFrame>> next();
  QCoro::AsyncGenerator<WebSocketFrame> frames();
  std::optional<WebSocketFrame> takeFrame();  // nullopt when the queue is empty
  qsizetype queuedFrames() const { return frames_.size(); }
  void setFrameReader(std::function<void()> reader);

  // Restarts the pings at the new interval (0: none) when open; later opens are not affected.
  void setPingInterval(Millis interval);
  Millis pingInterval() const { return options_.pingInterval; }

  // Waits at most `limit` (options.closeTimeout when not given).
  QCoro::Task<void> close(int code = 1000, const QString& reason = {}, std::optional<Millis> limit = {});
  std::optional<int> closeCode() const { return closeCode_; }
  QString closeReason() const { return closeReason_; }

  bool underWay() const override { return !waiters_.empty(); }
  void endNow() override;

 signals:
  void frameQueued();
  void closed(int code, const QString& reason);
  void pongReceived(quint64 elapsedMs);

 private:
  friend QCoro::Task<std::unique_ptr<WebSocketConnection>> connectWebSocket(QUrl url, WebSocketOptions options);
  explicit WebSocketConnection(WebSocketOptions options);

  struct Change {
    WebSocketConnection& c;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { c.waiters_.push_back(h); }
    void await_resume() const noexcept {}
  };
  Change change() { return Change{*this}; }
  void notify();
  void frameQueuedNow();
  void onDisconnected();
  void startPings();

  WebSocketOptions options_;
  TimerService& timers_;
  QWebSocket* socket_ = nullptr;
  QQueue<WebSocketFrame> frames_;
  bool open_ = false;
  bool opened_ = false;  // the upgrade completed once, even if the socket has closed since
  bool ended_ = false;
  bool connectTimedOut_ = false;
  QString error_;
  std::optional<int> closeCode_;
  QString closeReason_;
  Timer pingTimer_;
  std::vector<std::coroutine_handle<>> waiters_;  // next() and close() may wait together
  // On the heap, so that a reader replaced while it runs stays where it is until it returns.
  std::unique_ptr<std::function<void()>> frameReader_;
  std::vector<std::unique_ptr<std::function<void()>>> retiredReaders_;
  int readerDepth_ = 0;
  bool resumeAfterReader_ = false;  // a teardown came inside the reader
  bool resumePosted_ = false;
};

QCoro::Task<std::unique_ptr<WebSocketConnection>> connectWebSocket(QUrl url, WebSocketOptions options = {});

}  // namespace tarn::platform
