/*
 * Drives the searchable colleague list and the status page of one colleague. For the list, the
 * watched directory fills all_, and show() filters it into the row model. On the page, open() sets
 * the colleague and loads view_ through the repository; choose() followed by answerChoice(), or
 * endTemporary(), runs a change whose reply replaces view_. Both classes rebuild their rows in
 * show(), which then emits changed(). The page's coroutines keep their own copy of alive_, because
 * the page can be destroyed while they wait.
 */
#include "app/admin/routing/forwarding/routing_forwarding_state.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/routing/call_console_repository.h"
#include "app/core/directory/colleague_directory.h"
#include "app/platform/async/detach.h"

#include <QtCore/QLocale>

namespace tarn::admin {

// An empty query passes everyone, and the order of the input is kept. The query " 20" is trimmed
// to "20" and finds extension "1204".
QList<contacts::DirectoryEntry> filterColleagues(const QList<contacts::DirectoryEntry>& all, const QString& query) {
  const QString q = query.trimmed().toLower();
  QList<contacts::DirectoryEntry> out;
  for (const contacts::DirectoryEntry& e : all)
    if (q.isEmpty() || e.name.toLower().contains(q) || e.extension.contains(q)) out.append(e);
  return out;
}

// --- the tab

ForwardingConsoleState::ForwardingConsoleState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<ColleagueRowView>>(
          [](const ColleagueRowView& r) { return r.userId; },
          std::vector<platform::ListRole<ColleagueRowView>>{
              platform::listRole("userId", &ColleagueRowView::userId),
              platform::listRole("personName", &ColleagueRowView::name),
              platform::listRole("extension", &ColleagueRowView::extension)})) {}

// The watch callback captures this and writes to rows_, so the subscriptions must end while the
// members still exist.
ForwardingConsoleState::~ForwardingConsoleState() { releaseSubscriptions(); }

void ForwardingConsoleState::start() {
  // A second call would otherwise register a second callback for the same provider.
  if (started_) return;
  started_ = true;
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& d) {
    loading_ = d.loading;
    // Entries are taken over only from a state that has been loaded, and loaded_ is not reset, so
    // phase() does not fall back to "loading" or "error" afterwards.
    if (d.loadedAt) {
      all_ = d.entries;
      loaded_ = true;
    }
    errorKey_ = d.error.isEmpty() ? QString() : QStringLiteral("app.admin.err_generic");
    show();
  });
}

// The fresh entries arrive through the callback registered in start(), so start() has to come
// first.
void ForwardingConsoleState::reload() {
  errorKey_.clear();
  container().invalidate(contacts::colleagueDirectoryProvider);
}

void ForwardingConsoleState::setQuery(const QString& text) {
  // The normalised text is what is stored and read back: " Anna " becomes "anna", and setting
  // "ANNA" next changes nothing and emits nothing.
  const QString q = text.trimmed().toLower();
  if (q == query_) return;
  query_ = q;
  show();
}

void ForwardingConsoleState::show() {
  QList<ColleagueRowView> views;
  for (const contacts::DirectoryEntry& e : filterColleagues(all_, query_))
    views.append({e.userId, e.name, e.extension});
  // The rows go in before the signal, because phase() decides between "empty" and "list" by the
  // model's size.
  rows_->setItems(views);
  emit changed();
}

