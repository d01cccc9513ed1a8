// The console's per-user status and forwarding: the rule lines, the colleague search and the
// change bodies as tables; against the stand-in server a colleague's statuses read, made
// current, set for a while and ended, with a temporary status shown beside the chosen one.
#include "app/admin/routing/forwarding/routing_forwarding.h"
#include "app/admin/routing/call_console_repository.h"
#include "app/admin/routing/forwarding/routing_forwarding_state.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/http/api_failure.h"
#include "tests/admin/routing/routing_faults.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;

namespace {
// The key itself, so the table reads what was looked up.
QString keyText(const QString& key, const QVariantMap&) { return key.mid(QStringLiteral("app.admin.fwd_").size()); }
}  // namespace

// Because keyText strips the common prefix, the expected lines show which translation keys were
// looked up. A known target prints its key, but an extension or external target prints its number
// instead, so an external one without a number leaves two spaces before the caller. A mobile
// number is not shown. Unknown values fall back: "at_dawn" reads as when_always, "fax" as
// target_busy, and "robots", like "any" or an empty caller, adds no suffix.
TEST(DescribeForwardRule, Table) {
  struct Case {
    RuleSummary rule;
    const char* line;
  };
  const Case cases[] = {
      {{"external", "no_answer", "extension", QStringLiteral("201")}, "when_no_answer → 201 (caller_external)"},
      {{"any", "busy", "mobile", QStringLiteral("+41 79")}, "when_busy → target_mobile"},
      {{"internal", "always", "external", std::nullopt}, "when_always →  (caller_internal)"},
      {{"robots", "at_dawn", "fax", std::nullopt}, "when_always → target_busy"},
      {{"", "not_registered", "voicemail", std::nullopt}, "when_not_registered → target_voicemail"},
  };
  for (const Case& c : cases) EXPECT_EQ(describeForwardRule(c.rule, keyText), QString::fromUtf8(c.line));
  // The value is kept when the list holds it; otherwise the third argument stands in, so "c"
  // becomes "z".
  EXPECT_EQ(pickAllowed("b", {"a", "b"}, "z"), "b");
  EXPECT_EQ(pickAllowed("c", {"a", "b"}, "z"), "z");
}

// The state passes through toUserStatusView() with wire values outside the known sets. An unknown
// source becomes "chosen", while an unknown caller, condition or target kind becomes an empty
// string, so the rule stays in the list at its position.
TEST(UserStatusView, UnknownWireValuesBecomeEmptyAndTheRestStaysAsSent) {
  core::StatusState state;
  state.currentStatusId = QStringLiteral("s1");
  state.inForce.statusId = QStringLiteral("s1");
  state.inForce.source = QStringLiteral("holiday_plan");
  core::StatusDefinition status;
  status.id = QStringLiteral("s1");
  status.name = QStringLiteral("Office");
  // The first rule has an unknown caller and condition but a known target, the second the reverse,
  // which shows that one bad field does not blank its neighbours.
  status.rules = QJsonArray{
      QJsonObject{
          {"caller", "vip"}, {"when", "sometimes"}, {"target", QJsonObject{{"kind", "external"}, {"number", "+44"}}}},
      QJsonObject{{"caller", "internal"}, {"when", "busy"}, {"target", QJsonObject{{"kind", "pager"}}}}};
  state.statuses = {status};
  const UserStatusView view = toUserStatusView(state);
  EXPECT_EQ(view.source, QStringLiteral("chosen"));
  ASSERT_EQ(view.statuses.size(), 1);
  EXPECT_EQ(view.statuses[0].rules,
            (QList<RuleSummary>{{"", "", "external", QStringLiteral("+44")}, {"internal", "busy", "", std::nullopt}}));
  // The state carries no temporary status, so both optionals stay unset rather than holding an
  // empty id or an invalid time.
  EXPECT_FALSE(view.temporaryStatusId.has_value());
  EXPECT_FALSE(view.temporaryUntil.has_value());
}

