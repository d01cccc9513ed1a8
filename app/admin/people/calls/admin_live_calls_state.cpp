#include "app/admin/people/calls/admin_live_calls_state.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QCoro/QCoroSignal>

namespace tarn::admin {

namespace {
QString labels(const QList<LiveCallParty>& parties) {
  QStringList out;
  for (const LiveCallParty& p : parties) out.append(p.label());
  return out.join(QStringLiteral(", "));
}
}  // namespace

bool passesLiveCallFilter(const LiveCallRow& call, AdminCallFilter filter, const QString& search) {
  if (filter == AdminCallFilter::trunk && !call.isTrunkCall()) return false;
  if (filter == AdminCallFilter::internal && call.isTrunkCall()) return false;
  if (search.isEmpty()) return true;
  for (const LiveCallParty& p : call.parties)
    if (p.number.contains(search) || p.label().toLower().contains(search)) return true;
  return false;
}

LiveCallRowView liveCallRowView(const LiveCallRow& c, const QDateTime& now, bool monitorable, bool busy) {
  const LiveCallParty* caller = c.caller();
  const QList<LiveCallParty> others = c.others();
  QString stateKey = QStringLiteral("calls_state_routing");
  if (c.state == u"answered")
    stateKey = QStringLiteral("calls_state_answered");
  else if (c.state == u"ringing" || c.state == u"early_media")
    stateKey = QStringLiteral("calls_state_ringing");
  const bool known = c.direction == u"inbound" || c.direction == u"outbound";
  return {c.callId,
          known ? c.direction : QStringLiteral("internal"),
          c.state == u"answered",
          (caller ? caller->label() : QString()) + QStringLiteral(" → ") +
              (others.isEmpty() ? QStringLiteral("…") : labels(others)),
          stateKey,
          c.isTrunkCall(),
          c.emergency,
          liveCallClock(c, now),
          monitorable,
          busy};
}

LiveCallsState::LiveCallsState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<LiveCallRowView>>(
          [](const LiveCallRowView& r) { return r.callId; },
          std::vector<platform::ListRole<LiveCallRowView>>{
              platform::listRole("callId", &LiveCallRowView::callId),
              platform::listRole("iconName", &LiveCallRowView::icon),
              platform::listRole("answered", &LiveCallRowView::answered),
              platform::listRole("rowTitle", &LiveCallRowView::title),
              platform::listRole("stateKey", &LiveCallRowView::stateKey),
              platform::listRole("trunk", &LiveCallRowView::trunk),
              platform::listRole("emergency", &LiveCallRowView::emergency),
              platform::listRole("clock", &LiveCallRowView::clock),
              platform::listRole("monitorable", &LiveCallRowView::monitorable),
              platform::listRole("busy", &LiveCallRowView::busy)})) {}

LiveCallsState::~LiveCallsState() {
  *alive_ = false;
  reloadTimer_.cancel();
  clockTimer_.cancel();
  releaseSubscriptions();
}

QString LiveCallsState::phase() const {
  if (!calls_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return rows_->size() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

int LiveCallsState::trunkCount() const {
  if (!calls_) return 0;
  return static_cast<int>(
      std::count_if(calls_->begin(), calls_->end(), [](const LiveCallRow& c) { return c.isTrunkCall(); }));
}

QString LiveCallsState::filter() const {
  switch (filter_) {
    case AdminCallFilter::trunk:
      return QStringLiteral("trunk");
    case AdminCallFilter::internal:
      return QStringLiteral("internal");
    case AdminCallFilter::all:
      break;
  }
  return QStringLiteral("all");
}

QDateTime LiveCallsState::now() { return container().read(core::clockProvider)->now(); }

void LiveCallsState::setScreen(QObject* stepUp, QObject* page) {
  stepUp_ = qobject_cast<auth::StepUpPrompter*>(stepUp);
  page_ = page;
}

void LiveCallsState::start() {
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) { permissions_ = p; });
  reload();
  const std::optional<std::chrono::milliseconds> interval = container().read(liveCallsReloadInterval);
  if (!interval) return;
  platform::TimerService* timers = container().read(core::timersProvider);
  reloadTimer_ = timers->periodic(*interval, [this] { reload(); });
  clockTimer_ = timers->periodic(std::chrono::seconds(1), [this] { show(); });
}

void LiveCallsState::reload() { platform::detach(load(), QStringLiteral("admin live calls")); }

QCoro::Task<void> LiveCallsState::load() {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<LiveCallsSource> repo = container().read(liveCallsSourceProvider);
  QCoro::Task<QList<LiveCallRow>> listing = repo->fetchLiveCalls(now());
  std::optional<QList<LiveCallRow>> calls;
  std::optional<core::ApiError> failure;
  try {
    calls = co_await std::move(listing);
  } catch (const core::ApiError& e) {
    failure = e;
  }
  if (!*alive) co_return;
  if (!calls) {
    // A failed reload while a list is shown keeps it and says nothing.
    if (!calls_) {
      errorKey_ = liveCallsErrorKey(*failure);
      show();
    }
    co_return;
  }
  QSet<QString> ids;
  if (permissions_.has(QStringLiteral("queues:monitor"))) {
    QCoro::Task<QSet<QString>> reading = repo->fetchMonitorableCallIds();
    ids = co_await std::move(reading);
    if (!*alive) co_return;
  }
  calls_ = std::move(calls);
  monitorable_ = std::move(ids);
  errorKey_.clear();
  show();
  emit reloaded();
}

