#include "app/admin/people/logs/admin_logs_state.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::admin {

using namespace std::chrono_literals;

AuditRowView auditRowView(const AuditRow& r, const QLocale& locale) {
  return {r.id,      auditActionLabel(r.action), formatDayAndTime(r.time, locale), auditActorKey(r.actorType),
          r.channel, r.outcome != u"success",    auditOutcomeKey(r.outcome)};
}

QVariantList auditDetailLines(const AuditRow& r, const QLocale& locale) {
  QVariantList out;
  auto line = [&out](const QString& labelKey, const QString& value, bool valueIsKey = false) {
    out.append(QVariantMap{{QStringLiteral("labelKey"), labelKey},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("valueIsKey"), valueIsKey}});
  };
  auto joined = [](const QString& a, const QString& b) {
    QStringList parts;
    if (!a.isEmpty()) parts.append(a);
    if (!b.isEmpty()) parts.append(b);
    return parts.join(u' ');
  };
  line(QStringLiteral("audit_when"), formatDayAndTime(r.time, locale));
  line(QStringLiteral("audit_action"), r.action);
  line(QStringLiteral("audit_outcome"), auditOutcomeKey(r.outcome), true);
  line(QStringLiteral("audit_actor"), joined(r.actorType, r.actorId));
  if (!r.channel.isEmpty()) line(QStringLiteral("audit_channel"), r.channel);
  const QString entity = joined(r.entityType, r.entityId);
  if (!entity.isEmpty()) line(QStringLiteral("audit_entity"), entity);
  if (!r.ip.isEmpty()) line(QStringLiteral("audit_ip"), r.ip);
  for (const auto& [key, value] : r.details)
    out.append(QVariantMap{{QStringLiteral("label"), key}, {QStringLiteral("value"), auditValueText(value)}});
  return out;
}

QVariantMap sipCauseParts(const QString& code) {
  QVariantMap out;
  const QString plain = sipCauseText(
      [&out](const QString& key, const QVariantMap& args) {
        out.insert(QStringLiteral("key"), QStringLiteral("app.admin_insight.") + key);
        out.insert(QStringLiteral("args"), args);
        return QString();
      },
      code);
  if (!out.contains(QStringLiteral("key"))) out.insert(QStringLiteral("text"), plain);
  return out;
}

// --- audit log

AuditLogState::AuditLogState(QObject* parent)
    : platform::ViewModel(parent),
      pages_(
          std::make_unique<platform::KeyedListModel<AuditRowView>>(
              [](const AuditRowView& r) { return r.id; },
              std::vector<platform::ListRole<AuditRowView>>{
                  platform::listRole("entryId", &AuditRowView::id),
                  platform::listRole("rowTitle", &AuditRowView::title), platform::listRole("when", &AuditRowView::when),
                  platform::listRole("actorKey", &AuditRowView::actorKey),
                  platform::listRole("channel", &AuditRowView::channel),
                  platform::listRole("failed", &AuditRowView::failed),
                  platform::listRole("outcomeKey", &AuditRowView::outcomeKey)}),
          auditRowView, [this] { emit changed(); }) {}

AuditLogState::~AuditLogState() { debounce_.cancel(); }

void AuditLogState::start() {
  if (started_) return;
  started_ = true;
  reload();
}

void AuditLogState::reload() { platform::detach(reloadTask(), QStringLiteral("admin audit reload")); }
void AuditLogState::loadMore() { platform::detach(loadMoreTask(), QStringLiteral("admin audit more")); }

void AuditLogState::applyQuery(const AuditQuery& query) {
  query_ = query;
  emit changed();
  reload();
}

void AuditLogState::choosePeriod(const QString& name) {
  const std::optional<AdminPeriod> p = types::fromName<AdminPeriod>(name);
  if (!p) return;
  AuditQuery q = query_;
  q.period = *p;
  applyQuery(q);
}

void AuditLogState::toggleFailures() {
  AuditQuery q = query_;
  q.failuresOnly = !q.failuresOnly;
  applyQuery(q);
}

