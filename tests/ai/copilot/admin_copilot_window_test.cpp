// The administrator's copilot in the admin console, in a real window against the stand-in
// server: the tab reached by the grant, a question by keyboard and one by pointer, the answer
// with its lookups and its change-set card; apply only after the question listing every step
// (method, path, permission) and the step-up, discard at once, undo after the question; the
// card's buttons off while busy; the AI switched off, a refusal and a failed action. The turns
// beside it: one reply updating every turn that shows its change set, and a step's result line.
// Screenshots: tarn-admin-copilot-*.png.
#include "app/ai/copilot/admin_copilot_state.h"
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/admin/routing/routing_faults.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>

using tarn::test::waitUntil;

namespace {

// The tests here compare two sides: what the window shows, through the inherited helpers, and what
// the server holds, through asks, statusOf and actionRequests. A card can look right while the
// server has another status, so most steps check both. openTab signs in and lands on the tab, so
// it comes before ask and passStepUp, which type into that window.
class AdminCopilotWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("admin-copilot"); }
  // The console's copilot tab for a user with `grants` ({key, reach}).
  void openTab(QJsonArray grants) {
    // The grants go to the server before the sign-in, so the first profile the app reads already
    // carries them.
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", grants}}}});
    // A fatal assertion inside a helper returns only from that helper. The wrapper makes the
    // caller stop too, instead of going on with a window that never opened.
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    // Permissions arrive some time after the sign-in. A route pushed while they are still empty
    // could land on another tab, because the console falls back to what the grants allow.
    ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
      return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
    }));
    ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=copilot")));
    ASSERT_TRUE(shown(QStringLiteral("admin-view-copilot")));
  }
  // The first grant opens the tab. The second is the right to change the configuration: without it
  // the server answers an apply with 403.
  static QJsonArray adminGrants() {
    return {QJsonObject{{"key", "copilot:use"}, {"reach", "company"}},
            QJsonObject{{"key", "system.settings:write"}, {"reach", "system"}}};
  }
  // The questions the server recorded, in order of arrival, so index 0 is the first one. A missing
  // key reads as an empty array, and the count is then 0.
  QJsonArray asks() { return server.state().value("copilot.asks").toArray(); }
  // An unknown id gives an empty string, since each missing level of the JSON reads as an empty
  // object. A comparison with a status then fails plainly.
  QString statusOf(const QString& id) {
    return server.state().value("copilot.change_sets").toObject().value(id).toObject().value("status").toString();
  }
  // Returns right after the Return key, without waiting for an answer. The caller waits for the
  // turn, card or error line it expects.
  void ask(const QString& text) {
    ASSERT_TRUE(gone(QStringLiteral("tarn-toast-message")));  // a toast lies over the field
    ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("copilot-input"), text));
    key(Qt::Key_Return);
  }
  // Typed keys go to whatever holds the focus, so the password field must have it before the first
  // one.
  void passStepUp() {
    ASSERT_TRUE(shown(QStringLiteral("stepup-dialog")));
    ASSERT_TRUE(focused(QStringLiteral("stepup-password")));
    typeKeys(QStringLiteral("demo"));
    key(Qt::Key_Return);
  }
  // Apply, undo and discard share this path prefix and are all counted; a question goes to another
  // path and is not. The count starts from the last clearRequests.
  int actionRequests() {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString().startsWith("/api/v1/copilot/change-sets/")) ++n;
    return n;
  }
};

}  // namespace

