// Live calls, online users and server updates: the clocks, titles, error texts, presence texts,
// build versions, note marks and upgrade rules as tables; live calls and updates against the
// stand-in on the fake clock (the 5 s reload and 1 s tick, a kept list through a failed reload,
// hang-up after the confirmation, a failed action without success, the too-old server, the
// upgrade's phases through the restart, and no poll after the page closed).
#include "app/admin/people/calls/admin_live_calls_state.h"
#include "app/admin/people/calls/admin_online_state.h"
#include "app/admin/people/upgrades/admin_updates_state.h"
#include "app/admin/routing/call_console_repository.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/history/call_age.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using namespace tarn::core;
using namespace std::chrono_literals;
using tarn::test::runTask;
using tarn::test::waitUntil;

TEST(LiveCallRules, ClocksTitlesAndErrorTexts) {
  // Ages are in milliseconds, and the hour part appears only once there is one: 3'725'000 ms is
  // 3725 s, or 1 h 2 min 5 s, so "1:02:05", while 3'599'000 stays "59:59". A start in the future
  // gives a negative age, which is held at "0:00".
  const std::pair<qint64, const char*> ages[] = {
      {0, "0:00"},     {75'000, "1:15"}, {3'599'000, "59:59"}, {3'660'000, "1:01:00"}, {3'725'000, "1:02:05"},
      {-4'000, "0:00"}};
  for (const auto& [ms, text] : ages) EXPECT_EQ(formatCallAge(ms), QLatin1String(text)) << ms;

  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Each call gets a made-up direction and the state "early_media", so the checks below also show
  // the fallbacks: the "internal" icon and the ringing text.
  auto call = [&](QList<LiveCallPartyRecord> parties, const char* started = "2026-12-28T10:00:00Z") {
    LiveCallRecord r;
    r.callId = "c";
    r.direction = "sideways";
    r.state = "early_media";
    r.startedAt = QLatin1String(started);
    r.participants = std::move(parties);
    return liveCallRow(r, now);
  };
  auto party = [](const char* number, const char* role, std::optional<QString> name = {}, bool trunk = false) {
    LiveCallPartyRecord p;
    p.number = number;
    p.role = role;
    p.name = name;
    if (trunk) p.trunkId = "t1";
    return p;
  };
  // With no participants the caller's side is empty and the callee's side is an ellipsis; the
  // arrow stays.
  EXPECT_EQ(liveCallRowView(call({}), now, false, false).title, " → …");
  EXPECT_EQ(liveCallRowView(call({party("201", "caller", "  Ann ")}), now, false, false).title, "Ann → …");
  // The callee is listed first, so the title comes out right only if the sides are chosen by role
  // and not by position. The callee has no name and shows its number instead.
  const LiveCallRow mixed = call({party("+4930", "callee", std::nullopt, true), party("202", "caller", "Ben")});
  const LiveCallRowView v = liveCallRowView(mixed, now, false, false);
  EXPECT_EQ(v.title, "Ben → +4930");
  EXPECT_EQ(v.icon, "internal");
  EXPECT_EQ(v.stateKey, "calls_state_ringing");
  EXPECT_TRUE(v.trunk);
  // One party with a trunk is enough to pass the trunk filter and to be kept out of the internal
  // one, even though the icon is "internal". The search finds "ben" in the name "Ben" and "4930"
  // inside the number.
  EXPECT_TRUE(passesLiveCallFilter(mixed, AdminCallFilter::trunk, "ben"));
  EXPECT_FALSE(passesLiveCallFilter(mixed, AdminCallFilter::internal, ""));
  EXPECT_TRUE(passesLiveCallFilter(mixed, AdminCallFilter::all, "4930"));
  // A start that does not parse is the time of the load: its clock starts at zero.
  const LiveCallRow odd = call({}, "yesterday");
  EXPECT_EQ(odd.startedAt, now);
  EXPECT_EQ(liveCallClock(odd, now.addSecs(3)), "0:03");

  struct ErrorCase {
    core::ApiError error;
    const char* key;
  };
  // A known code wins over the status: the engine code with a 400 still gives the engine text.
  // With an empty code the status decides, and 503 and 502 give different texts. With no status
  // either, the last flag separates offline from any other failure.
  const ErrorCase errors[] = {
      {{"VELK-CALL-ENGINE-UNAVAILABLE", 500, false}, "app.admin.calls_failed_engine"},
      {{"VELK-SUP-ENGINE-UNAVAILABLE", 400, false}, "app.admin.calls_failed_engine"},
      {{"VELK-API-NOT-CONFIGURED", 500, false}, "app.admin.calls_failed_not_set_up"},
      {{"VELK-ROUTE-NOT-FOUND", 404, false}, "app.compat.needs_update"},
      {{"", 405, false}, "app.compat.needs_update"},
      {{"", 401, false}, "app.admin.calls_failed_forbidden"},
      {{"", 403, false}, "app.admin.calls_failed_forbidden"},
      {{"", 503, false}, "app.admin.calls_failed_engine"},
      {{"", 502, false}, "app.admin.calls_failed_server"},
      {{"", std::nullopt, true}, "app.admin.calls_failed_offline"},
      {{"", 409, false}, "app.admin.calls_failed_other"},
      {{"", std::nullopt, false}, "app.admin.calls_failed_other"},
  };
  for (const ErrorCase& c : errors) EXPECT_EQ(liveCallsErrorKey(c.error), QLatin1String(c.key)) << c.key;
}

TEST(OnlineRules, PresenceTextsAndFilters) {
  using contacts::DirectoryPresence;
  using contacts::PresenceStatus;
  // The two flags are the call and the mobile device, in that order: {true, true} reads as on a
  // call, {false, true} as available on mobile.
  DirectoryPresence mobileOnCall{PresenceStatus::available, true, true, {}, {}};
  DirectoryPresence mobile{PresenceStatus::available, false, true, {}, {}};
  DirectoryPresence dnd{PresenceStatus::doNotDisturb, false, false, {}, {}};
  DirectoryPresence off{PresenceStatus::offline, false, false, {}, {}};
  EXPECT_EQ(onlinePresenceKey(nullptr), "app.team.status.offline");
  EXPECT_EQ(onlinePresenceKey(&mobileOnCall), "app.team.on_call");  // the call comes first
  EXPECT_EQ(onlinePresenceKey(&mobile), "app.team.status.available_mobile");
  EXPECT_EQ(onlinePresenceKey(&dnd), "app.team.status.doNotDisturb");
  struct Case {
    const DirectoryPresence* p;
    bool online, onCall, offline;
  };
  // Online here means any known status but offline, so do not disturb counts as online, and an
  // entry without a presence counts as offline.
  const Case cases[] = {{nullptr, false, false, true},
                        {&mobileOnCall, true, true, false},
                        {&dnd, true, false, false},
                        {&off, false, false, true}};
  for (const Case& c : cases) {
    EXPECT_TRUE(passesOnlineFilter(OnlineFilter::all, c.p));
    EXPECT_EQ(passesOnlineFilter(OnlineFilter::online, c.p), c.online);
    EXPECT_EQ(passesOnlineFilter(OnlineFilter::onCall, c.p), c.onCall);
    EXPECT_EQ(passesOnlineFilter(OnlineFilter::offline, c.p), c.offline);
  }
  contacts::DirectoryEntry alina;
  alina.name = "Alina Berg";
  alina.extension = "1203";
  // The query is trimmed and lowered before the call, so "  ALI " arrives as "ali". The extension
  // matches in the middle too: "20" is found in "1203".
  EXPECT_TRUE(passesOnlineSearch(alina, QStringLiteral("  ALI ").trimmed().toLower()));
  EXPECT_TRUE(passesOnlineSearch(alina, "20"));
  EXPECT_FALSE(passesOnlineSearch(alina, "bob"));
}

TEST(UpgradeRules, VersionsMarksAndBusy) {
  // The build text is the version, a plus, a UTC time of 14 digits, a dot and the commit:
  // 20261201120000 is 1 December 2026, 12:00:00.
  const BuildVersion b = parseBuildVersion("1.4.2+20261201120000.abc123f");
  EXPECT_EQ(b.version, "1.4.2");
  EXPECT_EQ(b.commit, QStringLiteral("abc123f"));
  EXPECT_EQ(b.built, QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
  // A text that does not fit the whole pattern is kept uncut as the version, with no commit and no
  // time. The cases are a missing build part, a time that is too short, a commit in upper case and
  // a second plus.
  for (const char* plain : {"1.4.2", "1.4+2026.abc", "1.4.2+20261201120000.ABC1", "a+b+20261201120000.abcd"})
    EXPECT_EQ(parseBuildVersion(plain), (BuildVersion{QLatin1String(plain), std::nullopt, std::nullopt})) << plain;

  // Flattens each span to "kind=text", so that a whole note compares as one list and a failure
  // prints readably.
  auto spans = [](const char* text) {
    QStringList out;
    for (const QVariant& v : releaseNoteSpans(QString::fromUtf8(text)))
      out.append(v.toMap()["kind"].toString() + u'=' + v.toMap()["text"].toString());
    return out;
  };
  EXPECT_EQ(spans("Run `velk doctor` **now** please"),
            (QStringList{"plain=Run ", "code=velk doctor", "plain= ", "bold=now", "plain= please"}));
  // Bold marks without a partner stay in the text as they were written.
  EXPECT_EQ(spans("a ** b"), QStringList{"plain=a ** b"});
  EXPECT_EQ(spans("**x**"), QStringList{"bold=x"});

  // The same status is changed step by step down to the install checks, so the order of these
  // lines matters.
  UpgradeStatus s;
  EXPECT_FALSE(isUpgradeBusy(std::nullopt));
  s.upgradePending = true;
  EXPECT_TRUE(isUpgradeBusy(s));
  s.upgradePending = false;
  // A pending rollback does not make an upgrade busy. The flag stays set from here on, and it is
  // what refuses the install below, where the running upgrade already has its result.
  s.rollbackPending = true;
  EXPECT_FALSE(isUpgradeBusy(s));
  s.upgrade = RunningUpgrade{};
  EXPECT_TRUE(isUpgradeBusy(s));
  s.upgrade->result = "done";
  EXPECT_FALSE(isUpgradeBusy(s));

  UpgradeCheck c;
  c.status = "available";
  c.canSelfUpgrade = true;
  c.latestVersion = "1.5.0";
  c.blockers = {"old backup"};
  EXPECT_TRUE(canInstallUpgrade(c, std::nullopt));  // blockers are only listed
  EXPECT_FALSE(canInstallUpgrade(c, s));            // a rollback is pending
  c.latestVersion = "";
  EXPECT_FALSE(canInstallUpgrade(c, std::nullopt));
  // Both errors carry 409, so the code alone decides. An unknown code gives an empty key and no
  // general error text.
  EXPECT_EQ(upgradeErrorKey({"VELK-UPGRADE-ROLLBACK-PENDING", 409, false}), "err_pending");
  EXPECT_EQ(upgradeErrorKey({"VELK-OTHER", 409, false}), "");
}

namespace {

QJsonObject grant(const char* key, const char* reach = "company") { return {{"key", key}, {"reach", reach}}; }

// GoogleTest builds a new fixture object for each test, so the grants, faults and clock position
// of one test do not carry over to the next.
class AdminCallsServer : public ::testing::Test {
 protected:
  // The grants go in before the sign-in, so that the rights loaded for the session already hold
  // them. They arrive after the sign-in has ended, and the last wait keeps a test from opening a
  // page without rights. A fatal failure here skips the test body.
  void SetUp() override {
    grants({grant("calls:control"), grant("queues:monitor"), grant("system.operations:write", "system")});
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(auth::hasUserSession(controller->state()));
    ASSERT_TRUE(waitUntil([&] { return !container.read(types::permissionsProvider).isEmpty(); }));
  }
  // The company asks for no step-up here: the confirmation alone lets an action go.
  void grants(const QJsonArray& permissions) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}},
                                {"step_up.policy", QJsonObject{{"required", false}, {"window_secs", 300}}}});
  }
  // Counts what the server has logged since the last clearRequests(); each comparison adds 0 or 1.
  int requestsTo(const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests()) n += v["path"].toString() == path;
    return n;
  }
  // A round trip on the pages' client after a step: what the step asked has had its answer, and
  // once nothing is due that answer has been taken in.
  static constexpr const char* kRoundTrip = "/api/v1/version";
  // This leaves a request of its own in the server's log. A test that expects silence has to allow
  // for it by counting kRoundTrip.
  void roundTrip() {
    const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
    runTask(api->httpClient()->request(QStringLiteral("GET"), api->baseUrl() + QLatin1String(kRoundTrip)));
    tarn::test::drainEvents();
  }

  tarn::test::DevServerProcess server;
  // Starts at the real time, close to the start times the tests write for calls, and then moves
  // only by advance().
  platform::FakeClock clock{QDateTime::currentDateTime()};
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  // The overrides hold raw pointers to the services, the controller and the clock. Members are
  // destroyed in reverse order, so the container has to stay declared last to go before what it
  // points to.
  platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get()),
                                         core::clockProvider.overrideWithValue(&clock),
                                         core::timersProvider.overrideWithValue(&clock)}};
};

}  // namespace

