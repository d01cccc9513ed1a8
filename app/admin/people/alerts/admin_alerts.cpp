/*
 * Reads the server's app alerts and firing rule alerts, turns both into AlertFeedEntry and merges
 * them into one feed by time. AdminAlertsApi makes the plain requests, and AdminRepository wraps
 * them in guardAdminCall and returns what the page needs. The badge provider at the end runs the
 * same feed fetch, but only after the grants and system scopes allow it, and counts the firing
 * rule alerts. The switch helpers work on copies of the kinds list, so a failed change can be
 * undone for one kind.
 */
#include "app/admin/people/alerts/admin_alerts.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/record_io.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>

#include <algorithm>

namespace tarn::admin {

TARN_RECORD_DEFINE(SystemAlert)
TARN_RECORD_DEFINE(FiringCounts)
TARN_RECORD_DEFINE(SystemAlertPage)
TARN_RECORD_DEFINE(AlertKindSetting)
TARN_RECORD_DEFINE(AlertSubscription)

namespace {

// A time that does not parse counts as now.
QDateTime timeOr(const QString& text, const QDateTime& now) {
  // An empty text does not parse either. With now as its time, such an alert lands at or near the
  // top of the feed.
  const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  return t.isValid() ? t : now;
}

// "trigger_fired" too: the server sends it, and "other" would hide the alert's subject.
const char* const kKnownAppKinds[] = {"trunk_down",         "campaign_finished", "campaign_stopped",
                                      "ai_answer_rate_low", "trigger_fired",     "quality_compliance"};
// Each kind here needs its own "push_kind_" text. "trunk_down" is in both lists, but the feed's
// titles use the "role_" prefix, so the two texts are separate.
const char* const kKnownPushKinds[] = {"trunk_down", "backup_failed", "disk_low", "sign_in_burst", "mail_relay_limit"};

}  // namespace

// Filled by position, so the values must follow the field order of AlertFeedEntry; swapping two
// neighbouring strings would still compile. The severity is derived from the kind: "trunk_down" is
// critical and the rest are info. App alerts count as firing but not as system, which keeps them
// out of the badge.
AlertFeedEntry feedEntryOf(const AppAlertItem& item, const QDateTime& now) {
  return {item.id,
          item.kind,
          timeOr(item.createdAt, now),
          false,
          item.subjectName,
          {},
          {},
          item.kind == u"trunk_down" ? QStringLiteral("critical") : QStringLiteral("info"),
          true};
}

// The time is when the alert first fired, not when it was last seen, so a rule that has been
// firing for days sorts among the older entries.
AlertFeedEntry feedEntryOf(const SystemAlert& a, const QDateTime& now) {
  return {a.id,     a.rule,     timeOr(a.firstFiredAt, now), true, a.subject, a.summary,
          a.detail, a.severity, a.state == u"firing"};
}

QList<AlertFeedEntry> mergeAlertFeed(const QList<AppAlertItem>& app, const QList<SystemAlert>& system,
                                     const QDateTime& now) {
  QList<AlertFeedEntry> out;
  for (const AppAlertItem& i : app) out.append(feedEntryOf(i, now));
  for (const SystemAlert& a : system) out.append(feedEntryOf(a, now));
  // Stable, so entries of equal time keep the order they were appended in, app alerts first. An
  // app alert at 10:00 with system alerts at 10:05 and 10:00 gives system 10:05, app 10:00, system
  // 10:00. The comparison must stay strict, as the sort requires.
  std::stable_sort(out.begin(), out.end(),
                   [](const AlertFeedEntry& a, const AlertFeedEntry& b) { return a.time > b.time; });
  return out;
}

// "disk_low" gives "app.admin_insight.push_kind_disk_low". The check against the list keeps a kind
// without a text from producing a key that has none.
QString pushKindTextKey(const QString& kind) {
  for (const char* k : kKnownPushKinds)
    if (kind == QLatin1String(k)) return QStringLiteral("app.admin_insight.push_kind_") + kind;
  return QStringLiteral("app.admin_insight.push_kind_other");
}

QString alertRowTitleKey(const AlertFeedEntry& e) {
  if (e.system) return {};
  for (const char* k : kKnownAppKinds)
    if (e.kind == QLatin1String(k)) return QStringLiteral("app.admin_insight.role_") + e.kind;
  return QStringLiteral("app.admin_insight.role_other");
}

// Reads one page and does not follow its next_cursor, so firing alerts beyond the first 50 are
// left out of the feed and the badge.
QCoro::Task<SystemAlertPage> AdminAlertsApi::listAlerts(std::optional<QString> locale) const {
  QCoro::Task<platform::Response> sent =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("system/alerts")),
                   {{QStringLiteral("state"), QStringLiteral("firing")},
                    {QStringLiteral("limit"), QStringLiteral("50")},
                    {QStringLiteral("locale"), std::move(locale)}}));
  const platform::Response reply = co_await std::move(sent);
  co_return SystemAlertPage::fromJson(objectOf(reply));
}

