// The devices tab: the extension search (match, order, row looks, the ten-page cap said) and an
// extension's devices (kind, order, status line, the merge of devices, registrations and push
// health, the revoke) against the stand-in server and its faults.
#include "app/admin/people/devices/admin_devices.h"
#include "app/admin/people/users/admin_extension_search.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/directory/routing_lists.h"
#include "app/core/http/api_failure.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;
using tarn::test::waitUntil;
using types::AdminDeviceKind;

namespace {

// The id is derived from the number, so ext("201", ...) gets "e-201", and the kind is a person's
// extension unless given. Only the name is read as UTF-8; number and kind must stay Latin-1.
ExtensionSearchRow ext(const char* number, const char* name, const char* kind = "user") {
  return {QStringLiteral("e-") + QLatin1String(number), QLatin1String(number), QString::fromUtf8(name),
          QLatin1String(kind)};
}

// Filters without sorting, so the numbers come out in the order of the rows. That lets one
// comparison check both which rows match and that the order survives the search.
QStringList shown(const QList<ExtensionSearchRow>& rows, const QString& typed) {
  QStringList out;
  for (const ExtensionSearchRow& r : rows)
    if (extensionMatches(r, normaliseExtensionQuery(typed))) out.append(r.number);
  return out;
}

}  // namespace

// Numbers sort as text, character by character, so "1000" and "1020" come before "200", and "30"
// is last. The rows are sorted once, and every query below then has to keep that order.
TEST(ExtensionSearch, MatchesAndOrder) {
  QList<ExtensionSearchRow> rows{ext("30", "Lobby"), ext("1020", "anna"), ext("200", "Reception"),
                                 ext("1000", "Room 20", "room")};
  sortExtensionRows(rows);
  EXPECT_EQ(extensionNumbers(rows), QStringList({"1000", "1020", "200", "30"}));  // text order
  const struct {
    const char* typed;
    QStringList expected;
  } cases[] = {
      {"   ", {"1000", "1020", "200", "30"}},  // only spaces: everything
      {"20", {"1000", "1020", "200"}},         // number substring, and the name "Room 20"
      {"ANNA", {"1020"}},                      // the query is folded, and so is the name
      {" lob ", {"30"}},
      {"zzz", {}},
  };
  // For "20", three rows match for different reasons: 1020 and 200 contain the digits, while 1000
  // matches only through its name "Room 20". Lobby on 30 has neither and drops out.
  for (const auto& c : cases) EXPECT_EQ(shown(rows, QLatin1String(c.typed)), c.expected) << c.typed;
}

// The avatar needs both the user kind and a name. Without a name the title falls back to the
// number, while the open title keeps its separator, so "204 · " ends in a space on purpose.
TEST(ExtensionSearch, RowLooks) {
  const ExtensionRowView person = extensionRowView(ext("201", "Anna"));
  EXPECT_TRUE(person.avatar);
  EXPECT_EQ(person.title, "Anna");
  EXPECT_EQ(person.subtitleKey, "app.admin.ext_kind_user");
  EXPECT_EQ(person.openTitle, "201 · Anna");
  const ExtensionRowView nameless = extensionRowView(ext("204", ""));
  EXPECT_FALSE(nameless.avatar);  // a person's extension without a name: the device badge
  EXPECT_EQ(nameless.title, "204");
  EXPECT_EQ(nameless.openTitle, "204 · ");
  const ExtensionRowView room = extensionRowView(ext("300", "Board room", "room"));
  EXPECT_FALSE(room.avatar);
  EXPECT_EQ(room.subtitleKey, "app.admin.ext_kind_other");
}