TEST_F(AdminCallsServer, LiveCallsReloadTickAndKeepTheListThroughAFailure) {
  LiveCallsState page;
  page.setContainer(&container);
  page.start();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "list"; }));
  ASSERT_EQ(page.rows().size(), 3);
  EXPECT_EQ(page.rows().at(0).callId, "lc-3");  // oldest first
  // The queue calls nobody supervises: qc-11 has a supervisor; an unread panel gives none.
  CallConsoleRepository& repo = *container.read(callConsoleRepositoryProvider);
  EXPECT_EQ(runTask(repo.fetchMonitorableCallIds()), QSet<QString>{"qc/10"});
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/supervisor/panel"}, {"mode", "fail"}, {"status", 500}});
  EXPECT_TRUE(runTask(repo.fetchMonitorableCallIds()).isEmpty());
  EXPECT_EQ(page.count(), 3);
  const LiveCallRowView sos = page.rows().at(page.rows().indexOf("lc/2"));
  EXPECT_TRUE(sos.emergency);
  EXPECT_FALSE(sos.monitorable);
  const QString before = page.rows().at(page.rows().indexOf("lc-1")).clock;
  // One tick changes the clock text. This second also counts towards the reload: 1 s here and 4 s
  // below make the 5 s.
  clock.advance(1s);
  EXPECT_NE(page.rows().at(page.rows().indexOf("lc-1")).clock, before);
  // The 5 s reload; a failing one keeps the list and shows no error.
  server.clearRequests();
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/call-control/calls"}, {"mode", "fail"}, {"status", 500}});
  // The log was cleared and the fault set before the clock moves, so the one request counted is
  // the reload, and it is the one that fails. The round trip then lets the page take that failure
  // in before its phase is checked.
  clock.advance(4s);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/call-control/calls") == 1; }));
  roundTrip();
  EXPECT_EQ(page.phase(), "list");
  EXPECT_TRUE(page.errorKey().isEmpty());
  page.setFilter("trunk");
  EXPECT_EQ(page.phase(), "empty");
  EXPECT_EQ(page.count(), 3);  // counted before the filter
  page.setFilter("all");
  // The page trims the search and ignores its case: "  ADA " leaves only the call of Ada Lovelace.
  page.setSearch("  ADA ");
  ASSERT_EQ(page.rows().size(), 1);
  EXPECT_EQ(page.rows().at(0).callId, "lc-1");
}

