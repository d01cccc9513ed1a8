// The console's logs and call history: the label, title, cause, window and call rules as tables,
// the period start across a DST change, and the audit log and call history pages against the
// stand-in (10,000 entries page by page, failures only on every page, a period changed
// mid-load, the search pause, the filters as sent, the faults), with a call's SIP trace.
#include "app/admin/people/calls/admin_call_history_state.h"
#include "app/admin/people/logs/admin_logs_state.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <ctime>

using namespace tarn;
using namespace tarn::admin;
using namespace tarn::core;
using tarn::test::runTask;
using tarn::test::waitUntil;

TEST(AuditActionLabel, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"user.password_reset", "User · password reset"},
      {"auth.login.mfa_failed", "Auth · login.mfa failed"},
      {"bulk_import", "bulk import"},
      {".hidden_thing", " · hidden thing"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(auditActionLabel(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  EXPECT_EQ(auditActorKey("service"), "actor_other");
  EXPECT_EQ(auditActorKey("api_key"), "actor_api_key");
  EXPECT_EQ(auditOutcomeKey("error"), "audit_outcome_failure");
  EXPECT_EQ(auditOutcomeKey("denied"), "audit_outcome_denied");
  EXPECT_EQ(auditValueText(QJsonValue()), "null");
  EXPECT_EQ(auditValueText(QJsonObject{{"a", 1}}), "{\"a\":1}");
  EXPECT_EQ(auditValueText(2), "2");
}

TEST(SipEventTitleAndCause, Tables) {
  struct Case {
    const char* method;
    const char* direction;
    qint64 status;
    const char* reason;
    const char* title;
  };
  const Case titles[] = {{"INVITE", "out", 200, "OK", "INVITE → 200 OK"},
                         {"INVITE", "in", 0, "", "INVITE ← …"},
                         {"BYE", "out", 0, "", "BYE → …"},
                         {"REGISTER", "other", 401, "Unauthorized", "REGISTER ← 401 Unauthorized"}};
  for (const Case& c : titles) {
    SipEventRow e;
    e.method = c.method;
    e.direction = c.direction;
    e.status = c.status;
    e.reason = c.reason;
    EXPECT_EQ(sipEventTitle(e), QString::fromUtf8(c.title));
  }
  const InsightLookup text = [](const QString& key, const QVariantMap& args) {
    return args.isEmpty() ? key : key + u'(' + args.value("code").toString() + u')';
  };
  const std::pair<const char*, const char*> causes[] = {
      {"callee_rejected_603", "cause_callee_rejected(603)"},
      {"callee_rejected", "cause_callee_rejected()"},
      {"callee_rejected603", "cause_callee_rejected(603)"},
      {"callee_busy", "cause_callee_busy"},
      {"trunk_down", "cause_trunk_down"},
      {"route_loop", "route loop"},
  };
  for (const auto& [code, out] : causes) EXPECT_EQ(sipCauseText(text, QString::fromUtf8(code)), QString::fromUtf8(out));
}

TEST(SipTraceWindow, Table) {
  const QDateTime start(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
  struct Case {
    std::optional<QDateTime> end;
    QDateTime from;
    QDateTime to;
  };
  const Case cases[] = {
      {std::nullopt, start.addSecs(-120), start.addSecs(120)},
      {start.addSecs(600), start.addSecs(-120), start.addSecs(720)},
      {start.addSecs(30 * 3600), start.addSecs(-120), start.addSecs(-120 + 23 * 3600)},
  };
  for (const Case& c : cases) {
    const auto [from, to] = sipTraceWindow({"c:1,2", start, c.end});
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
  }
  EXPECT_EQ(
      sipTraceFilters({"c:1,2", start, std::nullopt}),
      (QStringList{"pbx_call_id:eq:c:1,2", "ts:gte:2026-03-01T09:58:00.000Z", "ts:lte:2026-03-01T10:02:00.000Z"}));
}

TEST(AdminCallRules, AnsweredFailedAndLabels) {
  struct Case {
    const char* disposition;
    bool answerTime;
    const char* rejectReason;
    qint64 sip;
    const char* result;
  };
  const Case cases[] = {
      {"answered", false, nullptr, 200, "answered"},
      {"no_answer", true, nullptr, 200, "answered"},  // an answer time counts
      {"no_answer", false, nullptr, 503, "failed"},
      {"no_answer", false, nullptr, 487, "missed"},
      {"failed", true, nullptr, 200, "failed"},
      {"answered", true, "blocked_by_admin", 200, "failed"},
      {"busy", false, "", 486, "missed"},
  };
  for (const Case& c : cases) {
    AdminCallRow r;
    r.disposition = c.disposition;
    if (c.answerTime) r.answerTime = QDateTime::currentDateTimeUtc();
    if (c.rejectReason) r.rejectReason = QString::fromUtf8(c.rejectReason);
    r.sipFinalCode = c.sip;
    EXPECT_EQ(adminCallResultOf(r), QLatin1String(c.result)) << c.disposition << " " << c.sip;
  }
  AdminCallRow named;
  named.caller = "+4930";
  named.callerName = "   ";
  EXPECT_EQ(adminCallerLabel(named), "+4930");
  named.callerName = " Ann ";
  EXPECT_EQ(adminCallerLabel(named), " Ann  (+4930)");
}

TEST(AdminFilters, PeriodStartAcrossTheDstChange) {
  const QByteArray before = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  // 31 March 10:00 local (summer time since the 29th): midnight of the 31st is 22:00 UTC on the
  // 30th; six times 24 hours before that is 22:00 UTC on the 24th.
  const QDateTime now(QDate(2026, 3, 31), QTime(10, 0), Qt::LocalTime);
  EXPECT_EQ(auditFilters({AdminPeriod::week, "  Login ", false}, now),
            (QStringList{"ts:gte:2026-03-24T22:00:00.000Z", "action:contains:login"}));
  EXPECT_EQ(auditFilters({AdminPeriod::today, "   ", true}, now), QStringList{"ts:gte:2026-03-30T22:00:00.000Z"});
  EXPECT_EQ(adminFilterTime(adminPeriodStart(AdminPeriod::month, now)), "2026-03-01T22:00:00.000Z");
  AdminCallQuery q;
  q.result = AdminCallResult::missed;
  q.direction = AdminCallDirection::inbound;
  q.number = "  +49 30 ";
  EXPECT_EQ(adminCallFilters(q, now),
            (QStringList{"start_time:gte:2026-03-24T22:00:00.000Z", "direction:eq:inbound",
                         "disposition:in:missed,no_answer,busy,voicemail", "number:contains:+49 30"}));
  q = {};
  q.result = AdminCallResult::failed;
  EXPECT_EQ(adminCallFilters(q, now).last(), "disposition:in:failed,rejected");
  if (before.isEmpty())
    qunsetenv("TZ");
  else
    qputenv("TZ", before);
  tzset();
}

namespace {

QJsonObject grant(const char* key) { return {{"key", key}, {"reach", "company"}}; }

class AdminLogsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    grants({grant("audit:read"), grant("call_history:read")});
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(auth::hasUserSession(controller->state()));
    ASSERT_TRUE(waitUntil([&] { return !container.read(types::permissionsProvider).isEmpty(); }));
  }
  void grants(const QJsonArray& permissions) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  // The filters of the requests to `path`, in order.
  QList<QStringList> sentFilters(const QString& path) {
    QList<QStringList> out;
    for (const QJsonValue& v : server.requests()) {
      if (v["path"].toString() != path) continue;
      out.append(QUrlQuery(v["query"].toString()).allQueryItemValues("filter", QUrl::FullyDecoded));
    }
    return out;
  }
  int requestsTo(const QString& path) { return sentFilters(path).size(); }
  // A round trip on the pages' client after a step: what the step asked has had its answer, and
  // once nothing is due that answer has been taken in. Held as long as an earlier held reply,
  // the stand-in answers it after that one.
  void roundTrip(int heldMs = 0) {
    if (heldMs > 0)
      server.addFault(
          QJsonObject{{"method", "GET"}, {"path", "/api/v1/version"}, {"mode", "delay"}, {"delay_ms", heldMs}});
    const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
    runTask(api->httpClient()->request(QStringLiteral("GET"), api->baseUrl() + QStringLiteral("/api/v1/version")));
    tarn::test::drainEvents();
  }
  template <typename S>
  void attach(S& state) {
    state.setContainer(&container);
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get())}};
};

}  // namespace

