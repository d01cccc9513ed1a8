/*
 * Feeds the console's alerts list. start() hands the refresh interval to the PanelLoader, whose
 * ticks run load(), and retry() goes through the same loader. load() fetches the alerts, reports
 * the end to the loader, then sets the badge, the 24-hour count, the offline state and the rows
 * before one changed(). last24h_ doubles as the sign that data is held, so the loader marks the
 * panel failed only while it is empty.
 */
#include "app/contactcentre/supervisor/alerts_panel.h"

#include "app/contactcentre/agent/agent_services.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/app_alerts.h"
#include "app/core/l10n/icu_formats.h"
#include "app/core/l10n/localizer.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>

namespace tarn::contactcentre {

QString alertKindKey(const QString& kind) {
  static const char* const known[] = {"trunk_down",         "campaign_finished", "campaign_stopped",
                                      "ai_answer_rate_low", "trigger_fired",     "quality_compliance"};
  // "trigger_fired" gives "alert_trigger_fired"; a kind outside the list gives "alert_other", so a
  // new kind needs an entry here as well as its text.
  for (const char* k : known)
    if (kind == QLatin1String(k)) return QStringLiteral("alert_") + kind;
  return QStringLiteral("alert_other");
}

QString alertTimeText(const QString& createdAt, const QString& localeTag) {
  const QDateTime t = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
  if (!t.isValid()) return createdAt;
  const QDateTime local = t.toLocalTime();
  const std::optional<QString> day = core::formatMonthDay(local, localeTag);
  const std::optional<QString> time = core::formatTime(local, localeTag);
  // Each half falls back on its own to a fixed pattern when the locale formatter gives nothing;
  // with both on the fallback the text reads like "Mar 4, 14:05".
  return day.value_or(local.date().toString(QStringLiteral("MMM d"))) + QStringLiteral(", ") +
         time.value_or(local.time().toString(QStringLiteral("HH:mm")));
}

AlertRow alertRow(const core::AppAlertItem& item, const QString& localeTag) {
  const QString name = item.subjectName.isEmpty() ? supervisorText(QStringLiteral("alert_unnamed")) : item.subjectName;
  return {item.id, supervisorText(alertKindKey(item.kind), {{QStringLiteral("name"), name}}),
          alertTimeText(item.createdAt, localeTag)};
}

AlertsPanelState::AlertsPanelState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<AlertRow>>(
          [](const AlertRow& r) { return r.id; },
          std::vector<platform::ListRole<AlertRow>>{platform::listRole("alertId", &AlertRow::id),
                                                    platform::listRole("alertTitle", &AlertRow::title),
                                                    platform::listRole("timeText", &AlertRow::time)})),
      loader_(*this, QStringLiteral("[supervisor] alerts"),
              {[this] { return load(); }, [this] { return last24h_.has_value(); }, [this] { emit changed(); }}) {}

// Ended before the members go, so a load that resumes later sees its guard as gone and touches
// none of them.
AlertsPanelState::~AlertsPanelState() { lifetime_.end(); }

void AlertsPanelState::start() {
  if (!loader_.started()) loader_.start(container().read(panelRefreshInterval));
}

void AlertsPanelState::retry() { loader_.retry(); }

QCoro::Task<void> AlertsPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  auto attempt = platform::valueOrNothing(
      [&] {
        if (!api) throw NoAccount();
        return core::fetchAppAlerts(*api);
      },
      "supervisor", "alerts not read");
  const std::optional<core::AppAlertsReply> got = co_await std::move(attempt);
  // The guard is tested first because loader_ is a member and may no longer exist after the wait.
  // On a failure the rows, count and badge of the last good load stay.
  if (!alive || !loader_.finish(got.has_value())) co_return;
  setWorkBadge(container(), SupervisorCount::alerts, got->alerts.last24h);
  const QString tag = core::currentLocaleTag().value_or(QStringLiteral("en"));
  QList<AlertRow> rows;
  for (const core::AppAlertItem& item : got->alerts.items) rows.append(alertRow(item, tag));
  last24h_ = got->alerts.last24h;
  offline_ = got->savedAt.has_value();
  // A stored time that does not read still counts as offline, but with an empty offlineSince.
  offlineSince_ = got->savedAt && got->savedAt->isValid()
                      ? QLocale().toString(got->savedAt->toLocalTime(), QLocale::ShortFormat)
                      : QString();
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[supervisor] alerts not shown:" << e.what();  // a repeated id
  }
  emit changed();
}

}  // namespace tarn::contactcentre