// Matching is by substring and keeps the list order. "20" finds only extension 320, since neither
// 230 nor 212 contains it, whereas "2" is in all three. An empty query filters nothing out.
TEST(ColleagueSearch, TrimmedLowerCaseNameOrExtension) {
  // Names go through UTF-8 because of the "ë"; ids and extensions are plain ASCII, so Latin-1 is
  // enough.
  auto entry = [](const char* id, const char* name, const char* ext) {
    contacts::DirectoryEntry e;
    e.userId = QLatin1String(id);
    e.name = QString::fromUtf8(name);
    e.extension = QLatin1String(ext);
    return e;
  };
  const QList<contacts::DirectoryEntry> all{entry("a", "Anna Berg", "230"), entry("b", "Bram", "212"),
                                            entry("c", "Zoë Clarke", "320")};
  struct Case {
    const char* query;
    QStringList ids;
  };
  const Case cases[] = {
      {"  ANNA ", {"a"}}, {"20", {"c"}}, {"2", {"a", "b", "c"}}, {"", {"a", "b", "c"}}, {"zoë", {"c"}}};
  for (const Case& c : cases) {
    QStringList ids;
    for (const contacts::DirectoryEntry& e : filterColleagues(all, QString::fromUtf8(c.query))) ids.append(e.userId);
    EXPECT_EQ(ids, c.ids) << c.query;
  }
}