// The rows pin the precedence: a MAC or a model makes it a desk phone, then the client kind
// decides, then the user agent. So "mobile" with a browser agent stays an app, and an agent counts
// only when no client kind is given. An unknown kind such as "tablet", or no data, ends as an app.
TEST(AdminDevices, KindTable) {
  const std::optional<QString> none;
  // Wraps a literal as a present value, so that a table row can tell a field that was sent from
  // one that is absent.
  auto s = [](const char* v) { return std::optional<QString>(QLatin1String(v)); };
  const struct {
    std::optional<QString> clientKind, mac, model, agent;
    AdminDeviceKind expected;
  } cases[] = {
      {s("webrtc"), s("00:15:65:aa:bb:cc"), none, none, AdminDeviceKind::desk},  // the MAC decides
      {none, none, s("T54W"), none, AdminDeviceKind::desk},
      {s("desk"), none, none, none, AdminDeviceKind::desk},
      {s("webrtc"), none, none, none, AdminDeviceKind::web},
      {s("mobile"), none, none, s("Mozilla/5.0"), AdminDeviceKind::app},  // client kind before agent
      {s("desktop"), none, none, none, AdminDeviceKind::app},
      {none, none, none, s("Velk JsSIP 3.10"), AdminDeviceKind::web},
      {none, none, none, s("sip.js/0.21"), AdminDeviceKind::web},
      {s("tablet"), none, none, none, AdminDeviceKind::app},
      {none, none, none, none, AdminDeviceKind::app},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classifyDeviceKind(c.clientKind, c.mac, c.model, c.agent), c.expected)
        << c.clientKind.value_or("-").toStdString() << " " << c.agent.value_or("-").toStdString();
}

namespace {
// Id and name are the same text. A revoked entry gets no registration even when registered is
// true, so a test that needs both on one entry has to set them by hand.
AdminDeviceEntry entry(const char* name, bool registered, bool revoked) {
  AdminDeviceEntry e;
  e.id = QLatin1String(name);
  e.name = QLatin1String(name);
  e.revoked = revoked;
  if (registered && !revoked) e.registration = AdminDeviceRegistration{QDateTime::currentDateTimeUtc(), {}, {}, {}};
  return e;
}
}  // namespace

// Three groups are expected: registered, then unregistered, then revoked, with names compared
// without case inside a group. "alice" comes before "Alpha" because i sorts before p; a comparison
// by case would put the capital A first. "alpha2" would precede "Bob" by name but is revoked, so
// it goes last.
TEST(AdminDevices, OrderSummaryAndStatusLines) {
  QList<AdminDeviceEntry> list{entry("alpha2", false, true), entry("Bob", false, false), entry("beta", true, false),
                               entry("alice", false, false), entry("Alpha", false, false)};
  std::stable_sort(list.begin(), list.end(), compareAdminDevices);
  QStringList names;
  for (const AdminDeviceEntry& e : list) names.append(e.name);
  EXPECT_EQ(names, QStringList({"beta", "alice", "Alpha", "Bob", "alpha2"}));
  // Five entries go in: the revoked "alpha2" is left out of the total, which gives 4, and only
  // "beta" is registered, which gives 1 online.
  const DevicesSummary summary = devicesSummary(list);
  EXPECT_EQ(summary.online, 1);
  EXPECT_EQ(summary.total, 4);  // the revoked one does not count

  // One entry is changed step by step, so the order of the steps matters. The last-seen time is
  // still set when the registration is added, which shows that a registration outranks it, and the
  // registration is still set when the entry is revoked, which shows that revoked outranks
  // everything here.
  AdminDeviceEntry e = entry("x", false, false);
  EXPECT_EQ(deviceStatusLine(e).key, "device_not_set_up");
  e.hasCredentials = true;
  EXPECT_EQ(deviceStatusLine(e).key, "device_offline");
  // Credentials are taken away again so that the last-seen time alone has to lift the entry out of
  // the "not set up" state.
  e.hasCredentials = false;
  e.lastSeen = QDateTime::currentDateTimeUtc();
  EXPECT_EQ(deviceStatusLine(e).key, "device_last_seen");  // woke by push once: not "not set up"
  e.registration = AdminDeviceRegistration{QDateTime::currentDateTimeUtc(), std::nullopt, {}, {}};
  EXPECT_EQ(deviceStatusLine(e).key, "device_online");
  EXPECT_EQ(deviceStatusLine(e).args.value("transport").toString(), "");  // no transport: empty
  // The transport is stored as the server sends it, in lower case, and put in capitals only for
  // the status line.
  e.registration->transport = QStringLiteral("wss");
  EXPECT_EQ(deviceStatusLine(e).args.value("transport").toString(), "WSS");
  e.revoked = true;
  EXPECT_EQ(deviceStatusLine(e).key, "device_revoked");
}

