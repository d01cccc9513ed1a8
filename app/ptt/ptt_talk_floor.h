#pragma once
// PttTalkFloor: the talk floor of the joined channel. Asking for it ("talk"), giving it back
// ("release"), the host's packets (sent while talking, at most 50 waiting for "granted", only
// 1..1500-byte packets ever sent), the talk key's hold-or-latch, the system's talk (which may
// wake a stale socket: its packets wait up to 5 s for the link) and the refusals' notices. The
// own talk's on-air record ends here when it is given back, and a late realtime grant of it is
// then ignored.
// Threading: event loop only. Timers and the clock are injected (a FakeClock in tests).

#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/ptt/ptt_audio_link.h"
#include "app/ptt/ptt_bridge.h"
#include "app/ptt/ptt_host_panel.h"
#include "app/ptt/ptt_state.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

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

class PttTalkFloor {
 public:
  static constexpr int kMaxRequestBuffer = 50;
  static constexpr int kMaxSystemTalkBuffer = 200;
  static constexpr int kMaxPacketBytes = 1500;

  // What the floor needs of the channel it talks on.
  class Channel {
   public:
    virtual ~Channel() = default;
    virtual const PttState& state() const = 0;
    virtual void setState(PttState s) = 0;
    virtual void setNotice(PttNotice notice) = 0;
    virtual QCoro::Task<void> reconnect(bool keepCapture) = 0;
    virtual QCoro::Task<void> join(QString channelId, bool automatic, bool foreground) = 0;
  };

  PttTalkFloor(Channel& channel, PttAudioLink& link, std::shared_ptr<PttNativeBridge> host, const PttHostPanel& panel,
               platform::Clock* clock, platform::TimerService* timers);

  QCoro::Task<void> requestTalk(bool keepBuffer = false);
  QCoro::Task<void> release();
  void onKey(bool pressed);
  PttKeyTracker& keyTracker() { return keys_; }
  // The system's talk started (for `channelId`) or ended.
  QCoro::Task<void> onSystemTalk(bool active, QString channelId);

  // From the host.
  void hostPacket(const QByteArray& packet);
  void onCaptureFailed(const QString& reason);

  // From the socket. `onGranted` is true when the floor is now held (the waiting packets went).
  void onReady();
  bool onGranted(const QString& transmissionId, qint64 expiresAtMs, bool held);
  void onBusy(const msg::Busy& busy);
  void onEnded(const QString& reason);
  void onError(const QString& code);
  // The socket went: the system's talk waits for the next one (`waitForLink`), else the capture stops.
  void onLinkLost(bool waitForLink);
  bool inSystemTalk() const { return systemTalk_; }
  QCoro::Task<void> stopLocalCapture();
  // The channel was left: no system talk, nothing waiting.
  void reset();

  // Once the own talk is given back (or ended) its on-air record is over in `next`.
  void settle(PttState& next);
  // A talk of this device that it gave back already.
  bool gaveBack(const QString& transmissionId) const { return givenBack_.contains(transmissionId); }
  int droppedPackets() const { return droppedPackets_; }

 private:
  // Stops the capture and goes back to idle: no floor, the talk key's tracker reset.
  void stopTalking();
  void refuseTalk(PttNotice notice);
  // Tells the server the floor is given back: nothing waits to be sent and the talk is idle.
  void giveBack();
  void waitForSystemTalk();
  QCoro::Task<void> resumeSystemTalk();
  void rememberGivenBack(const QString& transmissionId);
  const PttState& state() const { return channel_.state(); }
  platform::Millis now() const { return clock_->monotonic(); }

  Channel& channel_;
  PttAudioLink& link_;
  std::shared_ptr<PttNativeBridge> host_;
  const PttHostPanel& panel_;
  platform::Clock* clock_;
  platform::TimerService* timers_;
  platform::Lifetime lifetime_;
  platform::Timer systemTalkTimer_;
  QList<QByteArray> buffer_;
  PttKeyTracker keys_;
  bool systemTalk_ = false;
  bool wakePending_ = false;
  bool captureFailedEvent_ = false;  // the host reported the refusal of the pending capture
  bool refusalNoticed_ = false;      // the refused capture's notice was given
  int droppedPackets_ = 0;
  // The floor this device holds and the last few it gave back: the server's realtime grant and
  // release of the own talk may come after the talk is over here.
  std::optional<QString> ownFloor_;
  QStringList givenBack_;
};

}  // namespace tarn::ptt
