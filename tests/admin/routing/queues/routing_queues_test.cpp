// The console's queues and ring groups: rows built from configurations and the live picture,
// the agent display rules and the write bodies as tables, and the calls against the stand-in
// server (pause with its If-Match and 32 keys, a stale pause, agent log-in and pause, a
// live picture that fails, a reply that lacks a key, the list's order).
#include "app/admin/routing/queues/routing_queues.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/routing/call_console_repository.h"
#include "app/admin/routing/queues/routing_queues_state.h"
#include "app/inbox/team/inbox_repository.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "tests/admin/routing/routing_faults.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using namespace tarn::core;
using tarn::test::runTask;

namespace {

// The text in `ext` serves as the id and is part of the name, so member("e1", false) is "Agent
// e1". The id is what the live picture's agents are matched by, and `in` is the configured log-in
// flag that counts when no live agent matches.
QueueMember member(const char* ext, bool in, int position = 1) {
  return {QLatin1String(ext), in, QStringLiteral("Agent ") + QLatin1String(ext), QLatin1String(ext), position, 1};
}

// Enabled and at version 4 throughout; the tests vary only the id, the number and the agents.
QueueConfig config(const char* id, const char* number, QList<QueueMember> agents) {
  QueueConfig q;
  q.id = QLatin1String(id);
  q.name = QStringLiteral("Queue ") + QLatin1String(id);
  q.number = QLatin1String(number);
  q.enabled = true;
  q.version = 4;
  q.agents = agents;
  return q;
}

}  // namespace

TEST(QueueOverviewRow, MergesTheLivePicture) {
  // Each agent takes another path through the merge: e1 has a live agent that contradicts its
  // flag, e2 a live agent with a state nobody knows, e3 no live agent.
  const QueueConfig q = config("q1", "600", {member("e1", false), member("e2", true), member("e3", true)});
  // Without a live queue: configured flags, no state, nothing waiting.
  const QueueOverviewRow cold = queueOverviewRowOf(q, nullptr);
  EXPECT_FALSE(cold.live);
  EXPECT_EQ(cold.waiting, 0);
  ASSERT_EQ(cold.agents.size(), 3);
  EXPECT_FALSE(cold.agents[0].loggedIn);
  // This asks whether the optional holds a value, so an empty state text would fail here.
  EXPECT_FALSE(cold.agents[1].state);

  LiveQueueState live;
  live.id = QStringLiteral("q1");
  // The waiting callers are counted, not read: two empty objects make 2.
  live.waiting = QJsonArray{QJsonObject{}, QJsonObject{}};
  live.agents = {{QStringLiteral("e1"), true, QStringLiteral("logged_out")},
                 {QStringLiteral("e2"), true, QStringLiteral("on_fire")},
                 {QStringLiteral("e9"), true, QStringLiteral("available")}};
  const QueueOverviewRow row = queueOverviewRowOf(q, &live);
  EXPECT_TRUE(row.live);
  EXPECT_EQ(row.waiting, 2);
  ASSERT_EQ(row.agents.size(), 3);  // e9 is not configured: left out
  // Configured as logged out, live as logged in: the live flag wins.
  EXPECT_TRUE(row.agents[0].loggedIn);
  EXPECT_EQ(row.agents[0].state, QStringLiteral("logged_out"));  // kept, shown as logged in
  EXPECT_EQ(agentDisplayState(row.agents[0]), "logged_in");
  EXPECT_FALSE(row.agents[1].state);    // an unknown state is none
  EXPECT_TRUE(row.agents[2].loggedIn);  // configured flag, no live agent
  // The count goes by the flags and not by the states: e1 by its live flag, e2 by both and e3 by
  // its configured one make 3.
  EXPECT_EQ(loggedInCount(row), 3);
}

