// The console core without a server: one table from any thrown value to its error text, the tab
// gate over grants, the role label, console links, the merged alerts feed and the roll-back of
// one alert kind.
#include "app/admin/people/alerts/admin_alerts.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/people/console/admin_gate.h"
#include "app/core/accounts/me_profile.h"
#include "app/platform/async/timeout_error.h"
#include "app/platform/http/http_types.h"
#include "app/registry/console_nav.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using platform::HttpException;
using platform::HttpFailureKind;
using platform::RequestOptions;
using platform::Response;

namespace {

// Text that does not parse, or whose top level is not an object, comes back as an empty object, so
// a typo in a literal raises no error here; it only changes the body under test.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// Without a body argument the response data is a JSON null, not an empty object. The 404 rows
// below depend on that difference: null reads as a server that is too old, while an object with an
// empty code reads as a record that is gone.
HttpException failureWith(int status, const QJsonValue& body = {}) {
  Response r;
  r.statusCode = status;
  r.data = body;
  return HttpException(HttpFailureKind::badResponse, RequestOptions{}, r);
}

// Wraps the array in a minimal profile and runs it through the app's own parsing, so the tests see
// grants as a signed-in user would hold them. Entries keep their order, which matters when a key
// occurs twice. Text that is not an array becomes an empty list, which looks the same as a user
// without rights.
PermissionState grants(const char* list) {
  QJsonObject me{{"user_id", "u"}, {"subject", "s"}, {"scope", "user"}};
  me.insert(QStringLiteral("permissions"), QJsonDocument::fromJson(list).array());
  return types::buildPermissionState(core::MeProfile::fromJson(me));
}

}  // namespace

