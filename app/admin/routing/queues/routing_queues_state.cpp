/*
 * Turns the queue and ring group overview providers into rows and phases for QML, and runs the
 * admin writes started from the detail pages. Provider values arrive through watch callbacks,
 * which store them, rebuild a keyed list model and emit changed. A write goes the other way: a
 * coroutine marks the page busy, awaits the API call, then emits a toast and invalidates the
 * provider, so fresh data returns by the same callbacks. Coroutines can outlive the page, so they
 * copy alive_ first and test it after an await before touching members.
 */
#include "app/admin/routing/queues/routing_queues_state.h"

#include "app/admin/routing/call_console_repository.h"
#include "app/platform/async/outcome.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"

#include <QCoro/QCoroSignal>

namespace tarn::admin {

namespace {
// Number "601" and name "Support" give "601 · Support"; the separator is added even when one side
// is empty.
QString titleOf(const QString& number, const QString& name) { return number + QStringLiteral(" · ") + name; }
}  // namespace

// --- the tab

QueuesTabState::QueuesTabState(QObject* parent)
    : platform::ViewModel(parent),
      queues_(std::make_unique<platform::KeyedListModel<QueueListRowView>>(
          [](const QueueListRowView& r) { return r.id; },
          std::vector<platform::ListRole<QueueListRowView>>{
              platform::listRole("queueId", &QueueListRowView::id),
              platform::listRole("rowTitle", &QueueListRowView::title),
              platform::listRole("inCount", &QueueListRowView::inCount),
              platform::listRole("total", &QueueListRowView::total),
              platform::listRole("waiting", &QueueListRowView::waiting),
              platform::listRole("showWaiting", &QueueListRowView::showWaiting),
              platform::listRole("paused", &QueueListRowView::paused)})),
      groups_(std::make_unique<platform::KeyedListModel<RingGroupListRowView>>(
          [](const RingGroupListRowView& r) { return r.id; },
          std::vector<platform::ListRole<RingGroupListRowView>>{
              platform::listRole("groupId", &RingGroupListRowView::id),
              platform::listRole("rowTitle", &RingGroupListRowView::title),
              platform::listRole("memberCount", &RingGroupListRowView::members),
              platform::listRole("paused", &RingGroupListRowView::paused)})) {}

// Subscriptions end before the members are destroyed, because the watch callbacks write to the
// models and flags of this object.
QueuesTabState::~QueuesTabState() { releaseSubscriptions(); }

void QueuesTabState::start() {
  if (started_) return;
  started_ = true;
  // Each change of rights runs watchLists() again, so a right granted later still starts its list.
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    watchLists();
    emit changed();
  });
}

// A list is read only once its kind is allowed, so a caller without the scope sends nothing.
void QueuesTabState::watchLists() {
  // The flag keeps a list from being watched twice as rights change. A right that is withdrawn
  // does not end the watch; kind() just stops returning that list.
  if (!watchingQueues_ && canReadQueues(permissions_)) {
    watchingQueues_ = true;
    watch(queueOverviewProvider, [this](const platform::AsyncValue<QList<QueueOverviewRow>>& v) {
      const bool wasReloading = queuesReloading_;
      queuesReloading_ = v.isLoading();
      // A value that is still loading or comes with an error is not taken, so the rows and
      // queuesLoaded_ stay as they were.
      if (v.hasValue() && !v.isLoading() && !v.hasError()) {
        QList<QueueListRowView> rows;
        for (const QueueOverviewRow& q : v.value())
          rows.append({q.id, titleOf(q.number, q.name), loggedInCount(q), int(q.agents.size()), q.waiting,
                       q.live && q.waiting >= 1, !q.enabled});
        queues_->setItems(rows);
        queuesLoaded_ = true;
        queuesError_.clear();
      }
      if (v.hasError() && !v.isLoading()) queuesError_ = adminErrorKey(v.error());
      emit changed();
      // Fires on the step from loading to not loading, whether that load brought rows or an error,
      // and after changed, so a listener already sees the new state. The end of a first load
      // counts too if a loading value came before it.
      if (wasReloading && !queuesReloading_) emit queuesReloaded();
    });
  }
  if (!watchingGroups_ && canReadRingGroups(permissions_)) {
    watchingGroups_ = true;
    watch(ringGroupOverviewProvider, [this](const platform::AsyncValue<QList<RingGroupRow>>& v) {
      if (v.hasValue() && !v.isLoading() && !v.hasError()) {
        QList<RingGroupListRowView> rows;
        for (const RingGroupRow& g : v.value())
          rows.append({g.id, titleOf(g.number, g.name), int(g.members.size()), !g.enabled});
        groups_->setItems(rows);
        groupsLoaded_ = true;
        groupsError_.clear();
      }
      if (v.hasError() && !v.isLoading()) groupsError_ = adminErrorKey(v.error());
      emit changed();
    });
  }
}