TEST(AgentDisplayState, Table) {
  struct Case {
    bool in;
    std::optional<QString> state;
    const char* display;
    const char* tone;
  };
  // The flag comes before the state: an agent who is logged out shows "logged_out" even while the
  // state says "available". The opposite contradiction, and a missing state, fall back to
  // "logged_in", which has the tone of an available agent.
  const Case cases[] = {
      {false, QStringLiteral("available"), "logged_out", "neutral"},
      {true, QStringLiteral("available"), "available", "available"},
      {true, QStringLiteral("busy"), "busy", "busy"},
      {true, QStringLiteral("paused"), "paused", "busy"},
      {true, QStringLiteral("wrap_up"), "wrap_up", "busy"},
      {true, QStringLiteral("logged_out"), "logged_in", "available"},
      {true, std::nullopt, "logged_in", "available"},
  };
  for (const Case& c : cases) {
    const QString display = agentDisplayState({QStringLiteral("e"), {}, {}, c.in, c.state});
    EXPECT_EQ(display, QLatin1String(c.display)) << c.state.value_or("none").toStdString();
    // The tone is taken from the displayed state, not from the raw one, so the two cannot disagree
    // about a contradictory row.
    EXPECT_EQ(agentStateTone(display), QLatin1String(c.tone)) << c.display;
  }
}

TEST(RoutingRows, OrderByNumberTextAndMembersByPosition) {
  QList<QueueOverviewRow> rows{queueOverviewRowOf(config("a", "20", {}), nullptr),
                               queueOverviewRowOf(config("b", "100", {}), nullptr),
                               queueOverviewRowOf(config("c", "3", {}), nullptr)};
  // Numbers are compared as text, character by character: "100" comes before "20" because '1' is
  // less than '2'. By value the order would be 3, 20, 100.
  sortByNumber(rows);
  EXPECT_EQ(rows[0].number, "100");
  EXPECT_EQ(rows[1].number, "20");
  EXPECT_EQ(rows[2].number, "3");

  RingGroup g;
  g.id = QStringLiteral("g");
  // Given with the positions 3, 1, 2, so the order of the row can come neither from the input nor
  // from its reverse.
  g.members = {{QStringLiteral("e3"), QStringLiteral("C"), QStringLiteral("3"), 3},
               {QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("1"), 1},
               {QStringLiteral("e2"), QStringLiteral("B"), QStringLiteral("2"), 2}};
  const RingGroupRow row = ringGroupRowOf(g);
  ASSERT_EQ(row.members.size(), 3);
  EXPECT_EQ(row.members[0].first, "A");
  EXPECT_EQ(row.members[2].second, "3");
}

TEST(RoutingPatches, EveryKeyNullButEnabled) {
  struct Case {
    QJsonObject body;
    qsizetype keys;
  };
  // The number of keys is part of the contract with the server: a field added to either patch
  // changes the count here, and the loop below then demands that it is null unless set.
  const Case cases[] = {{queueEnabledPatch(false).toJson(), 32}, {ringGroupEnabledPatch(true).toJson(), 14}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.body.size(), c.keys);
    for (auto it = c.body.begin(); it != c.body.end(); ++it)
      if (it.key() != u"enabled") {
        // A null value and a missing key differ in Qt's JSON: a missing key reads as undefined,
        // for which isNull() is false.
        EXPECT_TRUE(it.value().isNull()) << it.key().toStdString();
      }
    EXPECT_TRUE(c.body.value("enabled").isBool());
  }
  // toBool() is false for a missing key as well; the loop above has already shown that the value
  // is a real boolean.
  EXPECT_FALSE(queueEnabledPatch(false).toJson().value("enabled").toBool());
  // A queue read without "exit" has none, and writes it back as null.
  QueuePatch back;
  back.exit = std::nullopt;
  // Since a missing key would not count as null, this also proves that "exit" is written at all.
  EXPECT_TRUE(back.toJson().value("exit").isNull());
  EXPECT_TRUE(back.toJson().contains("remove_exit"));
}