TEST(AdminErrors, EveryFailureHasOneText) {
  struct Case {
    const char* name;
    // An exception_ptr can hold any type, so one column carries HTTP failures, API errors,
    // time-outs and plain standard exceptions alike.
    std::exception_ptr thrown;
    const char* key;
  };
  // Takes the value by its exact type, because make_exception_ptr stores the static type of its
  // argument; passing it as a base class would slice it and a different error would be tested.
  auto e = [](auto v) { return std::make_exception_ptr(v); };
  // Builds a reply whose body is an object with only a code: coded(409, "VELK-USER-SELF") gives
  // status 409 and {"code":"VELK-USER-SELF"}.
  auto coded = [&](int status, const char* code) {
    return e(failureWith(status, QJsonObject{{"code", QLatin1String(code)}}));
  };
  // A known code wins over the status: 403 with the escalation code gives err_escalation, a bare
  // 403 gives err_forbidden. An unknown code falls back to the status, so 404 gives err_gone, 405
  // gives needs_update and 409 gives err_generic. A new code needs its own row here, or only the
  // fallback is tested.
  const Case cases[] = {
      {"outranks", coded(403, "VELK-ACCOUNT-OUTRANKS"), "app.admin.err_outranks"},
      {"system account", coded(403, "VELK-ACCOUNT-SYSTEM"), "app.admin.err_system"},
      {"self", coded(409, "VELK-USER-SELF"), "app.admin.err_self"},
      {"last owner", coded(409, "VELK-RBAC-LAST-OWNER"), "app.admin.err_last_owner"},
      {"escalation wins over 403", coded(403, "VELK-RBAC-ESCALATION"), "app.admin.err_escalation"},
      {"e-mail taken", coded(409, "VELK-USER-EMAIL-TAKEN"), "app.admin.err_email_taken"},
      {"number taken", coded(409, "VELK-EXTENSION-NUMBER-TAKEN"), "app.admin.err_number_taken"},
      {"emergency number", coded(422, "VELK-EXTENSION-EMERGENCY-NUMBER"), "app.admin.err_number_emergency"},
      {"mail not set up", coded(409, "VELK-EMAIL-NOT-CONFIGURED"), "app.admin.err_mail_not_configured"},
      {"mail rejected", coded(502, "VELK-EMAIL-REJECTED"), "app.admin.err_mail_failed"},
      {"mail unavailable", coded(503, "VELK-EMAIL-UNAVAILABLE"), "app.admin.err_mail_failed"},
      {"onboarded", coded(409, "VELK-AUTH-INVITE-ONBOARDED"), "app.admin.err_onboarded"},
      {"invite host", coded(400, "VELK-AUTH-INVITE-HOST"), "app.admin.err_invite_host"},
      {"revoked", coded(409, "VELK-DEVICE-REVOKED"), "app.admin.err_revoked"},
      {"changed", coded(412, "VELK-PRECONDITION-FAILED"), "app.admin.err_changed"},
      {"invalid", coded(400, "VELK-INVALID-ARGUMENT"), "app.admin.err_invalid"},
      {"codes are case-sensitive", coded(409, "velk-user-email-taken"), "app.admin.err_generic"},
      {"404 without code: too old", e(failureWith(404)), "app.compat.needs_update"},
      {"404 with text body: too old", e(failureWith(404, QJsonValue(QStringLiteral("x")))), "app.compat.needs_update"},
      {"404 empty code: gone", e(failureWith(404, json(R"({"code":""})"))), "app.admin.err_gone"},
      {"404 unlisted code: gone", e(failureWith(404, json(R"({"code":"VELK-USER-NOT-FOUND"})"))), "app.admin.err_gone"},
      {"405 unlisted code: too old", e(failureWith(405, json(R"({"code":"VELK-X"})"))), "app.compat.needs_update"},
      {"method not allowed", coded(405, "VELK-METHOD-NOT-ALLOWED"), "app.compat.needs_update"},
      {"403 plain", e(failureWith(403)), "app.admin.err_forbidden"},
      {"403 through runApiCall", e(core::ApiFailure::from(failureWith(403))), "app.admin.err_forbidden"},
      {"offline through runApiCall", e(core::ApiFailure::unreachableOnly()), "app.admin.err_offline"},
      {"no reply", e(HttpException(HttpFailureKind::connectionError, RequestOptions{})), "app.admin.err_offline"},
      {"time-out", e(platform::TimeoutError("t")), "app.admin.err_offline"},
      {"500 without code", e(failureWith(500)), "app.admin.err_generic"},
      {"anything else", e(std::runtime_error("format")), "app.admin.err_generic"},
      {"own precondition error", e(core::ApiError("VELK-PRECONDITION-FAILED", 412, false)), "app.admin.err_changed"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports each wrong row, identified by
  // its name.
  for (const Case& c : cases) EXPECT_EQ(adminErrorKey(c.thrown), QLatin1String(c.key)) << c.name;

  // With an empty code, 405 alone marks the server as outdated. A 404 in this form does not, in
  // line with the row above where an empty code means gone.
  EXPECT_TRUE(isOutdatedServerError(core::ApiError("", 405, false)));
  EXPECT_FALSE(isOutdatedServerError(core::ApiError("", 404, false)));
  // The brackets show that the result went through the lookup: a bare key would come back without
  // them.
  const AdminTextLookup text = [](const QString& key, const QVariantMap&) { return QStringLiteral("<") + key + u'>'; };
  EXPECT_EQ(adminErrorText(text, std::make_exception_ptr(failureWith(403))), "<app.admin.err_forbidden>");
}

// The lists are compared with their order, so a case fails on a tab in the wrong place or listed
// twice as well as on a missing one.
TEST(AdminGate, TabsFollowTheGrants) {
  using D = AdminDestination;
  struct Case {
    const char* grants;
    // Handed to adminTabsFor as its second argument, apart from the grants, so a case can hold a
    // system grant in one and not in the other.
    QSet<QString> system;
    QList<D> tabs;
  };
  const QSet<QString> none;
  const QSet<QString> settings{kSystemSettingsRead};
  // Reach decides as well as the key: trunks:read for departments opens status alone, for the
  // company also alerts, and dial_plans:read opens the blocklist only company-wide. team:status
  // needs no company reach for hours and forwarding.
  const Case cases[] = {
      {"[]", none, {}},
      {R"([{"key":"audit:read","reach":"company"}])", none, {D::audit}},
      {R"([{"key":"users:read","reach":"company"}])", none, {D::users, D::online}},
      {R"([{"key":"users:read","reach":"company"},{"key":"devices:write","reach":"company"}])",
       none,
       {D::users, D::phoneSetup, D::deskPhones, D::online}},
      {R"([{"key":"trunks:read","reach":"departments","department_ids":["d1"]}])", none, {D::status}},
      {R"([{"key":"trunks:read","reach":"company"}])", none, {D::status, D::alerts}},
      {R"([{"key":"dial_plans:read","reach":"departments","department_ids":["d1"]}])", none, {}},
      {R"([{"key":"dial_plans:read","reach":"company"}])", none, {D::blocklist}},
      // A system grant counts only through the set passed in.
      {R"([{"key":"system.settings:read","reach":"system"}])", none, {}},
      {R"([{"key":"system.settings:read","reach":"system"}])", settings, {D::status, D::alerts, D::sms, D::updates}},
      {R"([{"key":"integrations:read","reach":"departments","department_ids":["d"]}])", none, {}},
      {R"([{"key":"team:status","reach":"departments","department_ids":["d"]}])", none, {D::hours, D::forwarding}},
      {R"([{"key":"calls:control","reach":"company"},{"key":"queues:read","reach":"company"},
           {"key":"call_flows:read","reach":"company"},{"key":"voicemail:read","reach":"company"},
           {"key":"copilot:use","reach":"company"},{"key":"call_history:read","reach":"company"},
           {"key":"extensions:read","reach":"company"},{"key":"devices:read","reach":"company"}])",
       none,
       {D::devices, D::online, D::calls, D::hours, D::queues, D::ivr, D::history, D::media, D::copilot}},
  };
  for (const Case& c : cases) EXPECT_EQ(adminTabsFor(grants(c.grants), c.system), c.tabs) << c.grants;
  // The permission state itself does not report a system grant, which is why the case with an
  // empty set above yields no tabs.
  EXPECT_FALSE(grants(R"([{"key":"system.settings:read","reach":"system"}])").has(kSystemSettingsRead));
}

