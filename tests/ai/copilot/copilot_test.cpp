// The copilot's records and controller over the real REST client and the stand-in server: the
// strict readers and their display forms, the history sent with a question, the AI switched
// off, the gate before an apply or undo (nothing sent unless the steps were confirmed and the
// step-up passed), encoded change-set ids, and when the copilot counts as available.
#include "app/ai/public/copilot_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/offline/outbox_routes.h"
#include "app/core/records/cursor_page.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ai;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// Text that does not parse gives an empty object, so a slip in a sample shows up as missing keys.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(text).object(); }

// A full reply with the awkward forms in it: field values of several JSON kinds, an index written
// as 1.0, one step without a result and one that failed with codes only. Tests take a fresh copy
// and spoil one part.
QJsonObject changeSetJson() {
  return parse(R"({"answer": "a", "created_at": "2026-12-28T10:00:00Z", "id": "cs-1", "model": "m",
    "request": "r", "status": "proposed", "undoable": true, "applied_at": null,
    "steps": [
      {"changes": [{"field": "ext", "before": 5, "after": true}, {"field": "name", "before": null, "after": {"a": [1]}}],
       "index": 0, "method": "POST", "path": "/api/v1/queues", "permission": "queues:write", "summary": "Add a queue",
       "tool": "t", "undo": "u"},
      {"changes": [], "index": 1.0, "method": "PATCH", "path": "/api/v1/x", "permission": "x:write", "summary": "S",
       "tool": "t", "undo": "u", "result": {"ok": false, "status": 409, "undo": "u", "code": "VELK-CONFLICT",
       "undo_code": "VELK-UNDO"}}]})");
}

}  // namespace

TEST(CopilotRecords, AChangeSetReadsIntoItsView) {
  const ChangeSetView v = ChangeSetView::fromJson(changeSetJson());
  ASSERT_EQ(v.steps.size(), 2);
  EXPECT_EQ(v.steps[0].result, std::nullopt);
  // Values of any kind become text for display: 5 reads as "5", true as "true", and an object as
  // compact JSON. A null stays "no value" and does not turn into the word null.
  EXPECT_EQ(v.steps[0].changes[0], (FieldChangeView{"ext", "5", "true"}));
  EXPECT_EQ(v.steps[0].changes[1], (FieldChangeView{"name", std::nullopt, "{\"a\":[1]}"}));
  ASSERT_TRUE(v.steps[1].result);
  EXPECT_FALSE(v.steps[1].result->undone);
  // The result has no message, only codes, so the code serves as the detail, and undo_code does
  // the same for the undo.
  EXPECT_EQ(v.steps[1].result->detail, "VELK-CONFLICT");
  EXPECT_EQ(v.steps[1].result->undoDetail, "VELK-UNDO");
  // The sample has 1.0 here; a whole number written with a fraction part is still read as the
  // integer 1.
  EXPECT_EQ(v.steps[1].index, 1);
  // Two lines for each step, in step order: method, path and permission, then the summary. The
  // question before an apply shows the same lines.
  EXPECT_EQ(changeSetStepLines(v),
            (QStringList{"POST /api/v1/queues · queues:write", "Add a queue", "PATCH /api/v1/x · x:write", "S"}));

  // A required key missing or of another kind is a malformed reply.
  for (const char* key : {"id", "created_at", "steps", "undoable", "status", "model", "request", "answer"}) {
    // Each round removes one key from a new copy, so every failure is down to that key alone.
    QJsonObject missing = changeSetJson();
    missing.remove(QLatin1String(key));
    EXPECT_THROW(ChangeSetView::fromJson(missing), core::DecodeError) << key;
  }
  QJsonObject badStep = changeSetJson();
  QJsonArray steps = badStep.value("steps").toArray();
  // Qt's JSON getters return copies. The changed step has to be put back into the array, and the
  // array into the object, or the reader would see the unchanged sample.
  QJsonObject first = steps[0].toObject();
  first.insert("permission", 3);
  steps[0] = first;
  badStep.insert("steps", steps);
  EXPECT_THROW(ChangeSetView::fromJson(badStep), core::DecodeError);
}