// One conversation runs through the whole test, and later checks rely on earlier steps: cs-1 is
// proposed, applied and undone, cs-2 is discarded, and cs-3 stays proposed after a failed discard.
// A question added or removed in between shifts the turn numbers, the history sizes and possibly
// the change-set ids.
TEST_F(AdminCopilotWindow, AsksAndActsOnChangeSetsOnlyPastTheQuestionAndTheStepUp) {
  ASSERT_NO_FATAL_FAILURE(openTab(adminGrants()));
  ASSERT_TRUE(shown(QStringLiteral("copilot-empty")));
  EXPECT_TRUE(showsNow(QStringLiteral("copilot-lead")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("empty")));

  // Blank: nothing sent, the field keeps its text.
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("   ")));
  EXPECT_TRUE(asks().isEmpty());
  EXPECT_EQ(textOf(QStringLiteral("copilot-input")), "   ");
  // The three spaces of the blank attempt are still in the field and are removed here to keep them
  // out of the next question.
  item(QStringLiteral("copilot-input"))->setProperty("text", QString());

  // By keyboard: a question without changes, answered as plain text with the lookups line.
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("<b>how many queues?</b>")));
  // Question and answer each take a turn, numbered from 0, so turn 1 is the answer to the first
  // question.
  ASSERT_TRUE(shown(QStringLiteral("copilot-turn-1")));
  EXPECT_EQ(textOf(QStringLiteral("copilot-turn-text-0")), "<b>how many queues?</b>");
  EXPECT_EQ(textOf(QStringLiteral("copilot-lookups-1")), "Looked up: config.read");
  ASSERT_EQ(asks().size(), 1);
  // The language goes out as an explicit null. The key itself has to be there, because the server
  // refuses a question without it with 400.
  EXPECT_TRUE(asks()[0].toObject().contains("language") && asks()[0].toObject().value("language").isNull());
  // The question being asked is not part of its own history, so the first one carries none.
  EXPECT_TRUE(asks()[0].toObject().value("history").toArray().isEmpty());

  // By pointer: a question that proposes a change set.
  ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("copilot-input"), QStringLiteral("add a support queue")));
  click(QStringLiteral("copilot-ask"));
  ASSERT_TRUE(shown(QStringLiteral("copilot-cs-cs-1")));
  EXPECT_EQ(textOf(QStringLiteral("copilot-step-0")), "Step 0: Add the queue \"Support\" with extension 610");
  // A field without an earlier value shows "(none)". A value of false is a real one and is written
  // out, as the ring_queue line below shows.
  EXPECT_EQ(textOf(QStringLiteral("copilot-change-0-name")), "name: (none) \u2192 Support");
  EXPECT_EQ(textOf(QStringLiteral("copilot-change-0-extension")), "extension: (none) \u2192 610");
  EXPECT_EQ(textOf(QStringLiteral("copilot-change-1-ring_queue")), "ring_queue: false \u2192 true");
  EXPECT_EQ(textOf(QStringLiteral("copilot-status")), "Waiting for your decision");
  EXPECT_FALSE(showsNow(QStringLiteral("copilot-undo")));
  // Two entries: the first question and its answer.
  EXPECT_EQ(asks()[1].toObject().value("history").toArray().size(), 2);
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("proposal")));

  // One call at a time: while an answer is on its way the ask button and the card's are off.
  server.setState({{"copilot.hold_ms", 1500}});
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("slow one")));
  ASSERT_TRUE(shown(QStringLiteral("copilot-thinking")));
  EXPECT_FALSE(item(QStringLiteral("copilot-ask"))->isEnabled());
  EXPECT_FALSE(item(QStringLiteral("copilot-apply"))->isEnabled());
  EXPECT_FALSE(item(QStringLiteral("copilot-discard"))->isEnabled());
  ASSERT_TRUE(gone(QStringLiteral("copilot-thinking")));
  server.setState({{"copilot.hold_ms", 0}});
  // The slow question brought no change set of its own, as the next one is cs-2, so this is still
  // the button of cs-1.
  EXPECT_TRUE(item(QStringLiteral("copilot-apply"))->isEnabled());

  // Apply: the question lists every step; cancelled, nothing is sent.
  server.clearRequests();
  click(QStringLiteral("copilot-apply"));
  ASSERT_TRUE(shown(QStringLiteral("copilot-confirm-step-0")));
  EXPECT_EQ(textOf(QStringLiteral("copilot-confirm-step-0")), "POST /api/v1/queues · queues:write");
  EXPECT_EQ(textOf(QStringLiteral("copilot-confirm-step-2")), "PATCH /api/v1/routing/after-hours · routing:write");
  EXPECT_EQ(textOf(QStringLiteral("copilot-confirm-message")), "2 steps will change the server's configuration:");
  ASSERT_NO_FATAL_FAILURE(screenshot(QStringLiteral("apply-question-light-1440")));
  // Cancel holds the focus when the question opens, so a key pressed too early does not confirm
  // the changes.
  ASSERT_TRUE(focused(QStringLiteral("copilot-confirm-cancel")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("copilot-confirm")));
  EXPECT_EQ(actionRequests(), 0);
  // Confirmed, then the step-up: applied, the card follows the reply.
  click(QStringLiteral("copilot-apply"));
  click(QStringLiteral("copilot-confirm-ok"));
  ASSERT_NO_FATAL_FAILURE(passStepUp());
  ASSERT_TRUE(toastSays(QStringLiteral("The changes were applied.")));
  EXPECT_EQ(statusOf("cs-1"), "applied");
  // The toast and the card need not change in the same moment, so the card's status is polled
  // instead of read once.
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("copilot-status")) == "Applied"; }));
  EXPECT_EQ(textOf(QStringLiteral("copilot-result-0")), "Done");
  // An applied set cannot be applied a second time: its apply button goes and undo takes its
  // place.
  EXPECT_FALSE(showsNow(QStringLiteral("copilot-apply")));
  ASSERT_TRUE(shown(QStringLiteral("copilot-undo")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("applied")));

  // Undo by keyboard: the question, then (the step-up still counts) the call.
  ASSERT_TRUE(tabTo(QStringLiteral("copilot-undo"), 60));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("copilot-confirm-ok")));
  EXPECT_EQ(textOf(QStringLiteral("copilot-confirm-message")), "These steps will be reversed:");
  click(QStringLiteral("copilot-confirm-ok"));
  ASSERT_TRUE(toastSays(QStringLiteral("The changes were undone.")));
  EXPECT_EQ(statusOf("cs-1"), "undone");
  // The undo rewrites the result of the steps as well as the status of the set; the second step's
  // line changes from its earlier result to "Undone".
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("copilot-result-1")) == "Undone"; }));

  // Discard runs at once, without a question.
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("change the hours")));
  ASSERT_TRUE(shown(QStringLiteral("copilot-cs-cs-2")));
  // The only discard button shown is this card's: the first set is no longer proposed.
  click(QStringLiteral("copilot-discard"));
  ASSERT_TRUE(toastSays(QStringLiteral("The proposal was discarded.")));
  EXPECT_FALSE(showsNow(QStringLiteral("copilot-confirm")));
  EXPECT_EQ(statusOf("cs-2"), "discarded");

  // A failed action only toasts: the card keeps its state.
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("add one more")));
  ASSERT_TRUE(shown(QStringLiteral("copilot-cs-cs-3")));
  // The fault is tied to this method and this exact path, so asking and the other change sets
  // still work.
  server.addFault(
      QJsonObject{{"method", "POST"}, {"path", "/api/v1/copilot/change-sets/cs-3/discard"}, {"status", 500}});
  click(QStringLiteral("copilot-discard"));
  ASSERT_TRUE(toastSays(QStringLiteral("Something went wrong. Try again.")));
  // Both sides still agree after the failure: the set is proposed on the server and the card still
  // offers to apply it.
  EXPECT_EQ(statusOf("cs-3"), "proposed");
  EXPECT_TRUE(showsNow(QStringLiteral("copilot-apply")));
}

