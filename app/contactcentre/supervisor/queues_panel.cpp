/*
 * Turns the supervisor's live picture of the queues into a flat, keyed row list for QML and sends
 * the monitor and agent commands. A load fetches a picture, sets the waiting badge, prunes the
 * view's own supervisions against that picture and then rebuilds the rows, which are computed from
 * data_ and own_ together. A command first claims its busy id, runs in a detached coroutine, gives
 * the id back and asks for a reload, except that a failed monitor command stops before the reload.
 * Each coroutine takes a lifetime guard before it awaits and tests it before touching members
 * again, because the view may be gone by then.
 */
#include "app/contactcentre/supervisor/queues_panel.h"

#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/contactcentre/supervisor/wallboard.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>

#include <algorithm>

namespace tarn::contactcentre {

namespace {

using types::MonitorMode;
using types::PanelAgentState;

// The pill of an agent: text key and tone, first match wins.
std::pair<QString, QString> agentPill(const QueueAgent& a) {
  // An absent state becomes nullopt, which equals none of the enumerators, so the chain falls
  // through to the loggedIn test.
  const auto s = a.state ? std::optional<PanelAgentState>(a.state->value()) : std::nullopt;
  if (s == PanelAgentState::available) return {QStringLiteral("state_available"), QStringLiteral("available")};
  if (s == PanelAgentState::busy) return {QStringLiteral("state_busy"), QStringLiteral("busy")};
  if (s == PanelAgentState::paused) return {QStringLiteral("state_paused"), QStringLiteral("busy")};
  if (s == PanelAgentState::wrapUp) return {QStringLiteral("state_wrap_up"), QStringLiteral("busy")};
  // A state tested above wins over loggedIn: a paused agent with loggedIn false still gets the
  // paused pill. Without a state, loggedIn false ends here.
  if (s == PanelAgentState::loggedOut || !a.loggedIn)
    return {QStringLiteral("state_logged_out"), QStringLiteral("neutral")};
  // Reached by a logged-in agent whose state is absent or none of those tested.
  return {QStringLiteral("state_available"), QStringLiteral("available")};
}

// A missing state counts as not paused. The row, the check in togglePause() and the direction of
// the pause command share this test, so they agree on what a toggle does.
bool isPaused(const QueueAgent& a) { return a.state && a.state->value() == PanelAgentState::paused; }

QueuePanelRow makeRow(QString rowKey, QString kind, QString queueId, QString id, QString title, QString subtitle = {}) {
  QueuePanelRow r;
  r.rowKey = std::move(rowKey);
  r.kind = std::move(kind);
  r.queueId = std::move(queueId);
  r.id = std::move(id);
  r.title = std::move(title);
  r.subtitle = std::move(subtitle);
  return r;
}

}  // namespace

// The lookup in own comes first, so a call this view supervises is "mine" even when the picture
// carries a supervision for it too. A supervision found in the picture alone belongs to another.
// With neither, the owner is none and the mode listen is just a placeholder.
OwnerView queueCallView(const QueueCall& call, const QHash<QString, Supervision>& own) {
  OwnerView v{SupervisionOwner::none, MonitorModeValue(MonitorMode::listen), false, std::nullopt};
  const auto mine = own.constFind(call.callId);
  if (mine != own.cend()) {
    v.owner = SupervisionOwner::mine;
    v.mode = mine->mode;
    // The connected flag comes from the stored command reply, while the level prefers the picture.
    // Either level is clamped before it is narrowed from 64 bits to int: 5000 becomes 1000.
    v.connected = mine->connected;
    // The live picture's level is the newer one.
    if (call.supervision && call.supervision->level)
      v.level = int(std::clamp<qint64>(call.supervision->level->value(), -1000, 1000));
    else if (mine->level)
      v.level = int(std::clamp<qint64>(mine->level->value(), -1000, 1000));
  } else if (call.supervision) {
    v.owner = SupervisionOwner::other;
    v.mode = call.supervision->mode;
  }
  return v;
}

// Every row key starts with the queue id, so an agent who serves two queues gets two distinct
// rows: agent 7 in q1 and q2 gives "q1/agent/7" and "q2/agent/7". Keys must not repeat within a
// picture, see the catch in show().
QList<QueuePanelRow> queuePanelRows(const SupervisorPanelData& data, const QHash<QString, Supervision>& own) {
  QList<QueuePanelRow> rows;
  for (const LiveQueue& q : data.queues) {
    const QString base = q.id + QLatin1Char('/');
    QueuePanelRow head = makeRow(base + QStringLiteral("queue"), QStringLiteral("queue"), q.id, q.id,
                                 q.name + QStringLiteral(" · ") + q.number);
    // Without agents the header keeps an empty subtitle, and the noAgents row below tells it
    // instead of a "0 of 0" count.
    if (!q.agents.isEmpty()) {
      // Counts by the loggedIn flag alone, whereas the pills look at the state first.
      const auto in = std::count_if(q.agents.cbegin(), q.agents.cend(), [](const QueueAgent& a) { return a.loggedIn; });
      head.subtitle = supervisorConsoleText(
          QStringLiteral("agents"),
          {{QStringLiteral("loggedIn"), int(in)}, {QStringLiteral("total"), int(q.agents.size())}});
    }
    rows.append(head);
    if (q.agents.isEmpty())
      rows.append(makeRow(base + QStringLiteral("no-agents"), QStringLiteral("noAgents"), q.id, q.id,
                          supervisorConsoleText(QStringLiteral("no_agents"))));
    for (const QueueAgent& a : q.agents) {
      QueuePanelRow r = makeRow(base + QStringLiteral("agent/") + a.extensionId, QStringLiteral("agent"), q.id,
                                a.extensionId, a.name, a.number);
      const auto [key, tone] = agentPill(a);
      r.stateKey = key;
      r.tone = tone;
      r.loggedIn = a.loggedIn;
      r.paused = isPaused(a);
      // An agent who is paused but not logged in keeps the button, so the pause can still be
      // lifted. togglePause() accepts a command on the same condition.
      r.showPause = a.loggedIn || r.paused;
      rows.append(r);
    }
    QStringList callers;
    for (const QueueWaitingCall& w : q.waiting) callers.append(w.caller);
    // Every queue gets this row under one fixed key, with or without callers, so a changing count
    // updates the row instead of removing and adding one.
    QueuePanelRow waiting = makeRow(
        base + QStringLiteral("waiting"), QStringLiteral("waiting"), q.id, q.id,
        q.waiting.isEmpty()
            ? supervisorConsoleText(QStringLiteral("no_waiting"))
            : supervisorConsoleText(QStringLiteral("waiting"), {{QStringLiteral("count"), int(q.waiting.size())}}),
        callers.join(QStringLiteral(" · ")));
    waiting.tone = q.waiting.isEmpty() ? QString() : QStringLiteral("busy");
    rows.append(waiting);
    for (const QueueCall& c : q.calls) {
      // The agent's name is looked up in this queue only. Caller "A" answered by agent "B" gives
      // "A · B"; an id that matches no agent leaves the caller alone.
      QString title = c.caller;
      for (const QueueAgent& a : q.agents)
        if (a.extensionId == c.agentExtensionId) {
          title += QStringLiteral(" · ") + a.name;
          break;
        }
      QueuePanelRow r =
          makeRow(base + QStringLiteral("call/") + c.callId, QStringLiteral("call"), q.id, c.callId, title);
      const OwnerView v = queueCallView(c, own);
      r.stateKey = types::memberName(v.owner);
      // Passed on only for this view's own supervision and a known mode. Otherwise the placeholder
      // listen of queueCallView() would look like a mode in use.
      r.mode = v.owner == SupervisionOwner::mine && !v.mode.isUnknown() ? v.mode.toWire() : QString();
      r.connected = v.connected;
      r.level = v.level ? *v.level : -1;
      r.sinceMs = c.answeredMs.value();
      rows.append(r);
    }
    if (q.calls.isEmpty())
      rows.append(makeRow(base + QStringLiteral("no-calls"), QStringLiteral("noCalls"), q.id, q.id,
                          supervisorConsoleText(QStringLiteral("no_calls"))));
  }
  return rows;
}

// An entry goes when its call has left the picture or is still there without a supervision. If it
// stayed, queueCallView() would go on calling the call "mine", since it asks own first.
void pruneOwnSupervisions(QHash<QString, Supervision>& own, const SupervisorPanelData& data) {
  QSet<QString> listed;
  for (const LiveQueue& q : data.queues)
    for (const QueueCall& c : q.calls)
      if (c.supervision) listed.insert(c.callId);
  // erase() returns the iterator after the removed entry; stepping on from an erased one would be
  // invalid.
  for (auto it = own.begin(); it != own.end();) it = listed.contains(it.key()) ? std::next(it) : own.erase(it);
}

// Role names are what the QML delegates bind to; id is exposed as itemId because id has its own
// meaning in QML. The loader receives callbacks for loading, for whether data exists, for
// announcing a change and for the tick.
QueuesPanelState::QueuesPanelState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<QueuePanelRow>>(
          [](const QueuePanelRow& r) { return r.rowKey; },
          std::vector<platform::ListRole<QueuePanelRow>>{
              platform::listRole("rowKey", &QueuePanelRow::rowKey), platform::listRole("kind", &QueuePanelRow::kind),
              platform::listRole("queueId", &QueuePanelRow::queueId), platform::listRole("itemId", &QueuePanelRow::id),
              platform::listRole("title", &QueuePanelRow::title),
              platform::listRole("subtitle", &QueuePanelRow::subtitle),
              platform::listRole("stateKey", &QueuePanelRow::stateKey),
              platform::listRole("tone", &QueuePanelRow::tone),
              platform::listRole("loggedIn", &QueuePanelRow::loggedIn),
              platform::listRole("paused", &QueuePanelRow::paused),
              platform::listRole("showPause", &QueuePanelRow::showPause),
              platform::listRole("sinceMs", &QueuePanelRow::sinceMs), platform::listRole("mode", &QueuePanelRow::mode),
              platform::listRole("connected", &QueuePanelRow::connected),
              platform::listRole("level", &QueuePanelRow::level)})),
      loader_(*this, QStringLiteral("[supervisor] queues"),
              {[this] { return load(); }, [this] { return data_.has_value(); }, [this] { emit changed(); },
               [this] {
                 // elapsed() measures against nowMs_, so it has to move before changed makes the
                 // bindings read it again.
                 nowMs_ = QDateTime::currentMSecsSinceEpoch();
                 if (data_) emit changed();  // elapsed times advance
               }}) {}

