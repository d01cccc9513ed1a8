// The console's messaging tab: the sections' rows and tones as tables, which sections the
// grants show, and against the stand-in server the four loaders (paging limits, one or both
// eSIM sources failing, refusals and unreadable replies) and the tab's refresh.
#include "app/admin/messaging/admin_messaging.h"
#include "app/admin/media/admin_media_repository.h"
#include "app/admin/messaging/admin_messaging_state.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/http/api_failure.h"
#include "app/core/l10n/locales.h"
#include "app/core/state/permission_state.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

QVariantMap piece(const QVariant& v) { return v.toMap(); }
QString keyOf(const QVariant& v) { return v.toMap().value("key").toString(); }
QStringList partKeys(const QVariantMap& row, const char* field = "parts") {
  QStringList out;
  for (const QVariant& p : row.value(QLatin1String(field)).toList())
    out.append(p.toMap().contains("key") ? p.toMap().value("key").toString()
                                         : "=" + p.toMap().value("text").toString());
  return out;
}

}  // namespace

TEST(MessagingRows, Numbers) {
  EXPECT_EQ(buildSmsNumberRows({}).tone, "neutral");
  EXPECT_EQ(partKeys(buildSmsNumberRows({}).rows.at(0).toMap()), QStringList{"app.admin_more.sms_numbers_none"});
  const QList<SmsNumberRow> rows{{"n1", "+1555", true, "queue", QStringLiteral("  Main ")},
                                 {"n2", "+1556", true, "ivr", QStringLiteral("   ")},
                                 {"n3", "+1557", true, "ring_group", std::nullopt}};
  SectionView v = buildSmsNumberRows(rows);
  EXPECT_EQ(v.tone, "success");
  ASSERT_EQ(v.rows.size(), 4);
  EXPECT_EQ(v.rows.at(0).toMap().value("key"), "admin-sms-number-n1");
  EXPECT_EQ(partKeys(v.rows.at(0).toMap()), (QStringList{"=Main", "app.admin_more.sms_route_queue"}));
  EXPECT_EQ(partKeys(v.rows.at(1).toMap()), QStringList{"app.admin_more.sms_route_none"});
  EXPECT_EQ(partKeys(v.rows.at(2).toMap()), QStringList{"app.admin_more.sms_route_ring_group"});
  EXPECT_EQ(keyOf(v.rows.at(0).toMap().value("pill")), "app.admin_more.sms_on");
  EXPECT_EQ(v.rows.at(0).toMap().value("pillTone"), "accent");
  EXPECT_EQ(v.rows.at(3).toMap().value("key"), "admin-sms-numbers-view-only");
  QList<SmsNumberRow> off = rows;
  off[1].enabled = false;
  v = buildSmsNumberRows(off);
  EXPECT_EQ(v.tone, "warning");
  EXPECT_EQ(keyOf(v.rows.at(1).toMap().value("pill")), "app.admin_more.sms_off");
  EXPECT_EQ(v.rows.at(1).toMap().value("pillTone"), "neutral");
}

