#pragma once
// PttAudioLink: the joined channel's audio socket. It opens the socket with the credentials of
// the moment (a ticket, else an auth frame with the access token), reads its frames (a bad one
// is dropped, logged at most once in 10 s), keeps it alive (a ping every 15 s once "ready", a
// 5 s answer window) and, when told to, reconnects after a doubling back-off of 1..30 s that
// "ready" resets.
//
// Every socket belongs to a connection generation (`restart` and `stop` start a new one); what
// a socket of an older generation reports is dropped. What the socket says and how it ended go
// to the `Events` handed in, which decides what the channel does about it.
// Threading: event loop only. Timers and the clock are injected (a FakeClock in tests).

#include "app/platform/async/alive.h"
#include "app/platform/async/backoff.h"
#include "app/platform/async/clock.h"
#include "app/ptt/ptt_records.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class WebSocketConnection;
}

namespace tarn::ptt {

// One open audio socket. Prints "<redacted>" for the token it signed in with.
class PttAudioConnection {
 public:
  PttAudioConnection(std::unique_ptr<platform::WebSocketConnection> socket, std::optional<QString> accessToken);
  ~PttAudioConnection();
  void sendText(const QString& text);
  void sendBinary(const QByteArray& bytes);
  void close();
  bool isClosed() const { return closed_; }
  platform::WebSocketConnection& socket() { return *socket_; }
  QString toString() const;

 private:
  std::unique_ptr<platform::WebSocketConnection> socket_;
  std::optional<types::SecretText> accessToken_;
  bool closed_ = false;
};

struct PttAudioLinkDeps {
  platform::Clock* clock = nullptr;
  platform::TimerService* timers = nullptr;
  // Ticket, else the access token, for the socket of the moment.
  std::function<QCoro::Task<PttCredentials>()> credentials;
  // Opens a socket (bounded); empty: the platform client with a 10 s limit on `timers`.
  std::function<QCoro::Task<std::unique_ptr<platform::WebSocketConnection>>(QUrl)> openSocket;
};

class PttAudioLink {
 public:
  // Told only for the generation of the moment.
  class Events {
   public:
    virtual ~Events() = default;
    virtual void onLinkMessage(const PttAudioMessage& message) = 0;
    // The socket closed (`closeCode` none: it did not open or stopped answering); the link has
    // let it go and reconnects only when `reconnectLater` is called.
    virtual void onLinkClosed(int generation, std::optional<int> closeCode) = 0;
    // No frame came in the answer window after a ping.
    virtual void onLinkSilent(int generation) = 0;
  };

  PttAudioLink(PttAudioLinkDeps deps, Events& events);
  ~PttAudioLink();

  // A new generation for a newly joined channel or a reconnection; the back-off starts over.
  int restart();
  // A new generation with no socket: timers cancelled and the socket closed.
  void stop();
  int generation() const { return generation_; }
  // Opens the channel's socket for `generation`; a failure is told as a close without a code.
  QCoro::Task<void> open(int generation, QString channelId);
  // No reconnection nor keep-alive until the next open.
  void hold();
  void closeSocket();
  bool isOpen() const { return connection_ != nullptr; }
  void sendText(const QString& text);
  void sendBinary(const QByteArray& packet);
  // Once "ready": sends a ping (unless `sendPing` is false) and waits for an answer.
  void keepAlive(bool sendPing = true);
  // Lets the socket of `generation` go as if it closed with `closeCode` (none: without one).
  void drop(int generation, std::optional<int> closeCode = std::nullopt);
  // Opens the socket again after a short pause (`fast`) or the next back-off delay.
  void reconnectLater(int generation, bool fast);
  // Whether the last socket opened said "ready".
  bool wasReady() const { return ready_; }
  platform::Millis lastMessageAt() const { return lastMessage_; }

  // What the socket did (tests and diagnostics).
  int droppedFrames() const { return droppedFrames_; }
  int connectAttempts() const { return connectAttempts_; }
  int socketCloses() const { return socketCloses_; }
  platform::Millis nextReconnectDelay() const { return backoff_.peek(); }

 private:
  QCoro::Task<void> read(int generation, std::shared_ptr<PttAudioConnection> connection);
  void onMessage(int generation, const PttAudioMessage& message);
  void logDroppedFrame(const QString& why);
  platform::Millis now() const { return deps_.clock->monotonic(); }

  PttAudioLinkDeps deps_;
  Events& events_;
  platform::Lifetime lifetime_;
  int generation_ = 0;
  QString channelId_;
  std::shared_ptr<PttAudioConnection> connection_;
  platform::Timer pingTimer_, answerTimer_, reconnectTimer_;
  platform::Millis lastMessage_{0};
  quint64 messagesSeen_ = 0;
  platform::Backoff backoff_ = platform::Backoff::doubling(platform::Millis(1000), platform::Millis(30000));
  bool ready_ = false;
  int droppedFrames_ = 0;
  std::optional<platform::Millis> dropLoggedAt_;  // when a dropped frame was last logged
  int dropsUnlogged_ = 0;                         // dropped since then, not logged
  int connectAttempts_ = 0;
  int socketCloses_ = 0;
};

}  // namespace tarn::ptt
