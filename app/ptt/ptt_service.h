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
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/ptt/ptt_audio_link.h"
#include "app/ptt/ptt_bridge.h"
#include "app/ptt/ptt_channel_choices.h"
#include "app/ptt/ptt_host_panel.h"
#include "app/ptt/ptt_prefs.h"
#include "app/ptt/ptt_records.h"
#include "app/ptt/ptt_state.h"

#include <QtCore/QObject>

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

class PttService : public QObject, private PttAudioLink::Events {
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
  // The host's panel of the joined channel: its texts, and whether the app is in front.
  PttHostPanel& panel() { return panel_; }

  // The joined channel's audio socket (its counts for tests and diagnostics).
  const PttAudioLink& link() const { return link_; }
  // What the floor did (tests and diagnostics).
  int droppedPackets() const { return droppedPackets_; }
  PttKeyTracker& keyTracker() { return keys_; }

 signals:
  void stateChanged();

 private:
  void setState(PttState s);
  void setNotice(PttNotice notice);
  // What the socket said, how it ended, and its silence: what the channel and the floor do.
  void onLinkMessage(const PttAudioMessage& message) override;
  void onLinkClosed(int generation, std::optional<int> closeCode) override;
  void onLinkSilent(int generation) override;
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
  PttAudioLink link_;
  platform::Lifetime lifetime_;
  platform::Timer membersTimer_, systemTalkTimer_;
  QList<QByteArray> buffer_;
  PttKeyTracker keys_;
  bool autoJoinDone_ = false;
  int accountGeneration_ = 0;
  bool systemTalk_ = false;
  bool wakePending_ = false;
  bool captureFailedEvent_ = false;  // the host reported the refusal of the pending capture
  bool refusalNoticed_ = false;      // the refused capture's notice was given
  int droppedPackets_ = 0;
  // The floor this device holds and the last few it gave back: the server's realtime grant and
  // release of the own talk may come after the talk is over here.
  std::optional<QString> ownFloor_;
  QStringList givenBack_;
  std::optional<QString> favouritesEtag_;
  platform::Subscription hostEvents_;
  PttLastUsedChannel lastUsed_;
  std::optional<QString> pendingQuickTalk_;
  PttHostPanel panel_;
  PttChannelChoices choices_;
};

}  // namespace tarn::ptt
