/*
 * Turns the caller's grants into a list of sections and runs a load for each new one. Grant and
 * scope changes go through show(), refresh() restarts every section, and both end in publish(),
 * which rebuilds the model's rows from sections_. A load's result comes back in loadTask(), which
 * looks its section up again by kind and generation, because sections_ may have been replaced
 * while it waited. pending_ counts the loads in flight, stale ones included, and decides when
 * refreshed() fires.
 */
#include "app/admin/messaging/admin_messaging_state.h"

#include "app/admin/media/admin_media_repository.h"
#include "app/platform/async/outcome.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/admin/people/console/admin_gate.h"
#include "app/platform/async/detach.h"

namespace tarn::admin {
namespace {

struct SectionInfo {
  const char* id;
  const char* keyPrefix;
  const char* title;
  const char* icon;
};
// Indexed by the enum's value, so the entries must stay in the order of MessagingSection, and a
// new section needs its entry at the same position.
const SectionInfo& infoOf(MessagingSection s) {
  static const SectionInfo infos[] = {
      {"admin-sms-numbers", "numbers-", "app.admin_more.sms_numbers", "message"},
      {"admin-sms-usage", "usage-", "app.admin_more.sms_usage", "history"},
      {"admin-sms-caps", "caps-", "app.admin_more.sms_caps", "shieldCheck"},
      {"admin-esim-orders", "esim-", "app.admin_more.esim_orders", "inbox"},
  };
  return infos[static_cast<int>(s)];
}

}  // namespace

QList<MessagingSection> messagingSectionsFor(const types::PermissionState& state, const QSet<QString>& systemScopes) {
  QList<MessagingSection> out;
  const bool integrations = state.hasCompanyWide(QStringLiteral("integrations:read"));
  if (integrations) out.append(MessagingSection::numbers);
  // Usage needs both grants: "messaging:read" without "integrations:read" shows no SMS section at
  // all.
  if (integrations && state.hasCompanyWide(QStringLiteral("messaging:read"))) out.append(MessagingSection::usage);
  if (integrations) out.append(MessagingSection::caps);
  if (systemScopes.contains(kSystemSettingsRead)) out.append(MessagingSection::esim);
  return out;
}

QVariantMap MessagingSectionRow::card() const {
  return {{QStringLiteral("id"), id},     {QStringLiteral("key"), key},          {QStringLiteral("titleKey"), titleKey},
          {QStringLiteral("icon"), icon}, {QStringLiteral("phase"), phase},      {QStringLiteral("tone"), tone},
          {QStringLiteral("rows"), rows}, {QStringLiteral("errorKey"), errorKey}};
}

AdminMessagingScreenState::AdminMessagingScreenState(QObject* parent)
    : platform::ViewModel(parent),
      rows_([](const MessagingSectionRow& r) { return r.key; },
            {{"section", [](const MessagingSectionRow& r) { return QVariant(r.card()); }}}) {}

AdminMessagingScreenState::~AdminMessagingScreenState() {
  *alive_ = false;
  // The watch callbacks capture this, so they must end before the members they write to are
  // destroyed.
  releaseSubscriptions();
}

// Each section once: a card that stays is left as it is while another loads.
void AdminMessagingScreenState::publish() {
  QList<MessagingSectionRow> rows;
  for (const Section& s : sections_) {
    const SectionInfo& info = infoOf(s.which);
    // The prefix and generation make the key: "numbers-0" becomes "numbers-1" after one refresh. A
    // section that is loading or failed is shown as neutral, whatever its view holds.
    rows.append({QLatin1String(info.id), QLatin1String(info.keyPrefix) + QString::number(s.generation),
                 QLatin1String(info.title), QLatin1String(info.icon), s.phase,
                 s.phase == u"data" ? s.view.tone : QStringLiteral("neutral"), s.view.rows, s.errorKey});
  }
  rows_.setItems(std::move(rows));
  emit changed();
}

void AdminMessagingScreenState::start(const QString& localeTag) {
  if (started_) return;
  started_ = true;
  // "en_US" becomes "en-US". It is set before the watches because their callbacks can start loads,
  // which copy it.
  locale_ = QString(localeTag).replace(u'_', u'-');
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    show();
  });
  watch(effectiveSystemScopesProvider, [this](const platform::AsyncValue<QSet<QString>>& v) {
    // Without a value the set is empty, which takes the eSIM section away; it loads anew once the
    // scope is back.
    systemScopes_ = v.hasValue() ? v.value() : QSet<QString>();
    show();
  });
}