// When a key occurs twice, the later entry sets the reach; the wider one does not win by itself.
TEST(AdminGate, DepartmentsThenCompanyIsCompanyWideNotTheReverse) {
  const PermissionState widened = grants(
      R"([{"key":"users:read","reach":"departments","department_ids":["d1"]},{"key":"users:read","reach":"company"}])");
  EXPECT_TRUE(widened.hasCompanyWide(QStringLiteral("users:read")));
  const PermissionState narrowed = grants(
      R"([{"key":"users:read","reach":"company"},{"key":"users:read","reach":"departments","department_ids":["d1"]}])");
  // The second entry narrows the reach to d1 but leaves the key held, so has() and
  // hasCompanyWide() differ here.
  EXPECT_FALSE(narrowed.hasCompanyWide(QStringLiteral("users:read")));
  EXPECT_TRUE(narrowed.has(QStringLiteral("users:read")));
}

TEST(AdminGate, RoleLabel) {
  const PermissionState company = grants(R"([{"key":"users:read","reach":"company"}])");
  const PermissionState dept = grants(R"([{"key":"users:read","reach":"departments","department_ids":["d"]}])");
  // The admin role comes first in this list, so the owner label below shows that rank decides and
  // not position.
  const AdminIdentity both{std::nullopt, std::nullopt, {"system_admin", "system_owner"}};
  const AdminIdentity admin{std::nullopt, std::nullopt, {"system_admin"}};
  EXPECT_EQ(adminRoleLabelKey(dept, both), "app.admin_nav.role_system_owner");
  EXPECT_EQ(adminRoleLabelKey(dept, admin), "app.admin_nav.role_system_admin");
  // Without an identity the label follows the reach of the grants; an empty state gets the
  // departments label too.
  EXPECT_EQ(adminRoleLabelKey(company, std::nullopt), "app.admin_nav.role_company");
  EXPECT_EQ(adminRoleLabelKey(dept, std::nullopt), "app.admin_nav.role_departments");
  EXPECT_EQ(adminRoleLabelKey(PermissionState(), std::nullopt), "app.admin_nav.role_departments");
  // The name is trimmed before it is tested: three spaces count as no name and the address is
  // shown, while " Ann " becomes "Ann".
  EXPECT_EQ((AdminIdentity{QStringLiteral("   "), QStringLiteral("a@b.c"), {}}).subtitle(), "a@b.c");
  EXPECT_EQ((AdminIdentity{QStringLiteral(" Ann "), QStringLiteral("a@b.c"), {}}).subtitle(), "Ann");
}