TEST_F(AdminCallsServer, HangUpAfterTheConfirmationAndAFailedMonitorShowsNoSuccess) {
  LiveCallsState page;
  page.setContainer(&container);
  page.start();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "list"; }));
  QSignalSpy toasts(&page, &LiveCallsState::toast);
  // Cancelled: nothing is sent.
  page.hangUp("lc-1");
  ASSERT_TRUE(waitUntil([&] { return page.confirming(); }));
  EXPECT_EQ(page.confirmArgs()["from"].toString(), "Ada Lovelace");
  EXPECT_EQ(page.confirmArgs()["to"].toString(), "201");  // a blank name shows the number
  page.answerConfirm(false);
  // Gives a request sent by mistake the time to reach the server's log; a count of zero right
  // after the answer would prove little.
  roundTrip();
  EXPECT_EQ(requestsTo("/api/v1/call-control/calls/lc-1/drop"), 0);
  page.hangUp("lc-1");
  ASSERT_TRUE(waitUntil([&] { return page.confirming(); }));
  page.answerConfirm(true);
  ASSERT_TRUE(waitUntil([&] { return page.rows().indexOf("lc-1") < 0; }));
  ASSERT_GE(toasts.size(), 1);
  EXPECT_EQ(toasts.last()[0].toString(), "app.admin.calls_hangup_done");
  // An emergency call is never hung up from here.
  page.hangUp("lc/2");
  tarn::test::drainEvents();
  EXPECT_FALSE(page.confirming());

  // A queue call nobody supervises can be monitored; a refused monitor is one error toast. The
  // stand-in takes a call list at its reset, which also ends the session.
  server.reset();
  // The same order as in SetUp: first the rights, then the sign-in that loads them. The rest of
  // the test touches calls only, so the upgrade grant is left out.
  grants({grant("calls:control"), grant("queues:monitor")});
  server.setState(QJsonObject{
      {"supervisor.calls", QJsonArray{QJsonObject{{"call_id", "qc/10"},
                                                  {"direction", "inbound"},
                                                  {"state", "answered"},
                                                  {"started_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                                  {"emergency", false},
                                                  {"in_conference", false},
                                                  {"participants", QJsonArray{QJsonObject{{"participant_id", "p"},
                                                                                          {"role", "caller"},
                                                                                          {"state", "connected"},
                                                                                          {"number", "+4930"},
                                                                                          {"trunk_id", "t1"}}}}}}}});
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  // The rights arrive after the sign-in: until then the call shows, but not yet as monitorable.
  ASSERT_TRUE(waitUntil([&] {
    runTask(page.load());
    const int at = page.rows().indexOf("qc/10");
    return at >= 0 && page.rows().at(at).monitorable;
  }));
  toasts.clear();
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/supervisor/calls/:id/monitor"}, {"mode", "fail"}, {"status", 409}});
  runTask(page.monitorTask("qc/10", AdminMonitorMode::barge));
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_NE(toasts[0][0].toString(), "app.admin.calls_monitor_ringing");
  // A failed action has to release its row, or the call would stay marked as busy.
  EXPECT_FALSE(page.rows().at(page.rows().indexOf("qc/10")).busy);
  runTask(page.monitorTask("qc/10", AdminMonitorMode::listen));
  EXPECT_EQ(toasts.last()[0].toString(), "app.admin.calls_monitor_ringing");
}