void LiveCallsState::setSearch(const QString& text) {
  const QString s = text.trimmed().toLower();
  if (s == search_) return;
  search_ = s;
  show();
}

void LiveCallsState::setFilter(const QString& name) {
  AdminCallFilter f = AdminCallFilter::all;
  if (name == u"trunk")
    f = AdminCallFilter::trunk;
  else if (name == u"internal")
    f = AdminCallFilter::internal;
  else if (name != u"all")
    return;
  filter_ = f;
  show();
}

QCoro::Task<void> LiveCallsState::runCallAction(QString callId, std::function<QCoro::Task<void>()> action,
                                                QString successKey) {
  const std::shared_ptr<bool> alive = alive_;
  busyCallId_ = callId;
  show();
  auto attempt = platform::outcomeOf([&] { return action(); });
  const platform::Outcome<void> done = co_await std::move(attempt);
  const bool ok = done.ok();
  const QString failure = ok ? QString() : adminErrorKey(done.failure());
  if (!*alive) co_return;
  if (ok) {
    emit toast(QStringLiteral("app.admin.") + successKey);
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
    if (!*alive) co_return;
  } else {
    emit toast(failure);
  }
  busyCallId_.reset();
  show();
}

void LiveCallsState::monitor(const QString& callId, const QString& mode) {
  const std::optional<AdminMonitorMode> m = types::fromName<AdminMonitorMode>(mode);
  if (m) platform::detach(monitorTask(callId, *m), QStringLiteral("admin monitor"));
}

QCoro::Task<void> LiveCallsState::monitorTask(QString callId, AdminMonitorMode mode) {
  if (busyCallId_) co_return;
  std::shared_ptr<LiveCallsSource> repo = container().read(liveCallsSourceProvider);
  QCoro::Task<void> running = runCallAction(
      callId, [repo, callId, mode]() { return repo->monitorCall(callId, mode); },
      QStringLiteral("calls_monitor_ringing"));
  co_await std::move(running);
}

void LiveCallsState::hangUp(const QString& callId) {
  platform::detach(hangUpTask(callId), QStringLiteral("admin hang up"));
}

QCoro::Task<void> LiveCallsState::hangUpTask(QString callId) {
  if (busyCallId_ || !calls_) co_return;
  const LiveCallRow* call = nullptr;
  for (const LiveCallRow& c : *calls_)
    if (c.callId == callId) call = &c;
  if (!call || call->emergency) co_return;
  const LiveCallParty* caller = call->caller();
  QStringList others;
  for (const LiveCallParty& p : call->others()) others.append(p.label());
  const std::shared_ptr<bool> alive = alive_;
  confirmArgs_ = {{QStringLiteral("from"), caller ? caller->label() : QString()},
                  {QStringLiteral("to"), others.join(QStringLiteral(", "))}};
  QPointer<LiveCallsState> self(this);
  QPointer<QObject> page = page_;
  AdminConfirmScreen screen;
  screen.shown = [self, page] { return self && (!page || page->property("visible").toBool()); };
  screen.ask = [self](AdminConfirmTexts) -> QCoro::Task<bool> {
    if (!self) co_return false;
    self->confirming_ = true;
    emit self->changed();
    QCoro::Task<bool> answered = qCoro(self.data(), &LiveCallsState::confirmAnswered);
    const bool yes = co_await std::move(answered);
    if (self) {
      self->confirming_ = false;
      emit self->changed();
    }
    co_return yes;
  };
  if (stepUp_) screen.stepUp = stepUp_->screen(screen.shown);
  QCoro::Task<bool> confirming =
      confirmAdminAction(screen, container(),
                         {QStringLiteral("app.admin.calls_hangup_title"),
                          QStringLiteral("app.admin.calls_hangup_message"), QStringLiteral("app.admin.calls_hangup")});
  const bool go = co_await std::move(confirming);
  if (!*alive || !go) co_return;
  std::shared_ptr<LiveCallsSource> repo = container().read(liveCallsSourceProvider);
  QCoro::Task<void> running = runCallAction(
      callId, [repo, callId]() { return repo->dropCall(callId); }, QStringLiteral("calls_hangup_done"));
  co_await std::move(running);
}

void LiveCallsState::answerConfirm(bool confirmed) {
  if (confirming_) emit confirmAnswered(confirmed);
}

void LiveCallsState::show() {
  QList<LiveCallRowView> views;
  if (calls_) {
    const QDateTime at = now();
    for (const LiveCallRow& c : *calls_)
      if (passesLiveCallFilter(c, filter_, search_))
        views.append(liveCallRowView(c, at, monitorable_.contains(c.callId), busyCallId_ == c.callId));
  }
  try {
    rows_->setItems(views);
  } catch (const platform::ListModelError&) {
    // The server listed one call twice: the rows shown stay.
  }
  emit changed();
}

}  // namespace tarn::admin