TEST(MessagingRows, CapsNearTheirLimit) {
  struct Case {
    const char* name;
    SmsCapRow cap;
    QString tone;
    bool bar;
    bool danger;
    double progress;
  };
  const Case cases[] = {
      {"inbound at 95%", {"c", "number", "day", "inbound", 95, 100}, "success", true, true, 0.95},
      {"outbound at 90%", {"c", "company", "month", "outbound", 90, 100}, "warning", true, true, 0.9},
      {"outbound at 89%", {"c", "company", "month", "outbound", 89, 100}, "success", true, false, 0.89},
      {"max 0", {"c", "user", "week", "outbound", 5, 0}, "success", false, false, 0},
      {"over the cap", {"c", "recipient", "rolling_day", "outbound", 150, 100}, "warning", true, true, 1.0},
  };
  for (const Case& c : cases) {
    const SectionView v = buildSmsCapRows({c.cap});
    EXPECT_EQ(v.tone, c.tone) << c.name;
    const QVariantMap row = v.rows.at(0).toMap();
    EXPECT_EQ(row.value("bar").toBool(), c.bar) << c.name;
    if (c.bar) {
      EXPECT_EQ(row.value("barDanger").toBool(), c.danger) << c.name;
      EXPECT_DOUBLE_EQ(row.value("progress").toDouble(), c.progress) << c.name;
    }
  }
  const QVariantMap inbound = buildSmsCapRows({cases[0].cap}).rows.at(0).toMap();
  EXPECT_EQ(partKeys(inbound, "label"), (QStringList{"app.admin_more.cap_scope_number", "app.admin_more.cap_period_day",
                                                     "app.admin_more.cap_inbound"}));
  const QVariantMap odd = buildSmsCapRows({cases[3].cap}).rows.at(0).toMap();
  EXPECT_EQ(partKeys(odd, "label"), (QStringList{"app.admin_more.cap_scope_user", "app.admin_more.cap_period_other"}));
  EXPECT_EQ(buildSmsCapRows({}).tone, "neutral");
}

TEST(MessagingRows, UsageListsLinesFromTwo) {
  core::applyRegionalFormats(std::nullopt);
  SmsUsageView u{
      "2026-12-01", "2026-12-31", " eur ", {"total", 10, 4, 1, 2, 1234567}, {{"+1555", 10, 4, 1, 2, 1234567}}};
  SectionView v = buildSmsUsageRows(u, QStringLiteral("en-US"));
  EXPECT_EQ(v.tone, "info");
  EXPECT_EQ(v.rows.size(), 6);  // range, out, in, mms, cost, closing note
  const QVariantMap cost = v.rows.at(4).toMap();
  EXPECT_EQ(cost.value("valueKey"), "admin-sms-usage-cost");
  EXPECT_EQ(piece(cost.value("value")).value("text"), "1.23 EUR");
  EXPECT_EQ(piece(v.rows.at(1).toMap().value("value")).value("text"), "10");
  u.lines.append({"+1556", 3, 2, 0, 0, 22500});
  v = buildSmsUsageRows(u, QStringLiteral("en-US"));
  EXPECT_EQ(v.rows.size(), 8);
  EXPECT_EQ(partKeys(v.rows.at(5).toMap(), "label"), QStringList{"=+1555"});
  EXPECT_EQ(partKeys(v.rows.at(6).toMap(), "label"), QStringList{"=+1556"});
  u.currency.clear();
  EXPECT_EQ(piece(buildSmsUsageRows(u, "en-US").rows.at(4).toMap().value("value")).value("text"), "1.23 USD");
}