TEST_F(AdminLogsServer, TenThousandAuditEntriesPageByPage) {
  server.setState(QJsonObject{{"admin.audit_generated", 10000}});
  AuditLogState page;
  attach(page);
  page.start();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "list"; }));
  EXPECT_EQ(page.rows().size(), 50);
  EXPECT_EQ(page.rows().at(0).title, "User · update");
  // An entry's sheet is read from the listed record; an id not listed opens none.
  const AuditDetail first = page.detail(page.rows().at(0).id);
  EXPECT_TRUE(first.found);
  EXPECT_EQ(first.title, "User · update");
  EXPECT_FALSE(first.lines.isEmpty());
  EXPECT_EQ(page.detail("nope"), AuditDetail{});
  QSignalSpy inserted(page.rowsObject(), SIGNAL(rowsInserted(QModelIndex, int, int)));
  QSignalSpy reset(page.rowsObject(), SIGNAL(modelReset()));
  while (page.hasMore()) {
    const int before = page.rows().size();
    runTask(page.loadMoreTask());
    ASSERT_EQ(page.rows().size(), before + 50);
  }
  EXPECT_EQ(page.rows().size(), 10000);
  EXPECT_EQ(inserted.size(), 199);  // each page only appended
  EXPECT_EQ(reset.size(), 0);
}

