/*
 * Turns the agent's queue status into list rows and panel properties, and carries log-in and
 * log-out commands to the service. Loads started by loader_ and commands started by act() run as
 * coroutines; when they succeed, both go through apply(), which replaces status_ and the rows and
 * emits changed(). Only load() announces missed-calls pauses, with announced_ as its memory.
 * Commands do nothing until a first status has arrived. After its wait each coroutine checks its
 * lifetime guard before it touches a member.
 */
#include "app/contactcentre/agent/agent_panel.h"

#include "app/contactcentre/agent/agent_services.h"
#include "app/contactcentre/shared/scoped_texts.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tarn::contactcentre {

namespace {

const QString kMissedCalls = QStringLiteral("missed_calls");

QVariant countOrDash(const std::optional<int>& n) { return n ? QVariant(*n) : QVariant(QStringLiteral("–")); }

}  // namespace

AgentQueueRow agentQueueRow(const AgentQueue& q) {
  AgentQueueRow r;
  r.queueId = q.queueId;
  r.title = q.name + QStringLiteral(" · ") + q.number;
  // There is no default case, so a state added to the enum without a case here would leave
  // stateKey empty.
  switch (q.state()) {
    case AgentQueueState::available:
      r.stateKey = agentKey(QStringLiteral("state_available"));
      break;
    case AgentQueueState::loggedOut:
      r.stateKey = agentKey(QStringLiteral("state_logged_out"));
      break;
    case AgentQueueState::statusOut:
      r.stateKey = agentKey(QStringLiteral("state_status_out"));
      break;
  }
  if (q.pausedReason) {
    // A reason the app does not know is shown by its own text.
    r.pausedKey = agentKey(*q.pausedReason == kMissedCalls ? QStringLiteral("paused_missed_calls")
                                                           : QStringLiteral("paused_other"));
    // Filled for both keys, but only the "paused_other" text has a {reason} placeholder: "lunch"
    // reads "Paused: lunch".
    r.pausedArgs = {{QStringLiteral("reason"), *q.pausedReason}};
  }
  r.agentsArgs = {{QStringLiteral("available"), q.agentsAvailable}, {QStringLiteral("total"), q.agents}};
  // One known figure is enough to show the line, and the other becomes a dash because 0 would
  // claim a real count: 5 answered with missed unknown reads "Today: 5 answered, – missed".
  r.todayShown = q.answeredToday.has_value() || q.missedToday.has_value();
  if (r.todayShown)
    r.todayArgs = {{QStringLiteral("answered"), countOrDash(q.answeredToday)},
                   {QStringLiteral("missed"), countOrDash(q.missedToday)}};
  // Zero has its own text because the plural form would read "0 callers waiting".
  r.waitingKey = agentKey(q.waiting.isEmpty() ? QStringLiteral("no_waiting") : QStringLiteral("waiting"));
  r.waitingArgs = {{QStringLiteral("count"), int(q.waiting.size())}};
  for (const WaitingCall& w : q.waiting) r.callers.append(w.caller);
  r.loggedIn = q.loggedIn;
  return r;
}

// Works on the change between loads. Queue A paused for missed calls is returned on the first
// status and left out on the next ones; once a status shows it without that reason its mark goes,
// and a later pause is returned again.
QList<AgentQueue> newMissedCallPauses(QSet<QString>& announced, const AgentStatus& status) {
  QList<AgentQueue> out;
  for (const AgentQueue& q : status.queues) {
    // An absent reason compares unequal to the text, so queues that are not paused and queues
    // paused for another reason both lose their mark below.
    if (q.pausedReason == kMissedCalls) {
      if (!announced.contains(q.queueId)) out.append(q);
      announced.insert(q.queueId);
    } else {
      announced.remove(q.queueId);
    }
  }
  return out;
}

// The list is keyed by queue id. Role names are the names seen from QML, and the title goes out as
// "queueTitle".
AgentPanelState::AgentPanelState(QObject* parent)
    : platform::ViewModel(parent),
      queues_(std::make_unique<platform::KeyedListModel<AgentQueueRow>>(
          [](const AgentQueueRow& r) { return r.queueId; },
          std::vector<platform::ListRole<AgentQueueRow>>{platform::listRole("queueId", &AgentQueueRow::queueId),
                                                         platform::listRole("queueTitle", &AgentQueueRow::title),
                                                         platform::listRole("stateKey", &AgentQueueRow::stateKey),
                                                         platform::listRole("pausedKey", &AgentQueueRow::pausedKey),
                                                         platform::listRole("pausedArgs", &AgentQueueRow::pausedArgs),
                                                         platform::listRole("agentsArgs", &AgentQueueRow::agentsArgs),
                                                         platform::listRole("todayShown", &AgentQueueRow::todayShown),
                                                         platform::listRole("todayArgs", &AgentQueueRow::todayArgs),
                                                         platform::listRole("waitingKey", &AgentQueueRow::waitingKey),
                                                         platform::listRole("waitingArgs", &AgentQueueRow::waitingArgs),
                                                         platform::listRole("callers", &AgentQueueRow::callers),
                                                         platform::listRole("loggedIn", &AgentQueueRow::loggedIn)})),
      loader_(*this, QStringLiteral("[agent] state"),
              {[this] { return load(); }, [this] { return status_.has_value(); }, [this] { emit changed(); }}) {}