namespace {

QJsonObject grant(const char* key) { return {{"key", key}, {"reach", "company"}}; }

class RoutingQueuesServer : public ::testing::Test {
 protected:
  void SetUp() override {
    grants({"queues:read", "queues:write", "queues:monitor", "ring_groups:read", "ring_groups:write"});
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    // A fatal failure in SetUp keeps the test's body from running, so no test works on a session
    // that does not exist.
    ASSERT_TRUE(auth::hasUserSession(controller->state()));
  }
  // Sets the permissions together with any further server state in one call. The new list replaces
  // the old one, which is how tests take rights away after the sign-in; a profile already in
  // `more` would be overwritten.
  void grants(std::initializer_list<const char*> keys, QJsonObject more = {}) {
    QJsonArray permissions;
    for (const char* k : keys) permissions.append(grant(k));
    more.insert("me.profile.u-demo", QJsonObject{{"permissions", permissions}});
    server.setState(more);
  }
  std::shared_ptr<ApiClient> api() { return container.read(apiClientProvider); }
  // Reads the list from the server on each call, so the row carries the current version. A test
  // that wants a stale row has to keep an earlier one. An unknown id is recorded as a failure and
  // gives an empty row.
  QueueOverviewRow queueRow(const QString& id) {
    for (const QueueOverviewRow& r : runTask(CallConsoleRepository(api()).fetchQueueOverviews()))
      if (r.id == id) return r;
    ADD_FAILURE() << "no queue " << id.toStdString();
    return {};
  }
  // Walks the whole log and keeps the last match, so earlier requests of the same method do no
  // harm. Without a match the object is empty, which serves as the proof that nothing was sent.
  QJsonObject lastRequest(const char* method) {
    QJsonObject out;
    for (const QJsonValue& r : server.requests())
      if (r["method"].toString() == QLatin1String(method)) out = r.toObject();
    return out;
  }
  // Runs the task and returns the ApiError it ends with. A success is recorded as a failure, and
  // the default error returned then lets the caller's check go on; other exceptions are not
  // caught.
  template <typename T>
  ApiError failureOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "the call succeeded";
    return {};
  }

  tarn::test::DevServerProcess server;
  // The order of these members matters: each one from here on uses one above it, and destruction
  // runs from the bottom up. The container holds plain pointers to the services and the
  // controller, so it has to go before them.
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get())}};
};

}  // namespace

TEST_F(RoutingQueuesServer, APauseSendsOnlyEnabledWithTheVersionAndAStaleOneChangesNothing) {
  const QueueOverviewRow support = queueRow(QStringLiteral("q-support"));
  ASSERT_EQ(support.version, 3);
  EXPECT_TRUE(support.live);  // the stand-in's picture holds it
  server.clearRequests();
  runTask(setQueueEnabled(api(), support, false));
  const QJsonObject sent = lastRequest("PATCH");
  EXPECT_EQ(sent["path"].toString(), "/api/v1/queues/q-support");
  EXPECT_EQ(sent["headers"]["if-match"].toString(), "\"v3\"");
  // The log keeps the body as text, so it is parsed again before its keys are counted.
  const QJsonObject body = QJsonDocument::fromJson(sent["body_text"].toString().toUtf8()).object();
  EXPECT_EQ(body.size(), 32);
  // Compared with a JSON false and not through toBool(), so a missing key fails.
  EXPECT_EQ(body["enabled"], QJsonValue(false));
  const QueueOverviewRow paused = queueRow(QStringLiteral("q-support"));
  EXPECT_FALSE(paused.enabled);
  EXPECT_EQ(paused.version, 4);
  EXPECT_EQ(paused.name, "Support");  // null left the name alone

  // The row read before the pause: 412, shown as changed meanwhile; nothing changes.
  const ApiError stale = failureOf(setQueueEnabled(api(), support, true));
  EXPECT_EQ(stale.status, 412);
  EXPECT_EQ(adminErrorKey(stale), "app.admin.err_changed");
  // An accepted write would have made this 5.
  EXPECT_EQ(queueRow(QStringLiteral("q-support")).version, 4);
}

