// The call assistant in the whole app against the stand-in server: its hub (the card on and off,
// a mode, today's counts, the budget, the unread badge, the pause and its 30-second repaint, the
// resume, by pointer and keyboard, and from the tray's part; the unavailable view), the set-up
// wizard (style, a voice with its preview played into a null sink, a failed and a good turn-on), and the desk
// assistant's toast over the window following a screening the server plays on the events socket
// (caller, phase, last words, intent, the question's options, take, voicemail, block, a colleague's
// extension checked before it goes, reply and ask with their chips, the ack and error lines,
// the newest screening only, the end). Screenshots: tarn-assistant-*.png.
#include "app/shell/shell_texts.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/ai/assistant/assistant_api.h"
#include "app/ai/assistant/assistant_contacts.h"
#include "app/ai/assistant/assistant_hub.h"
#include "app/ai/assistant/assistant_tray.h"
#include "app/ai/public/assistant_controller.h"
#include "app/ai/public/screening_sessions.h"
#include "app/chat/public/voice_recorder.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/addressbook/device_address_book.h"
#include "app/platform/state/view_model.h"
#include "tests/chat/room/pulse_null_sink.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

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
    ASSERT_TRUE(tarn::test::waitFor("the screening topic followed", [&] { return server.followsTopic("screening"); }));
  }
  // A control of the live page (the desk toast beside it uses some of the same names).
  QQuickItem* inPage(const QString& name) {
    QQuickItem* found = nullptr;
    const bool shown = tarn::test::waitUntil([&] {
      QQuickItem* page = tarn::test::visibleItem(window->contentItem(), "live-screening-page");
      return page && (found = tarn::test::visibleItem(page, name)) != nullptr;
    });
    return shown ? found : nullptr;
  }
  QQuickItem* inPageNow(const QString& name) {
    QQuickItem* page = tarn::test::visibleItem(window->contentItem(), "live-screening-page");
    return page ? tarn::test::visibleItem(page, name) : nullptr;
  }
  void clickInPage(const QString& name) {
    QQuickItem* target = inPage(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    ASSERT_TRUE(waitUntil([&] { return target->isEnabled(); })) << name.toStdString();
    clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
  }
  void leaveLivePage(const QString& id) {
    ASSERT_TRUE(waitUntil([&] { return location() == "/assistant/live/" + id; })) << location().toStdString();
    ASSERT_TRUE(shell->router().pop());
    ASSERT_TRUE(gone("live-screening-page"));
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

TEST_F(AssistantWindow, TheHubCardSwitchesModesPausesAndResumes) {
  server.control("POST", "assistant/settings",
                 {{"stats", QJsonObject{{"today", 3},
                                        {"today_by_action", QJsonObject{{"take_message", 1}, {"send_to_voicemail", 1}}},
                                        {"budget", "warning"},
                                        {"month_minutes", 540},
                                        {"minutes_cap", 600}}}});
  QJsonArray sessions;
  for (int i = 0; i < 150; ++i)
    sessions.append(QJsonObject{{"id", QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar('0'))},
                                {"call_id", QStringLiteral("c%1").arg(i)},
                                {"peer", "+15550142"},
                                {"peer_name", ""},
                                {"matched_contact", ""},
                                {"intent", "delivery"},
                                {"summary", "A parcel"},
                                {"action_taken", "take_message"},
                                {"connected", false},
                                {"duration_secs", 12},
                                {"started_at", "2026-12-01T09:15:00Z"},
                                {"feedback", QJsonValue()},
                                {"is_read", false}});
  server.setState({{"assistant.sessions", sessions}});
  ASSERT_NO_FATAL_FAILURE(signIn());
  click("shell-settings");
  ASSERT_TRUE(shown("shell-settings-open-assistant"));
  click("shell-settings-open-assistant");
  ASSERT_TRUE(at("/assistant")) << location().toStdString();
  ASSERT_TRUE(shown("assistant-switch"));
  EXPECT_TRUE(item("assistant-switch")->property("value").toBool());
  EXPECT_TRUE(item("assistant-mode-screen")->property("selected").toBool());
  EXPECT_TRUE(shown("assistant-ring-on"));
  EXPECT_EQ(textOf("state-on-screen"), "On \u00b7 Screen every call");
  // The card's border takes the status's colour (0.6 while on), easing over 320 ms.
  QQuickItem* card = item("assistant-card");
  ASSERT_NE(card, nullptr);
  const auto edge = [&] { return card->property("edge").value<QColor>(); };
  const auto border = [&] { return card->property("border").value<QObject*>()->property("color").value<QColor>(); };
  EXPECT_EQ(card->property("duration").toInt(), 320);
  EXPECT_NEAR(edge().alphaF(), 0.6, 0.01);
  EXPECT_TRUE(waitUntil([&] { return border() == edge(); }));
  EXPECT_TRUE(showsNow("screened-3") && showsNow("messages-2") && showsNow("blocked-0"));
  EXPECT_EQ(textOf("assistant-budget-warning"), "540 of 600 assistant minutes used this month");
  // 150 unread: the first page holds 100, the badge reads 99+.
  ASSERT_TRUE(shown("assistant-screened-unread"));
  EXPECT_EQ(item("assistant-screened-unread")->property("text").toString(), "99+");
  ASSERT_NO_FATAL_FAILURE(screenshots("hub"));

  // A mode by pointer: the settings came from a template, so the mode's template is applied.
  click("assistant-mode-business");
  ASSERT_TRUE(waitUntil([&] { return controller().loaded() && controller().loaded()->settings.mode == "business"; }));
  ASSERT_TRUE(waitUntil([&] { return item("assistant-mode-business")->property("selected").toBool(); }));

  // The pause by keyboard; the paused line tells the minutes left and is repainted every 30 s.
  ASSERT_TRUE(tabTo("assistant-pause-one_hour", 40));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("assistant-resume"));
  ASSERT_TRUE(shown("assistant-ring-paused"));
  EXPECT_TRUE(textOf("assistant-paused-line").contains("min")) << textOf("assistant-paused-line").toStdString();
  ASSERT_NO_FATAL_FAILURE(screenshots("paused"));

  // The tray's entry resumes a paused assistant and pauses a running one.
  auto tray = tarn::platform::ViewModel::defaultContainer()->read(tarn::ai::assistantTrayProvider);
  tarn::test::runTask(tray->choose("assist.pause"));
  ASSERT_TRUE(shown("assistant-pause-one_hour"));
  tarn::test::runTask(tray->choose("assist.pause"));
  ASSERT_TRUE(shown("assistant-resume"));
  click("assistant-resume");
  ASSERT_TRUE(shown("assistant-pause-one_hour"));

  // Off by pointer, with reduced motion: the fainter border shows at once. A refused change
  // shows its toast and leaves the switch.
  tarn::design::TarnThemeQml::instance().setReduceMotion(true);
  struct MotionBack {
    ~MotionBack() { tarn::design::TarnThemeQml::instance().setReduceMotion(false); }
  } motionBack;
  EXPECT_EQ(card->property("duration").toInt(), 0);
  click("assistant-switch");
  ASSERT_TRUE(
      waitUntil([&] { return shown("assistant-switch") && !item("assistant-switch")->property("value").toBool(); }));
  EXPECT_TRUE(shown("state-off-business"));
  EXPECT_NEAR(edge().alphaF(), 0.25, 0.01);
  EXPECT_EQ(border(), edge());
  ASSERT_NO_FATAL_FAILURE(screenshots("off"));
  server.setState({{"assistant.ai_off", true}});
  click("assistant-switch");
  ASSERT_TRUE(toastSays("AI is switched off for your company."));
  EXPECT_EQ(toastKey(), "assistant-error");
  EXPECT_FALSE(controller().loaded()->settings.enabled);
  EXPECT_FALSE(item("assistant-switch")->property("value").toBool());
}

