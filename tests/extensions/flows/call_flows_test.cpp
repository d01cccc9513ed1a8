// Call flows over the app's REST client and the stand-in server, and the intent commands that
// list and run them: the records' strict reading, the run's body and Idempotency-Key, the
// refusals' texts, and the handler that is none on this host.
#include "app/extensions/flows/call_flows.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/records/cursor_page.h"
#include "app/extensions/intents/intent_handler.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::extensions;
using tarn::test::runTask;

namespace {

// The tests drive the REST client and the intent handler against a server that SetUp seeds with
// three flows: "n/1" is published and manual, "n2" is unpublished, and "n3" is published but runs
// on a schedule. api() calls the client directly, while ask() sends a command through the handler,
// with keyed() in place of the translations so that replies are compared as text keys. What a test
// changes on the server stays for its later steps, so their order matters. The record test needs
// no server.
QJsonObject flow(const QString& id, QJsonValue published, QJsonValue trigger) {
  QJsonObject o{{"created_at", "2026-01-02T03:04:05Z"},
                {"description", "Routes calls at night"},
                {"id", id},
                {"name", "Night " + id},
                {"updated_at", "2026-01-03T03:04:05Z"},
                {"version", 3.0}};
  // Undefined stands for a key left out of the record altogether, which is not the same as a JSON
  // null.
  if (!published.isUndefined()) o.insert("published_version_no", published);
  if (!trigger.isUndefined()) o.insert("trigger", trigger);
  return o;
}

// Only the "name" argument is shown, so a flow named Night gives "app.siri.flow_started(Night)";
// other arguments leave no trace in the text.
QString keyed(const QString& key, const QVariantMap& args) {
  return args.isEmpty() ? key : key + "(" + args.value("name").toString() + ")";
}

TEST(CallFlowRecords, StrictReadingAndTruncatedVersions) {
  // JSON numbers are doubles: the 3.0 and 2.0 in the record must come out as the whole numbers 3
  // and 2.
  const CallFlow f = CallFlow::fromJson(flow("a", 2.0, "manual"));
  EXPECT_EQ(f.versionNumber(), 3);
  EXPECT_EQ(f.publishedVersion(), 2);
  // A missing published version is a valid, unpublished flow and reads as empty, whereas a missing
  // description below makes the whole record throw.
  EXPECT_FALSE(CallFlow::fromJson(flow("b", QJsonValue(QJsonValue::Undefined), "manual")).publishedVersion());
  QJsonObject missing = flow("c", 1, "manual");
  missing.remove("description");
  EXPECT_THROW(CallFlow::fromJson(missing), core::DecodeError);
  // In a run's reply "duplicate" is required, but "run_id" may be absent and then leaves runId
  // empty.
  EXPECT_THROW(CallFlowRunReply::fromJson(QJsonObject{{"run_id", "r"}}), core::DecodeError);
  EXPECT_FALSE(CallFlowRunReply::fromJson(QJsonObject{{"duplicate", true}}).runId);
}

class CallFlowsOnServer : public tarn::test::SignedInServerTest {
 protected:
  void SetUp() override {
    SignedInServerTest::SetUp();
    // The auth state sits in one shared instance that a test here leaves signed out, so it is set
    // anew before each test.
    tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
    server.control(
        "POST", "call-flows",
        {{"flows", QJsonArray{flow("n/1", 1, "manual"), flow("n2", QJsonValue(QJsonValue::Undefined), "manual"),
                              flow("n3", 2, "schedule")}}});
    // Tests read the log by position from its first entry, and one expects it to be empty, so
    // nothing from the setup may remain in it.
    server.clearRequests();
  }
  std::shared_ptr<core::ApiClient> api() { return container.read(core::apiClientProvider); }
  IntentReply ask(const QString& command, QVariantMap args = {}) {
    IntentHandler handler(container, &keyed);
    return runTask(handler.handle(command, args));
  }
};

TEST_F(CallFlowsOnServer, RunSendsInputsNullAndAnIdempotencyKeyAndARepeatIsADuplicate) {
  const CallFlowRunReply first = runTask(api()->group<CallFlowRunApi>().run("n/1", std::nullopt, QString("k-1")));
  EXPECT_FALSE(first.duplicate);
  // The same key again must not start a second run: the reply carries the first run's id and is
  // marked as a duplicate.
  const CallFlowRunReply again = runTask(api()->group<CallFlowRunApi>().run("n/1", std::nullopt, QString("k-1")));
  EXPECT_TRUE(again.duplicate);
  EXPECT_EQ(again.runId, first.runId);
  const QJsonObject sent = server.requests().first().toObject();
  // The slash inside the id is sent as %2F; sent as it is, it would split the id into two path
  // segments.
  EXPECT_EQ(sent.value("path").toString(), "/api/v1/call-flows/n%2F1/run");
  // The raw text is compared, so leaving "inputs" out instead of sending null would fail here.
  EXPECT_EQ(sent.value("body_text").toString(), R"({"inputs":null})");
  EXPECT_EQ(sent.value("headers").toObject().value("idempotency-key").toString(), "k-1");

  // Without a key no header is sent; runCallFlow makes a fresh key per run.
  server.clearRequests();
  runTask(api()->group<CallFlowRunApi>().run("n/1", std::nullopt, std::nullopt));
  runTask(runCallFlow(api(), "n/1"));
  runTask(runCallFlow(api(), "n/1"));
  const QJsonArray log = server.requests();
  ASSERT_EQ(log.size(), 3);
  EXPECT_FALSE(log.at(0).toObject().value("headers").toObject().contains("idempotency-key"));
  const QString k1 = log.at(1).toObject().value("headers").toObject().value("idempotency-key").toString();
  const QString k2 = log.at(2).toObject().value("headers").toObject().value("idempotency-key").toString();
  EXPECT_FALSE(k1.isEmpty());
  // With one key for both runs, the second would count as a repeat of the first and not run.
  EXPECT_NE(k1, k2);
}

TEST_F(CallFlowsOnServer, IntentCommandsListAndRunFlowsWithTheirRefusals) {
  const IntentReply listed = ask("flows");
  EXPECT_TRUE(listed.value("ok").toBool());
  const QVariantList items = listed.value("items").toList();
  ASSERT_EQ(items.size(), 1);  // published and manual only
  EXPECT_EQ(items.first().toMap().value("id").toString(), "n/1");

  // The rows share one server with no reset between them, and an empty control changes nothing.
  // The quota and the ban therefore come last, after the rows that must run without them.
  const struct {
    const char* what;
    QJsonObject control;
    QVariantMap args;
    bool ok;
    const char* text;
  } cases[] = {
      {"started", {}, {{"id", "n/1"}, {"name", " Night "}}, true, "app.siri.flow_started(Night)"},
      {"not manual", {}, {{"id", "n3"}, {"name", "Day"}}, false, "app.siri.flow_not_manual(Day)"},
      {"no id", {}, {{"name", "x"}}, false, "app.siri.failed"},
      {"unknown flow", {}, {{"id", "zz"}}, false, "app.siri.failed"},
      {"quota", {{"quota", 1}}, {{"id", "n/1"}}, false, "app.siri.flow_quota"},
      {"forbidden", {{"forbidden", true}}, {{"id", "n/1"}}, false, "app.siri.flows_not_allowed"},
  };
  for (const auto& c : cases) {
    if (!c.control.isEmpty()) server.control("POST", "call-flows", c.control);
    const IntentReply reply = ask("runFlow", c.args);
    EXPECT_EQ(reply.value("ok").toBool(), c.ok) << c.what;
    EXPECT_EQ(reply.value("text").toString(), c.text) << c.what;
  }
  // The ban set by the last row still holds, so the list that was answered at the start of this
  // test is now refused too.
  EXPECT_EQ(ask("flows").value("text").toString(), "app.siri.flows_not_allowed");
  EXPECT_EQ(ask("noSuchCommand").value("text").toString(), "app.siri.failed");
}

TEST_F(CallFlowsOnServer, SignedOutEveryCommandAsksToSignInAndNoHandlerExistsHere) {
  EXPECT_EQ(container.read(intentHandlerProvider), nullptr);
  // The second state is signed in but has its first flag set, which SetUp leaves false; it must be
  // refused just like being signed out.
  for (const auth::AuthState& state :
       {auth::AuthState(auth::AuthSignedOut{}),
        auth::AuthState(auth::AuthSignedIn{QStringLiteral("demo@example.com"), true, false})}) {
    tarn::test::HandAuth::instance().set(state);
    const IntentReply reply = ask("flows");
    EXPECT_FALSE(reply.value("ok").toBool());
    EXPECT_EQ(reply.value("text").toString(), "app.siri.not_signed_in");
  }
  // The refusal is decided before any request goes out.
  EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