namespace {

QJsonObject grant(const char* key) { return {{"key", key}, {"reach", "company"}}; }

// Each test gets its own server process and a signed-in demo account, with a provider container
// that hands the same services and controller to the code under test. Tests change the server
// through its state, faults and grants, then read its request log to see what was sent.
class DevicesServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grants are set before signing in, so anything the sign-in reads about permissions
    // already holds them.
    grants({grant("devices:read"), grant("devices:write"), grant("extensions:read"), grant("users:read")});
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // session.
    ASSERT_TRUE(auth::hasUserSession(controller->state()));
    // Drops the requests made by the sign-in, so tests that count or inspect requests see only
    // their own.
    server.clearRequests();
  }
  // Replaces the whole permission list instead of adding to it; a test that passes one grant
  // leaves the account with just that one.
  void grants(const QJsonArray& permissions) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  std::shared_ptr<core::ApiClient> api() { return container.read(core::apiClientProvider); }
  QList<AdminDeviceEntry> devicesOf(const char* extension) {
    return runTask(loadExtensionDevices(api(), QLatin1String(extension)));
  }
  // The order of these members is a dependency chain: the store uses the keys, the services use
  // the store, the controller uses the services, and the container holds raw pointers to the last
  // two. C++ destroys members in reverse, so the container goes before what it points to. Keep the
  // order when adding members.
  tarn::test::DevServerProcess server;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  std::unique_ptr<core::AccountServices> services = std::make_unique<core::AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  platform::ProviderContainer container{{core::accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get())}};

  // Runs a task that is expected to fail and returns its ApiError for the caller to check; an
  // exception of another type passes through. If the task succeeds, the test is marked as failed
  // but goes on with a default error, so the caller's own check still runs.
  template <typename T>
  core::ApiError failureOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const core::ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "the call succeeded";
    return {};
  }
};

// Returns a pointer into the given list, or null when no entry has the id. It is valid only while
// that list lives unchanged, so pass a named list, not a temporary.
const AdminDeviceEntry* find(const QList<AdminDeviceEntry>& list, const char* id) {
  for (const AdminDeviceEntry& e : list)
    if (e.id == QLatin1String(id)) return &e;
  return nullptr;
}

}  // namespace

TEST_F(DevicesServer, ExtensionRowsAreSortedAndACutListSaysSo) {
  const ExtensionRows small = runTask(loadExtensionRows(api()));
  EXPECT_FALSE(small.incomplete);
  EXPECT_EQ(extensionNumbers(small.rows), QStringList({"201", "204", "230", "299"}));

  server.control("POST", QStringLiteral("people/company"), QJsonObject{{"users", 10000}});
  const ExtensionRows big = runTask(loadExtensionRows(api()));
  // The company has far more extensions than ten pages of 200 can carry, so the load stops at 10 ×
  // 200 = 2000 rows and reports the cut.
  EXPECT_TRUE(big.incomplete);
  EXPECT_EQ(big.rows.size(), 2000);
  // Ten pages of 200, one after the other, each asking for 200.
  int pages = 0;
  for (const QJsonValue& r : server.requests())
    if (r["path"].toString() == u"/api/v1/extensions") {
      ++pages;
      EXPECT_TRUE(r["query"].toString().contains("limit=200"));
    }
  // The request log was not cleared between the two loads: the small list took one page and the
  // big one ten, so 1 + 10 = 11.
  EXPECT_EQ(pages, 11);

  server.setState(QJsonObject{{"routing.fail", QJsonArray{"extensions"}}});
  EXPECT_EQ(failureOf(loadExtensionRows(api())).status, 500);  // no partial list
}

// Either extensions:read or users:read is enough by itself. devices:read is not, even though the
// tab that shows this list is about devices.
TEST_F(DevicesServer, TheExtensionsListNeedsAReadScope) {
  const struct {
    const char* grant;
    std::optional<int> refused;
  } cases[] = {{"extensions:read", std::nullopt}, {"users:read", std::nullopt}, {"devices:read", 403}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grant);
    grants(QJsonArray{QJsonObject{{"key", c.grant}, {"reach", "company"}}});
    if (c.refused)
      EXPECT_EQ(failureOf(loadExtensionRows(api())).status, *c.refused);
    else
      EXPECT_EQ(runTask(loadExtensionRows(api())).rows.size(), 4);
  }
}

