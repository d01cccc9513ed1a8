#pragma once
// PttService: the one push-to-talk controller the app talks to. It keeps the user's channels,
// joins at most one channel at a time, and owns that channel's parts: its audio socket
// (`link()`: keep-alive, back-off; here what each frame and close does, 4401/4403 and 4404
// never reconnecting), the talk floor (`floor()`: talk, release, the talk key, the system's
// talk), the host's panel (`panel()`), the stored channel choices auto-join reads, and the
// members, history, realtime events, favourites and direct channels.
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
#include "app/ptt/ptt_talk_floor.h"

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

class PttService : public QObject, private PttAudioLink::Events, private PttTalkFloor::Channel {
  Q_OBJECT
 public:
  explicit PttService(PttServiceDeps deps, QObject* parent = nullptr);
  ~PttService() override;

  const PttState& state() const override { return state_; }

  QCoro::Task<void> start();
  QCoro::Task<void> refreshChannels();
  QCoro::Task<void> join(QString channelId, bool automatic = false, bool foreground = true) override;
  QCoro::Task<void> leave();
  QCoro::Task<void> clearChannel();
  // Another account (or none) is active: its channel and list go, the rejoin choice made for the
  // account that left is forgotten (stored too), and auto-join runs again for the new one.
  QCoro::Task<void> changeAccount();
  QCoro::Task<void> reconnect(bool keepCapture = false) override;
  QCoro::Task<void> retryLink();
  void onHostEvent(const PttHostEvent& event);
  void onRealtimeEvent(const core::TopicEvent& event);
  void onNetworkChanged();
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
  // The talk floor: asking for it, giving it back, the talk key and the system's talk.
  PttTalkFloor& floor() { return floor_; }

 signals:
  void stateChanged();

 private:
  void setState(PttState s) override;
  void setNotice(PttNotice notice) override;
  // What the socket said, how it ended, and its silence: what the channel and the floor do.
  void onLinkMessage(const PttAudioMessage& message) override;
  void onLinkClosed(int generation, std::optional<int> closeCode) override;
  void onLinkSilent(int generation) override;
  QCoro::Task<void> disconnect(bool keepCapture);
  void markMemberOnline(const std::optional<QString>& userId, const QString& displayName);
  void setChannelFloor(const std::optional<QString>& channelId, const std::optional<PttTransmission>& floor);
  QCoro::Task<void> autoJoin();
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
  platform::Timer membersTimer_;
  bool autoJoinDone_ = false;
  int accountGeneration_ = 0;
  std::optional<QString> favouritesEtag_;
  platform::Subscription hostEvents_;
  PttLastUsedChannel lastUsed_;
  std::optional<QString> pendingQuickTalk_;
  PttHostPanel panel_;
  PttChannelChoices choices_;
  PttTalkFloor floor_;
};

}  // namespace tarn::ptt
