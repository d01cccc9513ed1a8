/*
 * Holds the view state of the call history list and of one opened call with its SIP events. In the
 * history, a filter choice or a search text ends in applyQuery(), which stores the query and
 * reloads the pages through fetcher(). The detail copies a row out of the history, then loads the
 * call's SIP trace if the permissions allow it, and drops answers that belong to an earlier
 * opening. Free functions at the top turn plain rows into what the views show.
 */
#include "app/admin/people/calls/admin_call_history_state.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/core/history/call_age.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::admin {

using namespace std::chrono_literals;

// An unanswered inbound call gets the missedIncoming icon and the missed tone. An outbound call
// that failed with 503 keeps the outgoing icon, but has the missed tone and "SIP 503" in its
// subtitle.
AdminCallRowView adminCallRowView(const AdminCallRow& c, const QLocale& locale) {
  const bool answered = isAnsweredAdminCall(c);
  const bool failed = isFailedAdminCall(c);
  QStringList parts{formatDayAndTime(c.start, locale)};
  if (answered) parts.append(core::formatCallAge(c.talkMs));
  if (failed && c.sipFinalCode > 0) parts.append(QStringLiteral("SIP ") + QString::number(c.sipFinalCode));
  // Stays for internal calls and for a direction that is not recognised.
  QString icon = QStringLiteral("internal");
  if (c.direction == u"inbound")
    icon = answered ? QStringLiteral("incoming") : QStringLiteral("missedIncoming");
  else if (c.direction == u"outbound")
    icon = QStringLiteral("outgoing");
  // An unanswered outbound or internal call is not toned unless it failed.
  const bool missedTone = failed || (!answered && c.direction == u"inbound");
  return {c.id, adminCallerLabel(c) + QStringLiteral(" → ") + c.callee, parts.join(QStringLiteral(" · ")),
          icon, missedTone ? QStringLiteral("missed") : QString(),      adminCallResultOf(c)};
}

// Builds the list in display order. Start, direction, caller and callee are always there; the
// other fields appear only when the record has a value for them.
QVariantList adminCallDetailFields(const AdminCallRow& c, const QLocale& locale) {
  QVariantList out;
  // valueIsKey tells the view that the value is itself a text key and not text to show as it
  // stands.
  auto field = [&out](const char* key, const QString& value, bool valueIsKey = false) {
    out.append(QVariantMap{{QStringLiteral("labelKey"), QLatin1String(key)},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("valueIsKey"), valueIsKey}});
  };
  field("call_started", formatDayAndTime(c.start, locale));
  if (c.answerTime) field("call_answered", formatDayAndTime(*c.answerTime, locale));
  if (c.endTime) field("call_ended", formatDayAndTime(*c.endTime, locale));
  // An unknown direction uses the "all" key, so no key is built from a name that may have no text.
  const bool known = c.direction == u"inbound" || c.direction == u"outbound" || c.direction == u"internal";
  field("call_direction", QStringLiteral("history_dir_") + (known ? c.direction : QStringLiteral("all")), true);
  field("call_from", adminCallerLabel(c));
  field("call_to", c.callee);
  if (!c.did.isEmpty()) field("call_did", c.did);
  if (!c.answeredBy.isEmpty()) field("call_answered_by", c.answeredBy);
  if (c.ringMs > 0) field("call_ring", core::formatCallAge(c.ringMs));
  if (c.queueWaitMs > 0) field("call_queue_wait", core::formatCallAge(c.queueWaitMs));
  if (c.talkMs > 0) field("call_talk", core::formatCallAge(c.talkMs));
  if (c.sipFinalCode > 0) field("call_sip_code", QString::number(c.sipFinalCode));
  if (!c.hangupBy.isEmpty()) field("call_hangup_by", c.hangupBy);
  if (!c.hangupReason.isEmpty()) field("call_hangup_reason", c.hangupReason);
  if (c.rejectReason && !c.rejectReason->isEmpty()) {
    // The cause arrives as a ready map of parts, so it gets its label here and does not go through
    // field().
    QVariantMap m = sipCauseParts(*c.rejectReason);
    m.insert(QStringLiteral("labelKey"), QStringLiteral("call_refused"));
    out.append(m);
  }
  if (c.rejectText && !c.rejectText->isEmpty()) field("call_refused_text", *c.rejectText);
  // One decimal: 4.236 is shown as 4.2.
  if (c.mos) field("call_quality", QString::number(*c.mos, 'f', 1));
  if (c.oneWayAudio) field("call_one_way", QStringLiteral("yes"), true);
  return out;
}

