#pragma once
// LiveLocationController: the live location shares this computer runs for the account. A share
// starts only on the user's choice: the position is asked of the computer then, and sent with
// the start (POST chat/rooms/{room}/live-location {duration_s, lat, lon, accuracy_m}); while
// any share runs one position watch feeds them, each new position sent to every share at most
// once per update interval (POST chat/live-location/{session}/position); a share ends at its
// expiry, when the server says it ended (404, 409), or on stop (forgotten here at once, then
// DELETE chat/live-location/{session}). The running shares are mirrored in the account's
// sealed store under "live-location-shares" ({title, text, shares: [{session_id, room_id,
// message_id, expires_at_ms}]}), the key deleted when none is left; nothing reads it back.
// At sign-out and before another account becomes active every share is stopped (stopAll).
// Nothing is sent anywhere but for a share the user started.
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/chat/service/sealed_drafts.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/position/device_position.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}
namespace tarn::auth {
class AuthController;
}

namespace tarn::chat {

inline constexpr const char* kLiveSharesBlobKey = "live-location-shares";

// The durations the location sheet offers, in seconds, in order.
inline constexpr qint64 kLiveShareSeconds[] = {900, 3600, 28800};

struct LiveShareEntry {
  QString sessionId;
  QString roomId;
  QString messageId;
  QDateTime expiresAt;
  bool operator==(const LiveShareEntry&) const = default;
};

// The stored form of the running shares (expires_at_ms rounded down to whole milliseconds).
QJsonObject liveSharesJson(const QList<LiveShareEntry>& shares, const QString& title, const QString& text);

class LiveLocationController : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<core::ApiClient> api;
    BlobStoreSource store;
    platform::PositionSourceChoice source;
    std::chrono::milliseconds updateEvery{10000};
    std::function<QDateTime()> now;
    platform::TimerService* timers = nullptr;  // the pacing and the expiries (none: the system's)
  };
  explicit LiveLocationController(Deps deps);
  ~LiveLocationController() override;

  // Shares the computer's position with the room for `seconds`. Fails with LocationFailure
  // (nothing sent) or ChatError (the server refused the start).
  QCoro::Task<ChatMessage> start(QString roomId, qint64 seconds);
  // Forgets the share here, then ends it on the server: the ended share, or none when the
  // server's answer is a chat error.
  QCoro::Task<std::optional<LiveLocationShare>> stop(QString sessionId);
  QCoro::Task<void> stopAll();

  bool runs(const QString& sessionId) const { return shares_.contains(sessionId); }
  QList<LiveShareEntry> shares() const;
  bool watching() const { return watch_ != nullptr; }

 signals:
  void sharesChanged();

 private:
  void add(const LiveShareEntry& entry);
  void forget(const QString& sessionId);
  void waitForNextUpdate();
  void changed();
  void positioned(const platform::DevicePosition& position);
  void sendLatest();
  QCoro::Task<void> sendTo(QString sessionId, platform::DevicePosition position);
  QCoro::Task<void> save();

  Deps deps_;
  std::map<QString, LiveShareEntry> shares_;   // by session id, in id order
  std::map<QString, platform::Timer> expiry_;  // by session id
  std::unique_ptr<platform::PositionWatch> watch_;
  std::optional<platform::DevicePosition> latest_;
  bool pending_ = false;
  platform::Timer updates_;  // the next position waits for it
  platform::Lifetime lifetime_;
};

// The account's controller (made again with the account's API client); none without one.
extern const platform::Provider<std::shared_ptr<LiveLocationController>> liveLocationProvider;
// Where the running shares are mirrored: the account's sealed store (none keeps nothing).
extern const platform::Provider<BlobStoreSource> liveLocationStoreProvider;
// How often a running share sends a new position at most.
extern const platform::Provider<std::chrono::milliseconds> liveLocationUpdateEveryProvider;

// The active account's shares (`shares` gives its controller, or none) stop while the account's
// own client still reaches its server: before a sign-out, and before another account becomes
// active (this one's shares could not be updated any more).
void stopLiveSharesWithTheAccount(auth::AuthController& controller,
                                  std::function<std::shared_ptr<LiveLocationController>()> shares);

}  // namespace tarn::chat
