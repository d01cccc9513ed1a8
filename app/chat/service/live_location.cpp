/*
 * Keeps a table of running shares and what hangs on it: an expiry timer for each share, one
 * position watch and one pacing timer. A share enters through start() once the server has accepted
 * it and leaves through forget(), which expiry, stop() and a refused position all reach. A new
 * position goes through positioned() into latest_, and sendLatest() hands it to every share, at
 * once or when the pacing timer fires. Changes of the table end in changed(), which rewrites the
 * stored mirror and emits the signal. start() and sendTo() test an alive guard after their waits
 * before they touch members.
 */
#include "app/chat/service/live_location.h"

#include "app/auth/auth_controller.h"
#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_collab_api.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/sealed.h"
#include "app/core/position/location_service.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>

namespace tarn::chat {

namespace {

// The accuracy key is left out when the device gave none, so the server never gets a null or a
// made-up value.
QJsonObject positionBody(const platform::DevicePosition& p) {
  QJsonObject body{{QStringLiteral("lat"), p.latitude}, {QStringLiteral("lon"), p.longitude}};
  if (p.accuracyM) body.insert(QStringLiteral("accuracy_m"), *p.accuracyM);
  return body;
}

// Whole division drops the part below a millisecond: 1,700,000,000,123,456 microseconds become
// 1,700,000,000,123 ms.
QDateTime timeOf(const ChatTime& t) { return QDateTime::fromMSecsSinceEpoch(t.micros() / 1000, Qt::UTC); }

}  // namespace

QJsonObject liveSharesJson(const QList<LiveShareEntry>& shares, const QString& title, const QString& text) {
  QJsonArray list;
  for (const LiveShareEntry& e : shares)
    list.append(QJsonObject{{QStringLiteral("session_id"), e.sessionId},
                            {QStringLiteral("room_id"), e.roomId},
                            {QStringLiteral("message_id"), e.messageId},
                            {QStringLiteral("expires_at_ms"), e.expiresAt.toMSecsSinceEpoch()}});
  return {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}, {QStringLiteral("shares"), list}};
}

LiveLocationController::LiveLocationController(Deps deps) : deps_(std::move(deps)) {
  // The clock and timers are filled in here so that the other methods can use them without a null
  // test.
  if (!deps_.now) deps_.now = [] { return QDateTime::currentDateTimeUtc(); };
  if (!deps_.timers) deps_.timers = &platform::systemTimers();
}

// The timer fires once and is armed again only by sendLatest() or by a first share. With a 10 s
// interval, a send at 0 s and positions at 3 s and 7 s give one send at 10 s, carrying the 7 s
// position. If nothing is pending when it fires, it lapses and the next position goes out at once.
void LiveLocationController::waitForNextUpdate() {
  updates_ = deps_.timers->singleShot(deps_.updateEvery, [this] {
    if (pending_) sendLatest();
  });
}

// Ending the lifetime first makes the guards of coroutines still waiting turn false, so they leave
// the dead controller alone.
LiveLocationController::~LiveLocationController() { lifetime_.end(); }

QList<LiveShareEntry> LiveLocationController::shares() const {
  QList<LiveShareEntry> list;
  for (const auto& [id, entry] : shares_) list.append(entry);
  return list;
}

QCoro::Task<ChatMessage> LiveLocationController::start(QString roomId, qint64 seconds) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<platform::DevicePosition> asking = platform::currentDevicePosition(deps_.source);
  const platform::DevicePosition here = co_await std::move(asking);
  // The guard is tested before deps_, which is itself a member and may be gone after the wait.
  if (!alive || !deps_.api) throw ChatError{};
  QJsonObject body = positionBody(here);
  body.insert(QStringLiteral("duration_s"), seconds);
  ChatCollabApi* api = &deps_.api->group<ChatCollabApi>();
  QCoro::Task<ChatMessage> starting =
      guardChatCall<ChatMessage>([api, roomId, body] { return api->startLiveLocation(roomId, body); });
  const ChatMessage message = co_await std::move(starting);
  // The message is returned in any case, but only an active share is tracked. latest_ is set
  // before add() opens the watch, so a first report of the same position is dropped by
  // positioned() instead of being sent twice.
  if (alive && message.liveLocation && message.liveLocation->isActive()) {
    latest_ = here;
    add({message.liveLocation->sessionId, message.liveLocation->roomId, message.liveLocation->messageId,
         timeOf(message.liveLocation->expiresAt)});
  }
  co_return message;
}