TEST(MessagingRows, EsimOrders) {
  const QDateTime at(QDate(2026, 12, 20), QTime(10, 0), Qt::UTC);
  struct Case {
    const char* name;
    EsimOrderRow row;
    QString pill;
    QString pillTone;
    bool bar;
    double progress;
  };
  const Case cases[] = {
      {"odd status",
       {"a", true, "EU", 1, "on_hold", 0, 1, at, "", std::nullopt, false},
       "app.admin_more.esim_status_other",
       "neutral",
       false,
       0},
      {"building, total 0",
       {"b", false, "EU", 1, "building", 0, 0, at, "", QString(), false},
       "app.admin_more.esim_status_building",
       "accent",
       false,
       0},
      {"building, done over total",
       {"c", false, "EU", 1, "building", 7, 5, at, "r-1", std::nullopt, true},
       "app.admin_more.esim_status_building",
       "accent",
       true,
       1.0},
      {"failed",
       {"d", true, "EU", 1, "failed", 0, 5, at, "", QStringLiteral("No stock"), false},
       "app.admin_more.esim_status_failed",
       "missed",
       false,
       0},
      {"delivered",
       {"e", false, "EU", 1, "delivered", 5, 5, at, "", std::nullopt, false},
       "app.admin_more.esim_status_delivered",
       "neutral",
       false,
       0},
  };
  for (const Case& c : cases) {
    const QVariantMap row = buildEsimOrderRows({c.row}, QLocale(QStringLiteral("en_US"))).rows.at(0).toMap();
    EXPECT_EQ(keyOf(row.value("pill")), c.pill) << c.name;
    EXPECT_EQ(row.value("pillTone"), c.pillTone) << c.name;
    EXPECT_EQ(row.value("bar").toBool(), c.bar) << c.name;
    if (c.bar) {
      EXPECT_DOUBLE_EQ(row.value("progress").toDouble(), c.progress) << c.name;
    }
    EXPECT_EQ(row.value("refunded").toBool(), c.row.refunded) << c.name;
    EXPECT_EQ(row.value("error").toString(), c.row.error.value_or(QString())) << c.name;
    // The receipt only with a remote id.
    EXPECT_EQ(partKeys(row).contains("app.admin_more.esim_receipt"), !c.row.remoteId.isEmpty()) << c.name;
  }
  EXPECT_EQ(buildEsimOrderRows({cases[4].row}, QLocale()).tone, "success");
  EXPECT_EQ(buildEsimOrderRows({cases[4].row, cases[3].row}, QLocale()).tone, "danger");
  const SectionView none = buildEsimOrderRows({}, QLocale());
  EXPECT_EQ(none.tone, "neutral");
  EXPECT_EQ(none.rows.last().toMap().value("key"), "admin-esim-view-only");
  EXPECT_EQ(esimStatusTone("pending_payment"), "info");
  EXPECT_EQ(esimStatusTone("ready"), "success");
  EXPECT_EQ(esimStatusTone("payment_failed"), "danger");
}

TEST(MessagingSections, FollowTheGrants) {
  auto grants = [](std::initializer_list<std::pair<const char*, bool>> list) {
    types::PermissionState p;
    for (const auto& [k, wide] : list)
      p.scopes[QLatin1String(k)] = wide ? std::nullopt : std::optional<QSet<QString>>(QSet<QString>{"d1"});
    return p;
  };
  using S = MessagingSection;
  EXPECT_EQ(messagingSectionsFor(grants({{"integrations:read", true}}), {}), (QList<S>{S::numbers, S::caps}));
  EXPECT_EQ(messagingSectionsFor(grants({{"integrations:read", true}, {"messaging:read", true}}), {}),
            (QList<S>{S::numbers, S::usage, S::caps}));
  EXPECT_EQ(messagingSectionsFor(grants({{"integrations:read", true}, {"messaging:read", false}}), {}),
            (QList<S>{S::numbers, S::caps}));
  EXPECT_EQ(messagingSectionsFor(grants({{"integrations:read", false}}), {}), QList<S>{});
  EXPECT_EQ(messagingSectionsFor(grants({}), {"system.settings:read"}), QList<S>{S::esim});
}

class MessagingServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grant(allGrants());
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(waitUntil([&] { return !container.read(types::permissionsProvider).isEmpty(); }));
    server.clearRequests();
  }
  tarn::test::DevServerProcess server;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  std::unique_ptr<core::AccountServices> services = std::make_unique<core::AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  platform::ProviderContainer container{{core::accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get())}};

  std::shared_ptr<AdminMediaRepository> repo() { return container.read(adminMediaRepositoryProvider); }
  void grant(const QJsonArray& permissions) {
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  static QJsonObject g(const char* key, const char* reach) { return {{"key", key}, {"reach", reach}}; }
  QJsonArray allGrants() {
    return {g("integrations:read", "company"), g("messaging:read", "company"), g("system.settings:read", "system")};
  }
  QString queryOf(const QString& path) {
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == path) return r.toObject().value("query").toString();
    return QStringLiteral("<none>");
  }
  int count(const QString& path) {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == path) ++n;
    return n;
  }
  template <typename T>
  core::ApiError failureOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const core::ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "no failure";
    return {};
  }
};

