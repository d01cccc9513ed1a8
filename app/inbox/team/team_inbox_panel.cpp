/*
 * Reads the conversation lists and routing targets from the inbox repository, turns the list
 * chosen by the filter into rows, and sends assign and archive requests. start() begins the first
 * load() and the poll. A change of filter only rebuilds the rows through show(), from the lists
 * already held. assign() and close() both run through act(), with busy_ admitting one action at a
 * time.
 */
#include "app/inbox/team/team_inbox_panel.h"

#include "app/core/support/clock_providers.h"
#include "app/inbox/team/inbox_notifier.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tarn::inbox {

QList<InboxConversation> waitingConversations(const QList<InboxConversation>& offered,
                                              const QList<InboxConversation>& open) {
  QList<InboxConversation> all = offered + open;
  // The stable sort keeps offered before open when times are equal: offered A at 10:00 and B at
  // 9:00 with open C at 10:00 give A, C, B. An id present in both lists stays twice.
  std::stable_sort(all.begin(), all.end(), [](const InboxConversation& a, const InboxConversation& b) {
    return a.lastMessageAt.dateTime() > b.lastMessageAt.dateTime();
  });
  return all;
}

AssigneeText assigneeText(const InboxConversation& c, const QList<RouteTarget>& users) {
  if (!c.assigneeUserId) return {QStringLiteral("inbox_not_assigned"), {}};
  for (const RouteTarget& t : users)
    if (t.id == *c.assigneeUserId) return {QStringLiteral("inbox_assigned_to"), t.label};
  // The assignee is set but not among the users. The empty name is what show() turns into the
  // unnamed flag.
  return {QStringLiteral("inbox_assigned_to"), {}};
}

// The first function gives each row its key, the conversation id, so ids must not repeat within
// one list. The strings are the role names under which QML reads the fields.
TeamInboxPanelState::TeamInboxPanelState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<TeamInboxRow>>(
          [](const TeamInboxRow& r) { return r.id; },
          std::vector<platform::ListRole<TeamInboxRow>>{platform::listRole("conversationId", &TeamInboxRow::id),
                                                        platform::listRole("contactName", &TeamInboxRow::contactName),
                                                        platform::listRole("channelKind", &TeamInboxRow::channelKind),
                                                        platform::listRole("assigneeKey", &TeamInboxRow::assigneeKey),
                                                        platform::listRole("assigneeName", &TeamInboxRow::assigneeName),
                                                        platform::listRole("unnamed", &TeamInboxRow::unnamed),
                                                        platform::listRole("unread", &TeamInboxRow::unread)})) {}

// A load() or act() still suspended sees its guard turn false and leaves the members alone.
TeamInboxPanelState::~TeamInboxPanelState() { lifetime_.end(); }

void TeamInboxPanelState::setFilter(const QString& filter) {
  // Other values are dropped here, so show() can test for "assigned" alone and treat the rest as
  // waiting.
  if (filter == filter_ || (filter != u"waiting" && filter != u"assigned")) return;
  filter_ = filter;
  show();
}

void TeamInboxPanelState::setRefreshMs(int ms) {
  if (ms == refreshMs_) return;
  refreshMs_ = std::max(0, ms);
  // Before start() only the value is stored, and start() sets the timer from it. Afterwards the
  // running timer is replaced.
  if (started_) poll();
  emit changed();
}

QVariantList TeamInboxPanelState::people() const {
  QVariantList out;
  for (const RouteTarget& t : targets_.users)
    out.append(QVariantMap{{QStringLiteral("id"), t.id}, {QStringLiteral("label"), t.label}});
  return out;
}

void TeamInboxPanelState::start() {
  if (started_) return;
  started_ = true;
  platform::detach(load(), QStringLiteral("[inbox] panel load"));
  poll();
}

void TeamInboxPanelState::poll() {
  // Cancelled before the check, so that an interval of 0 also stops a poll already running.
  timer_.cancel();
  if (refreshMs_ <= 0) return;
  timer_ = container().read(core::timersProvider)->periodic(platform::Millis(refreshMs_), [this] {
    platform::detach(load(), QStringLiteral("[inbox] panel tick"));
  });
}

void TeamInboxPanelState::retry() {
  // Cleared before the read, so the error state goes at once. It returns if this load fails too
  // and there is still no data.
  failed_ = false;
  emit changed();
  platform::detach(load(), QStringLiteral("[inbox] panel retry"));
}