QString ForwardingConsoleState::phase() const {
  // Before the first load an error shows only once loading has stopped, so a retry reads as
  // "loading". After it, "empty" also covers a search without a match.
  if (!loaded_) return !errorKey_.isEmpty() && !loading_ ? QStringLiteral("error") : QStringLiteral("loading");
  return rows_->size() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

// --- one colleague

UserStatusPageState::UserStatusPageState(QObject* parent)
    : platform::ViewModel(parent),
      statuses_(std::make_unique<platform::KeyedListModel<StatusRowView>>(
          [](const StatusRowView& r) { return r.id; },
          std::vector<platform::ListRole<StatusRowView>>{platform::listRole("statusId", &StatusRowView::id),
                                                         platform::listRole("statusName", &StatusRowView::name),
                                                         platform::listRole("rulesText", &StatusRowView::subtitle),
                                                         platform::listRole("inForce", &StatusRowView::inForce),
                                                         platform::listRole("current", &StatusRowView::current)})) {}

// The flag is shared, so a coroutine resuming later can still read it and leave without touching
// the destroyed page.
UserStatusPageState::~UserStatusPageState() { *alive_ = false; }

void UserStatusPageState::open(const QString& userId, const QString& name) {
  userId_ = userId;
  name_ = name;
  // Dropping the view and the error puts phase() back to "loading"; reload() alone keeps the view.
  view_.reset();
  errorKey_.clear();
  reload();
}

void UserStatusPageState::reload() { platform::detach(loadTask(), QStringLiteral("admin user status load")); }

void UserStatusPageState::setTextLookup(const QJSValue& lookup) {
  lookup_ = lookup;
  // The rows hold finished text, not keys, so a new lookup means building them again.
  show();
}

// Without a callable lookup, or when the call gives something other than a string, the key itself
// is shown.
QString UserStatusPageState::text(const QString& key, const QVariantMap& args) const {
  if (!lookup_.isCallable()) return key;
  Q_UNUSED(args)  // the rule lines' texts take none
  QJSValue fn = lookup_;
  const QJSValue got = fn.call({QJSValue(key)});
  return got.isString() ? got.toString() : key;
}

QCoro::Task<void> UserStatusPageState::loadTask() {
  if (loading_ || userId_.isEmpty()) co_return;
  // Copied before the first wait, as this may be gone after it; each path checks the copy before
  // using a member again.
  const std::shared_ptr<bool> alive = alive_;
  loading_ = true;
  emit changed();
  // The local pointer keeps this repository alive until its call returns, even if an account
  // change brings a new one meanwhile.
  std::shared_ptr<CallConsoleRepository> repo = container().read(callConsoleRepositoryProvider);
  try {
    QCoro::Task<UserStatusView> loading = repo->fetchUserStatus(userId_);
    UserStatusView view = co_await std::move(loading);
    if (!*alive) co_return;
    view_ = view;
    errorKey_.clear();
  } catch (...) {
    if (!*alive) co_return;
    errorKey_ = adminErrorKey(std::current_exception());
  }
  loading_ = false;
  show();
}

void UserStatusPageState::show() {
  QList<StatusRowView> rows;
  if (view_)
    for (const StatusSummary& s : view_->statuses) {
      QStringList lines;
      for (const RuleSummary& r : s.rules)
        lines.append(describeForwardRule(r, [this](const QString& k, const QVariantMap& a) { return text(k, a); }));
      // A status without rules still gets one line, saying whether it rings the mobile; with
      // rules, alsoRingMobile is not mentioned.
      const QString subtitle = !lines.isEmpty() ? lines.join(u'\n')
                                                : text(s.alsoRingMobile ? QStringLiteral("app.admin.fwd_rings_mobile")
                                                                        : QStringLiteral("app.admin.fwd_no_rules"),
                                                       {});
      // The two flags are compared separately, so the status in force and the current one may be
      // different rows.
      rows.append({s.id, s.name, subtitle, s.id == view_->inForceStatusId, s.id == view_->currentStatusId});
    }
  statuses_->setItems(rows);
  emit changed();
}

QString UserStatusPageState::phase() const {
  // The view is tested first, which is why an error after a successful load does not replace the
  // page.
  if (view_) return QStringLiteral("view");
  return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
}

QString UserStatusPageState::sourceKey() const {
  if (!view_) return {};
  // A temporary end time takes precedence over whatever the source says.
  if (view_->temporaryUntil) return QStringLiteral("app.admin.fwd_until");
  return view_->source == u"schedule" ? QStringLiteral("app.admin.fwd_by_schedule")
                                      : QStringLiteral("app.admin.fwd_chosen");
}

QVariantMap UserStatusPageState::sourceArgs() const {
  if (!view_ || !view_->temporaryUntil) return {};
  return {{QStringLiteral("time"), formatDayAndTime(*view_->temporaryUntil, QLocale())},
          {QStringLiteral("name"), view_->nameOf(view_->currentStatusId)}};
}

QVariantList UserStatusPageState::durations() const {
  QVariantList out;
  // 4 gives the hours key with n = 4, and 72 gives the days key with n = 3. "hours" keeps the
  // undivided value, the unit answerChoice() expects.
  for (int h : temporaryStatusHours())
    out.append(QVariantMap{{QStringLiteral("hours"), h},
                           {QStringLiteral("key"), h <= 23 ? QStringLiteral("app.admin.hours_for_hours")
                                                           : QStringLiteral("app.admin.hours_for_days")},
                           {QStringLiteral("n"), h <= 23 ? h : h / 24}});
  return out;
}

void UserStatusPageState::choose(const QString& statusId) {
  if (busy_ || !view_ || view_->nameOf(statusId).isNull()) return;
  choosing_ = statusId;
  emit changed();
}

void UserStatusPageState::answerChoice(int hours) {
  // The id is copied and choosing_ cleared before anything starts, so a repeated answer finds no
  // id and returns.
  const QString id = choosing_;
  if (id.isEmpty()) return;
  choosing_.clear();
  emit changed();
  if (hours < 0) return;
  const QString user = userId_;
  if (hours == 0)
    platform::detach(
        runStatusAction([user, id](CallConsoleRepository& repo) { return repo.switchUserStatus(user, id); },
                        QStringLiteral("app.admin.fwd_switched")),
        QStringLiteral("admin user status switch"));
  else
    platform::detach(runStatusAction(
                         [user, id, hours](CallConsoleRepository& repo) {
                           return repo.setTemporaryUserStatus(user, id, std::chrono::hours(hours));
                         },
                         QStringLiteral("app.admin.fwd_temporary_set")),
                     QStringLiteral("admin user status temporary"));
}

void UserStatusPageState::endTemporary() {
  if (!showEnd()) return;
  const QString user = userId_;
  platform::detach(runStatusAction([user](CallConsoleRepository& repo) { return repo.endTemporaryUserStatus(user); },
                                   QStringLiteral("app.admin.fwd_ended")),
                   QStringLiteral("admin user status end"));
}

QCoro::Task<void> UserStatusPageState::runStatusAction(
    std::function<QCoro::Task<UserStatusView>(CallConsoleRepository&)> action, QString successKey) {
  // A change requested while another runs is dropped without a toast.
  if (busy_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  busy_ = true;
  emit changed();
  std::shared_ptr<CallConsoleRepository> repo = container().read(callConsoleRepositoryProvider);
  std::optional<QString> failure;
  try {
    QCoro::Task<UserStatusView> changing = action(*repo);
    UserStatusView view = co_await std::move(changing);
    if (!*alive) co_return;
    view_ = view;
  } catch (...) {
    failure = adminErrorKey(std::current_exception());
  }
  // Needed for the failure path, since the catch block touches no member and does not check.
  if (!*alive) co_return;
  // Cleared before show(), whose changed() signal makes QML read busy again; the toast follows
  // once the page is up to date.
  busy_ = false;
  show();
  if (failure)
    emit toast(*failure, {});
  else
    emit toast(successKey, {{QStringLiteral("name"), name_}});
}

}  // namespace tarn::admin