TEST(AdminGate, LinksAndTabNames) {
  EXPECT_EQ(adminDeepLink(AdminQuickAction::onCall), "/admin?tab=online&filter=on_call");
  EXPECT_EQ(adminDeepLink(AdminQuickAction::nightMode), "/admin?tab=hours");
  // An unescaped & would end the filter value and a + could be read back as a space. The space
  // becomes %20, and é becomes its two UTF-8 bytes, %C3%A9.
  EXPECT_EQ(adminDeepLink(AdminDestination::audit, QStringLiteral("a+b&c=d é")),
            "/admin?tab=audit&filter=a%2Bb%26c%3Dd%20%C3%A9");
  struct Link {
    const char* url;
    std::optional<QString> location;
  };
  // An unknown action or tab, or a tab in the wrong case, yields no location at all instead of the
  // console's start page; only a link that names nothing opens plain /admin. The escaped %2B must
  // survive the conversion still escaped.
  const Link links[] = {
      {"velk://admin?action=admin_on_call", QStringLiteral("/admin?tab=online&filter=on_call")},
      {"velk://admin?action=nope", std::nullopt},
      {"velk://admin?tab=alerts", QStringLiteral("/admin?tab=alerts")},
      {"velk://admin?tab=Alerts", std::nullopt},
      {"velk://admin?tab=audit&filter=a%2Bb", QStringLiteral("/admin?tab=audit&filter=a%2Bb")},
      {"velk://admin", QStringLiteral("/admin")},
      {"velk://admin-hours", QStringLiteral("/admin?tab=hours")},
  };
  for (const Link& l : links) EXPECT_EQ(adminLinkLocation(QUrl(QLatin1String(l.url))), l.location) << l.url;
  // One tab has two spellings: links and page keys use phoneSetup with exact case, the navigation
  // item uses phone-setup. The window tests find items by these keys.
  EXPECT_EQ(adminTabNamed(QStringLiteral("phoneSetup")), AdminDestination::phoneSetup);
  EXPECT_EQ(adminTabNamed(QStringLiteral("PhoneSetup")), std::nullopt);
  EXPECT_EQ(adminPageKey(AdminDestination::phoneSetup), "admin-view-phoneSetup");
  // navKey is a C string, so STREQ is needed to compare the text and not the pointers.
  EXPECT_STREQ(adminTabInfo(AdminDestination::phoneSetup).navKey, "admin-tab-phone-setup");
  EXPECT_EQ(adminNavGroupOf(AdminDestination::copilot), AdminNavGroup::system);
}