// The pointer leads into sections_ and must not be kept across a co_await or a change of the list.
AdminMessagingScreenState::Section* AdminMessagingScreenState::find(MessagingSection which) {
  for (Section& s : sections_)
    if (s.which == which) return &s;
  return nullptr;
}

// A section that stays keeps what it loaded; a new one loads.
void AdminMessagingScreenState::show() {
  QList<Section> next;
  QList<MessagingSection> fresh;
  for (MessagingSection which : messagingSectionsFor(permissions_, systemScopes_)) {
    if (Section* kept = find(which)) {
      next.append(*kept);
    } else {
      next.append(Section::fresh(which, generation_));
      fresh.append(which);
    }
  }
  sections_ = next;
  // Loads start only after sections_ holds the new list, since both this lookup and the end of a
  // load search it.
  for (MessagingSection which : fresh) load(*find(which));
  publish();
}

void AdminMessagingScreenState::refresh() {
  ++generation_;
  for (Section& s : sections_) {
    s = Section::fresh(s.which, generation_);
    load(s);
  }
  publish();
  // With no section shown and no older load in flight, no load would end to report the refresh, so
  // it is reported here.
  if (pending_ == 0) emit refreshed();
}

void AdminMessagingScreenState::load(Section& s) {
  // Raised before the task starts, as the task lowers it when it ends.
  ++pending_;
  platform::detach(loadTask(s.which, s.generation), QStringLiteral("[admin] messaging section"));
}

QCoro::Task<void> AdminMessagingScreenState::loadTask(MessagingSection which, int generation) {
  // The task keeps its own share of the flag and can read it after the state object is gone. The
  // repository and locale are held as locals for the same reason.
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<AdminMediaRepository> repo = container().read(adminMediaRepositoryProvider);
  const QString locale = locale_;
  SectionView view;
  QString errorKey;
  bool ok = false;
  auto attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    switch (which) {
      case MessagingSection::numbers: {
        QCoro::Task<QList<SmsNumberRow>> loading = repo->fetchSmsNumbers();
        const QList<SmsNumberRow> rows = co_await std::move(loading);
        view = buildSmsNumberRows(rows);
        break;
      }
      case MessagingSection::usage: {
        QCoro::Task<SmsUsageView> loading = repo->fetchSmsUsage();
        const SmsUsageView usage = co_await std::move(loading);
        view = buildSmsUsageRows(usage, locale);
        break;
      }
      case MessagingSection::caps: {
        QCoro::Task<QList<SmsCapRow>> loading = repo->fetchSmsCaps();
        const QList<SmsCapRow> caps = co_await std::move(loading);
        view = buildSmsCapRows(caps);
        break;
      }
      case MessagingSection::esim: {
        QCoro::Task<QList<EsimOrderRow>> loading = repo->fetchEsimOrders();
        const QList<EsimOrderRow> orders = co_await std::move(loading);
        view = buildEsimOrderRows(orders, QLocale(locale));
        break;
      }
    }
    // Reached only when both the fetch and the row builder succeeded; a failure in either leaves
    // the section in "error".
    ok = true;
  });
  const platform::Outcome<void> done = co_await std::move(attempt);
  if (!done) errorKey = adminErrorKey(done.failure());
  // Past this point members are touched, so a destroyed state must stop here, even before the
  // count.
  if (!*alive) co_return;
  // Lowered for stale results too, to match load(). A refresh while four sections still load
  // brings the count to eight, and refreshed() waits for the eighth.
  --pending_;
  Section* s = find(which);
  // A refresh or a rebuild since this load began owns the section now.
  if (s && s->generation == generation && s->phase == u"loading") {
    s->phase = ok ? QStringLiteral("data") : QStringLiteral("error");
    s->view = std::move(view);
    s->errorKey = errorKey;
    publish();
  }
  if (pending_ == 0) emit refreshed();
}

}  // namespace tarn::admin