// Applying or undoing changes the server's configuration after a step-up: a write made while
// offline must fail there and then, never wait in the outbox to replay without the step-up.
TEST(CopilotRecords, ChangeSetActionsNeverWaitInTheOutbox) {
  // The requests are only composed and tested against the outbox rule, so nothing has to listen at
  // this address.
  core::RestGroup rest(std::make_shared<platform::HttpClient>(), QStringLiteral("http://127.0.0.1:1"));
  for (const char* action : {"apply", "undo", "discard"})
    EXPECT_FALSE(core::isQueueableWrite(
        rest.compose("POST", core::ApiPath(QStringLiteral("copilot/change-sets")).id("cs 1/x").seg(action))))
        << action;
  // A question does not wait either: offline it fails at once.
  EXPECT_FALSE(core::isQueueableWrite(rest.compose("POST", core::ApiPath(QStringLiteral("copilot/ask")))));
}

TEST(CopilotRecords, AQuestionCarriesTheLastTwelveTurns) {
  QList<CopilotTurn> turns;
  // Even numbers are the administrator's turns and odd ones the copilot's. Of t0 to t12 the oldest
  // is dropped, so the history runs from t1, a copilot turn, to t12, an administrator's.
  for (int i = 0; i < 13; ++i) turns.append({i % 2 == 0, QStringLiteral("t%1").arg(i), std::nullopt});
  const QJsonObject body = copilotAskBody("q", turns);
  const QJsonArray history = body.value("history").toArray();
  ASSERT_EQ(history.size(), 12);
  EXPECT_EQ(history.first().toObject(), (QJsonObject{{"role", "copilot"}, {"text", "t1"}}));
  EXPECT_EQ(history.last().toObject(), (QJsonObject{{"role", "admin"}, {"text", "t12"}}));
  const QJsonObject empty = copilotAskBody("q", {});
  EXPECT_TRUE(empty.value("history").toArray().isEmpty());
  EXPECT_TRUE(empty.contains("language") && empty.value("language").isNull());
}

class CopilotOnServer : public ::testing::Test {
 protected:
  // The real client runs against the server process, and the container hands it to whatever asks
  // for the API client, so the controller under test works as it does in the app.
  CopilotOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({core::apiClientProvider.overrideWithValue(api_)}) {
    // The sign-in state is a shared instance that outlives a test, and one test below leaves it
    // changed. Each test therefore sets it again.
    tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  }
  CopilotController& controller() { return *container_.read(copilotControllerProvider); }
  // Kept out of the constructor because one test needs the user without this right first.
  void grantChanges() {
    server_.setState({{"me.profile.u-demo",
                       QJsonObject{{"permissions",
                                    QJsonArray{QJsonObject{{"key", "system.settings:write"}, {"reach", "system"}}}}}}});
  }
  QString statusOf(const QString& id) {
    return server_.state().value("copilot.change_sets").toObject().value(id).toObject().value("status").toString();
  }
  ChangeSetView proposed() {
    std::optional<CopilotAnswer> a = runTask(controller().askCopilot("add a queue", {}));
    EXPECT_TRUE(a && a->changeSet);
    return *a->changeSet;
  }
  // A gate that records what it was shown and answers as told.
  ChangeSetGate gate(bool confirm, bool stepUp) {
    // The controller asks the first callback, and only after a yes the second. shown_ keeps the
    // lines the user would have read, and stepUps_ tells whether the second was reached at all.
    return {[this, confirm](ChangeSetView cs, ChangeSetAction) -> QCoro::Task<bool> {
              shown_ = changeSetStepLines(cs);
              co_return confirm;
            },
            [this, stepUp]() -> QCoro::Task<bool> {
              ++stepUps_;
              co_return stepUp;
            }};
  }

  // Members are built in this order, and each needs the one before: the client takes the server's
  // address, and the container takes the client. Reordering them would use a member before it
  // exists.
  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  platform::ProviderContainer container_;
  QStringList shown_;
  int stepUps_ = 0;
};