TEST_F(RoutingQueuesServer, RingGroupsAndIdsAsOneSegment) {
  QList<RingGroupRow> groups = runTask(loadRingGroupOverview(api()));
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].id, "rg-sales");
  EXPECT_EQ(groups[0].members[0].first, "Ada Lovelace");  // position 1 first
  runTask(setRingGroupEnabled(api(), groups[0], false));
  EXPECT_FALSE(runTask(loadRingGroupOverview(api()))[0].enabled);

  // An id with a slash and a space travels as one encoded segment (and is not found).
  RingGroupRow odd = groups[0];
  // The slash becomes %2F and the space %20. Left as it is, the slash would split the id into two
  // path segments and address something else.
  odd.id = QStringLiteral("rg/x y");
  EXPECT_EQ(failureOf(setRingGroupEnabled(api(), odd, false)).status, 404);
  EXPECT_EQ(lastRequest("PATCH")["path"].toString(), "/api/v1/ring-groups/rg%2Fx%20y");
}

TEST_F(RoutingQueuesServer, AgentLogInAndPause) {
  QueueOverviewRow support = queueRow(QStringLiteral("q-support"));
  ASSERT_EQ(support.agents.size(), 2);
  // A copy, because `support` is assigned anew below and a reference into its agents would dangle.
  const QueueAgentRow radia = support.agents[0];
  ASSERT_EQ(radia.state, QStringLiteral("paused"));
  runTask(toggleAgentPause(api(), radia));
  EXPECT_EQ(QJsonDocument::fromJson(lastRequest("PUT")["body_text"].toString().toUtf8()).object()["kind"], "available");
  support = queueRow(QStringLiteral("q-support"));
  EXPECT_EQ(support.agents[0].state, QStringLiteral("available"));
  // The row just read goes in, since the direction follows from the state it holds: paused asked
  // for "available" above, available now asks for "away". The row says "paused" where the write
  // says "away".
  runTask(toggleAgentPause(api(), support.agents[0]));
  EXPECT_EQ(QJsonDocument::fromJson(lastRequest("PUT")["body_text"].toString().toUtf8()).object()["kind"], "away");
  // The agent is still logged in at this point, so the toggle logs out.
  runTask(toggleAgentLogin(api(), queueRow(QStringLiteral("q-support")).agents[0]));
  EXPECT_FALSE(queueRow(QStringLiteral("q-support")).agents[0].loggedIn);
  // Writing the unknown member fails before anything is sent.
  server.clearRequests();
  EXPECT_THROW(
      runTask(queueAgentsApi(*api()).setAgentStatus(QStringLiteral("ext-204"), types::StatusKindDto::unknownValue)),
      std::invalid_argument);
  // The log was emptied just before, so an empty result means that the exception came ahead of the
  // request.
  EXPECT_TRUE(lastRequest("PUT").isEmpty());
}

TEST_F(RoutingQueuesServer, ALostLivePictureStillListsTheQueues) {
  // Without "queues:monitor" the picture is refused: the queues still list, none live.
  grants({"queues:read"});
  // Two reads feed these rows, and only the live one may fail quietly. The refusal of the list
  // itself, further down, reaches the caller.
  const QList<QueueOverviewRow> rows = runTask(CallConsoleRepository(api()).fetchQueueOverviews());
  ASSERT_EQ(rows.size(), 3);
  for (const QueueOverviewRow& r : rows) {
    EXPECT_FALSE(r.live);
    EXPECT_EQ(r.waiting, 0);
    for (const QueueAgentRow& a : r.agents) EXPECT_FALSE(a.state);
  }
  // Without the scope the list itself is refused.
  grants({"ring_groups:read"});
  EXPECT_EQ(failureOf(CallConsoleRepository(api()).fetchQueueOverviews()).status, 403);
}

