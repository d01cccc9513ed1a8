// The call assistant in the whole app against the stand-in server: its page (on and off, a mode,
// the pause and the resume, by pointer and keyboard, and from the tray's part), and the desk
// assistant's toast over the window following a screening the server plays on the events socket
// (caller, phase, last words, intent, the question's options, take, voicemail, block, a colleague's
// extension checked before it goes, reply and ask with their chips, the ack and error lines,
// the newest screening only, the end). Screenshots: tarn-assistant-*.png.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/ai/assistant/assistant_tray.h"
#include "app/ai/public/assistant_controller.h"
#include "app/ai/public/screening_sessions.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using tarn::test::waitUntil;

namespace {

const QString kId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kOther = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

QJsonObject ev(const QString& type, QJsonObject data, const QString& id = kId) {
  data.insert("session_id", id);
  return QJsonObject{{"type", type}, {"data", data}};
}

class AssistantWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("assistant"); }
  void signIn() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
  }
  void play(const QJsonArray& events) { server.control("POST", "assistant/play", {{"events", events}}); }
  // Waits until the toast's socket listens to the topic (the events come only to a subscriber).
  void waitForSocket() {
    ASSERT_TRUE(waitUntil(
        [&] {
          for (const QJsonValue& s : server.control("GET", "events/sockets").toArray())
            if (s.toObject().value("topics").toArray().contains("screening")) return true;
          return false;
        },
        std::chrono::seconds(20)));
  }
  QList<QJsonObject> commands() {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.control("GET", "assistant/commands").toArray()) out.append(v.toObject());
    return out;
  }
  tarn::ai::ScreeningSessions& sessions() {
    return tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::ai::screeningSessionsProvider);
  }
  tarn::ai::AssistantController& controller() {
    return tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::ai::assistantControllerProvider);
  }
};

}  // namespace

TEST_F(AssistantWindow, ThePageSwitchesModesPausesAndResumes) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  click("shell-settings");
  ASSERT_TRUE(shown("shell-settings-open-assistant"));
  click("shell-settings-open-assistant");
  ASSERT_TRUE(at("/assistant")) << location().toStdString();
  ASSERT_TRUE(shown("assistant-enabled"));
  EXPECT_TRUE(item("assistant-enabled")->property("value").toBool());
  EXPECT_TRUE(item("assistant-mode-screen")->property("current").toBool());
  ASSERT_NO_FATAL_FAILURE(screenshots("page"));

  // A mode by pointer: the settings came from a template, so the mode's template is applied.
  click("assistant-mode-business");
  ASSERT_TRUE(waitUntil([&] { return controller().loaded() && controller().loaded()->settings.mode == "business"; }));
  EXPECT_TRUE(item("assistant-mode-business")->property("current").toBool());

  // The pause by keyboard.
  ASSERT_TRUE(tabTo("assistant-pause-one_hour", 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("assistant-resume"));
  EXPECT_TRUE(textOf("assistant-look").contains("Paused")) << textOf("assistant-look").toStdString();
  ASSERT_NO_FATAL_FAILURE(screenshots("paused"));

  // The tray's entry resumes a paused assistant and pauses a running one.
  auto tray = tarn::platform::ViewModel::defaultContainer()->read(tarn::ai::assistantTrayProvider);
  tarn::test::runTask(tray->choose("assistant.pause"));
  ASSERT_TRUE(shown("assistant-pause-one_hour"));
  tarn::test::runTask(tray->choose("assistant.pause"));
  ASSERT_TRUE(shown("assistant-resume"));
  click("assistant-resume");
  ASSERT_TRUE(shown("assistant-pause-one_hour"));

  // Off by pointer; a refused change shows its toast and leaves the switch.
  click("assistant-enabled");
  ASSERT_TRUE(waitUntil([&] { return !item("assistant-enabled")->property("value").toBool(); }));
  server.setState({{"assistant.ai_off", true}});
  click("assistant-enabled");
  ASSERT_TRUE(waitUntil([&] { return !controller().loaded() || !controller().loaded()->settings.enabled; }));
  tarn::test::spin(std::chrono::milliseconds(300));
  EXPECT_FALSE(item("assistant-enabled")->property("value").toBool());
}