TEST_F(AssistantWindow, ThePausedCardIsRepaintedEveryThirtySeconds) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitUntil([&] { return controller().loaded().has_value(); }));
  ASSERT_FALSE(tarn::test::runTask(controller().pause(tarn::ai::AssistantPause::oneHour)).has_value());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/assistant")));
  ASSERT_TRUE(shown("assistant-paused-line"));
  QObject* vm = nullptr;
  for (QObject* o : item("assistant-page")->findChildren<QObject*>())
    if (o->inherits("tarn::ai::AssistantSettingsState")) vm = o;
  ASSERT_NE(vm, nullptr);
  EXPECT_EQ(vm->property("ticks").toInt(), 0);
  ASSERT_TRUE(waitUntil([&] { return vm->property("ticks").toInt() >= 1; }, std::chrono::seconds(45)));
  EXPECT_TRUE(showsNow("assistant-paused-line"));
}

TEST_F(AssistantWindow, AnAccountWithoutAnAssistantShowsTheUnavailableView) {
  server.setState({{"assistant.absent", true}});
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/assistant")));
  ASSERT_TRUE(shown("assistant-unavailable"));
  EXPECT_FALSE(showsNow("assistant-card"));
  EXPECT_FALSE(showsNow("assistant-open-screened"));
  ASSERT_NO_FATAL_FAILURE(screenshots("unavailable"));
}

