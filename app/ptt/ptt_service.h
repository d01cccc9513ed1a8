#pragma once
// PttService: the one push-to-talk controller. It keeps the user's channels, joins at most one
// channel at a time, owns that channel's audio socket (link state, keep-alive with a 5 s answer
// window, reconnection with a doubling back-off of 1..30 s that "ready" resets; 4401/4403 and
// 4404 never reconnect), floor control (packets from the host wait for "granted", at most 50,
// and only 1..1500-byte packets are ever sent), the talk-key tracker, and the host's audio.
//
// Every step that waits carries the connection generation (join, reconnect and clear start a
// new one) and checks after each wait that the service still lives; a late result is dropped.
// Leaving the channel (also on sign-out and account switch: `clearChannel`) closes the socket
// and stops capture and playback.
// Threading: event loop only. Timers and the clock are injected (a FakeClock in tests).

#include "app/core/http/api_client.h"
#include "app/core/realtime/event_frames.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/backoff.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/ptt/ptt_bridge.h"
#include "app/ptt/ptt_prefs.h"
#include "app/ptt/ptt_records.h"

#include <QtCore/QObject>
#include <QtCore/QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class SecureStore;
}
namespace tarn::platform {
class WebSocketConnection;
}

namespace tarn::ptt {

enum class PttLinkStatus { off, connecting, ready, failed };
enum class PttTalk { idle, requesting, talking };
enum class PttNotice {
  busy,
  otherDevice,
  preempted,
  timeout,
  micPermission,
  micBackground,
  micDevice,
  notAllowed,
  failed
};
enum class PttLinkError { refused, notMember, unreachable };

struct PttState {
  std::optional<QString> ownUserId;
  std::optional<PttLinkError> linkError;
  QList<PttChannelInfo> channels;
  bool channelsLoaded = false;
  bool channelsFailed = false;
  bool audioAvailable = false;
  std::optional<QString> channelId;
  PttLinkStatus link = PttLinkStatus::off;
  PttTalk talk = PttTalk::idle;
  std::optional<PttTransmission> current;
  std::optional<qint64> floorExpiresAtMs;
  QList<PttHistoryItem> history;
  QList<PttMember> members;
  std::optional<PttNotice> notice;
  int noticeSeq = 0;

  const PttChannelInfo* currentChannel() const;
  bool isOwnTransmission() const;
  bool operator==(const PttState&) const = default;
};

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

// Hold-or-latch: a press that lasts 400 ms or more releases with the key; a shorter one latches.
class PttKeyTracker {
 public:
  enum class Action { talk, release, none };
  Action down(bool talking, platform::Millis now);
  Action up(platform::Millis now);
  void reset() {
    latched_ = false;
    pressedAt_.reset();
  }
  bool isLatched() const { return latched_; }

 private:
  bool down_ = false;
  bool latched_ = false;
  std::optional<platform::Millis> pressedAt_;
};

// The texts of the host's channel panel, looked up by a screen and handed to the service.
// `talkingNow` holds "{name}" where the speaker's name goes.
struct PttPanelTexts {
  QString otherDevice, ready, own, talkingNow, talk, stop, leave;
  bool operator==(const PttPanelTexts&) const = default;
};

struct PttServiceDeps {
  platform::Clock* clock = nullptr;
  platform::TimerService* timers = nullptr;
  // The active account's client, read when each operation runs.
  std::function<std::shared_ptr<core::ApiClient>()> api;
  // Ticket, else the access token, for the socket of the moment.
  std::function<QCoro::Task<PttCredentials>()> credentials;
  // Opens a socket (bounded); empty: the platform client with a 10 s limit on `timers`.
  std::function<QCoro::Task<std::unique_ptr<platform::WebSocketConnection>>(QUrl)> openSocket;
  std::shared_ptr<PttNativeBridge> host;
  core::SecureStore* store = nullptr;  // device-wide choices; none: nothing is kept
};

class PttService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxRequestBuffer = 50;
  static constexpr int kMaxSystemTalkBuffer = 200;
  static constexpr int kMaxPacketBytes = 1500;

  explicit PttService(PttServiceDeps deps, QObject* parent = nullptr);
  ~PttService() override;

  const PttState& state() const { return state_; }

  QCoro::Task<void> start();
  QCoro::Task<void> refreshChannels();
  QCoro::Task<void> join(QString channelId, bool automatic = false, bool foreground = true);
  QCoro::Task<void> leave();
  QCoro::Task<void> clearChannel();
  // Another account (or none) is active: its channel and list go, the rejoin choice made for the
  // account that left is forgotten (stored too), and auto-join runs again for the new one.
  QCoro::Task<void> changeAccount();
  QCoro::Task<void> reconnect(bool keepCapture = false);
  QCoro::Task<void> retryLink();
  QCoro::Task<void> requestTalk(bool keepBuffer = false);
  QCoro::Task<void> release();
  void onKey(bool pressed);
  void onHostEvent(const PttHostEvent& event);
  void onRealtimeEvent(const core::TopicEvent& event);
  void onNetworkChanged();
  QCoro::Task<void> onSystemTalk(bool active, QString channelId);
  QCoro::Task<void> loadMembers();
  QCoro::Task<void> loadHistory();
  // false when a fourth favourite would be added; throws when saving fails (the list is put back).
  QCoro::Task<bool> toggleFavourite(QString channelId);
  QCoro::Task<PttChannelInfo> startDirectChannel(QStringList memberIds);
  QCoro::Task<void> leaveDirectChannel(QString channelId);
  // Remembers the channel as the last used one, then joins it.
  QCoro::Task<void> switchTo(QString channelId);
  // A favourite chip held: joins the channel when needed, waits at most 5 s for its link, then
  // asks for the floor while the chip is still held. Releasing forgets the chip and gives the
  // floor back.
  QCoro::Task<void> pressQuickTalk(QString channelId);
  QCoro::Task<void> releaseQuickTalk();
  const std::optional<QString>& lastUsedChannel() const { return lastUsed_.value(); }
  // Keeps the texts and sends the host's panel (also on every later change of what it shows).
  void setPanelTexts(PttPanelTexts texts);
  // The application came to the front: a join from the background now may use the microphone.
  // `tellHost` false leaves the host's panel to announcePanel.
  void markForeground(bool tellHost = true);
  bool inBackground() const { return !foreground_; }
  // A joined channel and the texts of its panel are at hand.
  bool canAnnouncePanel() const { return state_.currentChannel() && panelTexts_; }
  // Sends the host's panel of the joined channel again, also when it did not change.
  void announcePanel();

