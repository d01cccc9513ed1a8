// Automations from the server's flow templates: the inputs a template needs and what is sent
// for them, then the screen in the whole app against the stand-in server: each template's
// status, the install sheet by keyboard and pointer (a choice sends its value, typed text goes
// trimmed, a missing input never lets it install, a failed install stays open), and the
// catalogue's unavailable and failed states. Screenshots: tarn-automations-*.png.
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/ai/assistant/automations.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using tarn::ai::AutomationTemplate;
using tarn::ai::collectAutomationInputs;
using tarn::test::waitUntil;

namespace {

// JSON that does not parse becomes an empty object here, so a typo in a literal surfaces when the
// template is decoded, not at the parse.
AutomationTemplate templateOf(const char* json) {
  return AutomationTemplate::fromJson(QJsonDocument::fromJson(json).object());
}

// One input for each of three statuses. The choice values differ in type, text "starred" and
// number 2, so a test can tell that a value is sent with its own JSON type.
const char* kVip = R"({"about": "a", "category": "c", "category_name": "C", "id": "t", "name": "n", "ready": false,
  "trigger_type": "call", "inputs": [
    {"choices": [{"label": "Everyone", "value": "starred"}, {"label": "Favourites", "value": 2}], "hint": null,
     "key": "ring_for", "kind": "k", "label": "Ring for", "status": "choose", "value": null},
    {"choices": [], "hint": null, "key": "note", "kind": "k", "label": "Note", "status": "ask", "value": null},
    {"choices": [], "hint": null, "key": "done", "kind": "k", "label": "Done", "status": "ready", "value": 1}]})";

class AutomationsWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("automations"); }
  // A fatal assertion returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well. Server state that the first load should meet has to be set before the call.
  void openAutomations() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/assistant/automations")));
    ASSERT_TRUE(at("/assistant/automations"));
  }
  // Reads the server's state afresh on each call, so it can be polled while a request is under
  // way.
  QJsonArray installs() { return server.state().value("flows.installs").toArray(); }
};

}  // namespace