TEST_F(AssistantWindow, TheSetupWizardTakesAStyleAVoiceWithItsPreviewAndTurnsOn) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  server.control("POST", "assistant/settings", {{"settings", QJsonObject{{"version", 0}, {"enabled", false}}}});
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/assistant")));
  ASSERT_TRUE(shown("assistant-turn-on"));
  EXPECT_FALSE(showsNow("assistant-switch"));
  EXPECT_FALSE(showsNow("assistant-open-screened"));  // never set up: no links
  ASSERT_NO_FATAL_FAILURE(screenshots("before-setup"));
  click("assistant-turn-on");
  ASSERT_TRUE(shown("assistant-setup-mode-dnd"));
  ASSERT_NO_FATAL_FAILURE(screenshots("setup-style"));
  // The style by keyboard.
  ASSERT_TRUE(tabTo("assistant-setup-mode-dnd", 20));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("assistant-voice-clara"));
  ASSERT_TRUE(shown("assistant-setup-back"));

  // A preview of an unplayable kind is refused before the player. A preview leaves the voices'
  // rows as they are (the keyboard stays where it was).
  const QPointer<QQuickItem> clara = item("assistant-voice-clara");
  server.setState({{"assistant.preview.content_type", "text/html"}});
  click("assistant-voice-play-aria");
  ASSERT_TRUE(shown("assistant-voice-play-failed"));
  // A WAV plays through the one preview player.
  server.setState({{"assistant.preview.content_type", ""}});
  click("assistant-voice-play-aria");
  ASSERT_TRUE(gone("assistant-voice-play-failed"));
  auto player = tarn::platform::ViewModel::defaultContainer()->read(tarn::ai::voicePreviewPlayerProvider);
  ASSERT_TRUE(waitUntil([&] { return player->playing() == "assistant-voice-preview"; }));
  ASSERT_TRUE(
      waitUntil([&] { return item("assistant-voice-play-aria") && item("assistant-voice-play-aria")->isEnabled(); }));
  EXPECT_FALSE(showsNow("assistant-voice-play-failed"));
  EXPECT_EQ(item("assistant-voice-clara"), clara.data());
  ASSERT_NO_FATAL_FAILURE(screenshots("setup-voice"));

  // A failed turn-on keeps the step and tells why; the next one goes through.
  click("assistant-voice-clara");
  server.addFault(
      {{"method", "POST"}, {"path", "/api/v1/me/assistant/templates/apply"}, {"mode", "fail"}, {"status", 500}});
  click("assistant-setup-turn-on");
  ASSERT_TRUE(shown("assistant-setup-error"));
  EXPECT_EQ(textOf("assistant-setup-error"), "That did not work. Try again.");
  click("assistant-setup-turn-on");
  ASSERT_TRUE(shown("assistant-setup-done"));
  ASSERT_TRUE(waitUntil([&] { return controller().loaded() && controller().loaded()->settings.enabled; }));
  EXPECT_EQ(controller().loaded()->settings.mode, "dnd");
  EXPECT_EQ(controller().loaded()->settings.voice, "clara");
  ASSERT_NO_FATAL_FAILURE(screenshots("setup-done"));
  click("assistant-setup-finish");
  ASSERT_TRUE(gone("assistant-setup"));
  ASSERT_TRUE(shown("assistant-switch"));
  EXPECT_TRUE(shown("assistant-open-screened"));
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
  // The store opens the live page of a new screening (it names its controls as the toast
  // does); back on the home page the toast alone shows it.
  ASSERT_NO_FATAL_FAILURE(leaveLivePage(kId));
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
  ASSERT_TRUE(tabTo("screening-take", 200));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("screening-error"));
  ASSERT_NO_FATAL_FAILURE(screenshots("toast-ack-error"));

  // Another screening replaces the shown one; its end shows the outcome and close clears it.
  play({ev("screening.answered", {{"peer", "+4930123"}, {"seq", 1}}, kOther)});
  ASSERT_NO_FATAL_FAILURE(leaveLivePage(kOther));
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
  ASSERT_TRUE(inPage("screening-question-ring_me"));
  ASSERT_TRUE(inPage("screening-line-0"));
  EXPECT_TRUE(inPage("screening-gap"));                // 2 then 5
  EXPECT_FALSE(inPageNow("screening-question-text"));  // an empty question shows the title and chips only
  ASSERT_NO_FATAL_FAILURE(screenshots("live"));
  clickInPage("screening-question-ring_me");
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 1; }));
  EXPECT_EQ(commands()[0].value("answer_id").toString(), "ring_me");
  EXPECT_EQ(commands()[0].value("question_id").toString(), "q7");
  EXPECT_EQ(commands()[0].value("device").toString(), "macos");
  EXPECT_TRUE(commands()[0].value("cmd_id").toString().startsWith("app-"));
  ASSERT_TRUE(waitUntil([&] { return !inPage("screening-answer")->isEnabled(); }));  // decided
  EXPECT_TRUE(waitUntil([&] { return !inPageNow("screening-more"); }));
  EXPECT_TRUE(sessions().claimed(kId));  // its call, when it rings here within 45 s, is answered
  // Over the live page the desk toast keeps out of the way; back on the home page a second
  // decision from it is ignored by the server, and the toast says so.
  EXPECT_FALSE(showsNow("screening-panel"));
  ASSERT_TRUE(shell->router().pop());
  click("screening-take");
  ASSERT_TRUE(shown("screening-ack"));
  EXPECT_EQ(textOf("screening-ack"), "Already decided.");
}