TEST(AdminAlerts, FeedIsMergedNewestFirst) {
  // A fixed present moment keeps the place of the entry with the unreadable time the same on each
  // run.
  const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-28T12:00:00Z"), Qt::ISODate);
  const QList<AppAlertItem> app{{"2026-12-28T08:00:00Z", "a1", "trunk_down", "t", "Main"},
                                {"not a time", "a2", "odd_kind", "x", "X"}};
  SystemAlert s1;
  s1.id = "s1";
  s1.rule = "disk_low";
  s1.state = "firing";
  s1.severity = "warning";
  s1.firstFiredAt = "2026-12-28T10:00:00Z";
  // A copy of the first alert, so the two differ only in id, state and time.
  SystemAlert s2 = s1;
  s2.id = "s2";
  s2.state = "resolved";
  s2.firstFiredAt = "2026-12-27T10:00:00Z";
  // The times run 12:00 (a2, taken as now), 10:00 (s1), 08:00 (a1), then the day before (s2). The
  // two sources alternate, so joining the lists without sorting would fail.
  const QList<AlertFeedEntry> feed = mergeAlertFeed(app, {s1, s2}, now);
  QStringList ids;
  for (const AlertFeedEntry& e : feed) ids.append(e.id);
  EXPECT_EQ(ids, QStringList({"a2", "s1", "a1", "s2"}));  // the unparsable time counts as now
  // The app alert is given no severity of its own; the merge supplies it.
  EXPECT_EQ(feed[2].severity, "critical");
  // A resolved alert stays in the feed and only loses its firing mark.
  EXPECT_FALSE(feed[3].firing);
  EXPECT_EQ(alertRowTitleKey(feed[0]), "app.admin_insight.role_other");
  EXPECT_EQ(alertRowTitleKey(feed[2]), "app.admin_insight.role_trunk_down");
  // Only the kind changes in this copy, so the new title must come from the kind.
  AlertFeedEntry fired = feed[2];
  fired.kind = QStringLiteral("trigger_fired");
  EXPECT_EQ(alertRowTitleKey(fired), "app.admin_insight.role_trigger_fired");
  EXPECT_EQ(pushKindTextKey(QStringLiteral("disk_low")), "app.admin_insight.push_kind_disk_low");
  EXPECT_EQ(pushKindTextKey(QStringLiteral("queue_overflow")), "app.admin_insight.push_kind_other");
}

TEST(AdminAlerts, AFailedSwitchRollsBackItsOwnKindOnly) {
  const QList<AlertKindToggle> before{{true, "disk_low"}, {true, "trunk_down"}};
  // Both switched off; the trunk switch succeeded and the server answered, then the disk one failed.
  const QList<AlertKindToggle> afterServer{{false, "disk_low"}, {false, "trunk_down"}};
  // Only disk_low takes its earlier value. Restoring the whole earlier list would show trunk_down
  // as on although the server has it off.
  EXPECT_EQ(rollBackKind(afterServer, before, QStringLiteral("disk_low")),
            (QList<AlertKindToggle>{{true, "disk_low"}, {false, "trunk_down"}}));
}

TEST(ConsoleNav, TheMenuSearchKeepsMatchingItemsAndTheirGroups) {
  using tarn::shell::ConsoleNavGroup;
  using tarn::shell::ConsoleNavItem;
  const QList<ConsoleNavGroup> groups{
      {"g-people",
       "People",
       "people",
       {{"users", "people", "Users", "k-users"}, {"online", "person", "Online users", "k-online"}}},
      {"g-system", "System", "settings", {{"audit", "lock", "Audit log", "k-audit"}}},
      {"g-empty", "Media", "voicemail", {}},
  };
  // Flattens each row to its key and adds a star to the selected one, so a single list comparison
  // checks order, grouping and selection.
  auto keys = [](const QList<tarn::shell::ConsoleNavRow>& rows) {
    QStringList out;
    for (const auto& r : rows) out.append(r.rowKey + (r.selected ? "*" : ""));
    return out;
  };
  // An item's row key is its group's key, a slash and its own key. The group without items gets no
  // row, even with an empty search.
  EXPECT_EQ(keys(tarn::shell::consoleNavRows(groups, "audit", "")),
            QStringList({"g-people", "g-people/users", "g-people/online", "g-system", "g-system/audit*"}));
  // The search text is trimmed and case is ignored. "Online users" matches by its label, as its
  // key does not contain the word, and the selected audit item is dropped like other items that do
  // not match.
  EXPECT_EQ(keys(tarn::shell::consoleNavRows(groups, "audit", " USERS ")),
            QStringList({"g-people", "g-people/users", "g-people/online"}));
  // No match leaves no group rows either, so the menu can tell from an empty list that nothing was
  // found.
  EXPECT_TRUE(tarn::shell::consoleNavRows(groups, "audit", "zzz").isEmpty());
}