TEST_F(MessagingServerTest, NumbersStopAfterFivePages) {
  const QList<SmsNumberRow> few = runTask(repo()->fetchSmsNumbers());
  ASSERT_EQ(few.size(), 3);
  EXPECT_EQ(few.at(0), (SmsNumberRow{"n-main", "+14155550100", true, "queue", QStringLiteral("Main line")}));
  EXPECT_FALSE(few.at(2).enabled);
  EXPECT_EQ(queryOf("/api/v1/sms/numbers"), "limit=200");
  server.clearRequests();
  server.setState({{"sms.extra_numbers", 1200}});
  const QList<SmsNumberRow> many = runTask(repo()->fetchSmsNumbers());
  EXPECT_EQ(many.size(), 1000);
  EXPECT_EQ(count("/api/v1/sms/numbers"), 5);
  // A failure on a later page fails the whole list.
  server.addFault(
      {{"method", "GET"}, {"path", "/api/v1/sms/numbers"}, {"mode", "fail"}, {"status", 503}, {"count", 1}});
  EXPECT_EQ(failureOf(repo()->fetchSmsNumbers()).status, 503);
}

TEST_F(MessagingServerTest, UsageAndCapsNeedTheirGrants) {
  grant({g("integrations:read", "company")});
  const QList<SmsCapRow> caps = runTask(repo()->fetchSmsCaps());
  ASSERT_EQ(caps.size(), 3);
  EXPECT_EQ(caps.at(0), (SmsCapRow{"cap-company", "company", "month", "outbound", 9200, 10000}));
  EXPECT_EQ(failureOf(repo()->fetchSmsUsage()).status, 403);
  grant(allGrants());
  const SmsUsageView usage = runTask(repo()->fetchSmsUsage());
  EXPECT_EQ(usage.currency, "usd");
  EXPECT_EQ(usage.lines.size(), 2);
  EXPECT_GT(usage.total.costMicros, 0);
  EXPECT_EQ(queryOf("/api/v1/sms/usage/report"), "");
  // A reply that lacks a required key does not read.
  server.setState({{"sms.usage", QJsonObject{{"from", "a"}, {"to", "b"}}}});
  EXPECT_FALSE(failureOf(repo()->fetchSmsUsage()).unreachable);
  server.setState({{"sms.caps", QJsonArray{QJsonObject{{"id", "x"}, {"used", "many"}}}}});
  EXPECT_NO_THROW(failureOf(repo()->fetchSmsCaps()));
}