namespace {
// A queue as the server stores it, complete enough for the client to read. Tests take away single
// keys from it, so a key that becomes required has to be added here too.
QJsonObject storedQueue(const char* id, const char* number) {
  return {{"id", id},
          {"name", id},
          {"number", number},
          {"enabled", true},
          {"agents", QJsonArray{}},
          {"announce_every_secs", 60},
          {"announce_position", true},
          {"announce_wait", false},
          {"comfort_every_secs", 45},
          {"comfort_prompt_ids", QJsonArray{}},
          {"created_at", "2026-01-05T09:00:00Z"},
          {"updated_at", "2026-03-01T12:00:00Z"},
          {"dids", QJsonArray{}},
          {"extension_id", "ext"},
          {"intro_mandatory", false},
          {"max_wait_secs", 600},
          {"overflow", QJsonObject{{"kind", "voicemail"}}},
          {"ring_secs", 20},
          {"sla_secs", 30},
          {"strategy", "ring_all"},
          {"version", 1},
          {"wrap_up_secs", 15}};
}
}  // namespace

TEST_F(RoutingQueuesServer, NumbersSortAsText) {
  // Stored with "20" first, so the expected order cannot simply be the stored one.
  grants({"queues:read"}, {{"routing.queues", QJsonArray{storedQueue("q-a", "20"), storedQueue("q-b", "100")}}});
  const QList<QueueOverviewRow> rows = runTask(CallConsoleRepository(api()).fetchQueueOverviews());
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].number, "100");
  EXPECT_EQ(rows[1].number, "20");
}

TEST_F(RoutingQueuesServer, AReplyWithoutARequiredKeyFailsTheWholeList) {
  QJsonObject broken = storedQueue("q-c", "3");
  // The other queue stays whole: one unreadable entry fails the list instead of being skipped.
  broken.remove("sla_secs");
  grants({"queues:read"}, {{"routing.queues", QJsonArray{storedQueue("q-a", "20"), broken}}});
  EXPECT_EQ(adminErrorKey(failureOf(CallConsoleRepository(api()).fetchQueueOverviews())), "app.admin.err_generic");
}

TEST_F(RoutingQueuesServer, AFailedResumeShowsOneErrorAndChangesNothing) {
  // One tab lives through the whole series of faults, to show that a failed write on a detail page
  // never takes its list away.
  QueuesTabState tab;
  tab.setContainer(&container);
  tab.start();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return tab.queuesPhase() == u"list"; }));
  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    // A fresh page for each fault, so its toasts and its busy mark cannot stem from the case
    // before.
    QueueDetailState page;
    page.setContainer(&container);
    page.open(QStringLiteral("q-old"));
    ASSERT_TRUE(tarn::test::waitUntil([&] { return page.phase() == u"row"; })) << f.name;
    QStringList toasts;
    QObject::connect(&page, &RoutingPageState::toast,
                     [&](const QString& key, const QVariantMap&) { toasts.append(key); });
    tarn::test::withFault(server, f, "PATCH", "/api/v1/queues/q-old", [&] {
      // A QCoro task starts at once and runs up to its first suspension, so the page is already
      // marked busy here, before runTask waits for the rest.
      QCoro::Task<void> resuming = page.setEnabledTask(true);
      EXPECT_EQ(page.busyId(), "queue") << f.name;
      runTask(std::move(resuming));
    });
    ASSERT_EQ(toasts.size(), 1) << f.name;
    EXPECT_NE(toasts[0], "app.admin.queues_resumed") << f.name;
    if (f.name == std::string_view("412")) {
      EXPECT_EQ(toasts[0], "app.admin.err_changed");
    }
    EXPECT_TRUE(page.busyId().isEmpty()) << f.name;
    // The queue starts out paused, and the page must not keep showing a resume that failed.
    EXPECT_FALSE(page.enabled()) << f.name;
    EXPECT_TRUE(page.canToggle()) << f.name;
    EXPECT_EQ(tab.queuesPhase(), "list") << f.name;  // the list keeps its rows
  }
  // Then a resume that goes through: the success toast, and the list reloads.
  QueueDetailState page;
  page.setContainer(&container);
  page.open(QStringLiteral("q-old"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return page.phase() == u"row"; }));
  QStringList toasts;
  QObject::connect(&page, &RoutingPageState::toast,
                   [&](const QString& key, const QVariantMap&) { toasts.append(key); });
  runTask(page.setEnabledTask(true));
  EXPECT_EQ(toasts, QStringList{"app.admin.queues_resumed"});
  // The flag is waited for because the page takes it from a new read, which may end after the
  // write's task.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return page.enabled(); }));
}