// Ends the guards before the members are destroyed, so a coroutine that resumes later returns
// without touching them.
QueuesPanelState::~QueuesPanelState() { lifetime_.end(); }

void QueuesPanelState::start() {
  // A repeated start() must not hook the queue events up a second time.
  if (loader_.started()) return;
  loader_.start(container().read(panelRefreshInterval));
  reloadOnQueueEvents(*this, loader_);
}

void QueuesPanelState::retry() { loader_.retry(); }

QCoro::Task<void> QueuesPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<SupervisorService> service = container().read(supervisorServiceProvider);
  std::optional<Fetched<SupervisorPanelData>> got;
  auto attempt = platform::valueOrNothing([&] { return service->panel(); }, "supervisor", "queues not read");
  got = co_await std::move(attempt);
  // The guard is tested first, since loader_ is itself a member and gone with the view. The code
  // below dereferences got, so it relies on finish() answering false for an empty result. Leaving
  // here keeps the previous picture and rows.
  if (!alive || !loader_.finish(got.has_value())) co_return;
  int waiting = 0;
  // Sums over all queues: 2, 0 and 1 waiting callers give 3. The badge is set for 0 as well, so an
  // old count does not linger.
  for (const LiveQueue& q : got->value.queues) waiting += int(q.waiting.size());
  setWorkBadge(container(), SupervisorCount::waiting, waiting);
  offline_ = got->offline;
  offlineSince_ = got->offline && got->savedAt.isValid()
                      ? QLocale().toString(got->savedAt.toLocalTime(), QLocale::ShortFormat)
                      : QString();
  data_ = got->value;
  // Must come before show(), which builds the rows from own_; otherwise a supervision that has
  // ended would be drawn as "mine" until the next load.
  pruneOwnSupervisions(own_, *data_);
  show();
}

