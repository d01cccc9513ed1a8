/*
 * Keeps a live location card current and tells a map preview whether to draw its map. Message
 * data, stream events and the answer to a stop all end in take(), which stores the share,
 * remembers it by session for later cards, derives the live flag and countdown, and signals once.
 * The timer only derives those values again. The first share of a session opens the feed and the
 * timer; later data for that session reuses them.
 */
#include "app/chat/media/live_location_view.h"

#include "app/chat/media/location_links.h"
#include "app/chat/model/chat_events.h"
#include "app/core/offline/net_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"

#include <QtCore/QHash>

namespace tarn::chat::media {

namespace {

constexpr platform::Millis kTickEvery{5000};

// What the cards last knew of each share, by session: a card is made with its row, and a row
// made again (scrolled away and back, a page of history put above it) must not go back to the
// message's older data, which may still say live after a stop or an ended event.
using LastShares = QHash<QString, LiveLocationShare>;

// Cards reading this provider from one container share the table through the pointer. take()
// replaces the session's entry, and setShare consults it when a card meets a session.
const platform::Provider<std::shared_ptr<LastShares>> lastSharesProvider(
    QStringLiteral("liveLocationLastSharesProvider"), [](platform::Ref&) { return std::make_shared<LastShares>(); });

}  // namespace

const platform::FutureProvider<bool> mapOnlineProvider(
    QStringLiteral("mapOnlineProvider"),
    [](platform::Ref& ref) -> QCoro::Task<bool> {
      const core::ConnectivityCheck check = ref.read(core::connectivityCheckProvider);
      return check();
    },
    platform::Retention::autoDispose);

MapOnlineState::MapOnlineState(QObject* parent) : ViewModel(parent) {}

// The watch callback captures `this`, so the subscriptions go before the members do.
MapOnlineState::~MapOnlineState() { releaseSubscriptions(); }

void MapOnlineState::start() {
  watch(mapOnlineProvider, [this](const platform::AsyncValue<bool>& answer) {
    // Only a settled "false" hides the map. If the check runs again while still holding an old
    // "false", isLoading() brings the map back until the new answer is in.
    const bool online = !answer.hasValue() || answer.isLoading() || answer.value();
    if (online == online_) return;
    online_ = online;
    emit changed();
  });
}

LiveLocationState::LiveLocationState(QObject* parent) : ViewModel(parent) {}

// The runner is shared and can outlive the card, so its signal is cut here along with the guards.
LiveLocationState::~LiveLocationState() {
  lifetime_.end();
  disconnect(runnerChanged_);
}

bool LiveLocationState::canStop() const {
  return live_ && !stopping_ && runner_ && share_ && runner_->runs(share_->sessionId);
}

void LiveLocationState::stop() {
  if (!canStop()) return;
  platform::detach(stopShare(), QStringLiteral("live location stop"));
}

// The runner is held by a local pointer for the length of the wait. share_ may be replaced by
// events meanwhile, which is why it is read afresh afterwards: a position that came during the
// wait is kept in the stopped copy.
QCoro::Task<void> LiveLocationState::stopShare() {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<LiveLocationController> runner = runner_;
  const LiveLocationShare current = *share_;
  stopping_ = true;
  emit changed();
  QCoro::Task<std::optional<LiveLocationShare>> stopping = runner->stop(current.sessionId);
  const std::optional<LiveLocationShare> ended = co_await std::move(stopping);
  if (!alive) co_return;
  // Cleared before take(), whose single signal then carries both the ended share and the finished
  // stop.
  stopping_ = false;
  take(ended && ended->sessionId == share_->sessionId ? *ended : stoppedShareCopy(*share_, now()));
}

QDateTime LiveLocationState::now() {
  platform::Clock* clock = container().read(core::clockProvider);
  return clock ? clock->now() : platform::systemClock().now().toUTC();
}

QVariant LiveLocationState::share() const { return share_ ? QVariant::fromValue(*share_) : QVariant(); }

void LiveLocationState::setShare(const QVariant& share) {
  // A card whose message has no share yet is given nothing to follow.
  if (share.metaType() != QMetaType::fromType<LiveLocationShare>()) return;
  std::optional<LiveLocationShare> incoming = share.value<LiveLocationShare>();
  const bool sameSession = share_ && share_->sessionId == incoming->sessionId;
  // Older data for the session already followed is ignored, so a refreshed row cannot undo what an
  // event or a stop has set.
  if (sameSession && !takesNewerShare(*share_, *incoming)) return;
  if (!sameSession) {
    const std::shared_ptr<LastShares> last = container().read(lastSharesProvider);
    const auto known = last->constFind(incoming->sessionId);
    if (known != last->cend() && !takesNewerShare(*known, *incoming)) incoming = *known;
  }
  // Taken before the feed opens, because the handler ignores events while there is no share.
  take(*incoming);
  if (sameSession) return;
  platform::AliveGuard alive = lifetime_.guard();
  // The former session's subscription is dropped first, so it does not linger when no feed is
  // available.
  feed_ = {};
  if (std::shared_ptr<ChatEventFeed> feed = container().read(chatEventFeedProvider)) {
    feed_ = feed->open([this, alive](const ChatStreamItem& item) {
      if (!alive || item.kind != ChatStreamItem::Kind::event || !share_) return;
      if (std::optional<LiveLocationShare> next = applyLiveLocationEvent(item.type, item.data, *share_, now()))
        take(*next);
    });
  }
  // Connected once per card, even if the session changes: canStop() looks at the current share
  // each time, and the signal only makes QML ask again.
  if (!runner_) {
    runner_ = container().read(liveLocationProvider);
    if (runner_)
      runnerChanged_ =
          connect(runner_.get(), &LiveLocationController::sharesChanged, this, &LiveLocationState::changed);
  }
  ticks_ = container().read(core::timersProvider)->periodic(kTickEvery, [this] { tick(); });
}

// The signal comes last, so readers see the share, the live flag and the countdown agree.
void LiveLocationState::take(const LiveLocationShare& share) {
  share_ = share;
  container().read(lastSharesProvider)->insert(share.sessionId, share);
  recompute();
  emit changed();
}

// One reading of the clock serves both the live check and the countdown. The expiry goes from
// microseconds to milliseconds, and the difference to whole seconds rounded down: 90,900 ms left
// counts as 90.
void LiveLocationState::recompute() {
  const QDateTime at = now();
  live_ = share_ && isLiveNow(*share_, at);
  const LiveEnds ends =
      live_ ? liveEndsText((share_->expiresAt.micros() / 1000 - at.toMSecsSinceEpoch()) / 1000) : LiveEnds{};
  endsKey_ = ends.key;
  endsCount_ = ends.count;
}

void LiveLocationState::tick() {
  if (!share_) return;
  const bool wasLive = live_;
  // The tick that finds the share expired still signals, since wasLive is true; the next one finds
  // both false and stays silent.
  recompute();
  // Ticks of a share that had already ended change nothing.
  if (wasLive || live_) emit changed();
}

}  // namespace tarn::chat::media