// Status 400 and above marks the row as danger. The plain cause is passed on only for such a row,
// and only when velkCause is empty, so the two are never shown together.
SipEventRowView sipEventRowView(const SipEventRow& e, const QLocale& locale) {
  QStringList meta{formatDayAndTime(e.time, locale)};
  if (!e.trunk.isEmpty()) meta.append(e.trunk);
  if (!e.extension.isEmpty()) meta.append(e.extension);
  return {e.id,
          sipEventTitle(e),
          e.status >= 400,
          meta.join(QStringLiteral(" · ")),
          e.velkCause,
          e.velkCause.isEmpty() && e.status >= 400 ? e.cause : QString()};
}

// --- history

AdminCallHistoryState::AdminCallHistoryState(QObject* parent)
    : platform::ViewModel(parent),
      pages_(std::make_unique<platform::KeyedListModel<AdminCallRowView>>(
                 [](const AdminCallRowView& r) { return r.id; },
                 std::vector<platform::ListRole<AdminCallRowView>>{
                     platform::listRole("callId", &AdminCallRowView::id),
                     platform::listRole("rowTitle", &AdminCallRowView::title),
                     platform::listRole("rowSubtitle", &AdminCallRowView::subtitle),
                     platform::listRole("iconName", &AdminCallRowView::icon),
                     platform::listRole("tone", &AdminCallRowView::tone),
                     platform::listRole("callResult", &AdminCallRowView::result)}),
             adminCallRowView, [this] { emit changed(); }) {}

// The pending search callback captures this, so it must not fire after the object is gone.
AdminCallHistoryState::~AdminCallHistoryState() { debounce_.cancel(); }

// Searches the loaded pages only. The pointer leads into their list, so copy the row before
// anything can change the pages, as openCall() does.
const AdminCallRow* AdminCallHistoryState::call(const QString& id) const {
  if (!pages_.all()) return nullptr;
  for (const AdminCallRow& r : *pages_.all())
    if (r.id == id) return &r;
  return nullptr;
}

void AdminCallHistoryState::start() {
  if (started_) return;
  started_ = true;
  reload();
}

void AdminCallHistoryState::reload() { platform::detach(reloadTask(), QStringLiteral("admin history reload")); }
void AdminCallHistoryState::loadMore() { platform::detach(loadMoreTask(), QStringLiteral("admin history more")); }

// The signal goes out before the reload, so the view shows the new choice without waiting for the
// server.
void AdminCallHistoryState::applyQuery(const AdminCallQuery& query) {
  query_ = query;
  emit changed();
  reload();
}

// An unknown name changes nothing and starts no load. The query is copied whole, so the other
// filters stay as they are; chooseResult() and choosePeriod() work the same way.
void AdminCallHistoryState::chooseDirection(const QString& name) {
  const std::optional<AdminCallDirection> d = directionFromName(name);
  if (!d) return;
  AdminCallQuery q = query_;
  q.direction = *d;
  applyQuery(q);
}

void AdminCallHistoryState::chooseResult(const QString& name) {
  const std::optional<AdminCallResult> r = resultFromName(name);
  if (!r) return;
  AdminCallQuery q = query_;
  q.result = *r;
  applyQuery(q);
}

void AdminCallHistoryState::choosePeriod(const QString& name) {
  const std::optional<AdminPeriod> p = types::fromName<AdminPeriod>(name);
  if (!p) return;
  AdminCallQuery q = query_;
  q.period = *p;
  applyQuery(q);
}

// Waits 400 ms before it searches. Text and query are both read when the timer fires, so the
// latest text is used and a filter chosen during the wait is not lost.
void AdminCallHistoryState::typeSearch(const QString& text) {
  pendingSearch_ = text;
  debounce_ = container().read(core::timersProvider)->singleShot(400ms, [this] {
    AdminCallQuery q = query_;
    q.number = pendingSearch_.trimmed();
    applyQuery(q);
  });
}

QCoro::Task<void> AdminCallHistoryState::reloadTask() {
  QCoro::Task<bool> loading = pages_.reload(fetcher());
  if (co_await std::move(loading)) emit reloaded();
}

QCoro::Task<void> AdminCallHistoryState::loadMoreTask() {
  // The result is the failure's text, empty when there is none. It goes out as a toast.
  QCoro::Task<QString> loading = pages_.loadMore(fetcher());
  const QString failure = co_await std::move(loading);
  if (!failure.isEmpty()) emit toast(failure);
}

// Repository, query and time are captured by value, so a filter changed during a load does not
// alter the request that load makes.
std::function<QCoro::Task<AdminCallPage>(std::optional<QString>)> AdminCallHistoryState::fetcher() {
  return [repo = adminRepositoryOf(container()), query = query_, now = core::nowFor(*this)](
             std::optional<QString> cursor) { return repo->fetchCallHistory(query, now, std::move(cursor)); };
}