// Three causes give three texts: the AI switched off, a missing right, and any other failure, here
// a plain 500. Each part undoes the setting of the one before, so that only one cause is at work.
TEST_F(AdminCopilotWindow, TheAiOffAndARefusalEachShowTheirLine) {
  ASSERT_NO_FATAL_FAILURE(openTab(adminGrants()));
  server.setState({{"copilot.ai_off", true}});
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("anything")));
  ASSERT_TRUE(waitUntil(
      [&] { return textOf(QStringLiteral("copilot-error")) == "The copilot's AI is switched off on this server."; }));
  // The question stays as turn 0. No answer came, so there is no turn 1.
  EXPECT_TRUE(showsNow(QStringLiteral("copilot-turn-0")));
  EXPECT_FALSE(showsNow(QStringLiteral("copilot-turn-1")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("ai-off")));
  // The AI is switched back on in the same update; left off, it could still be the reason given
  // and hide the refusal.
  server.setState({{"copilot.ai_off", false}, {"copilot.available", false}});
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("again")));
  // Waits for the exact words and not just for a visible line, since the line of the previous
  // failure may still be showing.
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("copilot-error")) == "You do not have the rights for this."; }));
  server.setState({{"copilot.available", true}});
  server.addFault(QJsonObject{{"method", "POST"}, {"path", "/api/v1/copilot/ask"}, {"status", 500}});
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("once more")));
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("copilot-error")) == "The copilot could not answer. Try again."; }));
}