TEST_F(DevicesServer, TheSearchPageKeepsItsRowsThroughAFailedReload) {
  // The page is given no container of its own, so the default has to be set before it is created.
  platform::ViewModel::setDefaultContainer(&container);
  AdminExtensionSearchState page;
  page.start();
  ASSERT_TRUE(waitUntil([&] { return page.phase() == u"list"; }));
  EXPECT_EQ(page.rows().size(), 4);
  page.setQuery(QStringLiteral("  ANNA "));
  // The stored query is the normalised one, trimmed and in lower case, not the text as typed.
  EXPECT_EQ(page.query(), "anna");
  ASSERT_EQ(page.rows().size(), 1);
  page.setQuery(QStringLiteral("nothing like it"));
  // "empty" here means that nothing matches the search; the four loaded rows are still held, as
  // the next steps show.
  EXPECT_EQ(page.phase(), "empty");

  server.setState(QJsonObject{{"routing.fail", QJsonArray{"extensions"}}});
  // The search is cleared first, because with the old query the phase would stay "empty" and hide
  // whether the rows survived the failed reload.
  page.setQuery(QString());
  page.reload();
  ASSERT_TRUE(waitUntil([&] { return !page.reloading(); }));
  EXPECT_EQ(page.phase(), "list");  // the last good rows stay
  EXPECT_EQ(page.rows().size(), 4);
  // A dropped connection and a reply missing a required key: the same.
  server.setState(QJsonObject{{"routing.fail", QJsonArray()}});
  for (const QJsonObject& fault :
       {QJsonObject{{"method", "GET"}, {"path", "/api/v1/extensions"}, {"mode", "drop"}, {"count", 1}},
        QJsonObject{{"method", "GET"},
                    {"path", "/api/v1/extensions"},
                    {"mode", "fail"},
                    {"status", 200},
                    {"body", QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "e-x"}}}}}},
                    {"count", 1}}}) {
    // Each fault has a count of 1, so the reload right after it uses it up and the next round
    // starts without it.
    server.addFault(fault);
    page.reload();
    ASSERT_TRUE(waitUntil([&] { return !page.reloading(); }));
    EXPECT_EQ(page.rows().size(), 4) << fault["mode"].toString().toStdString();
  }
  platform::ViewModel::setDefaultContainer(nullptr);
}

TEST_F(DevicesServer, DevicesMergeRegistrationsAndPushHealth) {
  const QList<AdminDeviceEntry> desk = devicesOf("e-202");
  ASSERT_EQ(desk.size(), 1);
  EXPECT_EQ(desk[0].kind, AdminDeviceKind::desk);
  ASSERT_TRUE(desk[0].registration);
  EXPECT_EQ(desk[0].registration->transport, QStringLiteral("tls"));
  EXPECT_EQ(desk[0].userAgent, QStringLiteral("Yealink SIP-T54W"));

  // Registered twice (the first wins), and a revoked device still among the registrations.
  server.setState(QJsonObject{
      {"people.registrations", QJsonObject{{"e-201", QJsonArray{QJsonObject{{"client_kind", "webrtc"},
                                                                            {"device_id", "dv-fresh"},
                                                                            {"expires_at", "2026-12-20T11:00:00Z"},
                                                                            {"registered_at", "2026-12-20T10:00:00Z"},
                                                                            {"stealth", false},
                                                                            {"transport", "wss"}},
                                                                QJsonObject{{"client_kind", "mobile"},
                                                                            {"device_id", "dv-fresh"},
                                                                            {"expires_at", "2026-12-20T11:00:00Z"},
                                                                            {"registered_at", "2026-12-20T09:00:00Z"},
                                                                            {"stealth", false}},
                                                                QJsonObject{{"device_id", "dv-old"},
                                                                            {"expires_at", "2026-12-20T11:00:00Z"},
                                                                            {"registered_at", "2026-12-20T10:00:00Z"},
                                                                            {"stealth", false}}}}}}});
  server.clearRequests();
  // The first dv-fresh registration says webrtc over wss, the second says mobile with no
  // transport. Web and "wss" below therefore show that the first one was used; the second would
  // have given an app.
  const QList<AdminDeviceEntry> mine = devicesOf("e-201");
  ASSERT_EQ(mine.size(), 2);
  EXPECT_EQ(mine[0].id, "dv-fresh");
  EXPECT_EQ(mine[0].kind, AdminDeviceKind::web);
  EXPECT_EQ(mine[0].registration->transport, QStringLiteral("wss"));
  // The last-seen time comes from the push health reply, not from the registrations.
  ASSERT_TRUE(mine[0].lastSeen);
  EXPECT_EQ(mine[0].lastSeen->toUTC(), QDateTime::fromString("2026-12-19T08:30:00Z", Qt::ISODate));
  EXPECT_EQ(mine[1].id, "dv-old");
  // The server still lists a registration for dv-old, but the merge drops it because the device is
  // revoked, so it can't be shown as online.
  EXPECT_TRUE(mine[1].revoked);
  EXPECT_FALSE(mine[1].registration);
  EXPECT_EQ(deviceStatusLine(mine[1]).key, "device_revoked");

  // The extension id reached the filters whole, and the registrations call sent no filter.
  for (const QJsonValue& r : server.requests()) {
    const QString path = r["path"].toString();
    if (path == u"/api/v1/devices" || path == u"/api/v1/devices/push-health") {
      // Decoded, the filter reads extension_id:eq:e-201. The colons must arrive percent-encoded.
      EXPECT_TRUE(r["query"].toString().startsWith("filter=extension_id%3Aeq%3Ae-201&limit=200"))
          << r["query"].toString().toStdString();
    }
    if (path.endsWith(u"/registrations")) {
      EXPECT_FALSE(r["query"].toString().contains("filter"));
    }
  }
}

