/*
 * Shows the open callbacks per queue and carries out one action on them at a time. The PanelLoader
 * runs load(), which keeps the groups in groups_ and flattens them with callbackRows() into the
 * list the view binds to. act() looks the callback up in those held groups, marks it in busy_ and
 * detaches run(). run() sends the command, sets the message, frees busy_ and asks for a reload,
 * which brings the new state.
 */
#include "app/contactcentre/supervisor/callbacks_panel.h"

#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/contactcentre/supervisor/wallboard.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::contactcentre {

QList<CallbackRow> callbackRows(const QList<CallbackGroup>& groups) {
  QList<CallbackRow> rows;
  for (const CallbackGroup& g : groups) {
    CallbackRow head;
    // The infixes keep header and callback keys apart in the one list: queue "q1" with callback
    // "c7" gives "q1/group" and "q1/cb/c7".
    head.rowKey = g.queueId + QStringLiteral("/group");
    head.kind = QStringLiteral("group");
    head.queueId = g.queueId;
    head.id = g.queueId;
    head.title = g.queueName;
    head.count = int(g.callbacks.size());
    rows.append(head);
    for (const QueueCallback& c : g.callbacks) {
      CallbackRow r;
      r.rowKey = g.queueId + QStringLiteral("/cb/") + c.id;
      r.kind = QStringLiteral("callback");
      r.queueId = g.queueId;
      r.id = c.id;
      r.title = c.number;
      r.failed = c.failed();
      r.subtitle = supervisorText(
          r.failed ? QStringLiteral("cb_failed_state") : QStringLiteral("cb_pending_state"),
          {{QStringLiteral("attempts"), c.attempts.value()}, {QStringLiteral("max"), c.maxAttempts.value()}});
      rows.append(r);
    }
  }
  return rows;
}

CallbacksPanelState::CallbacksPanelState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<CallbackRow>>(
          [](const CallbackRow& r) { return r.rowKey; },
          std::vector<platform::ListRole<CallbackRow>>{
              platform::listRole("rowKey", &CallbackRow::rowKey), platform::listRole("kind", &CallbackRow::kind),
              platform::listRole("queueId", &CallbackRow::queueId), platform::listRole("itemId", &CallbackRow::id),
              platform::listRole("title", &CallbackRow::title), platform::listRole("subtitle", &CallbackRow::subtitle),
              platform::listRole("count", &CallbackRow::count),
              platform::listRole("failedState", &CallbackRow::failed)})),
      loader_(*this, QStringLiteral("[supervisor] callbacks"),
              {[this] { return load(); }, [this] { return groups_.has_value(); }, [this] { emit changed(); }}) {}

CallbacksPanelState::~CallbacksPanelState() { lifetime_.end(); }

void CallbacksPanelState::start() {
  // The loader ignores a second start by itself; this check also keeps reloadOnQueueEvents() to
  // one call per panel.
  if (loader_.started()) return;
  const std::optional<std::chrono::milliseconds> every = container().read(panelRefreshInterval);
  loader_.start(every ? std::optional(2 * *every) : std::nullopt);
  reloadOnQueueEvents(*this, loader_);
}

void CallbacksPanelState::retry() { loader_.retry(); }

QCoro::Task<void> CallbacksPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<CallbackSource> source = container().read(callbackSourceProvider);
  std::optional<QList<CallbackGroup>> got;
  auto attempt =
      platform::valueOrNothing([&] { return source->loadOpenCallbacks(); }, "supervisor", "callbacks not read");
  got = co_await std::move(attempt);
  if (!alive || !loader_.finish(got.has_value())) co_return;
  // Headers are not counted: groups of 2 and 3 callbacks give a badge of 5.
  int total = 0;
  for (const CallbackGroup& g : *got) total += int(g.callbacks.size());
  setWorkBadge(container(), SupervisorCount::callbacks, total);
  // Held before the rows are built, so act() works from the newest groups even when the model
  // refuses the rows.
  groups_ = std::move(*got);
  try {
    rows_->setItems(callbackRows(*groups_));
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[supervisor] callbacks not shown:" << e.what();
  }
  emit changed();
}

void CallbacksPanelState::act(const QString& queueId, const QString& callbackId) {
  if (!busy_.isEmpty() || !groups_) return;
  for (const CallbackGroup& g : *groups_) {
    if (g.queueId != queueId) continue;
    for (const QueueCallback& c : g.callbacks) {
      if (c.id != callbackId) continue;
      // Set before run() is detached, so a second act() returns at the top until the first has its
      // answer.
      busy_ = callbackId;
      message_.clear();
      emit changed();
      // The choice follows the state as last loaded: a failed callback is retried, another is
      // cancelled. For a callback that is not in the held groups, act() does nothing.
      platform::detach(run(queueId, callbackId, c.failed()), QStringLiteral("[supervisor] callback"));
      return;
    }
  }
}

// Takes its strings by value, since act() returns while the request may still be running and its
// reference arguments can be gone by then.
QCoro::Task<void> CallbacksPanelState::run(QString queueId, QString callbackId, bool approve) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<CallbackSource> source = container().read(callbackSourceProvider);
  auto attempt = platform::stepOrNote(
      [&] { return approve ? source->retry(queueId, callbackId) : source->cancel(queueId, callbackId); }, "supervisor",
      "callback action failed");
  const bool ok = co_await std::move(attempt);
  if (!alive) co_return;
  messageIsError_ = !ok;
  message_ = supervisorText(!ok       ? QStringLiteral("cb_failed")
                            : approve ? QStringLiteral("cb_approved")
                                      : QStringLiteral("cb_rejected"));
  busy_.clear();
  emit changed();
  // Asked for after a failed action too, so the list shows what the server now holds.
  loader_.reload();
}

}  // namespace tarn::contactcentre