TEST(AutomationInputs, WhatIsSentForEachInput) {
  const AutomationTemplate t = templateOf(kVip);
  // The inputs are choose, ask and ready, and the template as a whole reports choose.
  EXPECT_EQ(t.status(), "choose");
  // The values are keyed by input key. For a choice the text is its index in the list, not its
  // label or value; nullopt means the inputs are not complete enough to send.
  struct Case {
    const char* what;
    QMap<QString, QString> values;
    std::optional<QJsonObject> want;
  };
  // Index "1" picks Favourites and sends the number 2. Index "2" is refused although 2 is a
  // choice's value, since two choices allow only 0 and 1. The ready input "done" is never part of
  // the result.
  const Case cases[] = {
      {"nothing given", {}, std::nullopt},
      {"a choice and trimmed text",
       {{"ring_for", "1"}, {"note", "  hi  "}},
       QJsonObject{{"ring_for", 2}, {"note", "hi"}}},
      {"the first choice's text value",
       {{"ring_for", "0"}, {"note", "x"}},
       QJsonObject{{"ring_for", "starred"}, {"note", "x"}}},
      {"white space only", {{"ring_for", "0"}, {"note", "   "}}, std::nullopt},
      {"a choice out of range", {{"ring_for", "2"}, {"note", "x"}}, std::nullopt},
      {"a choice that is no number", {{"ring_for", "Favourites"}, {"note", "x"}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(collectAutomationInputs(t, c.values), c.want) << c.what;

  const AutomationTemplate none = templateOf(
      R"({"about": "", "category": "", "category_name": "", "id": "e", "inputs": [], "name": "", "ready": true,
          "trigger_type": ""})");
  EXPECT_EQ(none.status(), "ready");
  // An empty object is a valid result, distinct from nullopt: there is nothing to ask, so the
  // install can go ahead.
  EXPECT_EQ(collectAutomationInputs(none, {}), QJsonObject());
  QJsonObject missing = QJsonDocument::fromJson(kVip).object();
  QJsonArray inputs = missing.value("inputs").toArray();
  // Qt's JSON getters return copies, so the changed input has to be put back into the array and
  // the array back into the object.
  QJsonObject last = inputs[2].toObject();
  last.insert("status", "missing");
  inputs[2] = last;
  missing.insert("inputs", inputs);
  const AutomationTemplate blocked = AutomationTemplate::fromJson(missing);
  EXPECT_EQ(blocked.status(), "missing");
  // Text is given for all three keys, yet the result is nullopt: a missing input cannot be filled
  // in by the user.
  EXPECT_EQ(collectAutomationInputs(blocked, {{"ring_for", "0"}, {"note", "x"}, {"done", "y"}}), std::nullopt);
  // The same object decoded just above, so the absent key alone accounts for the throw.
  missing.remove("trigger_type");
  EXPECT_THROW(AutomationTemplate::fromJson(missing), tarn::core::DecodeError);
}

TEST_F(AutomationsWindow, TemplatesShowTheirStatusAndInstallFromTheSheet) {
  ASSERT_NO_FATAL_FAILURE(openAutomations());
  ASSERT_TRUE(shown("automation-tpl-vip"));
  EXPECT_EQ(item("automation-tpl-missed-sms")->property("extraLine").toString(), "Ready");
  EXPECT_EQ(item("automation-tpl-vip")->property("extraLine").toString(), "Needs input");
  EXPECT_EQ(item("automation-tpl-crm")->property("extraLine").toString(), "Set up on the web");
  ASSERT_NO_FATAL_FAILURE(screenshots("list"));

  // A template that lacks what the app cannot give: its button stays off.
  click("automation-tpl-crm");
  ASSERT_TRUE(shown("automation-missing-crm_account"));
  EXPECT_FALSE(item("automation-turn-on")->isEnabled());
  key(Qt::Key_Escape);
  // The sheet has to be gone before the next row is clicked.
  ASSERT_TRUE(gone("automation-sheet-title"));

  // By pointer: a choice and a typed note; the body sends the choice's value and trimmed text.
  click("automation-tpl-vip");
  ASSERT_TRUE(shown("automation-pick-ring_for"));
  EXPECT_FALSE(item("automation-turn-on")->isEnabled());
  QQuickItem* pick = item("automation-pick-ring_for");
  ASSERT_NE(pick, nullptr);
  // The signal is invoked directly instead of through the popup, so currentIndex is set separately
  // to agree with it.
  QMetaObject::invokeMethod(pick, "activated", Q_ARG(int, 1));
  pick->setProperty("currentIndex", 1);
  ASSERT_NO_FATAL_FAILURE(clickAndType("automation-ask-note", "  call me  "));
  ASSERT_TRUE(waitUntil([&] { return item("automation-turn-on")->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(screenshots("sheet"));
  // A failed install keeps the sheet open with its notice.
  server.addFault(QJsonObject{{"method", "POST"},
                              {"path", "/api/v1/flows/templates/tpl-vip/install"},
                              {"mode", "fail"},
                              {"status", 500},
                              {"count", 1}});
  // The fault counts for one request: this click gets the 500, and the second succeeds with the
  // entries still in the sheet.
  click("automation-turn-on");
  ASSERT_TRUE(shown("automation-failed"));
  EXPECT_TRUE(item("automation-turn-on")->isEnabled());
  click("automation-turn-on");
  ASSERT_TRUE(toastSays("Ring me for VIPs is on"));
  // Two clicks leave one record, as the failed attempt is not listed. The assertion is fatal
  // because first() needs a non-empty array.
  ASSERT_EQ(installs().size(), 1);
  const QJsonObject sent = installs().first().toObject();
  EXPECT_EQ(sent.value("inputs").toObject(), (QJsonObject{{"ring_for", 2}, {"note", "call me"}}));
  EXPECT_TRUE(sent.value("enable").toBool());
  // The name must be present as an explicit null, not left out.
  EXPECT_TRUE(sent.contains("name") && sent.value("name").isNull());
  EXPECT_FALSE(sent.value("locale").toString().isEmpty());
  ASSERT_TRUE(gone("automation-sheet-title"));

  // By keyboard: a template without inputs turns on at once.
  ASSERT_TRUE(tabTo("automation-tpl-missed-sms", 40));
  // Space opens the sheet; with no inputs to fill, its button is enabled from the start.
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("automation-turn-on"));
  EXPECT_TRUE(item("automation-turn-on")->isEnabled());
  click("automation-turn-on");
  // The install from the pointer steps is still listed, so this one makes two.
  ASSERT_TRUE(waitUntil([&] { return installs().size() == 2; }));
  EXPECT_EQ(installs().last().toObject().value("inputs").toObject(), QJsonObject());
}

TEST_F(AutomationsWindow, UnavailableAndFailedCatalogues) {
  server.setState({{"flows.forbidden", true}});
  ASSERT_NO_FATAL_FAILURE(openAutomations());
  ASSERT_TRUE(shown("automations-error"));
  // A forbidden catalogue shows the error without a retry button, unlike the failed load below.
  EXPECT_FALSE(showsNow("automations-retry"));
  ASSERT_NO_FATAL_FAILURE(screenshots("unavailable"));
  // Leaves the screen so that the push below opens it again under the new server state.
  key(Qt::Key_Escape);
  // One failure is set up, so the first load fails and the retry brings the list.
  server.setState({{"flows.forbidden", false}, {"flows.fail", 1}});
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/assistant/automations")));
  ASSERT_TRUE(shown("automations-retry"));
  click("automations-retry");
  ASSERT_TRUE(shown("automation-tpl-vip"));
}