TEST_F(AssistantWindow, TheDeskToastFollowsTheNewestScreeningAndSendsItsCommands) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(waitForSocket());
  EXPECT_FALSE(showsNow("screening-panel"));
  QJsonArray script{ev("screening.answered", {{"peer", "+15550142"}, {"seq", 1}}),
                    ev("screening.state", {{"state", "thinking"}, {"seq", 2}}),
                    ev("screening.insight", {{"intent", "delivery"},
                                             {"summary", "A parcel for you"},
                                             {"caller_name", QString::fromUtf8("In\u00e8s \u202Eevil")},
                                             {"urgent", true},
                                             {"seq", 3}})};
  for (int i = 1; i <= 13; ++i)
    script.append(
        ev("screening.turn",
           {{"who", i % 2 ? "caller" : "assistant"}, {"text", QStringLiteral("Line %1").arg(i)}, {"seq", 3 + i}}));
  script.append(ev("screening.partial", {{"text", "I can wait"}, {"seq", 17}}));
  script.append(ev("screening.ask_owner", {{"question_id", "q1"},
                                           {"text", "Put them through?"},
                                           {"options", QJsonArray{"ring_me", "take_message"}},
                                           {"seq", 18}}));
  play(script);
  ASSERT_TRUE(shown("screening-option-take_message"));
  EXPECT_EQ(textOf("screening-title"), QString::fromUtf8("In\u00e8s evil is calling"));
  EXPECT_EQ(textOf("screening-line-4"), "Caller  Line 13");
  EXPECT_FALSE(showsNow("screening-line-5"));
  EXPECT_EQ(textOf("screening-partial"), "Caller  I can wait");
  EXPECT_TRUE(showsNow("screening-urgent"));
  ASSERT_NO_FATAL_FAILURE(screenshots("toast-question"));

  // Ask with a chip's words: the assistant says them, and the input closes.
  click("screening-ask-more");
  ASSERT_TRUE(shown("screening-chip-ask_urgent"));
  click("screening-chip-ask_urgent");
  ASSERT_TRUE(waitUntil([&] { return item("screening-text-input")->property("text").toString() == "Is it urgent?"; }));
  click("screening-send");
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 1; }));
  EXPECT_EQ(commands()[0].value("cmd").toString(), "say");
  EXPECT_EQ(commands()[0].value("mode").toString(), "natural");
  EXPECT_EQ(commands()[0].value("device").toString(), "Mac");
  ASSERT_TRUE(gone("screening-text-input"));

  // The colleague's extension is checked before it goes.
  click("screening-forward");
  ASSERT_TRUE(shown("screening-text-input"));
  clickAndType("screening-text-input", "12a");
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("tarn-text-field-error"));
  EXPECT_EQ(commands().size(), 1);
  ASSERT_NO_FATAL_FAILURE(screenshots("toast-forward-error"));
  key(Qt::Key_Backspace);
  typeKeys("34");
  click("screening-send");
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 2; }));
  EXPECT_EQ(commands()[1].value("cmd").toString(), "forward");
  EXPECT_EQ(commands()[1].value("extension").toString(), "1234");
  ASSERT_TRUE(gone("screening-text-input"));

  // The server ignores what comes after the decision: the ack line says so.
  click("screening-option-take_message");
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 3; }));
  EXPECT_EQ(commands()[2].value("cmd").toString(), "answer");
  EXPECT_EQ(commands()[2].value("question_id").toString(), "q1");
  ASSERT_TRUE(shown("screening-ack"));
  EXPECT_EQ(textOf("screening-ack"), "Already decided.");

  // A command that cannot reach the server shows the error line; the take by keyboard.
  server.addFault({{"method", "POST"},
                   {"path", "/api/v1/me/assistant/sessions/" + kId + "/commands"},
                   {"mode", "fail"},
                   {"status", 500}});
  ASSERT_TRUE(tabTo("screening-take", 40));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("screening-error"));
  ASSERT_NO_FATAL_FAILURE(screenshots("toast-ack-error"));

  // Another screening replaces the shown one; its end shows the outcome and close clears it.
  play({ev("screening.answered", {{"peer", "+4930123"}, {"seq", 1}}, kOther)});
  ASSERT_TRUE(waitUntil([&] { return textOf("screening-title") == "+4930123 is calling"; }));
  EXPECT_TRUE(showsNow("screening-error"));  // the failure stays until the next command
  // A take from the toast claims nothing: the phone rings like for any call.
  click("screening-take");
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 4; }));
  EXPECT_EQ(commands()[3].value("cmd").toString(), "take");
  EXPECT_TRUE(gone("screening-error"));
  EXPECT_FALSE(sessions().claimed(kOther));
  click("screening-reply");
  click("screening-reply");
  EXPECT_TRUE(gone("screening-text-input"));
  click("screening-block");
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 5; }));
  EXPECT_EQ(commands()[4].value("how").toString(), "block");
  play({ev("screening.ended", {{"action", "send_to_voicemail"}, {"seq", 9}}, kOther)});
  ASSERT_TRUE(shown("screening-outcome"));
  EXPECT_EQ(textOf("screening-outcome"), "Sent to voicemail");
  ASSERT_NO_FATAL_FAILURE(screenshots("toast-ended"));
  click("screening-close");
  ASSERT_TRUE(gone("screening-panel"));
}

TEST_F(AssistantWindow, ANewScreeningOpensItsLivePageWhichSendsThroughTheStore) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(waitForSocket());
  play({ev("screening.answered", {{"peer", "+15550142"}, {"seq", 1}}),
        ev("screening.turn", {{"who", "caller"}, {"text", "About my order\nplease"}, {"seq", 2}}),
        ev("screening.ask_owner",
           {{"question_id", "q7"}, {"text", ""}, {"options", QJsonArray{"ring_me", "take_message"}}, {"seq", 5}})});
  ASSERT_TRUE(waitUntil([&] { return location() == "/assistant/live/" + kId; })) << location().toStdString();
  ASSERT_TRUE(shown("screening-answer-ring_me"));
  EXPECT_EQ(textOf("screening-turn-0"), "Caller  About my order please");
  EXPECT_TRUE(showsNow("screening-gap"));  // 2 then 5
  ASSERT_NO_FATAL_FAILURE(screenshots("live"));
  click("screening-answer-ring_me");
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 1; }));
  EXPECT_EQ(commands()[0].value("answer_id").toString(), "ring_me");
  EXPECT_EQ(commands()[0].value("device").toString(), "macos");
  EXPECT_TRUE(commands()[0].value("cmd_id").toString().startsWith("app-"));
  ASSERT_TRUE(gone("screening-live-take"));  // decided
  EXPECT_TRUE(sessions().claimed(kId));      // its call, when it rings here within 45 s, is answered
  // A second decision from the desk toast is ignored by the server, and the toast says so.
  click("screening-voicemail");
  ASSERT_TRUE(shown("screening-ack"));
  EXPECT_EQ(textOf("screening-ack"), "Already decided.");
}