TEST_F(AdminCallsServer, ATooOldServerShowsTheCardAndAsksNoStatus) {
  server.setState(QJsonObject{{"upgrades.interface", "none"}});
  AdminUpdatesState page;
  page.setContainer(&container);
  // The updates page gets no start() in these tests: with the container and a locale set, even an
  // empty one, it loads by itself.
  page.setLocale("en_GB");
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "unavailable"; }));
  EXPECT_EQ(requestsTo("/api/v1/system/upgrades"), 0);
  EXPECT_FALSE(page.pollArmed());
}

TEST_F(AdminCallsServer, AnUpgradeRunsThroughTheRestart) {
  auto page = std::make_unique<AdminUpdatesState>();
  page->setContainer(&container);
  page->setLocale("en");
  ASSERT_TRUE(waitUntil([&] { return page->phase() == "normal"; }));
  // A copy from before the install. The checks after it call view() again to see the current
  // state.
  const UpdatesView v = page->view();
  EXPECT_EQ(v.status, "available");
  EXPECT_TRUE(v.showInstall);
  EXPECT_EQ(v.installed(), "1.4.2");
  ASSERT_GE(v.rows.size(), 2);
  EXPECT_EQ(v.rows[1].value<UpdateInfoRow>(), (UpdateInfoRow{"build", "", "abc123f"}));
  EXPECT_FALSE(v.hasProgress);
  EXPECT_FALSE(page->pollArmed());  // idle: no poll

  QSignalSpy toasts(page.get(), &AdminUpdatesState::toast);
  // The task is detached because it waits for the confirmation. Running it to its end here would
  // block before answerConfirm() could be reached.
  platform::detach(page->installTask(), "test install");
  ASSERT_TRUE(waitUntil([&] { return page->confirming(); }));
  page->answerConfirm(true);
  ASSERT_TRUE(waitUntil([&] { return page->pollArmed() && !page->installing(); }));
  EXPECT_EQ(toasts.last()[0].toString(), "app.admin_updates.requested");
  // Each poll reads the next phase; then the server restarts and drops two requests.
  QStringList phases;
  bool sawOffline = false;
  QSignalSpy reloads(page.get(), &AdminUpdatesState::reloaded);
  // Ends when the page stops polling, after 20 polls or 100 s of fake time at the latest, so an
  // upgrade that never finishes fails the test instead of hanging it.
  for (int i = 0; i < 20 && page->pollArmed(); ++i) {
    // The poll's whole reload, failed reads included: the state it leaves is the one it read, not
    // the one before it (a "done" read while the check was dropped is still a restart).
    const qsizetype before = reloads.size();
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return reloads.size() > before; }));
    const UpgradeProgressView p = page->view().progress;
    if (!p.phaseKey.isEmpty() && !phases.contains(p.phaseKey)) phases.append(p.phaseKey);
    // Remembered across the passes, because restarting() turns false again once the server
    // answers.
    sawOffline = sawOffline || page->restarting();
  }
  EXPECT_TRUE(phases.contains("phase_migrating"));
  EXPECT_TRUE(sawOffline);
  ASSERT_TRUE(waitUntil([&] { return page->view().progress.state == "done"; }));
  EXPECT_FALSE(page->restarting());
}