TEST_F(AssistantWindow, TheLivePageConnectsShowsTheCallAndSendsEachDecision) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(waitForSocket());
  // Opened before the screening arrives: connecting, then live once the events come.
  ASSERT_TRUE(shell->router().push("/assistant/live/" + kId.toUpper()));
  ASSERT_TRUE(shown("screening-live-connecting"));
  ASSERT_NO_FATAL_FAILURE(screenshots("live-connecting"));
  play({ev("screening.answered", {{"peer", "+15550142"}, {"seq", 1}}),
        ev("screening.insight", {{"intent", "sales_or_telemarketing"},
                                 {"caller_name", "Ann Parcel"},
                                 {"summary", "Sells solar panels."},
                                 {"company", "Sunny Ltd"},
                                 {"urgent", true},
                                 {"seq", 2}})});
  ASSERT_TRUE(inPage("screening-waiting"));
  EXPECT_EQ(textOf("screening-who"), "Ann Parcel");
  EXPECT_TRUE(inPage("screening-badge-badge_suspect"));
  EXPECT_TRUE(inPage("screening-badge-badge_urgent"));
  EXPECT_TRUE(inPage("screening-insight"));
  EXPECT_FALSE(showsNow("screening-live-connecting"));
  play({ev("screening.turn", {{"who", "caller"}, {"text", "Hello, is this a good time?"}, {"seq", 3}}),
        ev("screening.turn", {{"who", "assistant"}, {"text", "Who is calling?"}, {"seq", 4}})});
  ASSERT_TRUE(inPage("screening-line-1"));
  EXPECT_FALSE(showsNow("screening-waiting"));
  // A new turn adds its line; the lines before it stay the same items (a screen reader is not
  // sent through the whole transcript again).
  const QPointer<QQuickItem> firstLine = inPage("screening-line-0");
  play({ev("screening.turn", {{"who", "caller"}, {"text", "Ann from Sunny."}, {"seq", 5}})});
  ASSERT_TRUE(inPage("screening-line-2"));
  EXPECT_EQ(inPage("screening-line-0"), firstLine.data());
  for (const int width : {420, 1440}) {
    window->resize(width, 860);
    ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("live-%1").arg(width)));
  }

  // Forward: the picker lists colleagues with an extension; a digit query narrows them, and a
  // colleague still matching stays the same row.
  clickInPage("screening-forward");
  const QPointer<QQuickItem> kept = item("screening-colleague-230");
  ASSERT_TRUE(kept);
  EXPECT_FALSE(showsNow("screening-colleague-"));
  clickAndType("screening-colleague-search", "23");
  ASSERT_TRUE(gone("screening-colleague-204"));
  EXPECT_EQ(item("screening-colleague-230"), kept.data());
  ASSERT_NO_FATAL_FAILURE(screenshots("live-forward"));
  clickAndType("screening-colleague-search", "zz");
  ASSERT_TRUE(shown("screening-colleague-none"));
  key(Qt::Key_Escape);  // dismissed: nothing sent
  ASSERT_TRUE(gone("screening-colleague-sheet"));
  EXPECT_TRUE(commands().isEmpty());

  // Reply: a chip closes the sheet with its sentence; natural is on.
  clickInPage("screening-reply");
  ASSERT_TRUE(shown("screening-chip_meeting"));
  EXPECT_TRUE(showsNow("screening-chip_who_gave"));
  ASSERT_NO_FATAL_FAILURE(screenshots("live-reply"));
  click("screening-chip_meeting");
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 1; }));
  EXPECT_EQ(commands()[0].value("cmd").toString(), "say");
  EXPECT_EQ(commands()[0].value("mode").toString(), "natural");
  EXPECT_EQ(commands()[0].value("text").toString(), "I am in a meeting, I will call you back.");
  // Ask by keyboard: typed words, natural off, blanks trimmed; a blank text sends nothing.
  ASSERT_TRUE(waitUntil([&] { return inPage("screening-ask")->isEnabled(); }));
  clickInPage("screening-ask");
  ASSERT_TRUE(shown("screening-chip_urgent"));
  click("screening-say-send");
  ASSERT_TRUE(gone("screening-ask-sheet"));
  clickInPage("screening-ask");
  ASSERT_TRUE(focused("screening-say-text"));
  click("screening-natural");
  clickAndType("screening-say-text", "  Can you send a brochure?  ");
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 2; }));
  EXPECT_EQ(commands()[1].value("mode").toString(), "verbatim");
  EXPECT_EQ(commands()[1].value("text").toString(), "Can you send a brochure?");

  // Forward to a colleague by the picker's row.
  ASSERT_TRUE(waitUntil([&] { return inPage("screening-forward")->isEnabled(); }));
  clickInPage("screening-forward");
  click("screening-colleague-241");
  ASSERT_TRUE(waitUntil([&] { return commands().size() == 3; }));
  EXPECT_EQ(commands()[2].value("cmd").toString(), "forward");
  EXPECT_EQ(commands()[2].value("extension").toString(), "241");

  // The end: the outcome and the details button in place of the actions; then the store drops it.
  play({ev("screening.ended", {{"action", "ring_colleague"}, {"seq", 9}})});
  ASSERT_TRUE(inPage("screening-open-details"));
  EXPECT_EQ(inPage("screening-outcome")->property("text").toString(), "Passed to a colleague");
  EXPECT_FALSE(showsNow("screening-answer"));
  ASSERT_NO_FATAL_FAILURE(screenshots("live-ended"));
  // By keyboard: the details button takes the focus and Return opens the screened call.
  QQuickItem* details = inPage("screening-open-details");
  ASSERT_NE(details, nullptr);
  details->forceActiveFocus();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return location() == "/assistant/screened/" + kId; })) << location().toStdString();
}