// Rebuilds the rows from what is held, so it serves a new picture and a fresh monitor reply alike.
// changed is emitted even when the list refuses the rows, because messages, busy ids and the
// offline notice depend on it too.
void QueuesPanelState::show() {
  nowMs_ = QDateTime::currentMSecsSinceEpoch();
  if (data_) {
    try {
      rows_->setItems(queuePanelRows(*data_, own_));
    } catch (const platform::ListModelError& e) {
      qInfo().noquote() << "[supervisor] queues not shown:" << e.what();  // a repeated id
    }
  }
  emit changed();
}

// Takes a double because QML numbers are doubles; milliseconds since the epoch fit in one exactly.
// Measuring against nowMs_ rather than the clock keeps all rows at the same instant.
QString QueuesPanelState::elapsed(double sinceMs) const { return formatElapsedSince(qint64(sinceMs), nowMs_); }

// Returns a copy, which stays valid when a later load replaces data_. For an agent in several
// queues the first queue's entry is used.
std::optional<QueueAgent> QueuesPanelState::agentOf(const QString& extensionId) const {
  if (data_)
    for (const LiveQueue& q : data_->queues)
      for (const QueueAgent& a : q.agents)
        if (a.extensionId == extensionId) return a;
  return std::nullopt;
}

std::optional<QueueCall> QueuesPanelState::callOf(const QString& callId) const {
  if (data_)
    for (const LiveQueue& q : data_->queues)
      for (const QueueCall& c : q.calls)
        if (c.callId == callId) return c;
  return std::nullopt;
}