// A default QJsonValue is null, and QJsonObject equality tells a null key from an absent one, so a
// body that dropped an unused key would fail here. Ending a temporary status therefore sends three
// nulls, and 336 hours go out as 336 * 3600 = 1209600 seconds.
TEST(StatusChanges, BodiesCarryAllThreeKeys) {
  struct Case {
    core::StatusChange change;
    QJsonObject body;
  };
  const Case cases[] = {
      {makeCurrentChange("away"), {{"kind", QJsonValue()}, {"status_id", "away"}, {"temporary", QJsonValue()}}},
      {temporaryChange("dnd", std::chrono::hours(336)),
       {{"kind", QJsonValue()},
        {"status_id", QJsonValue()},
        {"temporary", QJsonObject{{"duration_secs", 1209600}, {"status_id", "dnd"}, {"until", QJsonValue()}}}}},
      {endTemporaryChange(), {{"kind", QJsonValue()}, {"status_id", QJsonValue()}, {"temporary", QJsonValue()}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.change.toJson(), c.body);
  // The longest choice, 336 hours, is 14 days; the order is part of the comparison.
  EXPECT_EQ(temporaryStatusHours(), (QList<int>{4, 24, 48, 72, 168, 336}));
}

namespace {

QJsonObject grant(const char* key) { return {{"key", key}, {"reach", "company"}}; }

// Member order matters: the container holds raw pointers to the services and the controller, and
// the controller refers to the services. Members are destroyed in reverse, so the container goes
// first and the store last.
class RoutingForwardingServer : public ::testing::Test {
 protected:
  void SetUp() override {
    QJsonArray permissions{grant("users:write")};
    // The permission is in place before sign-in, so the session starts with the right to change
    // another user's status.
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(auth::hasUserSession(controller->state()));
  }
  std::shared_ptr<core::ApiClient> api() { return container.read(core::apiClientProvider); }
  // The repository is a temporary that lives until the end of the full expression, which covers a
  // runTask() call around it.
  CallConsoleRepository repo() { return CallConsoleRepository(api()); }

  tarn::test::DevServerProcess server;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  std::unique_ptr<core::AccountServices> services = std::make_unique<core::AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  platform::ProviderContainer container{{core::accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get())}};
};

}  // namespace

// The steps build on each other: the server keeps the state between calls, and each change is
// judged by the view it returns.
TEST_F(RoutingForwardingServer, ReadMakeCurrentForAWhileAndEnd) {
  UserStatusView view = runTask(repo().fetchUserStatus(QStringLiteral("u-anna")));
  EXPECT_EQ(view.currentStatusId, "available");
  EXPECT_EQ(view.source, "chosen");
  ASSERT_EQ(view.statuses.size(), 4);
  ASSERT_EQ(view.statuses[1].rules.size(), 2);
  EXPECT_EQ(view.statuses[1].rules[0], (RuleSummary{"external", "no_answer", "extension", QStringLiteral("201")}));

  view = runTask(repo().switchUserStatus(QStringLiteral("u-anna"), QStringLiteral("away")));
  // With no temporary status running, the chosen status and the one in force move together.
  EXPECT_EQ(view.currentStatusId, "away");
  EXPECT_EQ(view.inForceStatusId, "away");

  // Do not disturb for 4 hours: in force, the chosen one stays, the end offered.
  view = runTask(repo().setTemporaryUserStatus(QStringLiteral("u-anna"), QStringLiteral("dnd"), std::chrono::hours(4)));
  // Here the two ids part: the temporary status is in force while the chosen one is remembered for
  // later.
  EXPECT_EQ(view.inForceStatusId, "dnd");
  EXPECT_EQ(view.currentStatusId, "away");
  EXPECT_EQ(view.source, "temporary");
  ASSERT_TRUE(view.temporaryUntil);
  const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(*view.temporaryUntil);
  // The clock is read after the reply, so the remaining time can't exceed 14400 seconds; up to 120
  // seconds may have been lost on the way.
  EXPECT_GT(ahead, 4 * 3600 - 120);
  EXPECT_LE(ahead, 4 * 3600);

  view = runTask(repo().endTemporaryUserStatus(QStringLiteral("u-anna")));
  EXPECT_FALSE(view.temporaryStatusId);
  // The earlier choice comes back without being sent again.
  EXPECT_EQ(view.inForceStatusId, "away");

  // An id that is no single segment stays one; a stranger is not found.
  try {
    runTask(repo().fetchUserStatus(QStringLiteral("u-anna/../u-demo")));
    // Reached only if the call did not throw. It is a non-fatal failure, so the path check below
    // still runs.
    ADD_FAILURE() << "loaded";
  } catch (const tarn::core::ApiError& e) {
    EXPECT_EQ(e.status, 404);
  }
  QString path;
  // The log also holds earlier requests, so the loop runs to the end and keeps the path of the
  // last GET.
  for (const QJsonValue& r : server.requests())
    if (r["method"] == "GET") path = r["path"].toString();
  // With the slashes unescaped, the dot segment could resolve to u-demo's own status.
  EXPECT_EQ(path, "/api/v1/users/u-anna%2F..%2Fu-demo/status");
}

TEST_F(RoutingForwardingServer, AFailedChangeKeepsTheViewAndShowsOneError) {
  UserStatusPageState page;
  page.setContainer(&container);
  page.open(QStringLiteral("u-anna"), QStringLiteral("Anna Berg"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return page.phase() == u"view"; }));
  // A copy, not a reference into the page, so later changes to the page's view can't alter the
  // value compared against.
  const UserStatusView before = *page.view();
  QStringList toasts;
  QObject::connect(&page, &UserStatusPageState::toast,
                   [&](const QString& key, const QVariantMap&) { toasts.append(key); });
  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    toasts.clear();
    tarn::test::withFault(server, f, "PATCH", "/api/v1/users/u-anna/status", [&] {
      // choose() only raises the question; the write starts with answerChoice(), and busy() is
      // already true when that returns.
      page.choose(QStringLiteral("away"));
      ASSERT_EQ(page.choosing(), "away") << f.name;
      page.answerChoice(0);
      ASSERT_TRUE(page.busy()) << f.name;
      ASSERT_TRUE(
          tarn::test::waitUntil([&] { return !page.busy() && !toasts.isEmpty(); }, tarn::test::kRoutingFaultWait))
          << f.name;
    });
    // The list is cleared before each fault, so this counts the messages of one attempt.
    EXPECT_EQ(toasts.size(), 1) << f.name;
    EXPECT_NE(toasts[0], "app.admin.fwd_switched") << f.name;
    EXPECT_EQ(*page.view(), before) << f.name;
  }
  // A failed reload keeps the view on screen.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/users/u-anna/status"}, {"status", 500}});
  // The load task is run to its end here, so the phase can be checked without polling.
  runTask(page.loadTask());
  EXPECT_EQ(page.phase(), "view");
  EXPECT_EQ(*page.view(), before);
}