TEST_F(AssistantWindow, ALivePageWhoseScreeningNeverComesIsGoneAfterEightSeconds) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(shell->router().push("/assistant/live/" + kOther));
  ASSERT_TRUE(shown("screening-live-connecting"));
  ASSERT_TRUE(waitUntil([&] { return showsNow("screening-live-gone"); }, std::chrono::seconds(20)));
  ASSERT_NO_FATAL_FAILURE(screenshots("live-gone"));
  click("screening-gone-details");
  ASSERT_TRUE(waitUntil([&] { return location() == "/assistant/screened/" + kOther; }));
}

TEST_F(AssistantWindow, TheCustomisationSavesEachRowThroughTheHolderAndKeepsValuesOnFailure) {
  // A computer without an address book service (the reader's own test covers a real one).
  testOverrides = [] {
    return std::vector<tarn::platform::Override>{
        tarn::ai::assistantContactsServiceProvider.overrideWith([](tarn::platform::Ref& ref) {
          return std::make_shared<tarn::ai::AssistantContactsService>(
              ref.watch(tarn::ai::assistantRepositoryProvider),
              []() -> QCoro::Task<QList<tarn::platform::DeviceCard>> {
                throw tarn::platform::AddressBookUnavailable("no service");
                co_return {};
              },
              QStringLiteral("GB"));
        })};
  };
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/assistant")));
  ASSERT_TRUE(shown("assistant-open-customise"));
  click("assistant-open-customise");
  ASSERT_TRUE(at("/assistant/customise"));
  ASSERT_TRUE(shown("assistant-persona-row"));
  ASSERT_NO_FATAL_FAILURE(screenshots("customise"));
  auto settings = [&] { return controller().loaded()->settings; };

  // The persona in its dialog by keyboard: trimmed, sent once.
  ASSERT_TRUE(tabTo("assistant-persona-row", 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("assistant-text-field"));
  ASSERT_TRUE(focused("assistant-text-field"));
  // Named by its label for a screen reader; the label shows once, above it.
  const QString personaHint = shell->texts()->text("app.assistant.persona_hint");
  EXPECT_EQ(tarn::test::accessibleName(item("assistant-text-field")), personaHint);
  EXPECT_EQ(tarn::test::visibleTexts(item("assistant-text-dialog"), personaHint), 1);
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys("  Sam  ");
  ASSERT_NO_FATAL_FAILURE(screenshots("customise-persona"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return settings().persona == "Sam"; }));
  ASSERT_TRUE(gone("assistant-text-field"));

  // The context note by pointer: up to 300 characters over three lines.
  click("assistant-note-row");
  ASSERT_TRUE(shown("assistant-text-field"));
  click("assistant-text-field");
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys("Away this week");
  click("assistant-text-save");
  ASSERT_TRUE(waitUntil([&] { return settings().contextNote == "Away this week"; }));

  // The ring time by keyboard: one second a step, each saved.
  const int before = std::clamp(settings().ringSeconds.value_or(settings().effective.ringSeconds), 0, 20);
  ASSERT_TRUE(tabTo("assistant-ring-slider", 20));
  key(before < 20 ? Qt::Key_Right : Qt::Key_Left);
  const int after = before < 20 ? before + 1 : before - 1;
  ASSERT_TRUE(waitUntil([&] { return settings().ringSeconds == after; }));
  EXPECT_TRUE(textOf("assistant-ring-text").contains(QString::number(after)) || after == 0);

  // Colleagues by pointer.
  const bool colleagues = settings().screenColleagues.value_or(settings().effective.screenColleagues);
  click("assistant-colleagues");
  ASSERT_TRUE(waitUntil([&] { return settings().screenColleagues == !colleagues; }));

  // A failing server keeps the value and says so.
  const bool notify = settings().notifyPush;
  server.addFault(
      {{"method", "PUT"}, {"path", "/api/v1/me/assistant"}, {"mode", "fail"}, {"status", 500}, {"count", 2}});
  click("assistant-notify");
  ASSERT_TRUE(toastSays("That did not work. Try again."));
  EXPECT_EQ(settings().notifyPush, notify);
  EXPECT_EQ(item("assistant-notify")->property("value").toBool(), notify);

  // The template sheet: auto only when allowed; applied straight, then the state is read again.
  click("assistant-template-row");
  ASSERT_TRUE(shown("assistant-template-dnd"));
  ASSERT_NO_FATAL_FAILURE(screenshots("customise-template"));
  click("assistant-template-dnd");
  ASSERT_TRUE(toastSays("The template was applied."));
  EXPECT_EQ(settings().mode, "dnd");

  // The contacts: no address book on this computer.
  click("assistant-contacts");
  ASSERT_TRUE(toastSays("This computer has no address book the assistant can read."));

  // A forced disclosure is on and cannot be changed.
  server.control("POST", "assistant/settings", {{"policy", QJsonObject{{"disclosure_forced", true}}}});
  tarn::test::runTask(controller().reload());
  ASSERT_TRUE(shown("assistant-disclosure-forced"));
  EXPECT_TRUE(item("assistant-disclosure")->property("value").toBool());
  EXPECT_FALSE(item("assistant-disclosure")->isEnabled());
}