TEST_F(AdminCallsServer, AnUnreadableStatusWhileBusyIsARestartAndAFailedCheckAToast) {
  // The upgrade is requested through the repository before the page exists, so the page finds it
  // running at its first load and arms the poll without any confirmation.
  runTask(container.read(upgradesRepositoryProvider)->requestUpgrade("1.5.0"));
  AdminUpdatesState page;
  page.setContainer(&container);
  page.setLocale("");
  ASSERT_TRUE(waitUntil([&] { return page.pollArmed(); }));
  server.setState(QJsonObject{{"upgrades.broken_status", true}});
  EXPECT_FALSE(runTask(container.read(upgradesRepositoryProvider)->status()).has_value());
  // Taken after the direct status() call above, which reads the status too. A higher count later
  // can then come only from the page's own poll.
  const int reads = server.state().value("upgrades.status_reads").toInt();
  clock.advance(5s);
  // The poll has to stay armed while the status cannot be read, since the next poll is what brings
  // the page back.
  ASSERT_TRUE(waitUntil([&] { return page.restarting() && page.pollArmed(); }))
      << server.state().value("upgrades.status_reads").toInt() << " " << page.pollArmed() << " "
      << page.view().progress.state.toStdString();
  EXPECT_GT(server.state().value("upgrades.status_reads").toInt(), reads);
  EXPECT_TRUE(page.view().progress.running);  // the card stays
  server.setState(QJsonObject{{"upgrades.broken_status", false}});
  clock.advance(5s);
  ASSERT_TRUE(waitUntil([&] { return !page.restarting() && page.pollArmed(); }));
  // A failed check is one toast; the check shown stays.
  QSignalSpy toasts(&page, &AdminUpdatesState::toast);
  // The code in the body picks the text: "VELK-UPGRADE-PENDING" ends in the same "err_pending" key
  // as the pending rollback in the rules above.
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/system/upgrades/check"},
                              {"mode", "fail"},
                              {"status", 409},
                              {"body", QJsonObject{{"code", "VELK-UPGRADE-PENDING"}}}});
  runTask(page.checkNowTask());
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts[0][0].toString(), "app.admin_updates.err_pending");
  EXPECT_EQ(page.phase(), "normal");
  EXPECT_FALSE(page.checking());
}