QCoro::Task<void> TeamInboxPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<InboxRepository> repo = container().read(inboxRepositoryProvider);
  bool ok = false;
  // Results collect in locals and reach the members only after all four reads succeed. If the
  // third throws, the previous lists and targets stay together as they were.
  QList<InboxConversation> open, offered, assigned;
  RouteTargets targets;
  try {
    // Without a repository the load takes the same path as a failed read.
    if (!repo) throw std::runtime_error("signed out");
    QCoro::Task<QList<InboxConversation>> reading = repo->listConversations(QStringLiteral("open"));
    open = co_await std::move(reading);
    QCoro::Task<QList<InboxConversation>> readingOffered = repo->listConversations(QStringLiteral("offered"));
    offered = co_await std::move(readingOffered);
    QCoro::Task<QList<InboxConversation>> readingAssigned = repo->listConversations(QStringLiteral("assigned"));
    assigned = co_await std::move(readingAssigned);
    QCoro::Task<RouteTargets> readingTargets = repo->loadRouteTargets();
    targets = co_await std::move(readingTargets);
    ok = true;
  } catch (...) {
    qInfo().noquote() << "[inbox] the supervisor's inbox panel was not read";
  }
  if (!alive) co_return;
  // Failed loads count too, but not those that end after the panel went.
  ++loads_;
  if (!ok) {
    if (!waiting_) {
      failed_ = true;
      emit changed();
    }
    co_return;
  }
  // Set even when both lists are empty, so hasData() tells an empty inbox from one not read yet.
  waiting_ = waitingConversations(offered, open);
  assigned_ = assigned;
  targets_ = std::move(targets);
  failed_ = false;
  show();
}

void TeamInboxPanelState::show() {
  QList<TeamInboxRow> rows;
  if (waiting_) {
    for (const InboxConversation& c : filter_ == u"assigned" ? assigned_ : *waiting_) {
      const AssigneeText who = assigneeText(c, targets_.users);
      // An assignee id with no matching target gives "inbox_assigned_to", an empty name and
      // unnamed true. Without an assignee, unnamed stays false.
      rows.append({c.id, c.contactName, c.channelKind, who.key, who.name,
                   c.assigneeUserId.has_value() && who.name.isEmpty(), c.unreadCount});
    }
  }
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[inbox] the supervisor's inbox panel not shown:" << e.what();  // a repeated id
  }
  // Outside the try, so the counts, filter and failed flag are announced even when the model
  // refused the rows.
  emit changed();
}

void TeamInboxPanelState::assign(const QString& conversationId, const QString& userId) {
  if (!busy_.isEmpty()) return;
  const bool known =
      std::any_of(targets_.users.begin(), targets_.users.end(), [&](const RouteTarget& t) { return t.id == userId; });
  if (!known) return;  // only a person the dialog offered
  platform::detach(act(conversationId, userId), QStringLiteral("[inbox] panel assign"));
}

void TeamInboxPanelState::close(const QString& conversationId) {
  if (!busy_.isEmpty()) return;
  platform::detach(act(conversationId, std::nullopt), QStringLiteral("[inbox] panel close"));
}

QCoro::Task<void> TeamInboxPanelState::act(QString conversationId, std::optional<QString> userId) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<InboxRepository> repo = container().read(inboxRepositoryProvider);
  // Looked up before the request, because a load() ending during the wait can replace targets_.
  QString name;
  if (userId)
    for (const RouteTarget& t : targets_.users)
      if (t.id == *userId) name = t.label;
  // Set before the request is awaited, so an assign() or close() arriving meanwhile returns at its
  // busy check.
  busy_ = conversationId;
  notice_.clear();
  noticeArg_.clear();
  emit changed();
  bool ok = false;
  try {
    if (!repo) throw std::runtime_error("signed out");
    // A user id means assign, and its absence means archive. The same test picks the notice below.
    QCoro::Task<InboxConversation> sending =
        userId ? repo->assign(conversationId, *userId) : repo->archive(conversationId);
    co_await std::move(sending);
    ok = true;
  } catch (...) {
    qInfo().noquote() << "[inbox] the supervisor's inbox action failed";
  }
  if (!alive) co_return;
  noticeIsError_ = !ok;
  notice_ = !ok      ? QStringLiteral("inbox_failed")
            : userId ? QStringLiteral("inbox_done_assigned")
                     : QStringLiteral("inbox_done_closed");
  noticeArg_ = ok ? name : QString();
  // Released before the lists are read again, so the next action need not wait for that read.
  busy_.clear();
  emit changed();
  QCoro::Task<void> reading = load();
  co_await std::move(reading);
}

}  // namespace tarn::inbox