TEST_F(CopilotOnServer, AsksWithHistoryAndReadsProposals) {
  const CopilotAnswer plain = runTask(controller().askCopilot("how many queues?", {}));
  EXPECT_EQ(plain.changeSet, std::nullopt);
  EXPECT_EQ(plain.lookups, QStringList{"config.read"});
  // The conversation as the chat would hold it: the question, then the answer with its record.
  // Only role and text of each turn reach the server.
  QList<CopilotTurn> history{{true, "how many queues?", std::nullopt}, {false, plain.answer, plain}};
  const CopilotAnswer withSet = runTask(controller().askCopilot("add a queue", history));
  ASSERT_TRUE(withSet.changeSet);
  EXPECT_EQ(withSet.changeSet->steps.size(), 2);
  EXPECT_EQ(withSet.changeSet->steps[0].summary, "Add the queue \"Support\" with extension 610");
  const QJsonArray asks = server_.state().value("copilot.asks").toArray();
  ASSERT_EQ(asks.size(), 2);
  EXPECT_EQ(asks[1].toObject().value("history").toArray(),
            (QJsonArray{QJsonObject{{"role", "admin"}, {"text", "how many queues?"}},
                        QJsonObject{{"role", "copilot"}, {"text", plain.answer}}}));
  EXPECT_TRUE(asks[0].toObject().value("language").isNull());

  // The refusal reaches the caller as an exception with code and status, which lets a screen
  // choose its own text. ADD_FAILURE covers the case where nothing is thrown.
  server_.setState({{"copilot.ai_off", true}});
  try {
    runTask(controller().askCopilot("again", {}));
    ADD_FAILURE() << "no failure";
  } catch (const core::ApiError& e) {
    EXPECT_EQ(e.code, "VELK-COPILOT-AI-OFF");
    EXPECT_EQ(e.status, 503);
  }
}

TEST_F(CopilotOnServer, ApplyAndUndoRunOnlyPastTheirGate) {
  const ChangeSetView cs = proposed();
  // With the right granted, a call that slipped past the gate would succeed, so an unchanged
  // status below is the gate's doing.
  grantChanges();
  struct Case {
    const char* what;
    bool confirm, stepUp;
    int stepUps;
  };
  // Without the confirmation the step-up is never asked for, so its count is 0. With it the
  // step-up runs once, and its refusal still stops the call.
  for (const Case& c : {Case{"not confirmed", false, true, 0}, Case{"no step-up", true, false, 1}}) {
    stepUps_ = 0;
    server_.clearRequests();
    EXPECT_EQ(runTask(controller().applyChangeSet(cs, gate(c.confirm, c.stepUp))), std::nullopt) << c.what;
    EXPECT_EQ(stepUps_, c.stepUps) << c.what;
    EXPECT_TRUE(server_.requests().isEmpty()) << c.what;
    EXPECT_EQ(statusOf(cs.id), "proposed") << c.what;
  }
  // shown_ holds what the last round was shown: exactly the lines of the set, so the user confirms
  // what would run.
  EXPECT_EQ(shown_, changeSetStepLines(cs));
  EXPECT_TRUE(shown_.contains("POST /api/v1/queues · queues:write"));
  EXPECT_EQ(runTask(controller().applyChangeSet(cs, {})), std::nullopt);  // no gate: nothing runs

  const std::optional<ChangeSetView> applied = runTask(controller().applyChangeSet(cs, gate(true, true)));
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->status, "applied");
  ASSERT_TRUE(applied->steps[0].result);
  EXPECT_TRUE(applied->steps[0].result->ok);
  // Undo has the same gate. The step-up would pass here, but the missing confirmation alone leaves
  // the set applied.
  EXPECT_EQ(runTask(controller().undoChangeSet(*applied, gate(false, true))), std::nullopt);
  EXPECT_EQ(statusOf(cs.id), "applied");
  const std::optional<ChangeSetView> undone = runTask(controller().undoChangeSet(*applied, gate(true, true)));
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->status, "undone");
  EXPECT_TRUE(undone->steps[1].result->undone);

  const ChangeSetView other = proposed();
  // Discard takes only the id and no gate, since it changes nothing but the proposal.
  EXPECT_EQ(runTask(controller().discardChangeSet(other.id)).status, "discarded");
}

TEST_F(CopilotOnServer, ChangeSetIdsAreOneSegmentAndRightsAreChecked) {
  const ChangeSetView cs = proposed();
  // A passed gate does not replace the right: the server still refuses with 403.
  try {  // the demo user may not change the configuration
    runTask(controller().applyChangeSet(cs, gate(true, true)));
    ADD_FAILURE() << "applied without the right";
  } catch (const core::ApiError& e) {
    EXPECT_EQ(e.status, 403);
  }
  grantChanges();
  ChangeSetView odd = cs;
  // Put into the path as it stands, this id would climb to the neighbouring cs-2. Encoded, each
  // slash becomes %2F and the whole id stays one segment, which the server does not know and
  // answers with 404.
  odd.id = "cs-1/../cs-2";
  server_.clearRequests();
  try {
    runTask(controller().applyChangeSet(odd, gate(true, true)));
    ADD_FAILURE() << "an unknown id applied";
  } catch (const core::ApiError& e) {
    EXPECT_EQ(e.status, 404);
  }
  const QJsonArray sent = server_.requests();
  // Exactly one request, so the failed apply was not tried again in another form.
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].toObject().value("path").toString(), "/api/v1/copilot/change-sets/cs-1%2F..%2Fcs-2/apply");
  EXPECT_EQ(statusOf(cs.id), "proposed");
}