TEST_F(AdminLogsServer, FailuresOnlyFiltersEveryPageOnTheClient) {
  server.setState(QJsonObject{{"admin.audit_generated", 120}});
  AuditLogState page;
  attach(page);
  page.start();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "list"; }));
  page.toggleFailures();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "list" && page.rows().size() < 50; }));
  EXPECT_EQ(page.rows().size(), 7);  // every seventh of the first 50 failed
  EXPECT_TRUE(page.hasMore());
  runTask(page.loadMoreTask());
  for (const AuditRowView& r : page.rows().items()) EXPECT_TRUE(r.failed);
  // The server was asked the same both times: the flag never reaches it.
  const QList<QStringList> sent = sentFilters("/api/v1/audit-log");
  ASSERT_GE(sent.size(), 3);
  EXPECT_EQ(sent[0], sent[1]);
}

TEST_F(AdminLogsServer, APeriodChangedMidLoadShowsOnlyTheNewerReply) {
  AuditLogState page;
  attach(page);
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/audit-log"}, {"mode", "delay"}, {"delay_ms", 800}});
  page.start();
  page.choosePeriod("today");
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "list"; }));
  // Today holds the three recent entries only; the older week reply arrives later and is dropped.
  EXPECT_EQ(page.rows().size(), 3);
  roundTrip(800);
  EXPECT_EQ(page.rows().size(), 3);
  EXPECT_EQ(page.period(), "today");
}

TEST_F(AdminLogsServer, TheSearchWaitsFourHundredMilliseconds) {
  platform::FakeClock clock(QDateTime::currentDateTime());
  platform::ProviderContainer scoped{{accountServicesProvider.overrideWithValue(services.get()),
                                      auth::authControllerProvider.overrideWithValue(controller.get()),
                                      core::timersProvider.overrideWithValue(&clock)}};
  AuditLogState page;
  page.setContainer(&scoped);
  page.start();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "list"; }));
  server.clearRequests();
  page.typeSearch("p");
  clock.advance(std::chrono::milliseconds(300));
  page.typeSearch("pa");
  clock.advance(std::chrono::milliseconds(300));
  page.typeSearch("  PASS ");
  clock.advance(std::chrono::milliseconds(399));
  EXPECT_EQ(requestsTo("/api/v1/audit-log"), 0);
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/audit-log") == 1 && page.phase() == "list"; }));
  EXPECT_EQ(sentFilters("/api/v1/audit-log")[0].last(), "action:contains:pass");
  EXPECT_EQ(page.rows().size(), 1);
}