QCoro::Task<AlertSubscription> AdminAlertsApi::getAdminAlerts() const {
  QCoro::Task<platform::Response> sent =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/admin-alerts"))));
  const platform::Response reply = co_await std::move(sent);
  co_return AlertSubscription::fromJson(objectOf(reply));
}

QCoro::Task<AlertSubscription> AdminAlertsApi::putAdminAlerts(QList<AlertKindSetting> kinds) const {
  QJsonArray list;
  // Only the kinds passed in are sent; setAlertKind passes just the one that changed.
  for (const AlertKindSetting& k : kinds) list.append(k.toJson());
  // "mail" is sent as null: the page never changes the mail list.
  const QJsonObject body{{QStringLiteral("kinds"), list}, {QStringLiteral("mail"), QJsonValue::Null}};
  QCoro::Task<platform::Response> sent = send(compose(
      QStringLiteral("PUT"), core::ApiPath(QStringLiteral("me/admin-alerts")), {}, platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sent);
  co_return AlertSubscription::fromJson(objectOf(reply));
}

QCoro::Task<QList<AlertFeedEntry>> AdminRepository::fetchSystemAlerts(bool includeSystem, std::optional<QString> locale,
                                                                      QDateTime now) {
  // The lambda holds the client itself and not this, so it needs nothing of the repository after a
  // wait.
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<QList<AlertFeedEntry>> guarded = core::guardAdminCall<QList<AlertFeedEntry>>(
      [api, includeSystem, locale, now]() -> QCoro::Task<QList<AlertFeedEntry>> {
        AdminAlertsApi& group = api->group<AdminAlertsApi>();
        QCoro::Task<core::AppAlertsReply> reading = core::fetchAppAlerts(*api);
        const AppAlerts app = (co_await std::move(reading)).alerts;
        QList<SystemAlert> system;
        // Without the system scope the second request is not made. With it, the two run one after
        // the other, and a failure of either fails the whole feed.
        if (includeSystem) {
          QCoro::Task<SystemAlertPage> listing = group.listAlerts(locale);
          system = (co_await std::move(listing)).items;
        }
        co_return mergeAlertFeed(app.items, system, now);
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<AlertKindToggle>> AdminRepository::fetchAlertKinds() {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<QList<AlertKindToggle>> guarded =
      core::guardAdminCall<QList<AlertKindToggle>>([api]() -> QCoro::Task<QList<AlertKindToggle>> {
        QCoro::Task<AlertSubscription> reading = api->group<AdminAlertsApi>().getAdminAlerts();
        co_return (co_await std::move(reading)).kinds;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<AlertKindToggle>> AdminRepository::setAlertKind(QString kind, bool enabled) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<QList<AlertKindToggle>> guarded =
      core::guardAdminCall<QList<AlertKindToggle>>([api, kind, enabled]() -> QCoro::Task<QList<AlertKindToggle>> {
        QCoro::Task<AlertSubscription> writing =
            api->group<AdminAlertsApi>().putAdminAlerts({AlertKindSetting{enabled, kind}});
        // Returns the list from the server's reply, so the caller also gets the current state of
        // the kinds it did not touch.
        co_return (co_await std::move(writing)).kinds;
      });
  co_return co_await std::move(guarded);
}

// Works on a copy. A kind that is not in the list is not added, and the list comes back as it was.
QList<AlertKindToggle> withKind(const QList<AlertKindToggle>& list, const QString& kind, bool enabled) {
  QList<AlertKindToggle> out = list;
  for (AlertKindToggle& t : out)
    if (t.kind == kind) t.enabled = enabled;
  return out;
}

// Say A and B were on, A was switched off and the server has since reported B off: the result has
// A on again and B still off. A kind missing from `before` has no earlier value, so `current` is
// returned unchanged.
QList<AlertKindToggle> rollBackKind(const QList<AlertKindToggle>& current, const QList<AlertKindToggle>& before,
                                    const QString& kind) {
  for (const AlertKindToggle& t : before)
    if (t.kind == kind) return withKind(current, kind, t.enabled);
  return current;
}

bool alertsIncludeSystem(const QSet<QString>& systemScopes) { return systemScopes.contains(kSystemSettingsRead); }

const platform::Provider<std::shared_ptr<AdminRepository>> adminRepositoryProvider(
    QStringLiteral("adminRepositoryProvider"), [](platform::Ref& ref) -> std::shared_ptr<AdminRepository> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // Null while there is no API client, so users of this provider must check it, as the badge
      // below does.
      return api ? std::make_shared<AdminRepository>(std::move(api)) : nullptr;
    });

const platform::FutureProvider<int> firingAlertsCountProvider(
    QStringLiteral("firingAlertsCountProvider"), [](platform::Ref& ref) -> QCoro::Task<int> {
      const PermissionState state = ref.watch(types::permissionsProvider);
      // The system scopes settled for these grants: while they are read again, the value held is
      // the previous grants', which would ask for a feed the new grants no longer reach.
      auto attempt = platform::outcomeOf([&] { return ref.watchFuture(effectiveSystemScopesProvider); });
      platform::Outcome<QSet<QString>> scopes = co_await std::move(attempt);
      if (!scopes) {
        platform::noteHandledFailure("admin.alerts", "no system scopes for the badge", scopes.failure());
        co_return 0;  // no system scope known: no badge
      }
      const QSet<QString> system = std::move(scopes).value();
      // Both conditions are checked before the repository is touched, so a caller without the tab
      // or the scope causes no alert request.
      if (!adminTabAllowed(AdminDestination::alerts, state, system) || !alertsIncludeSystem(system)) co_return 0;
      std::shared_ptr<AdminRepository> repo = ref.watch(adminRepositoryProvider);
      if (!repo) co_return 0;
      // Read and not watched: the clock gives one time for this run and is not a dependency of the
      // count.
      const QDateTime now = ref.read(core::clockProvider)->now();
      auto attempt2 = platform::valueOr(
          [&]() -> QCoro::Task<int> {
            // System alerts can be asked for outright, since the scope was checked above. No
            // locale is passed because only the number is used.
            QCoro::Task<QList<AlertFeedEntry>> loading = repo->fetchSystemAlerts(true, std::nullopt, now);
            const QList<AlertFeedEntry> feed = co_await std::move(loading);
            // Firing alone would not do, as app alerts are marked firing too: three app alerts and
            // two firing rules give 2.
            co_return static_cast<int>(
                std::count_if(feed.begin(), feed.end(), [](const AlertFeedEntry& e) { return e.system && e.firing; }));
          },
          0, "admin.alerts", "no badge of firing alerts");
      co_return co_await std::move(attempt2);  // no badge
    });

}  // namespace tarn::admin