// Each fault of the stand-in on an apply: one error toast, the card still proposed with its
// buttons back, the conversation kept, nothing applied on the server; then on a question: the
// error line, the earlier turns kept.
TEST_F(AdminCopilotWindow, EveryFaultOnAnApplyOrAQuestionKeepsTheConversationAndAppliesNothing) {
  ASSERT_NO_FATAL_FAILURE(openTab(adminGrants()));
  // One change set serves every round of the loop below. That works only because no fault applies
  // it: it stays proposed and its button can be pressed again.
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("add a support queue")));
  ASSERT_TRUE(shown(QStringLiteral("copilot-cs-cs-1")));
  const QString applyPath = QStringLiteral("/api/v1/copilot/change-sets/cs-1/apply");
  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    SCOPED_TRACE(f.name);
    // The toast of the previous round has to go first. Otherwise the waits below would take it for
    // the answer of this round and end at once.
    ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("tarn-toast-message")); }, std::chrono::seconds(20)));
    // An assertion that fails inside this lambda leaves only the lambda. The checks after it still
    // run for the same fault, under the name given by the trace.
    tarn::test::withFault(server, f, QStringLiteral("POST"), applyPath, [&] {
      click(QStringLiteral("copilot-apply"));
      ASSERT_TRUE(shown(QStringLiteral("copilot-confirm-ok")));
      click(QStringLiteral("copilot-confirm-ok"));
      // Either can come first. A step-up passed in an earlier round may still count, and then the
      // call goes out directly and its toast appears without a dialog.
      ASSERT_TRUE(waitUntil(
          [&] { return showsNow(QStringLiteral("stepup-dialog")) || showsNow(QStringLiteral("tarn-toast-message")); },
          tarn::test::kRoutingFaultWait));
      if (showsNow(QStringLiteral("stepup-dialog"))) {
        ASSERT_NO_FATAL_FAILURE(passStepUp());
      }
      ASSERT_TRUE(
          waitUntil([&] { return showsNow(QStringLiteral("tarn-toast-message")); }, tarn::test::kRoutingFaultWait));
    });
    // A toast alone proves little, as success shows one too; its text tells them apart.
    EXPECT_NE(textOf(QStringLiteral("tarn-toast-message")), "The changes were applied.");
    EXPECT_EQ(statusOf("cs-1"), "proposed");
    EXPECT_EQ(textOf(QStringLiteral("copilot-status")), "Waiting for your decision");
    // The buttons may come back slightly after the toast, so this is polled.
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("copilot-apply"))->isEnabled(); }));
    EXPECT_FALSE(showsNow(QStringLiteral("copilot-undo")));
    EXPECT_TRUE(showsNow(QStringLiteral("copilot-turn-1")));
  }
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("apply-failed")));

  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(waitUntil([&] { return !showsNow(QStringLiteral("tarn-toast-message")); }, std::chrono::seconds(20)));
    // Taken anew in each round and compared after the fault: a question that met the fault must
    // not be on the server's record.
    const int before = asks().size();
    tarn::test::withFault(server, f, QStringLiteral("POST"), QStringLiteral("/api/v1/copilot/ask"), [&] {
      ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("and the hours?")));
      // Both parts are needed: the line says why there is no answer, and the missing thinking sign
      // says the call has ended.
      ASSERT_TRUE(waitUntil(
          [&] { return !showsNow(QStringLiteral("copilot-thinking")) && showsNow(QStringLiteral("copilot-error")); },
          tarn::test::kRoutingFaultWait));
    });
    EXPECT_EQ(asks().size(), before);
    EXPECT_TRUE(showsNow(QStringLiteral("copilot-cs-cs-1")));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("copilot-ask"))->isEnabled(); }));
    // Empties the field so that nothing left of a failed question runs into the next round's text.
    item(QStringLiteral("copilot-input"))->setProperty("text", QString());
  }
  EXPECT_EQ(statusOf("cs-1"), "proposed");
}

