#include "app/admin/people/calls/admin_call_history_state.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::admin {

using namespace std::chrono_literals;

AdminCallRowView adminCallRowView(const AdminCallRow& c, const QLocale& locale) {
  const bool answered = isAnsweredAdminCall(c);
  const bool failed = isFailedAdminCall(c);
  QStringList parts{formatDayAndTime(c.start, locale)};
  if (answered) parts.append(formatAdminDuration(c.talkMs));
  if (failed && c.sipFinalCode > 0) parts.append(QStringLiteral("SIP ") + QString::number(c.sipFinalCode));
  QString icon = QStringLiteral("internal");
  if (c.direction == u"inbound")
    icon = answered ? QStringLiteral("incoming") : QStringLiteral("missedIncoming");
  else if (c.direction == u"outbound")
    icon = QStringLiteral("outgoing");
  const bool missedTone = failed || (!answered && c.direction == u"inbound");
  return {c.id, adminCallerLabel(c) + QStringLiteral(" → ") + c.callee, parts.join(QStringLiteral(" · ")),
          icon, missedTone ? QStringLiteral("missed") : QString(),      adminCallResultOf(c)};
}

QVariantList adminCallDetailFields(const AdminCallRow& c, const QLocale& locale) {
  QVariantList out;
  auto field = [&out](const char* key, const QString& value, bool valueIsKey = false) {
    out.append(QVariantMap{{QStringLiteral("labelKey"), QLatin1String(key)},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("valueIsKey"), valueIsKey}});
  };
  field("call_started", formatDayAndTime(c.start, locale));
  if (c.answerTime) field("call_answered", formatDayAndTime(*c.answerTime, locale));
  if (c.endTime) field("call_ended", formatDayAndTime(*c.endTime, locale));
  const bool known = c.direction == u"inbound" || c.direction == u"outbound" || c.direction == u"internal";
  field("call_direction", QStringLiteral("history_dir_") + (known ? c.direction : QStringLiteral("all")), true);
  field("call_from", adminCallerLabel(c));
  field("call_to", c.callee);
  if (!c.did.isEmpty()) field("call_did", c.did);
  if (!c.answeredBy.isEmpty()) field("call_answered_by", c.answeredBy);
  if (c.ringMs > 0) field("call_ring", formatAdminDuration(c.ringMs));
  if (c.queueWaitMs > 0) field("call_queue_wait", formatAdminDuration(c.queueWaitMs));
  if (c.talkMs > 0) field("call_talk", formatAdminDuration(c.talkMs));
  if (c.sipFinalCode > 0) field("call_sip_code", QString::number(c.sipFinalCode));
  if (!c.hangupBy.isEmpty()) field("call_hangup_by", c.hangupBy);
  if (!c.hangupReason.isEmpty()) field("call_hangup_reason", c.hangupReason);
  if (c.rejectReason && !c.rejectReason->isEmpty()) {
    QVariantMap m = sipCauseParts(*c.rejectReason);
    m.insert(QStringLiteral("labelKey"), QStringLiteral("call_refused"));
    out.append(m);
  }
  if (c.rejectText && !c.rejectText->isEmpty()) field("call_refused_text", *c.rejectText);
  if (c.mos) field("call_quality", QString::number(*c.mos, 'f', 1));
  if (c.oneWayAudio) field("call_one_way", QStringLiteral("yes"), true);
  return out;
}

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
      rows_(std::make_unique<platform::KeyedListModel<AdminCallRowView>>(
          [](const AdminCallRowView& r) { return r.id; },
          std::vector<platform::ListRole<AdminCallRowView>>{
              platform::listRole("callId", &AdminCallRowView::id),
              platform::listRole("rowTitle", &AdminCallRowView::title),
              platform::listRole("rowSubtitle", &AdminCallRowView::subtitle),
              platform::listRole("iconName", &AdminCallRowView::icon),
              platform::listRole("tone", &AdminCallRowView::tone),
              platform::listRole("callResult", &AdminCallRowView::result)})) {}

AdminCallHistoryState::~AdminCallHistoryState() {
  *alive_ = false;
  debounce_.cancel();
}