void QueuesPanelState::monitor(const QString& callId, const QString& mode) {
  // One monitor command at a time, whichever call it is for.
  if (!busyCall_.isEmpty()) return;
  const std::optional<QueueCall> call = callOf(callId);
  if (!call) return;
  const OwnerView v = queueCallView(*call, own_);
  if (v.owner == SupervisionOwner::other) return;  // another supervisor's call offers no modes
  // Claimed before the coroutine starts, so a second click is turned away at once; runMonitor()
  // clears it.
  busyCall_ = callId;
  message_.clear();
  emit changed();
  platform::detach(runMonitor(callId, MonitorModeValue::fromWire(mode), v.owner == SupervisionOwner::mine),
                   QStringLiteral("[supervisor] monitor"));
}

// The parameters are taken by value because the coroutine outlives the references its caller was
// given. mine was settled at the click and picks both the request and the failure text.
QCoro::Task<void> QueuesPanelState::runMonitor(QString callId, MonitorModeValue mode, bool mine) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<SupervisorService> service = container().read(supervisorServiceProvider);
  auto attempt = platform::valueOrNothing(
      [&] { return mine ? service->changeMonitorMode(callId, mode) : service->startMonitor(callId, mode); },
      "supervisor", "monitor failed");
  const std::optional<Supervision> got = co_await std::move(attempt);
  if (!alive) co_return;
  busyCall_.clear();
  // own_ stays as it was, so after a failed switch the row keeps showing the earlier mode.
  if (!got) {
    messageIsError_ = true;
    message_ = supervisorConsoleText(mine ? QStringLiteral("switch_failed") : QStringLiteral("failed"));
    emit changed();
    co_return;
  }
  own_.insert(callId, *got);
  messageIsError_ = false;
  message_ = supervisorConsoleText(got->connected ? QStringLiteral("connected") : QStringLiteral("ringing"));
  // Draws the old picture with the new own_ entry at once; without it the mode would change only
  // when the reload is back.
  show();
  loader_.reload();
}

void QueuesPanelState::toggleLogin(const QString& extensionId) {
  // Separate from busyCall_, so an agent command may run beside a monitor command.
  if (!busyAgent_.isEmpty()) return;
  if (const auto a = agentOf(extensionId)) {
    busyAgent_ = extensionId;
    message_.clear();
    emit changed();
    platform::detach(runAgent(*a, true), QStringLiteral("[supervisor] agent log-in"));
  }
}

void QueuesPanelState::togglePause(const QString& extensionId) {
  if (!busyAgent_.isEmpty()) return;
  const auto a = agentOf(extensionId);
  // The row clicked may be older than data_, so the condition is checked again on the current
  // picture.
  if (!a || !(a->loggedIn || isPaused(*a))) return;
  busyAgent_ = extensionId;
  message_.clear();
  emit changed();
  platform::detach(runAgent(*a, false), QStringLiteral("[supervisor] agent pause"));
}

// agent is the snapshot from the click and fixes the direction: loggedIn true sends false and
// reports agent_logged_out. A load that lands in between changes data_ but not this copy, so
// command and message match.
QCoro::Task<void> QueuesPanelState::runAgent(QueueAgent agent, bool login) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<SupervisorService> service = container().read(supervisorServiceProvider);
  const bool paused = isPaused(agent);
  auto attempt = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        // The replies are dropped; the new state reaches the rows through the reload.
        if (login) {
          QCoro::Task<core::AgentLoginReply> sending = service->setAgentLogin(agent.extensionId, !agent.loggedIn);
          (void)co_await std::move(sending);
        } else {
          QCoro::Task<core::AgentStatusReply> sending = service->setAgentStatus(agent.extensionId, !paused);
          (void)co_await std::move(sending);
        }
      },
      "supervisor", "agent command failed");
  const bool ok = co_await std::move(attempt);
  if (!alive) co_return;
  const QVariantMap name{{QStringLiteral("name"), agent.name}};
  QString key = QStringLiteral("agent_failed");
  if (ok && login) key = agent.loggedIn ? QStringLiteral("agent_logged_out") : QStringLiteral("agent_logged_in");
  if (ok && !login) key = paused ? QStringLiteral("agent_resumed") : QStringLiteral("agent_paused");
  messageIsError_ = !ok;
  message_ = supervisorText(key, name);
  busyAgent_.clear();
  emit changed();
  // Runs after a failure too, so the row returns to what the server reports.
  loader_.reload();
}

}  // namespace tarn::contactcentre