// --- detail

AdminCallDetailState::AdminCallDetailState(QObject* parent)
    : platform::ViewModel(parent),
      events_(std::make_unique<platform::KeyedListModel<SipEventRowView>>(
          [](const SipEventRowView& r) { return r.id; },
          std::vector<platform::ListRole<SipEventRowView>>{
              platform::listRole("eventId", &SipEventRowView::id),
              platform::listRole("eventTitle", &SipEventRowView::title),
              platform::listRole("danger", &SipEventRowView::danger),
              platform::listRole("meta", &SipEventRowView::meta),
              platform::listRole("velkCause", &SipEventRowView::velkCause),
              platform::listRole("causeLine", &SipEventRowView::causeLine)})) {}

// Tells a trace load still waiting to stop before it touches members.
AdminCallDetailState::~AdminCallDetailState() { *alive_ = false; }

// Returns false, with the state unchanged, when history is null or of another type, or when the
// call is not among its loaded rows.
bool AdminCallDetailState::open(QObject* history, const QString& callId) {
  auto* h = qobject_cast<AdminCallHistoryState*>(history);
  const AdminCallRow* row = h ? h->call(callId) : nullptr;
  if (!row) return false;
  openCall(*row);
  return true;
}

// Copies the call and clears the previous trace before changed() goes out, so the view never shows
// one call's header above another call's events. The watcher is set up once, however often a call
// is opened.
void AdminCallDetailState::openCall(const AdminCallRow& call) {
  if (!watching_) {
    watching_ = true;
    // The section follows permission changes; the load itself runs once per opening.
    watch(types::permissionsProvider, [this](const types::PermissionState& p) {
      permissions_ = p;
      emit changed();
    });
  }
  call_ = call;
  loaded_.reset();
  sipError_.clear();
  events_->setItems({});
  emit changed();
  if (permissions_.has(QStringLiteral("audit:read")))
    platform::detach(loadSipTrace(), QStringLiteral("admin sip trace"));
}

QCoro::Task<void> AdminCallDetailState::loadSipTrace() {
  const std::shared_ptr<bool> alive = alive_;
  // Numbers the loads so that a late answer can be told apart: open A (1), then B (2), and A's
  // answer finds generation_ at 2 and is dropped. Errors are checked the same way.
  const int mine = ++generation_;
  std::shared_ptr<AdminRepository> repo = adminRepositoryOf(container());
  QCoro::Task<QList<SipEventRow>> loading = repo->fetchCallSipEvents(sipCallRef(*call_));
  try {
    QList<SipEventRow> rows = co_await std::move(loading);
    if (!*alive || mine != generation_) co_return;
    QList<SipEventRowView> views;
    const QLocale locale;
    for (const SipEventRow& r : rows) views.append(sipEventRowView(r, locale));
    // Moved only after the views were built from the rows. The full rows are kept because
    // openEvent() hands one of them on.
    loaded_ = std::move(rows);
    try {
      events_->setItems(views);
    } catch (const platform::ListModelError&) {
      sipError_ = QStringLiteral("app.admin.err_generic");
    }
  } catch (...) {
    if (!*alive || mine != generation_) co_return;
    sipError_ = adminErrorKey(std::current_exception());
  }
  emit changed();
}

// Does nothing for a target of another type, before the trace is loaded, or for an unknown id.
void AdminCallDetailState::openEvent(QObject* target, const QString& eventId) {
  auto* t = qobject_cast<SipEventDetailState*>(target);
  if (!t || !loaded_) return;
  for (const SipEventRow& r : *loaded_)
    if (r.id == eventId) {
      t->open(r);
      return;
    }
}

QString AdminCallDetailState::header() const {
  return call_ ? adminCallerLabel(*call_) + QStringLiteral(" → ") + call_->callee : QString();
}

// Built anew on each read with the default locale, from the copied call; empty before the first
// opening.
QVariantList AdminCallDetailState::fields() const {
  return call_ ? adminCallDetailFields(*call_, QLocale()) : QVariantList();
}

// The permission comes first, so losing audit:read hides the section even when events are loaded.
// "loading" means neither a result nor an error has arrived since the call was opened.
QString AdminCallDetailState::sipPhase() const {
  if (!permissions_.has(QStringLiteral("audit:read"))) return QStringLiteral("hidden");
  if (loaded_) return loaded_->isEmpty() ? QStringLiteral("none") : QStringLiteral("list");
  return sipError_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
}

}  // namespace tarn::admin