TEST(SortRouteTargets, ByLabelIgnoringCaseAndStable) {
  using inbox::RouteTarget;
  struct Case {
    QList<RouteTarget> in;
    QStringList ids;
  };
  // With the case respected, "Support" would come before "billing", since capitals have the lower
  // codes. In the third case "é" is U+00E9 and "z" is U+007A, so "Émile" ends up last.
  const Case cases[] = {
      {{{"s", "Support (600)"}, {"b", "billing (601)"}, {"a", "Adam"}}, {"a", "b", "s"}},
      {{{"2", "sales"}, {"1", "Sales"}}, {"2", "1"}},                    // equal in lower case: order kept
      {{{"z", "Zoë"}, {"e", "Émile"}, {"y", "Yves"}}, {"y", "z", "e"}},  // code units, not a collation
      {{}, {}},
  };
  for (const Case& c : cases) {
    QStringList ids;
    for (const RouteTarget& t : inbox::sortRouteTargets(c.in)) ids.append(t.id);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(RoutingQueuesServer, InboxConversationPagesFollowTheirCursors) {
  // Added to whatever the server already holds, so the total is checked as at least 230.
  server.control("POST", "inbox/conversations", QJsonObject{{"count", 230}, {"status", "open"}});
  inbox::InboxRepository repo(api());
  QList<inbox::InboxConversation> all;
  std::optional<inbox::InboxConversation> cursor;
  int pages = 0;
  server.clearRequests();
  // Pages hold up to 100, so 230 conversations come as 100, 100 and 30. A short page does not end
  // the loop, an empty one does, which costs one more request.
  for (;; ++pages) {
    const QList<inbox::InboxConversation> page = runTask(repo.listConversations(QStringLiteral("open"), cursor));
    if (page.isEmpty()) break;
    all.append(page);
    cursor = page.last();
    // A cursor that fails to move on would repeat a page for ever; this stops the test instead.
    ASSERT_LT(pages, 10);
  }
  EXPECT_GE(all.size(), 230);
  QSet<QString> ids;
  for (const inbox::InboxConversation& c : all) ids.insert(c.id);
  EXPECT_EQ(ids.size(), all.size());  // no conversation twice
  // Equal times are allowed between neighbours, which is why the cursor carries an id beside the
  // time.
  for (qsizetype i = 1; i < all.size(); ++i)
    EXPECT_LE(all[i].lastMessageAt.dateTime(), all[i - 1].lastMessageAt.dateTime());  // newest first
  // The second request carries the first page's last conversation, in UTC.
  QStringList queries;
  for (const QJsonValue& r : server.requests())
    if (r["path"] == "/api/v1/inbox/conversations") queries.append(r["query"].toString());
  ASSERT_GE(queries.size(), 2);
  EXPECT_EQ(queries[0], "status=open&limit=100");
  EXPECT_TRUE(queries[1].startsWith("status=open&before_at=")) << queries[1].toStdString();
  // The "Z" closes the time as UTC; a local time or an offset would not match here.
  EXPECT_TRUE(queries[1].contains("Z&before_id=")) << queries[1].toStdString();
  EXPECT_TRUE(queries[1].endsWith("&limit=100"));
}