TEST_F(AdminLogsServer, FaultsKeepWhatWasShown) {
  struct Case {
    QJsonObject fault;
    QJsonObject state;
    const char* errorKey;
  };
  const Case cases[] = {
      {{{"mode", "fail"}, {"status", 500}}, {}, "app.admin.err_generic"},
      {{{"mode", "drop"}}, {}, ""},
      {{}, {{"admin.logs_broken", "audit"}}, ""},
      {{{"mode", "fail"}, {"status", 404}, {"body", QJsonObject{{"code", "VELK-ROUTE-NOT-FOUND"}}}},
       {},
       "app.compat.needs_update"},
  };
  for (const Case& c : cases) {
    if (!c.fault.isEmpty()) {
      QJsonObject f = c.fault;
      f.insert("method", "GET");
      f.insert("path", "/api/v1/audit-log");
      f.insert("count", 3);  // a dropped GET may be sent again
      server.addFault(f);
    }
    if (!c.state.isEmpty()) server.setState(c.state);
    AuditLogState page;
    attach(page);
    page.start();
    ASSERT_TRUE(waitUntil([&] { return page.phase() == "error"; })) << c.fault["mode"].toString().toStdString();
    if (*c.errorKey) {
      EXPECT_EQ(page.errorKey(), QLatin1String(c.errorKey));
    }
    server.setState(QJsonObject{{"admin.logs_broken", ""}});
    // Retried until the faults are used up.
    ASSERT_TRUE(waitUntil([&] {
      if (page.phase() == "error") page.reload();
      return page.phase() == "list";
    }));
  }
  // A failed next page: one toast, the rows and the cursor stay.
  server.setState(QJsonObject{{"admin.audit_generated", 80}});
  AuditLogState page;
  attach(page);
  page.start();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "list"; }));
  QSignalSpy toasts(&page, &AuditLogState::toast);
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/audit-log"}, {"mode", "fail"}, {"status", 503}});
  runTask(page.loadMoreTask());
  EXPECT_EQ(toasts.size(), 1);
  EXPECT_EQ(page.rows().size(), 50);
  EXPECT_TRUE(page.hasMore());
  EXPECT_FALSE(page.loadingMore());
  // Without the scope on the server: the forbidden text.
  grants({});
  page.reload();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "error"; }));
  EXPECT_EQ(page.errorKey(), "app.admin.err_forbidden");
}

