/*
 * Runs one audio socket at a time through coroutines and timers. `open` fetches credentials,
 * connects, stores the connection, starts the ping timer and leaves `read` looping; decoded frames
 * pass through `onMessage` to the events object. A failed open and an ended socket both reach
 * `drop`, which clears up before it tells the owner, and the owner answers with `reconnectLater`
 * if it wants another try. Since the link can end or move to a new generation during an await,
 * code that resumes checks the lifetime guard and the generation before it changes the link.
 */
#include "app/ptt/ptt_audio_link.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/ws/websocket.h"

#include <QtCore/QDebug>

#include <stdexcept>
#include <utility>

namespace tarn::ptt {
namespace {

using platform::Millis;

constexpr Millis kPingPeriod{15000};
constexpr Millis kAnswerWindow{5000};
// A peer that keeps sending bad frames must not flood the log: one line in ten seconds at most.
constexpr Millis kDropLogPeriod{10000};
constexpr Millis kSystemTalkReconnect{250};
constexpr Millis kOpenLimit{10000};

void log(const QString& line) { qInfo().noquote() << line; }

}  // namespace

PttAudioConnection::PttAudioConnection(std::unique_ptr<platform::WebSocketConnection> socket,
                                       std::optional<QString> accessToken)
    : socket_(std::move(socket)) {
  // The token is passed only when there is no ticket. Sending the auth frame in the constructor
  // makes it the first frame this class sends, before a caller can send audio.
  if (accessToken) {
    accessToken_ = types::SecretText(*accessToken);
    socket_->sendText(pttAuthFrame(*accessToken));
  }
}

PttAudioConnection::~PttAudioConnection() = default;

void PttAudioConnection::sendText(const QString& text) {
  if (!closed_) socket_->sendText(text);
}
void PttAudioConnection::sendBinary(const QByteArray& bytes) {
  if (!closed_) socket_->sendBinary(bytes);
}
void PttAudioConnection::close() {
  // The flag is set before the close starts, so a second call does nothing and later sends are
  // dropped while the close is still running.
  if (std::exchange(closed_, true)) return;
  platform::detach(socket_->close(1000, {}, Millis(2000)), QStringLiteral("ptt: closing the audio socket"));
}
QString PttAudioConnection::toString() const {
  return QStringLiteral("PttAudioConnection(accessToken: %1, closed: %2)")
      .arg(accessToken_ ? accessToken_->toString() : QStringLiteral("none"), closed_ ? u"true" : u"false");
}

PttAudioLink::PttAudioLink(PttAudioLinkDeps deps, Events& events) : deps_(std::move(deps)), events_(events) {
  Q_ASSERT(deps_.clock && deps_.timers);
  lastMessage_ = now();
}

PttAudioLink::~PttAudioLink() {
  // Ending the lifetime makes suspended `open` and `read` calls return on resuming, before they
  // touch members that are gone.
  ++generation_;
  lifetime_.end();
  if (connection_) connection_->close();
}

int PttAudioLink::restart() {
  backoff_.reset();
  return ++generation_;
}

void PttAudioLink::stop() {
  // The number goes up first, so that whatever the old socket still reports is stale and the owner
  // hears of no close it asked for itself.
  ++generation_;
  reconnectTimer_.cancel();
  pingTimer_.cancel();
  answerTimer_.cancel();
  closeSocket();
}

void PttAudioLink::hold() {
  reconnectTimer_.cancel();
  pingTimer_.cancel();
}

void PttAudioLink::closeSocket() {
  // The member is emptied before the close: `read` recognises a close from this side by
  // `connection_` no longer being its own connection.
  if (std::shared_ptr<PttAudioConnection> c = std::exchange(connection_, nullptr)) c->close();
}

void PttAudioLink::sendText(const QString& text) {
  if (connection_) connection_->sendText(text);
}

void PttAudioLink::sendBinary(const QByteArray& packet) {
  if (connection_) connection_->sendBinary(packet);
}

QCoro::Task<void> PttAudioLink::open(int generation, QString channelId) {
  // A stale call must not replace the channel that `reconnectLater` will open.
  if (generation == generation_) channelId_ = channelId;
  const platform::AliveGuard alive = lifetime_.guard();
  ready_ = false;
  ++connectAttempts_;
  std::shared_ptr<PttAudioConnection> connection;
  QString failure;
  try {
    const PttCredentials credentials = co_await deps_.credentials();
    // The link may have gone while the ticket was fetched (a sign-out, the app's end).
    if (!alive) co_return;
    const std::optional<QUrl> url =
        pttAudioUrl(credentials.serverUrl, channelId, std::nullopt,
                    credentials.ticket ? std::optional<QString>(credentials.ticket->reveal()) : std::nullopt);
    if (!url) throw std::invalid_argument("no server");
    // From here on a missing ticket means there is an access token, which the dereference further
    // down relies on.
    if (!credentials.ticket && !credentials.accessToken) throw std::runtime_error("not signed in");
    std::unique_ptr<platform::WebSocketConnection> socket;
    if (deps_.openSocket) {
      socket = co_await deps_.openSocket(*url);
    } else {
      platform::WebSocketOptions options;
      options.connectTimeout = kOpenLimit;
      options.timers = deps_.timers;
      socket = co_await platform::connectWebSocket(*url, options);
    }
    connection = std::make_shared<PttAudioConnection>(
        std::move(socket),
        credentials.ticket ? std::nullopt : std::optional<QString>(credentials.accessToken->reveal()));
  } catch (const platform::WebSocketException&) {
    failure = QStringLiteral("WebSocketException");
  } catch (const std::invalid_argument&) {
    failure = QStringLiteral("NoServer");
  } catch (const std::exception&) {
    platform::noteHandledFailure("ptt", "no audio ticket: not signed in");
    failure = QStringLiteral("NotSignedIn");
  }
  // Between the opening of the socket and this check only locals are used, as the link may be
  // gone. A socket that opened too late is closed here because no member holds it yet.
  if (!alive) {
    if (connection) connection->close();
    co_return;
  }
  if (!connection) {
    log(QStringLiteral("[ptt] audio socket not opened: ") + failure);
    drop(generation);
    co_return;
  }
  // `restart` or `stop` ran while the socket was opening; storing it now could displace the newer
  // generation's connection.
  if (generation != generation_) {
    connection->close();
    co_return;
  }
  connection_ = connection;
  lastMessage_ = now();
  pingTimer_ = deps_.timers->periodic(kPingPeriod, [this] { keepAlive(); });
  platform::detach(read(generation, connection), QStringLiteral("ptt: reading the audio socket"));
}

// The shared pointer keeps the connection alive until the loop ends, even after `closeSocket` has
// let it go.
QCoro::Task<void> PttAudioLink::read(int generation, std::shared_ptr<PttAudioConnection> connection) {
  const platform::AliveGuard alive = lifetime_.guard();
  for (;;) {
    const std::optional<platform::WebSocketFrame> frame = co_await connection->socket().next();
    if (!alive) co_return;
    if (!frame) break;
    QString why;
    const std::optional<PttAudioMessage> message =
        frame->binary ? decodeBinaryFrame(frame->data, &why) : decodeTextFrame(frame->text, &why);
    // A frame that can't be decoded leaves `messagesSeen_` alone, so it does not count as an
    // answer to a ping.
    if (!message) {
      ++droppedFrames_;
      logDroppedFrame(why);
      continue;
    }
    onMessage(generation, *message);
  }
  // After `drop` or `stop` has closed the socket, the loop ends here without reporting a second
  // close. When the peer ends it, `isClosed` is still false and the close code is passed on.
  if (connection->isClosed() && connection_ != connection) co_return;  // closed by us
  drop(generation, connection->socket().closeCode());
}

void PttAudioLink::logDroppedFrame(const QString& why) {
  // With a line logged at 0 s, drops at 3 s and 7 s are only counted; one at 12 s is logged with
  // "2 more dropped" and starts a new period.
  const Millis t = now();
  if (dropLoggedAt_ && t - *dropLoggedAt_ < kDropLogPeriod) {
    ++dropsUnlogged_;
    return;
  }
  const QString since =
      dropsUnlogged_ > 0 ? QStringLiteral(" (%1 more dropped since the last line)").arg(dropsUnlogged_) : QString();
  log(QStringLiteral("[ptt] audio socket frame dropped: ") + why + since);
  dropLoggedAt_ = t;
  dropsUnlogged_ = 0;
}

void PttAudioLink::onMessage(int generation, const PttAudioMessage& message) {
  if (generation != generation_) return;
  lastMessage_ = now();
  ++messagesSeen_;
  // The back-off resets here and not when the socket opens, so a server that accepts connections
  // but never gets to "ready" is retried ever more slowly, up to the limit.
  if (std::holds_alternative<msg::Ready>(message)) {
    backoff_.reset();
    ready_ = true;
  }
  events_.onLinkMessage(message);
}

void PttAudioLink::keepAlive(bool sendPing) {
  if (!connection_ || !ready_) return;
  if (sendPing) connection_->sendText(pttOpFrame("ping"));
  // A further call may send another ping but does not move the running deadline; otherwise
  // frequent calls could put off the detection of a silent peer for good.
  if (answerTimer_.isActive()) return;
  const int generation = generation_;
  const std::weak_ptr<PttAudioConnection> connection = connection_;
  // Counted, not timed: an answer in the same clock tick as the question still counts.
  const quint64 asked = messagesSeen_;
  const platform::AliveGuard alive = lifetime_.guard();
  answerTimer_ = deps_.timers->singleShot(kAnswerWindow, [this, alive, generation, connection, asked] {
    // A reconnection keeps its generation, so the connection is compared too: a question put to
    // the old socket says nothing about the new one. The last test covers an expired pointer and
    // an empty `connection_`, which compare equal.
    if (!alive || generation != generation_ || connection.lock() != connection_ || !connection_) return;
    // Any decoded message is an answer: asked at 7 seen, one frame of whatever kind makes it 8 and
    // the link counts as alive.
    if (messagesSeen_ != asked) return;
    log(QStringLiteral("[ptt] the audio socket stopped answering: reconnecting"));
    events_.onLinkSilent(generation);
  });
}

void PttAudioLink::drop(int generation, std::optional<int> closeCode) {
  if (generation != generation_) return;
  ++socketCloses_;
  closeSocket();
  pingTimer_.cancel();
  answerTimer_.cancel();
  reconnectTimer_.cancel();
  // The owner is told last because it may call `reconnectLater` from the handler, and a cancel
  // after that would undo the new timer.
  events_.onLinkClosed(generation, closeCode);
}

void PttAudioLink::reconnectLater(int generation, bool fast) {
  // A fast retry does not take a back-off step, so the next ordinary delay is unchanged.
  const Millis delay = fast ? kSystemTalkReconnect : backoff_.next();
  const platform::AliveGuard alive = lifetime_.guard();
  reconnectTimer_ = deps_.timers->singleShot(delay, [this, alive, generation] {
    if (alive && generation == generation_)
      platform::detach(open(generation, channelId_), QStringLiteral("ptt: reconnecting the audio socket"));
  });
}

}  // namespace tarn::ptt