// The choice is stored apart from the rights and checked on each read. With "groups" chosen but
// only queues readable this returns "queues"; once the group right is back it returns "groups"
// again without a new choice.
QString QueuesTabState::kind() const {
  const bool q = canReadQueues(permissions_);
  const bool g = canReadRingGroups(permissions_);
  if (chosenKind_ == u"queues" && q) return chosenKind_;
  if (chosenKind_ == u"groups" && g) return chosenKind_;
  return q ? QStringLiteral("queues") : g ? QStringLiteral("groups") : QString();
}

void QueuesTabState::setChosenKind(const QString& kind) {
  // An unknown kind is ignored. A known kind is stored even when it is not allowed at the moment,
  // since kind() does the filtering.
  if (kind == chosenKind_ || (kind != u"queues" && kind != u"groups")) return;
  chosenKind_ = kind;
  emit changed();
}

// A failed reload keeps the list: the error panel shows only while there is none.
QString QueuesTabState::queuesPhase() const {
  if (!queuesLoaded_) return queuesError_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return queues_->size() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}
QString QueuesTabState::groupsPhase() const {
  if (!groupsLoaded_) return groupsError_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return groups_->size() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

void QueuesTabState::reloadQueues() {
  // Clearing the error first lets queuesPhase() go from "error" back to "loading" when no list has
  // been read yet. No signal is sent here; changed comes from the watch callback.
  queuesError_.clear();
  container().invalidate(queueOverviewProvider);
}
void QueuesTabState::reloadGroups() {
  groupsError_.clear();
  container().invalidate(ringGroupOverviewProvider);
}

// --- shared page parts

RoutingPageState::RoutingPageState(QObject* parent) : platform::ViewModel(parent) {}
// Suspended coroutines share this flag through their own copies of the pointer, so they can still
// read it after the object is gone.
RoutingPageState::~RoutingPageState() { *alive_ = false; }

void RoutingPageState::setScreen(QObject* stepUp, QObject* page) {
  // An object of another type, or null, leaves stepUp_ null, and confirm() then sets no step-up on
  // its screen.
  stepUp_ = qobject_cast<auth::StepUpPrompter*>(stepUp);
  page_ = page;
}

// With no page set the state counts as shown, so writes still report their result.
bool RoutingPageState::shown() const { return !page_ || page_->property("visible").toBool(); }

void RoutingPageState::answerConfirm(bool confirmed) {
  // An answer counts only while a question is open. The signal resumes the coroutine waiting in
  // ask().
  if (confirming_) emit confirmAnswered(confirmed);
}

// Shows the question by publishing the texts with confirming_ set, then suspends until
// answerConfirm() emits confirmAnswered. The dialog closes through the second pageChanged, for yes
// and no alike.
QCoro::Task<bool> RoutingPageState::ask(AdminConfirmTexts texts) {
  const std::shared_ptr<bool> alive = alive_;
  texts_ = texts;
  confirming_ = true;
  emit pageChanged();
  QCoro::Task<bool> answered = qCoro(this, &RoutingPageState::confirmAnswered);
  const bool yes = co_await std::move(answered);
  if (*alive) {
    confirming_ = false;
    emit pageChanged();
  }
  co_return yes;
}

// Wraps this page as an AdminConfirmScreen and lets confirmAdminAction drive the question. The
// result is true only if the action was confirmed and the page still exists and is shown.
QCoro::Task<bool> RoutingPageState::confirm(AdminConfirmTexts texts, QVariantMap args) {
  const std::shared_ptr<bool> alive = alive_;
  // Set before ask() runs, so the pageChanged emitted there publishes the arguments together with
  // the texts.
  confirmArgs_ = args;
  // The callbacks below hold a guarded pointer, not this, so a call after the page is destroyed
  // gives false.
  QPointer<RoutingPageState> self(this);
  AdminConfirmScreen screen;
  screen.shown = [self] { return self && self->shown(); };
  screen.ask = [self](AdminConfirmTexts t) -> QCoro::Task<bool> {
    if (!self) co_return false;
    QCoro::Task<bool> asking = self->ask(t);
    co_return co_await std::move(asking);
  };
  if (stepUp_) screen.stepUp = stepUp_->screen(screen.shown);
  QCoro::Task<bool> confirming = confirmAdminAction(screen, container(), texts);
  const bool go = co_await std::move(confirming);
  // The order matters: shown() reads a member, so it may run only once alive has proved true.
  co_return go&&* alive&& shown();
}

// Awaits the write and turns an exception into a toast key, so a failed write does not throw into
// the caller. Returns true only when the write succeeded and the page is still shown; the write
// itself is not undone when the page has gone.
QCoro::Task<bool> RoutingPageState::runWrite(std::function<QCoro::Task<void>()> work, QString successKey,
                                             std::function<void()> reload) {
  const std::shared_ptr<bool> alive = alive_;
  std::optional<QString> failure;
  // The lambda may refer to work because the parameter lives in this coroutine's frame until the
  // await below has finished.
  auto attempt = platform::outcomeOf([&] { return work(); });
  const platform::Outcome<void> done = co_await std::move(attempt);
  if (!done) failure = adminErrorKey(done.failure());
  if (!*alive || !shown()) co_return false;
  if (failure) {
    emit toast(*failure, {});
    co_return false;
  }
  emit toast(successKey, {});
  reload();
  co_return true;
}

// --- what both detail pages share

RoutingDetailState::RoutingDetailState(QObject* parent) : RoutingPageState(parent) {}
RoutingDetailState::~RoutingDetailState() = default;

void RoutingDetailState::followRights() {
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
}

// Lets the follow() template in the header map errors without the header including admin_errors.h.
QString RoutingDetailState::errorKeyOf(const std::exception_ptr& error) { return adminErrorKey(error); }

// An error shows only if no list was ever read. After one good read, a missing row gives "loading"
// even when a later reload fails.
QString RoutingDetailState::phase() const {
  if (hasRow()) return QStringLiteral("row");
  return !errorKey_.isEmpty() && !listRead_ ? QStringLiteral("error") : QStringLiteral("loading");
}

void RoutingDetailState::reloadList() {
  // Empty until the first open() has called follow(), so a refresh before that sends nothing.
  if (invalidate_) invalidate_();
}

void RoutingDetailState::refresh() {
  errorKey_.clear();
  reloadList();
}

void RoutingDetailState::setEnabled(bool enabled) {
  platform::detach(setEnabledTask(enabled), QStringLiteral("admin routing takes calls"));
}

QCoro::Task<void> RoutingDetailState::setEnabledTask(bool enabled) {
  // canToggle() also guarantees a row, which enabledWrite() dereferences without a check.
  if (!canToggle() || this->enabled() == enabled) {
    emit changed();  // the switch shows the row again
    co_return;
  }
  const std::shared_ptr<bool> alive = alive_;
  // Built before the question, so it holds a copy of the row as the user saw it. A list reload
  // while the dialog is open replaces row_ but not this copy.
  std::function<QCoro::Task<void>(QString)> write = enabledWrite(enabled);
  if (!enabled) {
    QCoro::Task<bool> asking = confirm(
        {QStringLiteral("app.admin.queues_pause_title"), pauseMessageKey(), QStringLiteral("app.admin.queues_pause")},
        {{QStringLiteral("name"), rowName()}});
    const bool go = co_await std::move(asking);
    // Must come before the test of go, because the emit in that branch uses this object.
    if (!*alive) co_return;
    if (!go) {
      emit changed();
      co_return;
    }
  }
  QCoro::Task<void> writing =
      write(enabled ? QStringLiteral("app.admin.queues_resumed") : QStringLiteral("app.admin.queues_paused_done"));
  co_await std::move(writing);
}

// --- a queue

QueueDetailState::QueueDetailState(QObject* parent)
    : RoutingDetailState(parent),
      agents_(std::make_unique<platform::KeyedListModel<AgentRowView>>(
          [](const AgentRowView& r) { return r.extensionId; },
          std::vector<platform::ListRole<AgentRowView>>{
              platform::listRole("extensionId", &AgentRowView::extensionId),
              platform::listRole("agentName", &AgentRowView::name),
              platform::listRole("agentNumber", &AgentRowView::number),
              platform::listRole("stateKey", &AgentRowView::stateKey), platform::listRole("tone", &AgentRowView::tone),
              platform::listRole("loggedIn", &AgentRowView::loggedIn),
              platform::listRole("paused", &AgentRowView::paused), platform::listRole("busy", &AgentRowView::busy)})) {}

// Done here and not in a base class, since the callbacks write list_ and call the virtual show(),
// and both are gone once this destructor has finished.
QueueDetailState::~QueueDetailState() { releaseSubscriptions(); }

// Opening the same queue again does nothing. For another id, follow() has already subscribed and
// returns at once, so the show() below picks the new row out of the list already read.
void QueueDetailState::open(const QString& queueId) {
  if (queueId == queueId_ && started_) return;
  queueId_ = queueId;
  busyId_.clear();
  follow(queueOverviewProvider, list_);
  show();
}

// The row stays through a reload; a list that no longer holds it shows the placeholder.
void QueueDetailState::show() {
  // Looks the row up afresh on each call, so row_ is a copy that matches list_ and queueId_.
  // Pointers and references into the old row_ are invalid afterwards.
  row_.reset();
  if (list_)
    for (const QueueOverviewRow& r : *list_)
      if (r.id == queueId_) row_ = r;
  QList<AgentRowView> views;
  if (row_)
    for (const QueueAgentRow& a : row_->agents) {
      const QString display = agentDisplayState(a);
      // The display state completes the text key: "busy" gives "app.admin.agent_busy". A state
      // without such a text in the feature's table has no label there.
      views.append({a.extensionId, a.name, a.number, QStringLiteral("app.admin.agent_") + display,
                    agentStateTone(display), a.loggedIn, a.state == QStringLiteral("paused"),
                    busyId_ == a.extensionId});
    }
  agents_->setItems(views);
  emit changed();
}

QString QueueDetailState::title() const { return row_ ? titleOf(row_->number, row_->name) : QString(); }

std::function<QCoro::Task<void>(QString)> QueueDetailState::enabledWrite(bool enabled) {
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  const QueueOverviewRow row = *row_;
  // Captures this unguarded, so the caller must know the page is alive when it calls the function;
  // setEnabledTask() checks that after the question.
  return [this, api, row, enabled](QString successKey) {
    return runAgent(
        QStringLiteral("queue"), [api, row, enabled]() { return admin::setQueueEnabled(api, row, enabled); },
        successKey);
  };
}

// Shared by the queue switch, which passes "queue" as the id, and the agent actions, which pass
// the extension id. While busyId_ is set, canToggle() is false and the row with that id shows as
// busy.
QCoro::Task<void> QueueDetailState::runAgent(QString busyId, std::function<QCoro::Task<void>()> work,
                                             QString successKey) {
  const std::shared_ptr<bool> alive = alive_;
  busyId_ = busyId;
  show();
  QCoro::Task<bool> writing = runWrite(std::move(work), successKey, [this] { reloadList(); });
  co_await std::move(writing);
  // The page may have been destroyed during the write, so busyId_ and show() are off limits until
  // this test passes.
  if (!*alive) co_return;
  busyId_.clear();
  show();
}

void QueueDetailState::toggleLogin(const QString& extensionId) {
  if (!row_ || !canMonitor()) return;
  for (const QueueAgentRow& a : row_->agents) {
    // An agent whose own action is still running is skipped, so a second tap on it sends nothing.
    if (a.extensionId != extensionId || busyId_ == extensionId) continue;
    std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
    // The lambda copies the agent and the toast key is chosen before runAgent() starts. That
    // matters because the task runs at once up to its first suspension and its show() replaces
    // row_, which a refers to.
    platform::detach(runAgent(
                         extensionId, [api, a]() { return admin::toggleAgentLogin(api, a); },
                         a.loggedIn ? QStringLiteral("app.admin.agent_logged_out_done")
                                    : QStringLiteral("app.admin.agent_logged_in_done")),
                     QStringLiteral("admin agent login"));
    // Leaving here is required: the loop walks row_->agents, which show() has just replaced.
    return;
  }
}

void QueueDetailState::togglePause(const QString& extensionId) {
  if (!row_ || !canMonitor()) return;
  for (const QueueAgentRow& a : row_->agents) {
    // Unlike the log-in toggle, this also needs the agent to be logged in; for a logged-out agent
    // nothing is sent.
    if (a.extensionId != extensionId || busyId_ == extensionId || !a.loggedIn) continue;
    std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
    const bool paused = a.state == QStringLiteral("paused");
    platform::detach(
        runAgent(
            extensionId, [api, a]() { return admin::toggleAgentPause(api, a); },
            paused ? QStringLiteral("app.admin.agent_resumed") : QStringLiteral("app.admin.agent_paused_done")),
        QStringLiteral("admin agent pause"));
    return;
  }
}

// --- a ring group

RingGroupDetailState::RingGroupDetailState(QObject* parent)
    : RoutingDetailState(parent),
      members_(std::make_unique<platform::KeyedListModel<MemberRowView>>(
          [](const MemberRowView& r) { return r.key; },
          std::vector<platform::ListRole<MemberRowView>>{platform::listRole("memberKey", &MemberRowView::key),
                                                         platform::listRole("memberName", &MemberRowView::name),
                                                         platform::listRole("memberNumber", &MemberRowView::number)})) {
}

RingGroupDetailState::~RingGroupDetailState() { releaseSubscriptions(); }

void RingGroupDetailState::open(const QString& groupId) {
  if (groupId == groupId_ && started_) return;
  groupId_ = groupId;
  // The busy mark belongs to the group shown before, so the newly opened one starts without it.
  busy_ = false;
  follow(ringGroupOverviewProvider, list_);
  show();
}

void RingGroupDetailState::show() {
  row_.reset();
  if (list_)
    for (const RingGroupRow& r : *list_)
      if (r.id == groupId_) row_ = r;
  QList<MemberRowView> views;
  if (row_)
    for (qsizetype i = 0; i < row_->members.size(); ++i)
      views.append({QString::number(i), row_->members.at(i).first, row_->members.at(i).second});
  members_->setItems(views);
  emit changed();
}

QString RingGroupDetailState::title() const { return row_ ? titleOf(row_->number, row_->name) : QString(); }

std::function<QCoro::Task<void>(QString)> RingGroupDetailState::enabledWrite(bool enabled) {
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  const RingGroupRow row = *row_;
  return [this, api, row, enabled](QString successKey) {
    return runSwitch([api, row, enabled]() { return admin::setRingGroupEnabled(api, row, enabled); }, successKey);
  };
}

// Counterpart of runAgent() for a page with a single action: busy_ blocks the switch through
// canToggle(). It emits changed instead of calling show(), as no member row depends on busy_.
QCoro::Task<void> RingGroupDetailState::runSwitch(std::function<QCoro::Task<void>()> work, QString successKey) {
  const std::shared_ptr<bool> alive = alive_;
  busy_ = true;
  emit changed();
  QCoro::Task<bool> writing = runWrite(std::move(work), successKey, [this] { reloadList(); });
  co_await std::move(writing);
  if (!*alive) co_return;
  busy_ = false;
  emit changed();
}

}  // namespace tarn::admin