QString AdminCallHistoryState::phase() const {
  if (!all_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return all_->isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

const AdminCallRow* AdminCallHistoryState::call(const QString& id) const {
  if (!all_) return nullptr;
  for (const AdminCallRow& r : *all_)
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

void AdminCallHistoryState::applyQuery(const AdminCallQuery& query) {
  query_ = query;
  emit changed();
  reload();
}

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

void AdminCallHistoryState::typeSearch(const QString& text) {
  pendingSearch_ = text;
  debounce_ = container().read(core::timersProvider)->singleShot(400ms, [this] {
    AdminCallQuery q = query_;
    q.number = pendingSearch_.trimmed();
    applyQuery(q);
  });
}

QCoro::Task<void> AdminCallHistoryState::reloadTask() {
  const std::shared_ptr<bool> alive = alive_;
  const int mine = ++counter_;
  if (all_ || !errorKey_.isEmpty()) {
    all_.reset();
    nextCursor_.reset();
    errorKey_.clear();
    show();
  }
  std::shared_ptr<AdminRepository> repo = adminRepositoryOf(container());
  QCoro::Task<AdminCallPage> loading = repo->fetchCallHistory(query_, core::nowFor(*this), std::nullopt);
  std::optional<AdminCallPage> page;
  QString failure;
  try {
    page = co_await std::move(loading);
  } catch (...) {
    failure = adminErrorKey(std::current_exception());
  }
  if (!*alive || mine != counter_) co_return;
  if (page) {
    all_ = page->rows;
    views_.clear();
    nextCursor_ = page->nextCursor;
  } else {
    errorKey_ = failure;
  }
  show();
  emit reloaded();
}

QCoro::Task<void> AdminCallHistoryState::loadMoreTask() {
  if (!nextCursor_ || loadingMore_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  const int mine = counter_;
  loadingMore_ = true;
  emit changed();
  std::shared_ptr<AdminRepository> repo = adminRepositoryOf(container());
  QCoro::Task<AdminCallPage> loading = repo->fetchCallHistory(query_, core::nowFor(*this), nextCursor_);
  std::optional<AdminCallPage> page;
  QString failure;
  try {
    page = co_await std::move(loading);
  } catch (...) {
    failure = adminErrorKey(std::current_exception());
  }
  if (!*alive) co_return;
  if (page && mine == counter_ && all_) {
    all_->append(page->rows);
    const QLocale locale;
    for (const AdminCallRow& r : page->rows) views_.append(adminCallRowView(r, locale));
    nextCursor_ = page->nextCursor;
  } else if (!page) {
    emit toast(failure);
  }
  loadingMore_ = false;
  show();
}

void AdminCallHistoryState::show() {
  if (!all_) {
    views_.clear();
  } else if (views_.size() != all_->size()) {
    views_.clear();
    views_.reserve(all_->size());
    const QLocale locale;
    for (const AdminCallRow& r : *all_) views_.append(adminCallRowView(r, locale));
  }
  try {
    rows_->setItems(views_);
  } catch (const platform::ListModelError&) {
    // A server that repeats an id on a later page: the rows shown stay.
  }
  emit changed();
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

AdminCallDetailState::~AdminCallDetailState() { *alive_ = false; }

bool AdminCallDetailState::open(QObject* history, const QString& callId) {
  auto* h = qobject_cast<AdminCallHistoryState*>(history);
  const AdminCallRow* row = h ? h->call(callId) : nullptr;
  if (!row) return false;
  openCall(*row);
  return true;
}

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
  const int mine = ++generation_;
  std::shared_ptr<AdminRepository> repo = adminRepositoryOf(container());
  QCoro::Task<QList<SipEventRow>> loading = repo->fetchCallSipEvents(sipCallRef(*call_));
  try {
    QList<SipEventRow> rows = co_await std::move(loading);
    if (!*alive || mine != generation_) co_return;
    QList<SipEventRowView> views;
    const QLocale locale;
    for (const SipEventRow& r : rows) views.append(sipEventRowView(r, locale));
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

QVariantList AdminCallDetailState::fields() const {
  return call_ ? adminCallDetailFields(*call_, QLocale()) : QVariantList();
}

QString AdminCallDetailState::sipPhase() const {
  if (!permissions_.has(QStringLiteral("audit:read"))) return QStringLiteral("hidden");
  if (loaded_) return loaded_->isEmpty() ? QStringLiteral("none") : QStringLiteral("list");
  return sipError_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
}

}  // namespace tarn::admin