TEST_F(MessagingServerTest, EsimOrdersFromBothSources) {
  const QList<EsimOrderRow> rows = runTask(repo()->fetchEsimOrders());
  QStringList ids;
  for (const EsimOrderRow& r : rows) ids.append(r.id);
  // Newest first, the two sources interleaved.
  EXPECT_EQ(ids, (QStringList{"ims-1", "gl-1", "ims-3", "gl-2", "ims-2", "gl-3"}));
  EXPECT_TRUE(rows.at(4).refunded);
  EXPECT_FALSE(rows.at(1).refunded);
  EXPECT_EQ(rows.at(1).error, QStringLiteral("The supplier has no stock for this pack."));

  // One source failing leaves the other's rows; both failing gives the IMS source's error.
  server.addFault(
      {{"method", "GET"}, {"path", "/api/v1/system/ims/esim/orders"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  EXPECT_EQ(runTask(repo()->fetchEsimOrders()).size(), 3);
  server.addFault(
      {{"method", "GET"}, {"path", "/api/v1/system/gesim/orders"}, {"mode", "fail"}, {"status", 502}, {"count", 1}});
  EXPECT_EQ(runTask(repo()->fetchEsimOrders()).size(), 3);
  server.addFault(
      {{"method", "GET"}, {"path", "/api/v1/system/ims/esim/orders"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  server.addFault(
      {{"method", "GET"}, {"path", "/api/v1/system/gesim/orders"}, {"mode", "fail"}, {"status", 502}, {"count", 1}});
  EXPECT_EQ(failureOf(repo()->fetchEsimOrders()).status, 500);

  // Without the system grant both are refused.
  grant({g("integrations:read", "company")});
  EXPECT_EQ(failureOf(repo()->fetchEsimOrders()).status, 403);
  grant(allGrants());

  // Pages of one are followed; a page whose cursor is empty ends the walk.
  server.clearRequests();
  server.setState({{"esim.page_size", 1}});
  EXPECT_EQ(runTask(repo()->fetchEsimOrders()).size(), 6);
  EXPECT_EQ(count("/api/v1/system/ims/esim/orders"), 3);
  server.setState({{"esim.last_cursor", ""}});
  server.clearRequests();
  EXPECT_EQ(runTask(repo()->fetchEsimOrders()).size(), 6);
  EXPECT_EQ(count("/api/v1/system/ims/esim/orders"), 3);
  EXPECT_EQ(count("/api/v1/system/gesim/orders"), 3);
}

TEST_F(MessagingServerTest, RefreshLoadsEverySectionAgain) {
  AdminMessagingScreenState st;
  st.setContainer(&container);
  st.start(QStringLiteral("en-US"));
  auto phases = [&] {
    QStringList out;
    for (const MessagingSectionRow& s : st.sections().items()) out.append(s.key + ":" + s.phase);
    return out;
  };
  ASSERT_TRUE(waitUntil([&] {
    return phases() == QStringList{"numbers-0:data", "usage-0:data", "caps-0:data", "esim-0:data"};
  })) << phases().join(' ').toStdString();
  EXPECT_EQ(st.sections().at(3).tone, "danger");
  EXPECT_EQ(st.sections().at(2).tone, "warning");

  server.clearRequests();
  server.addFault({{"method", "GET"}, {"path", "/api/v1/sms/caps"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  st.refresh();
  ASSERT_TRUE(waitUntil([&] {
    return phases() == QStringList{"numbers-1:data", "usage-1:data", "caps-1:error", "esim-1:data"};
  })) << phases().join(' ').toStdString();
  EXPECT_EQ(count("/api/v1/sms/numbers"), 1);
  EXPECT_EQ(count("/api/v1/sms/usage/report"), 1);
  EXPECT_EQ(st.sections().at(2).errorKey, adminErrorKey(core::ApiError({}, 500, false)));
  EXPECT_EQ(st.sections().at(2).tone, "neutral");
}

TEST_F(MessagingServerTest, EveryFaultIsOneErrorOfItsSection) {
  struct Case {
    const char* name;
    QJsonObject fault;          // on GET /api/v1/sms/caps
    std::optional<int> status;  // none: no reply arrived
  };
  const Case cases[] = {
      {"5xx", {{"mode", "fail"}, {"status", 502}}, 502},
      {"403", {{"mode", "fail"}, {"status", 403}}, 403},
      {"412", {{"mode", "fail"}, {"status", 412}}, 412},
      {"drop", {{"mode", "drop"}, {"count", 5}}, std::nullopt},  // its retry dropped too
  };
  for (const Case& c : cases) {
    QJsonObject fault = c.fault;
    fault.insert("method", "GET");
    fault.insert("path", "/api/v1/sms/caps");
    if (!fault.contains("count")) fault.insert("count", 1);
    server.addFault(fault);
    SCOPED_TRACE(c.name);
    const core::ApiError e = failureOf(repo()->fetchSmsCaps());
    EXPECT_EQ(e.status, c.status) << c.name;
    EXPECT_FALSE(adminErrorKey(e).isEmpty()) << c.name;
  }
}