void AuditLogState::typeSearch(const QString& text) {
  pendingSearch_ = text;
  debounce_ = container().read(core::timersProvider)->singleShot(400ms, [this] {
    AuditQuery q = query_;
    q.search = pendingSearch_.trimmed();
    applyQuery(q);
  });
}

QCoro::Task<void> AuditLogState::reloadTask() {
  QCoro::Task<bool> loading = pages_.reload(fetcher());
  if (co_await std::move(loading)) emit reloaded();
}

QCoro::Task<void> AuditLogState::loadMoreTask() {
  QCoro::Task<QString> loading = pages_.loadMore(fetcher());
  const QString failure = co_await std::move(loading);
  if (!failure.isEmpty()) emit toast(failure);
}

std::function<QCoro::Task<AuditLogResult>(std::optional<QString>)> AuditLogState::fetcher() {
  return [repo = adminRepositoryOf(container()), query = query_, now = core::nowFor(*this)](
             std::optional<QString> cursor) { return repo->fetchAuditLog(query, now, std::move(cursor)); };
}

AuditDetail AuditLogState::detail(const QString& id) const {
  if (!pages_.all()) return {};
  for (const AuditRow& r : *pages_.all())
    if (r.id == id) return {true, auditActionLabel(r.action), auditDetailLines(r, QLocale())};
  return {};
}

// --- SIP event detail

SipMessageRow sipMessageRow(int place, const SipMessageView& m) {
  QStringList headers;
  for (const auto& [name, value] : m.headers) headers.append(name + QStringLiteral(": ") + value);
  return {place,
          m.direction == u"out",
          m.startLine,
          m.status.value_or(0) >= 400,
          headers.join(u'\n'),
          m.body.value_or(QString())};
}

SipEventDetailState::SipEventDetailState(QObject* parent)
    : platform::ViewModel(parent),
      messages_([](const SipMessageRow& r) { return r.place; },
                {platform::listRole("outgoing", &SipMessageRow::outgoing),
                 platform::listRole("startLine", &SipMessageRow::startLine),
                 platform::listRole("danger", &SipMessageRow::danger),
                 platform::listRole("headerLines", &SipMessageRow::headerLines),
                 platform::listRole("body", &SipMessageRow::body)}) {
  connect(this, &SipEventDetailState::changed, this, [this] {
    QList<SipMessageRow> rows;
    if (detail_)
      for (qsizetype i = 0; i < detail_->messages.size(); ++i)
        rows.append(sipMessageRow(static_cast<int>(i), detail_->messages[i]));
    messages_.setItems(std::move(rows));
  });
}
SipEventDetailState::~SipEventDetailState() { *alive_ = false; }

void SipEventDetailState::open(const SipEventRow& row) {
  event_ = row;
  detail_.reset();
  errorKey_.clear();
  emit changed();
  platform::detach(loadTask(), QStringLiteral("admin sip event"));
}

QCoro::Task<void> SipEventDetailState::loadTask() {
  const std::shared_ptr<bool> alive = alive_;
  const int mine = ++generation_;
  std::shared_ptr<AdminRepository> repo = adminRepositoryOf(container());
  QCoro::Task<SipEventDetail> loading = repo->fetchSipEventDetail(event_.id);
  try {
    SipEventDetail d = co_await std::move(loading);
    if (!*alive || mine != generation_) co_return;
    event_ = d.event;
    detail_ = std::move(d);
  } catch (...) {
    if (!*alive || mine != generation_) co_return;
    errorKey_ = adminErrorKey(std::current_exception());
  }
  emit changed();
}

QString SipEventDetailState::peerLine() const {
  QStringList parts;
  if (!event_.peer.isEmpty()) parts.append(event_.peer);
  if (!event_.userAgent.isEmpty()) parts.append(event_.userAgent);
  return parts.join(QStringLiteral(" · "));
}

QString SipEventDetailState::phase() const {
  if (detail_) return QStringLiteral("loaded");
  return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
}

}  // namespace tarn::admin