// Signs in by itself, as openTab would insist on the copilot tab being shown. No grants are set
// here, so the user has only those the server gives by default.
TEST_F(AdminCopilotWindow, TheTabNeedsTheCopilotGrant) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  // Without this wait the tab could be missing merely because the permissions had not arrived, and
  // the test would pass for the wrong reason.
  ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
    return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
  }));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=copilot")));
  // The console shows the first tab the grants allow in its place.
  QString page;
  // A std::function because the lambda calls itself by name. It walks the visible items depth
  // first and skips hidden branches whole, so a tab that exists but is not on show is not
  // reported.
  const std::function<void(QQuickItem*)> findPage = [&](QQuickItem* at) {
    for (QQuickItem* child : at->childItems()) {
      if (!child->isVisible()) continue;
      if (child->objectName().startsWith(u"admin-view-")) page = child->objectName();
      findPage(child);
    }
  };
  ASSERT_TRUE(waitUntil([&] {
    // Each poll starts from nothing, so a page seen in an earlier pass and gone since is not kept.
    page.clear();
    findPage(window->contentItem());
    return !page.isEmpty();
  }));
  EXPECT_NE(page, "admin-view-copilot");
  EXPECT_FALSE(showsNow(QStringLiteral("admin-copilot-screen")));
}

// The state alone: the history of the eighth question and one reply for several turns.
TEST(AdminCopilotTurns, OneReplyUpdatesEveryTurnThatShowsItsChangeSet) {
  using namespace tarn::ai;
  CopilotTurnsModel model;
  ChangeSetView cs{QStringLiteral("cs-9"), QStringLiteral("proposed"), {}, false};
  // The question has no answer at all, so replaceChangeSet also has to cope with a turn that holds
  // none.
  model.append({true, QStringLiteral("q"), std::nullopt});
  model.append({false, QStringLiteral("a1"), CopilotAnswer{QStringLiteral("a1"), {QStringLiteral("t")}, cs}});
  model.append({false, QStringLiteral("a2"), CopilotAnswer{QStringLiteral("a2"), {}, cs}});
  ChangeSetView other = cs;
  // A third answer with a different id, to show that only matching turns are touched.
  other.id = QStringLiteral("cs-10");
  model.append({false, QStringLiteral("a3"), CopilotAnswer{QStringLiteral("a3"), {}, other}});
  int changedRows = 0;
  // Adds up the rows each signal covers, so the total does not depend on how the model reports
  // them: rows 1 and 2 give 1 + 1 as two signals, or 2 - 1 + 1 = 2 as one.
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) { changedRows += b.row() - a.row() + 1; });
  ChangeSetView applied = cs;
  applied.status = QStringLiteral("applied");
  applied.undoable = true;
  model.replaceChangeSet(applied);
  EXPECT_EQ(changedRows, 2);
  EXPECT_EQ(model.turns()[1].answer->changeSet, applied);
  // Only the change set inside the answer is swapped; the lookups that came with it stay.
  EXPECT_EQ(model.turns()[1].answer->lookups, QStringList{QStringLiteral("t")});
  EXPECT_EQ(model.turns()[2].answer->changeSet, applied);
  EXPECT_EQ(model.turns()[3].answer->changeSet, other);
  // The view's data is built from the new set: the status "applied" becomes the end of the text
  // key.
  EXPECT_EQ(model.index(1).data(CopilotTurnsModel::ChangeSetRole).toMap().value("statusKey"),
            "app.admin_copilot.status_applied");
}

