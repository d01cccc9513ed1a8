/*
 * Loads the alert feed and the alert kinds side by side, turns them into rows for two keyed list
 * models, and saves a kind's switch while already showing its new value. A first or different set
 * of scopes, seen by the watcher that start() sets up, leads to reload(), whose task runs
 * loadFeed() and loadKinds(). The answers are kept in entries_ and toggles_ and the models are
 * filled from those. The coroutines copy alive_ before they wait and test it afterwards, because
 * the object may be gone by then.
 */
#include "app/admin/people/alerts/admin_alerts_state.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

#include <QtCore/QRegularExpression>

namespace tarn::admin {

// Edits the locale's own patterns, so that order and separators stay local: "dd.MM.yy" loses ".yy"
// and becomes "dd.MMM", and "HH:mm:ss" becomes "HH:mm".
QString formatDayAndTime(const QDateTime& when, const QLocale& locale) {
  const QDateTime local = when.toLocalTime();
  QString day = locale.dateFormat(QLocale::ShortFormat);
  // The locale's short date without its year part.
  day.remove(QRegularExpression(QStringLiteral("[^dM]*y+[^dM]*")));
  // The cut above leaves d and M alone, so this catches a pattern that lacked one of them from the
  // start.
  if (!day.contains(u'M') || !day.contains(u'd')) day = QStringLiteral("MMM d");
  day.replace(QRegularExpression(QStringLiteral("M+")), QStringLiteral("MMM"));
  // Hour and minute only: some locales' short time form carries seconds.
  QString time = locale.timeFormat(QLocale::ShortFormat);
  time.remove(QRegularExpression(QStringLiteral("[.:]ss?")));
  return locale.toString(local.date(), day.trimmed()) + QStringLiteral(", ") + locale.toString(local.time(), time);
}

AlertRowView alertRowView(const AlertFeedEntry& e, const QLocale& locale) {
  AlertRowView v;
  v.id = e.id;
  // Any other severity, an empty one included, becomes "info", so the view has three values to
  // handle.
  v.severity = e.severity == u"critical" || e.severity == u"warning" ? e.severity : QStringLiteral("info");
  v.titleKey = alertRowTitleKey(e);
  // A system alert without a summary falls back to its kind.
  v.title = e.system ? (e.summary.isEmpty() ? e.kind : e.summary) : e.subject;
  QStringList lines;
  if (e.system && !e.detail.isEmpty()) lines.append(e.detail);
  lines.append(formatDayAndTime(e.time, locale));
  v.subtitle = lines.join(u'\n');
  v.firingPill = e.system && e.firing;
  return v;
}

// The strings are the role names that delegates bind to, and some differ from the field they read:
// switchedOn reads AlertKindRow::enabled.
AdminAlertsState::AdminAlertsState(QObject* parent)
    : platform::ViewModel(parent),
      feed_(std::make_unique<platform::KeyedListModel<AlertRowView>>(
          [](const AlertRowView& r) { return r.id; },
          std::vector<platform::ListRole<AlertRowView>>{platform::listRole("alertId", &AlertRowView::id),
                                                        platform::listRole("severity", &AlertRowView::severity),
                                                        platform::listRole("titleKey", &AlertRowView::titleKey),
                                                        platform::listRole("rowTitle", &AlertRowView::title),
                                                        platform::listRole("rowSubtitle", &AlertRowView::subtitle),
                                                        platform::listRole("firingPill", &AlertRowView::firingPill)})),
      kinds_(std::make_unique<platform::KeyedListModel<AlertKindRow>>(
          [](const AlertKindRow& r) { return r.kind; },
          std::vector<platform::ListRole<AlertKindRow>>{platform::listRole("kind", &AlertKindRow::kind),
                                                        platform::listRole("labelKey", &AlertKindRow::labelKey),
                                                        platform::listRole("switchedOn", &AlertKindRow::enabled),
                                                        platform::listRole("busy", &AlertKindRow::busy)})) {}

// Detached tasks can outlive the object. They share ownership of the flag, so they can still read
// it and stop before they touch a member.
AdminAlertsState::~AdminAlertsState() {
  *alive_ = false;
  releaseSubscriptions();
}

// entries_ is tested first and is never cleared once filled, so a failed reload keeps the old list
// on screen.
QString AdminAlertsState::feedPhase() const {
  if (!entries_) return feedError_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return entries_->isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString AdminAlertsState::kindsPhase() const {
  if (!toggles_) return kindsError_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return toggles_->isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

void AdminAlertsState::start(const QString& localeTag) {
  if (started_) return;
  started_ = true;
  // The request gets the tag with hyphens: "en_US" becomes "en-US".
  if (!localeTag.isEmpty()) locale_ = QString(localeTag).replace(u'_', u'-');
  // The first value starts the first load; a new set of scopes (system alerts now readable)
  // loads again.
  watch(effectiveSystemScopesProvider, [this](const platform::AsyncValue<QSet<QString>>& v) {
    // Loading and error states carry no set to compare, so the last known scopes stay.
    if (!v.isData()) return;
    // Read before scopes_ is assigned. The first set loads even when it is empty; a later one must
    // differ.
    const bool first = !scopes_;
    if (!first && *scopes_ == v.value()) return;
    scopes_ = v.value();
    reload();
  });
}

void AdminAlertsState::reload() { platform::detach(reloadTask(), QStringLiteral("admin alerts reload")); }

QCoro::Task<void> AdminAlertsState::reloadTask() {
  const std::shared_ptr<bool> alive = alive_;
  // A counter, because reloads can overlap: with two running it goes 2, 1, 0, and reloading()
  // stays true until the last one ends.
  ++reloads_;
  emit changed();
  // QCoro tasks start when called, so both requests are under way before the first co_await. The
  // loaders turn a failed fetch into an error key, so it does not skip the decrement below.
  QCoro::Task<void> feed = loadFeed();
  QCoro::Task<void> kinds = loadKinds();
  co_await std::move(feed);
  co_await std::move(kinds);
  if (!*alive) co_return;
  --reloads_;
  emit changed();
  emit reloaded();
}

QCoro::Task<void> AdminAlertsState::loadFeed() {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<AdminRepository> repo = container().read(adminRepositoryProvider);
  if (!repo) co_return;
  // A reload before the scopes are known asks for no system alerts.
  const bool includeSystem = scopes_ && alertsIncludeSystem(*scopes_);
  try {
    QCoro::Task<QList<AlertFeedEntry>> loading = repo->fetchSystemAlerts(includeSystem, locale_, core::nowFor(*this));
    QList<AlertFeedEntry> feed = co_await std::move(loading);
    if (!*alive) co_return;
    entries_ = std::move(feed);
    feedError_.clear();
    QList<AlertRowView> rows;
    // Rows use the default QLocale; locale_ is only the tag sent with the request.
    const QLocale locale;
    for (const AlertFeedEntry& e : *entries_) rows.append(alertRowView(e, locale));
    feed_->setItems(rows);
  } catch (...) {
    if (!*alive) co_return;
    feedError_ = adminErrorKey(std::current_exception());  // shown only while nothing was loaded
  }
  emit changed();
}

// Works like loadFeed(), but success and failure both end in showKinds(), which emits changed().
QCoro::Task<void> AdminAlertsState::loadKinds() {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<AdminRepository> repo = container().read(adminRepositoryProvider);
  if (!repo) co_return;
  try {
    QCoro::Task<QList<AlertKindToggle>> loading = repo->fetchAlertKinds();
    QList<AlertKindToggle> kinds = co_await std::move(loading);
    if (!*alive) co_return;
    toggles_ = std::move(kinds);
    kindsError_.clear();
  } catch (...) {
    if (!*alive) co_return;
    kindsError_ = adminErrorKey(std::current_exception());
  }
  showKinds();
}

// Rebuilds the rows from toggles_ and saving_, so update those before calling it.
void AdminAlertsState::showKinds() {
  QList<AlertKindRow> rows;
  if (toggles_)
    for (const AlertKindToggle& t : *toggles_)
      rows.append({t.kind, pushKindTextKey(t.kind), t.enabled, saving_.contains(t.kind)});
  kinds_->setItems(rows);
  emit changed();
}

void AdminAlertsState::toggleKind(const QString& kind, bool enabled) {
  platform::detach(toggleTask(kind, enabled), QStringLiteral("admin alert kind"));
}

// kind is taken by value because the task goes on after the caller's reference may have ended.
QCoro::Task<void> AdminAlertsState::toggleTask(QString kind, bool enabled) {
  // A second switch of a kind still being saved is dropped; other kinds can save meanwhile.
  if (saving_.contains(kind)) co_return;
  const std::shared_ptr<bool> alive = alive_;
  const QList<AlertKindToggle> before = toggles_.value_or(QList<AlertKindToggle>());
  saving_.insert(kind);
  toggles_ = withKind(before, kind, enabled);
  showKinds();
  std::shared_ptr<AdminRepository> repo = container().read(adminRepositoryProvider);
  std::optional<QString> failure;
  try {
    // Thrown inside the try, so a missing repository takes the same rollback and toast path as a
    // failed save.
    if (!repo) throw core::ApiError::blankForm();
    QCoro::Task<QList<AlertKindToggle>> saving = repo->setAlertKind(kind, enabled);
    // The answer is a whole list and can be older than another pending switch: with A and B both
    // just switched on, A's answer may still have B off, and taken as it is would flip B's switch
    // back.
    QList<AlertKindToggle> server = co_await std::move(saving);
    if (!*alive) co_return;
    // The server's list wins, but a kind still being saved keeps what its switch shows.
    for (const QString& other : saving_)
      if (other != kind)
        for (const AlertKindToggle& t : *toggles_)
          if (t.kind == other) server = withKind(server, other, t.enabled);
    toggles_ = std::move(server);
  } catch (...) {
    if (!*alive) co_return;
    failure = adminErrorKey(std::current_exception());
    // Only this kind goes back: another kind's answer that came meanwhile stays.
    toggles_ = rollBackKind(toggles_.value_or(QList<AlertKindToggle>()), before, kind);
  }
  // Must come before showKinds(), or the row would stay busy.
  saving_.remove(kind);
  showKinds();
  if (failure) emit toast(*failure);
}

}  // namespace tarn::admin