void LiveLocationController::add(const LiveShareEntry& entry) {
  shares_[entry.sessionId] = entry;
  // An expiry already past is raised to zero: 5 s late gives -5000 ms, which becomes 0, and the
  // share is forgotten on the next timer turn.
  const platform::Millis left(std::max<qint64>(0, deps_.now().msecsTo(entry.expiresAt)));
  expiry_[entry.sessionId] = deps_.timers->singleShot(left, [this, id = entry.sessionId] { forget(id); });
  // Only the first share opens the watch; later ones join it and its running interval.
  if (!watch_) {
    watch_ = std::make_unique<platform::PositionWatch>(
        deps_.source, [this](const platform::DevicePosition& p) { positioned(p); },
        [](platform::LocationProblem) { qInfo() << "[live location] the position watch ended"; });
    // The start carried the position: the next one waits for the interval.
    waitForNextUpdate();
  }
  changed();
}

// May be called again for the same id, for example when stop() has forgotten a share and a
// position still under way is then answered with 404. The second call finds no entry and returns
// before changed(), so there is no extra save or signal.
void LiveLocationController::forget(const QString& sessionId) {
  expiry_.erase(sessionId);
  if (shares_.erase(sessionId) == 0) return;
  if (shares_.empty()) {
    watch_.reset();
    updates_.cancel();
    pending_ = false;
    latest_.reset();
  }
  changed();
}

// The save is detached, so listeners see the new table but can't count on the mirror being written
// yet.
void LiveLocationController::changed() {
  platform::detach(save(), QStringLiteral("live location shares"));
  emit sharesChanged();
}

// Everything needed from the controller is read before the wait and the store is held by a local
// pointer, so no alive guard is needed here.
QCoro::Task<void> LiveLocationController::save() {
  const std::shared_ptr<core::BlobStore> store = deps_.store ? deps_.store() : nullptr;
  if (!store) co_return;
  if (shares_.empty()) {
    QCoro::Task<void> removing = store->remove(QString::fromLatin1(kLiveSharesBlobKey));
    co_await std::move(removing);
    co_return;
  }
  const QJsonObject json = liveSharesJson(shares(), QString(), QString());
  QCoro::Task<void> putting =
      store->put(QString::fromLatin1(kLiveSharesBlobKey), core::BlobEntry::ofJson(json, deps_.now()));
  co_await std::move(putting);
}

// pending_ is set before the timer test because a running interval must find it when it ends;
// positions in between just overwrite latest_.
void LiveLocationController::positioned(const platform::DevicePosition& position) {
  if (latest_ == position) return;
  latest_ = position;
  pending_ = true;
  if (!updates_.isActive()) sendLatest();
}

void LiveLocationController::sendLatest() {
  pending_ = false;
  if (!latest_ || shares_.empty()) return;
  for (const auto& [id, entry] : shares_) platform::detach(sendTo(id, *latest_), QStringLiteral("live position"));
  waitForNextUpdate();
}

