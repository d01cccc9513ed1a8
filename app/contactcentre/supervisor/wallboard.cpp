/*
 * Turns queue events into a change counter, and live queues plus service levels into wallboard
 * cards. The notifier raises its version on each event and reconnection, and panels compare
 * versions to decide when to reload. The panel runs two independent loads, one for live queues and
 * one for service levels; both end in show(), which joins what is held by queue id. Each load
 * checks a lifetime guard after its wait, because the panel may be gone by then.
 */
#include "app/contactcentre/supervisor/wallboard.h"

#include "app/call/phone/call_services.h"
#include "app/contactcentre/supervisor/report_api.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/realtime/event_hub.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <cmath>

namespace tarn::contactcentre {

using types::SlaTone;

namespace {
// Events come in bursts (a call offered to a queue moves several counters): one reload after.
constexpr platform::Millis kReloadAfterBurst{300};
}  // namespace

QueueEventsState QueueEventsNotifier::build(platform::Ref& ref) {
  // Signed out (or a device-only session) nothing listens, so no socket stays open for it.
  if (!ref.watch(platform::select(auth::authStateProvider, auth::hasUserSession))) return {};
  // Without a hub the state stays disconnected at version 0, which leaves the reloading to a
  // panel's timed refresh.
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  if (hub) {
    auto sub = std::make_shared<platform::Subscription>(
        core::openTopicEventStream(*hub, QStringLiteral("queue"), QStringLiteral("queue."),
                                   [this](const core::StreamItem<core::TopicEvent>& item) {
                                     // Anything that isn't a connection change counts as an event;
                                     // its content isn't read, since watchers need only a new
                                     // version.
                                     if (std::holds_alternative<core::StreamConnected>(item))
                                       connectedMarker();
                                     else if (std::holds_alternative<core::StreamDisconnected>(item))
                                       disconnectedMarker();
                                     else
                                       queueEvent();
                                   }));
    // The stream callback holds a bare this, so the subscription must be cancelled on dispose.
    ref.onDispose([sub] { sub->cancel(); });
  }
  return {};
}

void reloadOnQueueEvents(platform::ViewModel& owner, PanelLoader& loader) {
  // Shared so that it outlasts this call. The first state only sets the baseline: after 7, another
  // 7 does nothing and 8 reloads. The loader is held by reference and must live as long as the
  // watch.
  auto seen = std::make_shared<std::optional<int>>();
  owner.watch(queueEventsProvider, [seen, &loader](const QueueEventsState& s) {
    if (*seen && **seen != s.version) loader.reload();
    *seen = s.version;
  });
}

// Events may have been missed while the stream was down, so connecting raises the version too; a
// drop only clears the flag. From {false, 4} a connect gives {true, 5}, then a drop {false, 5}.
void QueueEventsNotifier::connectedMarker() { setState({true, state().version + 1}); }
void QueueEventsNotifier::disconnectedMarker() { setStateIfChanged({false, state().version}); }
void QueueEventsNotifier::queueEvent() { setState({state().connected, state().version + 1}); }

const platform::NotifierProvider<QueueEventsNotifier> queueEventsProvider(QStringLiteral("queueEventsProvider"),
                                                                          platform::Retention::autoDispose);
const platform::Provider<std::optional<std::chrono::milliseconds>> slaRefreshInterval(
    QStringLiteral("slaRefreshInterval"),
    [](platform::Ref&) { return std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(30'000)); });

// Grades the unrounded value: 79.6 is warn, 80 is good, 59.9 is bad. The zero check comes first,
// so an idle queue stays ungraded whatever its percentage holds.
SlaTone slaGrade(const SlaQueueRow* row) {
  if (!row || row->handledOrLeft.value() == 0) return SlaTone::none;
  if (!std::isfinite(row->slaPct)) return SlaTone::bad;
  if (row->slaPct >= 80) return SlaTone::good;
  if (row->slaPct >= 60) return SlaTone::warn;
  return SlaTone::bad;
}

WallboardCard wallboardCard(const LiveQueue& q, const SlaQueueRow* sla, qint64 nowMs) {
  WallboardCard c;
  c.queueId = q.id;
  c.heading = q.name + QStringLiteral(" · ") + q.number;
  c.waiting = int(q.waiting.size());
  // Starting at 0 covers an empty queue and a join time ahead of nowMs. Joins 20 s and 83 s ago
  // give 83'000, passed on below as a start time that far before now.
  qint64 longest = 0;
  for (const QueueWaitingCall& w : q.waiting) longest = std::max(longest, nowMs - w.joinedMs.value());
  c.longest = formatElapsedSince(nowMs - longest, nowMs);
  c.agents = int(q.agents.size());
  c.loggedIn = int(std::count_if(q.agents.cbegin(), q.agents.cend(), [](const QueueAgent& a) { return a.loggedIn; }));
  const SlaTone grade = slaGrade(sla);
  // A null row grades as none, so sla is dereferenced only when there is one.
  c.sla =
      grade == SlaTone::none ? QStringLiteral("-") : QString::number(roundPercent(sla->slaPct)) + QStringLiteral(" %");
  c.slaTone = grade == SlaTone::warn  ? QStringLiteral("busy")
              : grade == SlaTone::bad ? QStringLiteral("missed")
                                      : QString();
  // Three cases: handled calls fill the counts line, a row with zero sets noneLine, and no row
  // leaves both unset.
  if (sla && sla->handledOrLeft.value() > 0)
    c.countsLine =
        supervisorConsoleText(QStringLiteral("wall_answered")) + QStringLiteral(": ") +
        QString::number(sla->answered.value()) + QStringLiteral(" · ") +
        supervisorConsoleText(QStringLiteral("wall_abandoned")) + QStringLiteral(": ") +
        QString::number(sla->abandoned.value()) + QStringLiteral(" · ") +
        supervisorConsoleText(QStringLiteral("wall_sla_target"), {{QStringLiteral("secs"), sla->slaSecs.value()}});
  c.noneLine = sla && sla->handledOrLeft.value() == 0;
  return c;
}

// The model is keyed by queue id, so ids must be unique within one setItems call. The loader's
// last callback allows its timed refresh only while the event stream is down.
WallboardPanelState::WallboardPanelState(QObject* parent)
    : platform::ViewModel(parent),
      cards_(std::make_unique<platform::KeyedListModel<WallboardCard>>(
          [](const WallboardCard& c) { return c.queueId; },
          std::vector<platform::ListRole<WallboardCard>>{platform::listRole("queueId", &WallboardCard::queueId),
                                                         platform::listRole("heading", &WallboardCard::heading),
                                                         platform::listRole("waiting", &WallboardCard::waiting),
                                                         platform::listRole("longest", &WallboardCard::longest),
                                                         platform::listRole("loggedIn", &WallboardCard::loggedIn),
                                                         platform::listRole("agents", &WallboardCard::agents),
                                                         platform::listRole("sla", &WallboardCard::sla),
                                                         platform::listRole("slaTone", &WallboardCard::slaTone),
                                                         platform::listRole("countsLine", &WallboardCard::countsLine),
                                                         platform::listRole("noneLine", &WallboardCard::noneLine)})),
      loader_(*this, QStringLiteral("[supervisor] wallboard"),
              {[this] { return loadLive(); },
               [this] { return data_.has_value(); },
               [this] { emit changed(); },
               {},
               [this] { return !liveConnected_; }}) {}

// The lifetime ends first, so a load still waiting returns without touching members. keepAwake_ is
// null if start() never ran.
WallboardPanelState::~WallboardPanelState() {
  lifetime_.end();
  if (keepAwake_) keepAwake_->off();
}

bool WallboardPanelState::keepsAwake() const { return keepAwake_ && keepAwake_->held(); }

void WallboardPanelState::start() {
  // A second call would add another watch, so it stops here.
  if (loader_.started()) return;
  keepAwake_ = std::make_unique<call::ScreenKeepAwake>(container().read(call::wakeLockHoldsProvider));
  keepAwake_->on();
  // Every event and every reconnection reloads once the burst is over.
  watch(queueEventsProvider, [this](const QueueEventsState& s) {
    if (s.connected != liveConnected_) {
      liveConnected_ = s.connected;
      emit changed();
    }
    // version_ is -1 until the first state, which schedules nothing because loader_.start() makes
    // the first load. Assigning debounce_ replaces the pending timer: events at 0, 100 and 250 ms
    // give one reload at 550 ms.
    if (version_ >= 0 && s.version != version_)
      debounce_ = container().read(core::timersProvider)->singleShot(kReloadAfterBurst, [this] { loader_.reload(); });
    version_ = s.version;
  });
  loader_.start(container().read(panelRefreshInterval));
  platform::detach(loadSla(), QStringLiteral("[supervisor] service levels"));
  if (const std::optional<std::chrono::milliseconds> every = container().read(slaRefreshInterval)) {
    // Keeps the period between 20 ms and one hour: 5 becomes 20, 30'000 stays. Without a period
    // the load above still runs once.
    const platform::Millis interval(std::clamp<qint64>(every->count(), 20, 3'600'000));
    slaTimer_ = container().read(core::timersProvider)->periodic(interval, [this] {
      platform::detach(loadSla(), QStringLiteral("[supervisor] service levels"));
    });
  }
}

void WallboardPanelState::retry() { loader_.retry(); }

QCoro::Task<void> WallboardPanelState::loadLive() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<SupervisorService> service = container().read(supervisorServiceProvider);
  std::optional<SupervisorPanelData> got;
  auto attempt = platform::valueOrNothing([&] { return service->panel(); }, "supervisor", "wallboard not read");
  if (std::optional<Fetched<SupervisorPanelData>> fetched = co_await std::move(attempt))
    got = std::move(fetched->value);
  // alive is tested first, since loader_ goes away with the panel. A failed read is reported to
  // the loader and leaves data_ and the cards as they were.
  if (!alive || !loader_.finish(got.has_value())) co_return;
  int waiting = 0;
  // Summed before got is moved from; queues with 2, 0 and 3 waiting give a badge of 5.
  for (const LiveQueue& q : got->queues) waiting += int(q.waiting.size());
  setWorkBadge(container(), SupervisorCount::waiting, waiting);
  data_ = std::move(*got);
  show();
}

QCoro::Task<void> WallboardPanelState::loadSla() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ReportsRepository> reports = container().read(reportsRepositoryProvider);
  // Worked out on each load, so the first one after local midnight starts the new day.
  const QDateTime from = localMidnightOf(core::nowFor(*this));
  ++slaLoads_;
  std::optional<SlaReport> got;
  auto attempt =
      platform::valueOrNothing([&] { return reports->slaSince(from); }, "supervisor", "service levels not read");
  got = co_await std::move(attempt);
  if (!alive) co_return;
  // slaOff_ is raised only when no rows are held, and announced once however many loads fail in a
  // row.
  if (!got) {
    // With rows held the old ones stay.
    if (slaRows_.isEmpty() && !slaOff_) {
      slaOff_ = true;
      emit changed();
    }
    co_return;
  }
  QHash<QString, SlaQueueRow> rows;
  for (const SlaQueueRow& r : got->items) rows.insert(r.queueId, r);  // a later row wins
  slaRows_ = std::move(rows);
  slaOff_ = false;
  show();
}

// Runs after either load, in whichever order they end; service levels that come first wait in
// slaRows_. Wait texts are measured at this call and move on only when it runs again.
void WallboardPanelState::show() {
  QList<WallboardCard> cards;
  if (data_) {
    const qint64 now = core::nowFor(*this).toMSecsSinceEpoch();
    for (const LiveQueue& q : data_->queues) {
      const auto row = slaRows_.constFind(q.id);
      cards.append(wallboardCard(q, row == slaRows_.cend() ? nullptr : &*row, now));
    }
  }
  // Caught here so that a repeated id neither ends the calling coroutine nor holds back the signal
  // below.
  try {
    cards_->setItems(cards);
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[supervisor] wallboard not shown:" << e.what();  // a repeated id
  }
  emit changed();
}

}  // namespace tarn::contactcentre