  // What the socket and floor did (tests and diagnostics).
  int droppedFrames() const { return droppedFrames_; }
  int droppedPackets() const { return droppedPackets_; }
  int connectAttempts() const { return connectAttempts_; }
  int socketCloses() const { return socketCloses_; }
  platform::Millis nextReconnectDelay() const { return backoff_.peek(); }
  PttKeyTracker& keyTracker() { return keys_; }

 signals:
  void stateChanged();

 private:
  void setState(PttState s);
  void updateHostPanel();
  void setNotice(PttNotice notice);
  QCoro::Task<void> connect(int generation);
  QCoro::Task<void> readSocket(int generation, std::shared_ptr<PttAudioConnection> connection);
  void onSocketMessage(int generation, const PttAudioMessage& message);
  void onSocketClosed(int generation, std::optional<int> closeCode);
  void startPing(bool sendPing = true);
  QCoro::Task<void> disconnect(bool keepCapture);
  QCoro::Task<void> stopLocalCapture();
  // Stops the capture and goes back to idle: no floor, the talk key's tracker reset.
  void stopTalking();
  void refuseTalk(PttNotice notice);
  void hostPacket(const QByteArray& packet);
  void markMemberOnline(const std::optional<QString>& userId, const QString& displayName);
  void setChannelFloor(const std::optional<QString>& channelId, const std::optional<PttTransmission>& floor);
  void rememberGivenBack(const QString& transmissionId);
  QCoro::Task<void> autoJoin();
  QCoro::Task<void> loadPreferences();
  void rememberRejoin(std::optional<QString> id);
  void markLeftDefault(const QString& id, bool add);
  void sendFrame(const QString& text);
  void logDroppedFrame(const QString& why);
  void waitForSystemTalk();
  QCoro::Task<void> resumeSystemTalk();
  platform::Millis now() const;
  template <typename T>
  QCoro::Task<std::optional<QList<T>>> loadForJoined(QCoro::Task<QList<T>> (*load)(std::shared_ptr<core::ApiClient>,
                                                                                   QString),
                                                     const char* failure);
  template <typename T>
  void run(QCoro::Task<T> task, const char* what);

  PttServiceDeps deps_;
  PttState state_;
  platform::Lifetime lifetime_;
  int generation_ = 0;
  std::shared_ptr<PttAudioConnection> connection_;
  platform::Timer pingTimer_, answerTimer_, membersTimer_, reconnectTimer_, systemTalkTimer_;
  platform::Millis lastMessage_{0};
  quint64 messagesSeen_ = 0;
  platform::Backoff backoff_ = platform::Backoff::doubling(platform::Millis(1000), platform::Millis(30000));
  QList<QByteArray> buffer_;
  PttKeyTracker keys_;
  QSet<QString> leftDefault_;
  std::optional<QString> rejoinId_;
  bool autoJoinDone_ = false;
  bool storedRejoinDropped_ = false;  // an account change came before the stored choice was read
  int accountGeneration_ = 0;
  bool preferencesLoaded_ = false;
  bool foreground_ = true;
  bool readySinceConnect_ = false;
  bool systemTalk_ = false;
  bool wakePending_ = false;
  bool captureFailedEvent_ = false;  // the host reported the refusal of the pending capture
  bool refusalNoticed_ = false;      // the refused capture's notice was given
  int droppedFrames_ = 0;
  std::optional<platform::Millis> dropLoggedAt_;  // when a dropped frame was last logged
  int dropsUnlogged_ = 0;                         // dropped since then, not logged
  int droppedPackets_ = 0;
  int connectAttempts_ = 0;
  int socketCloses_ = 0;
  // The floor this device holds and the last few it gave back: the server's realtime grant and
  // release of the own talk may come after the talk is over here.
  std::optional<QString> ownFloor_;
  QStringList givenBack_;
  std::optional<QString> favouritesEtag_;
  platform::Subscription hostEvents_;
  PttLastUsedChannel lastUsed_;
  std::optional<QString> pendingQuickTalk_;
  std::optional<PttPanelTexts> panelTexts_;
  QVariantMap lastPanel_;
};

QString toString(PttLinkStatus s);
QString toString(PttTalk t);
QString toString(PttNotice n);

}  // namespace tarn::ptt