// The arguments are taken by value because the detached coroutine can outlive the map entry they
// came from.
QCoro::Task<void> LiveLocationController::sendTo(QString sessionId, platform::DevicePosition position) {
  platform::AliveGuard alive = lifetime_.guard();
  if (!deps_.api) co_return;
  ChatCollabApi* api = &deps_.api->group<ChatCollabApi>();
  const QJsonObject body = positionBody(position);
  try {
    QCoro::Task<LiveLocationShare> sending =
        guardChatCall<LiveLocationShare>([api, sessionId, body] { return api->sendLivePosition(sessionId, body); });
    const LiveLocationShare share = co_await std::move(sending);
    if (alive && !share.isActive()) forget(sessionId);
  } catch (const ChatError& e) {
    // The server no longer runs it (ended elsewhere, expired, or gone): nothing more to send.
    if (alive && (e.status == 404 || e.status == 409 || e.status == 403)) forget(sessionId);
    // Any other error, such as a 500, keeps the share: this position is not repeated, but the next
    // one is tried. An error without a status is logged as 0.
    qInfo() << "[live location] a position was not taken:" << e.status.value_or(0);
  }
}

// Forgetting comes before the request, so no further position is sent for the share even if the
// server can't be reached.
QCoro::Task<std::optional<LiveLocationShare>> LiveLocationController::stop(QString sessionId) {
  forget(sessionId);
  if (!deps_.api) co_return std::nullopt;
  ChatCollabApi* api = &deps_.api->group<ChatCollabApi>();
  std::optional<LiveLocationShare> ended;
  try {
    QCoro::Task<LiveLocationShare> stopping =
        guardChatCall<LiveLocationShare>([api, sessionId] { return api->stopLiveLocation(sessionId); });
    ended = co_await std::move(stopping);
  } catch (const ChatError&) {
    ended.reset();
  }
  co_return ended;
}

// shares() returns a copy, which the loop needs because stop() erases from the table. A chat error
// on one share doesn't keep the others from being stopped.
QCoro::Task<void> LiveLocationController::stopAll() {
  for (const LiveShareEntry& e : shares()) {
    QCoro::Task<std::optional<LiveLocationShare>> stopping = stop(e.sessionId);
    (void)co_await std::move(stopping);
  }
}

const platform::Provider<BlobStoreSource> liveLocationStoreProvider(QStringLiteral("liveLocationStoreProvider"),
                                                                    [](platform::Ref&) { return BlobStoreSource(); });

const platform::Provider<std::chrono::milliseconds> liveLocationUpdateEveryProvider(
    QStringLiteral("liveLocationUpdateEveryProvider"), [](platform::Ref&) { return std::chrono::milliseconds(10000); });

const platform::Provider<std::shared_ptr<LiveLocationController>> liveLocationProvider(
    QStringLiteral("liveLocationProvider"), [](platform::Ref& ref) -> std::shared_ptr<LiveLocationController> {
      // Watched, so another API client makes a new controller; the other dependencies are only
      // read once, when it is made.
      const std::shared_ptr<core::ApiClient> account = ref.watch(core::apiClientProvider);
      if (!account) return nullptr;
      platform::Clock* clock = ref.read(core::clockProvider);
      LiveLocationController::Deps deps;
      deps.api = std::make_shared<core::ApiClient>(account->httpClient(), account->baseUrl());
      deps.store = boundOnFirstUse(ref.read(liveLocationStoreProvider));
      deps.source = ref.read(core::positionSourceProvider);
      deps.updateEvery = ref.read(liveLocationUpdateEveryProvider);
      deps.now = [clock] { return clock ? clock->now().toUTC() : QDateTime::currentDateTimeUtc(); };
      deps.timers = ref.read(core::timersProvider);
      return std::make_shared<LiveLocationController>(std::move(deps));
    });

void stopLiveSharesWithTheAccount(auth::AuthController& controller,
                                  std::function<std::shared_ptr<LiveLocationController>()> shares) {
  const auto stop = [shares]() -> QCoro::Task<void> {
    // The controller is looked up when the hook runs, not when it is registered, and the local
    // pointer keeps it alive until its last share has been stopped.
    const std::shared_ptr<LiveLocationController> live = shares ? shares() : nullptr;
    if (!live) co_return;
    QCoro::Task<void> stopping = live->stopAll();
    co_await std::move(stopping);
  };
  controller.addCleanupHook(stop);
  controller.addLeaveHook(stop);
}

}  // namespace tarn::chat