TEST_F(DevicesServer, AnOddIdStaysOneSegmentAndOneFilterValue) {
  // Each special character in the id has to be escaped: + becomes %2B, : becomes %3A, the comma
  // %2C and / %2F. A raw slash would split the path into another segment, and a raw plus in a
  // query is commonly read as a space.
  EXPECT_TRUE(devicesOf("e+1:2,3/4").isEmpty());
  int seen = 0;
  for (const QJsonValue& r : server.requests()) {
    const QString path = r["path"].toString();
    const QString query = r["query"].toString();
    if (path == u"/api/v1/devices" || path == u"/api/v1/devices/push-health") {
      ++seen;
      EXPECT_TRUE(query.startsWith("filter=extension_id%3Aeq%3Ae%2B1%3A2%2C3%2F4&")) << query.toStdString();
    }
    if (path.contains(u"/registrations")) {
      ++seen;
      EXPECT_EQ(path, "/api/v1/dashboard/extensions/e%2B1%3A2%2C3%2F4/registrations");
    }
  }
  // One request each for devices, push health and registrations. Without this count the checks in
  // the loop would also pass if nothing had been sent.
  EXPECT_EQ(seen, 3);
}

TEST_F(DevicesServer, RegistrationsAndPushFailuresAreSilentDevicesAreNot) {
  server.setState(QJsonObject{{"people.fail", QJsonArray{"registrations", "push"}}});
  const QList<AdminDeviceEntry> desk = devicesOf("e-202");
  ASSERT_EQ(desk.size(), 1);
  EXPECT_FALSE(desk[0].registration);  // 404 from the registrations: not registered
  const QList<AdminDeviceEntry> mine = devicesOf("e-201");
  // The device is still listed when push health fails; it only lacks its last-seen time.
  EXPECT_FALSE(find(mine, "dv-fresh")->lastSeen);

  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/dashboard/extensions/e-202/registrations"},
                              {"mode", "fail"},
                              {"status", 200},
                              {"body", QJsonObject{{"items", QJsonArray()}}},
                              {"count", 1}});
  // The forced failures are switched off so that the malformed 200 reply above is what this load
  // meets.
  server.setState(QJsonObject{{"people.fail", QJsonArray()}});
  EXPECT_FALSE(devicesOf("e-202")[0].registration);  // a reply missing required keys: none

  // Now the device list itself is refused. That error reaches the caller, since without the list
  // there is nothing to show, while the other two calls only add details.
  grants({grant("extensions:read")});
  EXPECT_EQ(failureOf(loadExtensionDevices(api(), QStringLiteral("e-202"))).status, 403);
}

