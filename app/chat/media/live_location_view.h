#pragma once
// LiveLocationState: one live location share as its card follows it: the events of the chat
// stream for the share (location_links.h applies them), newer message data unless it would
// revive an ended share or shows no later position, and a tick every 5 s, so the card's
// countdown moves and it turns to ended on its own within 5 s of the expiry. Stop is offered
// on a live share that this computer runs (liveLocationProvider): it ends the share and
// shows what the server answered, or the share as stopped here when the server refused.
// What a card last knew of its share is kept by session, so a card made again with its row
// starts from there unless the message's data is newer.
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/chat/service/live_location.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat::media {

// Whether map previews have a network to draw tiles from: the connectivity check, run when a
// preview first watches it.
extern const platform::FutureProvider<bool> mapOnlineProvider;

// What a map preview shows: the map unless the check said there is no network (while it runs,
// and when it failed, the map).
class MapOnlineState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool online READ online NOTIFY changed)
 public:
  explicit MapOnlineState(QObject* parent = nullptr);
  ~MapOnlineState() override;
  bool online() const { return online_; }
  // Called once the preview is shown.
  Q_INVOKABLE void start();
 signals:
  void changed();

 private:
  bool online_ = true;
};

class LiveLocationState : public platform::ViewModel {
  Q_OBJECT
  // The share as the message carries it (a LiveLocationShare; anything else is no share).
  Q_PROPERTY(QVariant share READ share WRITE setShare NOTIFY changed)
  Q_PROPERTY(QString sessionId READ sessionId NOTIFY changed)
  Q_PROPERTY(bool live READ live NOTIFY changed)
  Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
  Q_PROPERTY(double lat READ lat NOTIFY changed)
  Q_PROPERTY(double lon READ lon NOTIFY changed)
  // The countdown's text key and count while live.
  Q_PROPERTY(QString endsKey READ endsKey NOTIFY changed)
  Q_PROPERTY(int endsCount READ endsCount NOTIFY changed)
  Q_PROPERTY(bool canStop READ canStop NOTIFY changed)
  Q_PROPERTY(bool stopping READ stopping NOTIFY changed)

 public:
  explicit LiveLocationState(QObject* parent = nullptr);
  ~LiveLocationState() override;

  QVariant share() const;
  void setShare(const QVariant& share);
  QString sessionId() const { return share_ ? share_->sessionId : QString(); }
  bool live() const { return live_; }
  bool hasPosition() const { return share_ && share_->lat && share_->lon; }
  double lat() const { return share_ && share_->lat ? *share_->lat : 0; }
  double lon() const { return share_ && share_->lon ? *share_->lon : 0; }
  QString endsKey() const { return endsKey_; }
  int endsCount() const { return int(endsCount_); }
  bool canStop() const;
  bool stopping() const { return stopping_; }

  void tick();
  Q_INVOKABLE void stop();

 signals:
  void changed();

 private:
  QDateTime now();
  void take(const LiveLocationShare& share);
  void recompute();
  QCoro::Task<void> stopShare();

  std::optional<LiveLocationShare> share_;
  bool live_ = false;
  QString endsKey_;
  qint64 endsCount_ = 0;
  platform::Timer ticks_;
  bool stopping_ = false;
  std::shared_ptr<LiveLocationController> runner_;
  QMetaObject::Connection runnerChanged_;
  platform::Subscription feed_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::media