TEST(AdminCopilotTurns, AStepShowsItsResultDetailCodeOrStatus) {
  using namespace tarn::ai;
  struct Case {
    const char* what;
    std::optional<StepResultView> result;
    const char* key;
    QString detail;
  };
  // The undone mark wins over ok: a step with both set reads as undone. A failed step shows its
  // detail if it has one, such as "taken", and otherwise the HTTP status, so a bare 502 becomes
  // "HTTP 502". A step that has not run has an empty key.
  const Case cases[] = {
      {"not run", std::nullopt, "", {}},
      {"ok", StepResultView{true, 200, false, std::nullopt, std::nullopt}, "app.admin_copilot.result_ok", {}},
      {"undone", StepResultView{true, 200, true, std::nullopt, std::nullopt}, "app.admin_copilot.result_undone", {}},
      {"failed with detail", StepResultView{false, 409, false, QStringLiteral("taken"), std::nullopt},
       "app.admin_copilot.result_failed", QStringLiteral("taken")},
      {"failed bare", StepResultView{false, 502, false, std::nullopt, std::nullopt}, "app.admin_copilot.result_failed",
       QStringLiteral("HTTP 502")},
  };
  for (const Case& c : cases) {
    // The step is first in the list but has index 3. The key copilot-change-3-f checked below
    // therefore shows that the index is used and not the position.
    ChangeSetStepView step{3,
                           QStringLiteral("s"),
                           QStringLiteral("PUT"),
                           QStringLiteral("/x"),
                           QStringLiteral("p"),
                           QStringLiteral("restore"),
                           {{QStringLiteral("f"), std::nullopt, QStringLiteral("1")}},
                           c.result};
    const QVariantMap card = changeSetCard(ChangeSetView{QStringLiteral("c"), QStringLiteral("applied"), {step}, true});
    const QVariantMap s = card.value("steps").toList().value(0).toMap();
    EXPECT_EQ(s.value("resultKey").toString(), QLatin1String(c.key)) << c.what;
    EXPECT_EQ(s.value("resultArgs").toMap().value("detail").toString(), c.detail) << c.what;
    EXPECT_EQ(s.value("methodPath").toString(), "PUT /x") << c.what;
    EXPECT_EQ(s.value("undoKey").toString(), "app.admin_copilot.undo_restore") << c.what;
    const QVariantMap change = s.value("changes").toList().value(0).toMap();
    EXPECT_TRUE(change.value("beforeEmpty").toBool()) << c.what;
    EXPECT_EQ(change.value("key").toString(), "copilot-change-3-f") << c.what;
  }
  // Only the status differs from what the buttons wait for: a set already applied is not offered
  // for applying.
  EXPECT_FALSE(changeSetCard(ChangeSetView{QStringLiteral("c"), QStringLiteral("applied"), {}, false})
                   .value("canApply")
                   .toBool());
}