TEST_F(AdminLogsServer, CallHistoryFiltersPagingAndTheSipTrace) {
  AdminCallHistoryState history;
  attach(history);
  history.start();
  ASSERT_TRUE(waitUntil([&] { return history.phase() == "list"; }));
  EXPECT_FALSE(history.filtersMarked());
  ASSERT_EQ(history.rows().size(), 2);  // the third call is older than a week
  const AdminCallRowView failed = history.rows().at(1);
  EXPECT_EQ(failed.title, "201 → +4930999888");  // a name of blanks shows the number only
  EXPECT_TRUE(failed.subtitle.endsWith(" · SIP 503"));
  EXPECT_EQ(failed.result, "failed");
  EXPECT_EQ(history.rows().at(0).icon, "incoming");
  EXPECT_EQ(sentFilters("/api/v1/cdr")[0].size(), 1);

  history.chooseResult("missed");
  ASSERT_TRUE(waitUntil([&] { return history.phase() == "empty"; }));
  EXPECT_EQ(sentFilters("/api/v1/cdr").last().last(), "disposition:in:missed,no_answer,busy,voicemail");
  EXPECT_FALSE(history.hasMore());
  history.chooseResult("all");
  history.choosePeriod("month");
  ASSERT_TRUE(waitUntil([&] { return history.phase() == "list" && history.rows().size() == 3; }));
  EXPECT_TRUE(history.filtersMarked());
  EXPECT_EQ(sentFilters("/api/v1/cdr").last().size(), 1);

  // A number's "+" reaches the server encoded, not as a blank.
  server.clearRequests();
  history.typeSearch(" +49 30 ");
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/cdr") == 1 && history.phase() != "loading"; }));
  EXPECT_TRUE(server.requests()[0].toObject()["query"].toString().contains("filter=number%3Acontains%3A%2B49%2030"))
      << server.requests()[0].toObject()["query"].toString().toStdString();
  history.typeSearch("");
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/cdr") == 2 && history.phase() == "list"; }));

  // The detail of the answered call with its trace.
  AdminCallDetailState detail;
  attach(detail);
  ASSERT_TRUE(detail.open(&history, "cdr-1"));
  EXPECT_EQ(detail.header(), "Alina Berg (+4930111222) → 201");
  ASSERT_TRUE(waitUntil([&] { return detail.sipPhase() == "list"; }));
  ASSERT_EQ(detail.events().size(), 2);
  EXPECT_EQ(detail.events().at(0).title, "INVITE → 486 Busy Here");
  EXPECT_TRUE(detail.events().at(0).danger);
  EXPECT_EQ(detail.events().at(0).velkCause, "callee_busy");
  EXPECT_FALSE(detail.events().at(1).danger);
  const QStringList traceFilters = sentFilters("/api/v1/logs/sip").last();
  EXPECT_EQ(traceFilters[0], "pbx_call_id:eq:cdr-1");
  SipEventDetailState event;
  attach(event);
  detail.openEvent(&event, "sip-1");
  ASSERT_TRUE(waitUntil([&] { return event.phase() == "loaded"; }));
  const QList<SipMessageRow> messages = event.messages();
  ASSERT_EQ(messages.size(), 3);
  EXPECT_EQ(messages[0].startLine, "INVITE sip:+493012345@trunk SIP/2.0");
  EXPECT_TRUE(messages[0].outgoing);
  EXPECT_EQ(messages[0].headerLines, "Via: SIP/2.0/UDP 192.0.2.40;branch=z9hG4bK1\nCSeq: 1 INVITE");
  EXPECT_FALSE(messages[1].danger);
  EXPECT_TRUE(messages[2].danger);
  EXPECT_EQ(messages[2].body, "");
  EXPECT_EQ(event.peerLine(), "192.0.2.40:5060 · Velk/1.0");

  // The second call's trace has no velk cause: its failed event shows the plain cause.
  ASSERT_TRUE(detail.open(&history, "cdr-2"));
  ASSERT_TRUE(waitUntil([&] { return detail.sipPhase() == "list"; }));
  EXPECT_EQ(detail.events().at(0).causeLine, "busy_here");

  // Without "audit:read" the section says so and asks nothing.
  grants({grant("call_history:read")});
  container.invalidate(types::permissionsProvider);
  ASSERT_TRUE(waitUntil([&] {
    return !container.read(types::permissionsProvider).has("audit:read") &&
           !container.read(types::permissionsProvider).isEmpty();
  }));
  server.clearRequests();
  AdminCallDetailState hidden;
  attach(hidden);
  ASSERT_TRUE(hidden.open(&history, "cdr-1"));
  EXPECT_EQ(hidden.sipPhase(), "hidden");
  roundTrip();
  EXPECT_EQ(requestsTo("/api/v1/logs/sip"), 0);
}

TEST_F(AdminLogsServer, TenThousandCallRecordsAndAFailedTrace) {
  server.setState(QJsonObject{{"admin.cdr_generated", 10000}});
  AdminCallHistoryState history;
  attach(history);
  history.start();
  ASSERT_TRUE(waitUntil([&] { return history.phase() == "list"; }));
  int pages = 1;
  while (history.hasMore()) {
    runTask(history.loadMoreTask());
    ++pages;
  }
  EXPECT_EQ(history.rows().size(), 10000);
  EXPECT_EQ(pages, 200);
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/logs/sip"}, {"mode", "fail"}, {"status", 500}});
  AdminCallDetailState detail;
  attach(detail);
  ASSERT_TRUE(detail.open(&history, "cdr-g00001"));
  ASSERT_TRUE(waitUntil([&] { return detail.sipPhase() == "error"; }));
  EXPECT_EQ(detail.sipErrorKey(), "app.admin.err_generic");
  EXPECT_FALSE(detail.fields().isEmpty());
}