TEST_F(AssistantWindow, ALivePageForAnIdThatIsNoUuidShowsNotFoundAndSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  for (const QString& id : {QStringLiteral("not-a-uuid"), QStringLiteral("..%2F..%2Fadmin")}) {
    ASSERT_TRUE(shell->router().push("/assistant/live/" + id));
    ASSERT_TRUE(shown("screening-not-found")) << id.toStdString();
    EXPECT_FALSE(showsNow("screening-live-take"));
    if (id == "not-a-uuid") {
      ASSERT_NO_FATAL_FAILURE(screenshots("live-not-found"));
    }
    ASSERT_TRUE(shell->router().pop());
  }
  EXPECT_TRUE(commands().isEmpty());
}

// The executive page from the hub: the screening panel by pointer, an executive switched to do
// not disturb and back by keyboard; the settings refused with a detail show it above the rows.
TEST_F(AssistantWindow, TheExecutivePageScreensAndSwitchesTheExecutivesStatus) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  click("shell-settings");
  ASSERT_TRUE(shown("shell-settings-open-assistant"));
  click("shell-settings-open-assistant");
  ASSERT_TRUE(at("/assistant")) << location().toStdString();
  ASSERT_TRUE(shown("assistant-open-executive"));
  click("assistant-open-executive");
  ASSERT_TRUE(at("/settings/executive")) << location().toStdString();
  ASSERT_TRUE(shown("exec-screening-off"));
  EXPECT_TRUE(item("exec-screening-off")->property("chosen").toBool());
  EXPECT_TRUE(shown("exec-g-00008"));
  EXPECT_FALSE(showsNow("exec-toggle-g-00008"));
  ASSERT_NO_FATAL_FAILURE(screenshots("executive"));

  click("exec-screening-all");
  ASSERT_TRUE(waitUntil([&] { return item("exec-screening-all")->property("chosen").toBool(); }));
  ASSERT_TRUE(tabTo("exec-toggle-g-00007", 30)) << focusName().toStdString();
  EXPECT_EQ(item("exec-toggle-g-00007")->property("label").toString(), "Do not disturb");
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* b = tarn::test::visibleItem(window->contentItem(), "exec-toggle-g-00007");
    return b && b->property("label").toString() == "Set available";
  }));
  ASSERT_NO_FATAL_FAILURE(screenshots("executive-dnd"));

  // Reopened with the settings refused: the detail above the executives, no panel.
  ASSERT_TRUE(shell->router().pop());
  server.setRoute({{"method", "GET"},
                   {"path", "/api/v1/me/executive"},
                   {"status", 500},
                   {"body", QJsonObject{{"code", "VELK-INTERNAL"}, {"detail", "Database asleep"}}}});
  click("assistant-open-executive");
  ASSERT_TRUE(at("/settings/executive")) << location().toStdString();
  ASSERT_TRUE(shown("exec-error-detail"));
  EXPECT_EQ(textOf("exec-error-detail"), "Database asleep");
  EXPECT_FALSE(showsNow("exec-screening-off"));
  EXPECT_TRUE(shown("exec-g-00007"));
  ASSERT_NO_FATAL_FAILURE(screenshots("executive-error"));
}