// Ends the lifetime before the members go, so a coroutine still waiting finds its guard dead and
// stops.
AgentPanelState::~AgentPanelState() { lifetime_.end(); }

void AgentPanelState::start() {
  // A second call must not add another permission watch.
  if (loader_.started()) return;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    const bool may = p.has(QStringLiteral("self:call"));
    if (may == maySelfCall_) return;
    maySelfCall_ = may;
    emit changed();
  });
  loader_.start(container().read(agentRefreshInterval), 250);
}

void AgentPanelState::retry() { loader_.retry(); }

QCoro::Task<void> AgentPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  // Held in a local so that the service stays alive across the wait; the lambda below refers to
  // it.
  const std::shared_ptr<AgentService> service = container().read(agentServiceProvider);
  std::optional<Fetched<AgentStatus>> got;
  auto attempt = platform::valueOrNothing([&] { return service->status(); }, "agent", "state not read");
  got = co_await std::move(attempt);
  // The guard is tested first because finish() already uses a member. When the load is not
  // accepted, the earlier status and its offline mark stay.
  if (!alive || !loader_.finish(got.has_value())) co_return;
  offline_ = got->offline;
  apply(got->value);
  const ScopedTexts texts;
  for (const AgentQueue& q : newMissedCallPauses(announced_, got->value))
    emit toast(agentText(texts, QStringLiteral("paused_missed_calls_toast"), {{QStringLiteral("queue"), q.name}}),
               QStringLiteral("agent-pause-toast-") + q.queueId);
}

void AgentPanelState::apply(const AgentStatus& status) {
  status_ = status;
  QList<AgentQueueRow> rows;
  for (const AgentQueue& q : status.queues) rows.append(agentQueueRow(q));
  // A failure here is only logged. changed() still goes out, since properties such as queueCount
  // and statusOut come from status_ and not from the rows.
  try {
    queues_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[agent] queues not shown:" << e.what();  // a repeated queue id
  }
  emit changed();
}

// The new state is the opposite of the last one loaded. An id that is not in that status is
// ignored.
void AgentPanelState::toggleQueue(const QString& queueId) {
  if (!status_) return;
  const auto it = std::find_if(status_->queues.cbegin(), status_->queues.cend(),
                               [&](const AgentQueue& q) { return q.queueId == queueId; });
  if (it == status_->queues.cend()) return;
  act(queueId, !it->loggedIn);
}

void AgentPanelState::act(const QString& queueId, bool loggedIn) {
  // One command at a time: busy_ stays set until run() has its answer.
  if (busy_ || !status_) return;
  busy_ = true;
  notice_.clear();
  noticeIsError_ = false;
  emit changed();
  platform::detach(run(queueId, loggedIn), QStringLiteral("[agent] log-in"));
}

// The id is taken by value because the coroutine outlives the caller's argument.
QCoro::Task<void> AgentPanelState::run(QString queueId, bool loggedIn) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<AgentService> service = container().read(agentServiceProvider);
  // An empty queue id is every queue.
  auto attempt = platform::valueOrNothing(
      [&] { return queueId.isEmpty() ? service->setAll(loggedIn) : service->setQueue(queueId, loggedIn); }, "agent",
      "log-in change failed");
  const std::optional<AgentStatus> result = co_await std::move(attempt);
  if (!alive) co_return;
  busy_ = false;
  // The answer is itself the new status, so no reload is needed. The notice is set before apply(),
  // whose changed() then covers both.
  if (result) {
    offline_ = false;
    notice_ = agentKey(loggedIn ? QStringLiteral("logged_in") : QStringLiteral("logged_out"));
    apply(*result);
    co_return;
  }
  // The server may or may not have done it: say so and read what it has.
  notice_ = agentKey(loggedIn ? QStringLiteral("log_in_failed") : QStringLiteral("log_out_failed"));
  // Shown at once, before the reload brings the server's state.
  noticeIsError_ = true;
  emit changed();
  loader_.reload();
}

}  // namespace tarn::contactcentre