TEST_F(AdminCallsServer, NoPollFiresAfterThePageClosed) {
  runTask(container.read(upgradesRepositoryProvider)->requestUpgrade("1.5.0"));
  auto page = std::make_unique<AdminUpdatesState>();
  page->setContainer(&container);
  page->setLocale("");
  ASSERT_TRUE(waitUntil([&] { return page->pollArmed(); }));
  EXPECT_TRUE(page->view().progress.running);
  // Destroys the page while its poll is armed. The round trip lets a read already under way
  // finish, so that it is part of the count taken next.
  page.reset();
  roundTrip();
  const int reads = server.state().value("upgrades.status_reads").toInt();
  // Time enough for six polls of 5 s. The second round trip gives any of them the chance to show
  // up in the count.
  clock.advance(30s);
  roundTrip();
  EXPECT_EQ(server.state().value("upgrades.status_reads").toInt(), reads);
}

TEST_F(AdminCallsServer, OnlineUsersCountTheWholeDirectoryAndFollowTheStream) {
  AdminOnlineState page;
  page.setContainer(&container);
  page.start();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == "list"; }));
  const int total = page.total();
  ASSERT_GT(total, 1);
  EXPECT_EQ(page.rows().size(), total);
  const QString extension = page.rows().at(0).extension;
  page.setSearch("  " + extension + " ");
  EXPECT_GE(page.rows().size(), 1);
  EXPECT_EQ(page.total(), total);  // the counts ignore the search and the filter
  page.setSearch("");
  page.setFilter("offline");
  const int offline = page.rows().size();
  page.setFilter("online");
  // The two filters split the directory without overlap, so their rows add up to the total; an
  // entry with no presence falls on the offline side.
  EXPECT_EQ(page.rows().size() + offline, total);
  EXPECT_EQ(page.online(), page.rows().size());
  // The stream drops: the mark says so, and nothing is loaded again.
  container.readNotifier(contacts::directoryPresenceProvider).onStreamUp();
  ASSERT_TRUE(waitUntil([&] { return page.live(); }));
  // The snapshot the stream's start asks for.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/presence") > 0; }));
  // The snapshot's answer has to be in before the log is cleared, so that nothing it sets off is
  // counted against the drop.
  roundTrip();
  server.clearRequests();
  container.readNotifier(contacts::directoryPresenceProvider).onStreamDown();
  EXPECT_FALSE(page.live());
  roundTrip();
  // The only requests left in the log are the round trip's own, so the drop loaded nothing.
  EXPECT_EQ(server.requests().size(), requestsTo(kRoundTrip));
}