TEST_F(CopilotOnServer, AvailableOnlyToASignedInUserOfAServerThatOffersIt) {
  // The subscription lives until the lambda returns and keeps a listener on the provider while it
  // loads. An error has no value and so counts as not available.
  auto availability = [&] {
    auto sub = container_.listen(copilotAvailabilityProvider, [](const auto&) {});
    EXPECT_TRUE(waitUntil([&] { return !container_.read(copilotAvailabilityProvider).isLoading(); }));
    const auto v = container_.read(copilotAvailabilityProvider);
    return v.hasValue() && v.value();
  };
  // First the case that must be true, so that the false results below come from what each case
  // changes.
  EXPECT_TRUE(availability());
  struct Case {
    const char* what;
    auth::AuthState state;
    QJsonObject serverState;
  };
  const Case cases[] = {
      {"signed out", auth::AuthSignedOut{}, {}},
      {"provisioned only", auth::AuthSignedIn{"demo@example.com", true, false}, {}},
      {"not offered", auth::AuthSignedIn{"demo@example.com", false, false}, {{"copilot.available", false}}},
      {"an older server (404)", auth::AuthSignedIn{"demo@example.com", false, false}, {{"copilot.absent", true}}},
  };
  for (const Case& c : cases) {
    // Settings stay on the server from one case to the next, so both are put back first; otherwise
    // "not offered" would still hold in the case after it.
    server_.setState(QJsonObject{{"copilot.available", true}, {"copilot.absent", false}});
    server_.setState(c.serverState);
    server_.clearRequests();
    tarn::test::HandAuth::instance().set(c.state);
    // Drops the earlier result, so the provider works out its answer again under the new state.
    container_.invalidate(copilotAvailabilityProvider);
    EXPECT_FALSE(availability()) << c.what;
    // The cases without server settings are decided from the sign-in state alone, so no request
    // may go out.
    if (c.serverState.isEmpty()) {
      EXPECT_TRUE(server_.requests().isEmpty()) << c.what;
    }
  }
}

TEST(CopilotServer, RefusesUntokenedAndMalformedAsks) {
  tarn::test::DevServerProcess server;
  const QByteArray token = server.signIn();
  EXPECT_EQ(server.plain("GET", "/api/v1/me/copilot").status, 401);
  EXPECT_EQ(server.plain("POST", "/api/v1/copilot/ask", R"({"history":[],"language":null,"message":"q"})").status, 401);
  // One more than the twelve turns the client sends at most.
  QJsonArray thirteen;
  for (int i = 0; i < 13; ++i) thirteen.append(QJsonObject{{"role", "admin"}, {"text", "t"}});
  struct Case {
    const char* what;
    QByteArray body;
  };
  // Each body has one thing wrong. In the thirteen-turn case QJsonValue() writes the language as
  // null, so only the length of the history is at fault.
  const Case cases[] = {
      {"no language key", R"({"history":[],"message":"q"})"},
      {"a blank message", R"({"history":[],"language":null,"message":"  "})"},
      {"an unknown role", R"({"history":[{"role":"user","text":"t"}],"language":null,"message":"q"})"},
      {"thirteen turns",
       QJsonDocument(QJsonObject{{"history", thirteen}, {"language", QJsonValue()}, {"message", "q"}}).toJson()},
      {"history of another kind", R"({"history":"none","language":null,"message":"q"})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(server.plain("POST", "/api/v1/copilot/ask", c.body, token).status, 400) << c.what;
  // The same question in proper form passes, which shows that the refusals above came from the
  // bodies and not from the token.
  EXPECT_EQ(
      server.plain("POST", "/api/v1/copilot/ask", R"({"history":[],"language":null,"message":"q"})", token).status,
      200);
  // A valid token is not enough to apply: this user has no right to change the configuration, so
  // the answer is 403 and not 401.
  EXPECT_EQ(server.plain("POST", "/api/v1/copilot/change-sets/cs-1/apply", {}, token).status, 403);
}