TEST_F(DevicesServer, APageOfAServerWithoutTheCallSaysItNeedsAnUpdate) {
  platform::ViewModel::setDefaultContainer(&container);
  {
    server.addFault(QJsonObject{{"method", "GET"},
                                {"path", "/api/v1/devices"},
                                {"mode", "fail"},
                                {"status", 404},
                                {"body", QJsonObject{{"code", "VELK-ROUTE-NOT-FOUND"}}},
                                {"count", 1}});
    AdminExtensionDevicesState page;
    // Setting the extension id starts the load; no start() call is needed.
    page.setExtensionId(QStringLiteral("e-202"));
    ASSERT_TRUE(waitUntil([&] { return page.phase() == u"error"; }));
    // A 404 with the route-not-found code means that the server doesn't know the call, so the page
    // asks for an update instead of showing a general error.
    EXPECT_EQ(page.errorKey(), "app.compat.needs_update");
    page.reload();  // the retry: the fault is spent
    ASSERT_TRUE(waitUntil([&] { return page.phase() == u"list"; }));
    EXPECT_EQ(page.online(), 1);
    // Another extension: the first one's rows are not shown for it.
    page.setExtensionId(QStringLiteral("e-204"));
    // Checked right after the change, before waiting, so rows of e-202 left on screen during the
    // new load would be caught here.
    EXPECT_NE(page.phase(), "list");
    ASSERT_TRUE(waitUntil([&] { return page.phase() == u"empty"; }));
  }
  platform::ViewModel::setDefaultContainer(nullptr);
}

TEST_F(DevicesServer, ARevokeReloadsAndAFailedOneKeepsTheList) {
  platform::ViewModel::setDefaultContainer(&container);
  {
    AdminExtensionDevicesState page;
    QList<QString> toasts;
    QObject::connect(&page, &AdminExtensionDevicesState::toast,
                     [&](const QString& key, const QVariantMap&) { toasts.append(key); });
    page.setExtensionId(QStringLiteral("e-201"));
    ASSERT_TRUE(waitUntil([&] { return page.phase() == u"list"; }));
    // The right to revoke is waited for separately, as the list being shown does not prove that
    // the permissions have arrived.
    ASSERT_TRUE(waitUntil([&] { return page.canRevoke(); }));
    // e-201 has two devices, but dv-old is revoked and does not count.
    EXPECT_EQ(page.total(), 1);

    // The company asks for no step-up: the confirmation alone lets the revoke through.
    server.setState(QJsonObject{{"people.fail", QJsonArray{"revoke"}}, {"step_up.policy", QJsonValue()}});
    // The task is held rather than run to its end, because it pauses at the confirmation. The test
    // waits for the question, answers it, and only then runs the task to completion; running it
    // first would wait for an answer nobody gives.
    QCoro::Task<void> failing = page.revokeTask(QStringLiteral("dv-fresh"));
    ASSERT_TRUE(waitUntil([&] { return page.confirming(); }));
    EXPECT_EQ(page.confirmName(), "Phone app");
    page.answerConfirm(true);
    runTask(std::move(failing));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_NE(toasts[0], "app.admin.revoke_done");
    // The busy mark has to be cleared after a failure too, and the total stays at 1 because the
    // device was not revoked.
    EXPECT_TRUE(page.busyId().isEmpty());
    EXPECT_EQ(page.total(), 1);

    server.setState(QJsonObject{{"people.fail", QJsonArray()}});
    QCoro::Task<void> revoking = page.revokeTask(QStringLiteral("dv-fresh"));
    ASSERT_TRUE(waitUntil([&] { return page.confirming(); }));
    page.answerConfirm(true);
    runTask(std::move(revoking));
    EXPECT_EQ(toasts.last(), "app.admin.revoke_done");
    ASSERT_TRUE(waitUntil([&] { return page.total() == 0; }));  // reloaded: both revoked now
    bool revokedOnServer = false;
    // Reads the server's own state, so the check does not rest on what the page shows. A revoked
    // device has a text timestamp in revoked_at.
    for (const QJsonValue& d : server.state().value("people.devices").toArray())
      if (d["id"].toString() == u"dv-fresh") revokedOnServer = d["revoked_at"].isString();
    EXPECT_TRUE(revokedOnServer);

    // Cancelled: nothing is sent.
    server.clearRequests();
    QCoro::Task<void> cancelled = page.revokeTask(QStringLiteral("dv-fresh"));
    runTask(std::move(cancelled));  // revoked already: no question, nothing sent
    EXPECT_FALSE(page.confirming());
    for (const QJsonValue& r : server.requests()) EXPECT_FALSE(r["path"].toString().endsWith(u"/revoke"));
  }
  platform::ViewModel::setDefaultContainer(nullptr);
}
