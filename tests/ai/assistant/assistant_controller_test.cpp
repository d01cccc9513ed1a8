// The call assistant's records and its state holder over the real REST client and the stand-in
// server: reading the records, the conflict retry, the server's refusal codes, the two ways a
// mode changes, the setup's two steps, the lock, and late replies.
#include "app/ai/public/assistant_controller.h"
#include "app/ai/assistant/assistant_dnd_mirror.h"
#include "app/ai/assistant/assistant_dnd_section.h"
#include "app/ai/assistant/assistant_tray.h"
#include "app/ai/public/desk_assist.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/http/http_client.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/devserver_process.h"
#include "tests/support/memory_dnd_host.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ai;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// A complete settings reply whose odd values are chosen to catch mistakes. The version comes as
// 7.0 and the top-level turn limit as 3.9 to show how numbers are read, and the limits inside
// "effective" differ from the top level (8 turns against 3.9), so a mix-up of the two would show.
QJsonObject settingsJson() {
  return QJsonDocument::fromJson(R"({"context_note": "", "effective": {"allowed_modes": ["screen", "dnd"],
      "disclosure": true, "disclosure_forced": false, "locked_by_admin": false, "max_turns": 8, "minutes_cap": 300,
      "paused": false, "personal_assistant": true, "personal_designer": false, "ring_seconds": 20,
      "screen_colleagues": false}, "enabled": true, "follow_caller": false, "kind": "personal", "language": "en",
      "mode": "dnd", "name": "Tessa", "notify_push": true, "persona": "friendly", "template": "",
      "translate_runtime": false, "version": 7.0, "voice": "aria", "max_turns": 3.9})")
      .object();
}

// Builds a state without a server by overwriting parsed settings. The status stays unset unless a
// budget is given, so most cases also cover a state that has no figures.
AssistantState stateWith(bool enabled, bool personal, std::optional<QDateTime> paused = {},
                         std::optional<QString> budget = {}) {
  AssistantState s;
  s.settings = AssistantSettings::fromJson(settingsJson());
  s.settings.enabled = enabled;
  s.settings.effective.personalAssistant = personal;
  s.settings.pausedUntil = paused;
  // The fixed "now" of each built state. The tests put a pause's end at 11:00 or 09:00 UTC, one
  // hour after or before it, to get a pause that runs or one that has ended.
  s.at = QDateTime(QDate(2026, 12, 28), QTime(10, 0), Qt::UTC);
  if (budget) {
    AssistantStatus st;
    st.budget = budget;
    s.status = st;
  }
  return s;
}

}  // namespace

// Reading is strict about missing keys and wrong types but lenient about number form: 7.0 is
// accepted as 7.
TEST(AssistantRecords, SettingsReadStrictlyAndCutNumbers) {
  const AssistantSettings s = AssistantSettings::fromJson(settingsJson());
  EXPECT_EQ(s.version, 7);
  // 3.9 becomes 3, so the fraction is cut and not rounded to 4.
  EXPECT_EQ(s.maxTurns, 3);
  // The fixture has ring_seconds only inside "effective" (20). The user's own value stays empty
  // and does not fall back to the policy's.
  EXPECT_EQ(s.ringSeconds, std::nullopt);
  EXPECT_EQ(s.effective.allowedModes, (QStringList{"screen", "dnd"}));
  // Each round removes one key from a fresh copy, so the missing key is the only possible cause of
  // the error.
  for (const char* key : {"effective", "version", "mode", "template"}) {
    QJsonObject missing = settingsJson();
    missing.remove(QLatin1String(key));
    EXPECT_THROW(AssistantSettings::fromJson(missing), core::DecodeError) << key;
  }
  QJsonObject wrong = settingsJson();
  // toObject() returns a copy, so the changed policy has to be inserted again below or the input
  // would stay valid.
  QJsonObject policy = wrong.value("effective").toObject();
  // A single number in the list of modes fails the whole read. It is neither skipped nor turned
  // into text.
  policy.insert("allowed_modes", QJsonArray{"screen", 5});
  wrong.insert("effective", policy);
  EXPECT_THROW(AssistantSettings::fromJson(wrong), core::DecodeError);
}

TEST(AssistantRecords, AnUpdateWritesAllThirteenKeysAndLeavesTranslationUnset) {
  const AssistantSettings s = AssistantSettings::fromJson(settingsJson());
  const QJsonObject all = s.toUpdate().toJson();
  EXPECT_EQ(all.size(), 13);
  // The settings said false here, yet the update carries null: the value is left unset rather than
  // copied from what was read.
  EXPECT_TRUE(all.value("translate_runtime").isNull());
  EXPECT_EQ(all.value("mode").toString(), "dnd");
  EXPECT_EQ(all.value("max_turns").toInt(), 3);
  AssistantSettings::Edits off;
  off.enabled = false;
  // An edit starts from the current settings and replaces only the fields that are set in it.
  QJsonObject changed = s.toUpdate(off).toJson();
  EXPECT_FALSE(changed.value("enabled").toBool());
  // Putting the one edited key back must give the unedited update again, which proves that the
  // edit touched nothing else.
  changed.insert("enabled", true);
  EXPECT_EQ(changed, all);
  // Even an update with nothing filled in writes all its keys, so an unset value still appears in
  // the body and is not dropped.
  EXPECT_EQ(AssistantSettingsUpdate{}.toJson().size(), 13);
}

TEST(AssistantRecords, TheLookAndTheSnapshot) {
  const QDateTime later = QDateTime(QDate(2026, 12, 28), QTime(11, 0), Qt::UTC);
  const QDateTime earlier = QDateTime(QDate(2026, 12, 28), QTime(9, 0), Qt::UTC);
  struct Case {
    AssistantState state;
    AssistantLook look;
  };
  // The switch outranks the policy: on with the personal assistant disallowed still looks on, and
  // only off and disallowed together is unavailable. A pause counts while its end lies ahead of
  // the state's time, and of the two budget values here only "reached" changes the look.
  const Case cases[] = {
      {stateWith(false, false), AssistantLook::unavailable},
      {stateWith(true, false), AssistantLook::on},
      {stateWith(false, true), AssistantLook::off},
      {stateWith(true, true, later), AssistantLook::paused},
      {stateWith(true, true, earlier), AssistantLook::on},
      {stateWith(true, true, {}, "reached"), AssistantLook::overBudget},
      {stateWith(true, true, {}, "warning"), AssistantLook::on},
  };
  for (const Case& c : cases) EXPECT_EQ(assistantLook(c.state), c.look) << types::toText(c.look).toStdString();

  // An unavailable assistant yields just these two entries, so a reader of the snapshot can't
  // count on the other keys being there.
  EXPECT_EQ(deskAssistSnapshot(stateWith(false, false), std::nullopt),
            (QVariantMap{{"available", false}, {"on", false}}));
  // The pause ended an hour before the state's time, so its end is given as null. The empty third
  // value of the screening leaves lastSummary out altogether instead of passing on an empty text.
  const QVariantMap full = deskAssistSnapshot(stateWith(true, true, earlier), LastScreening{"Ann", 5, "", "take"});
  EXPECT_TRUE(full.value("pausedUntilMs").isNull());
  EXPECT_EQ(full.value("mode").toString(), "dnd");
  EXPECT_EQ(full.value("look").toString(), "on");
  EXPECT_EQ(full.value("lastAction").toString(), "take");
  EXPECT_FALSE(full.contains("lastSummary"));
  // A mode the client does not know falls back to "screen" in the snapshot, so its readers get a
  // name they can handle.
  AssistantState odd = stateWith(true, true);
  odd.settings.mode = "weather";
  EXPECT_EQ(deskAssistSnapshot(odd, std::nullopt).value("mode").toString(), "screen");

  AssistantStatus st;
  st.today = 4;
  // The total is taken as the server gave it and not summed from the actions: 2 to voicemail and 1
  // blocked make 3, but the first count stays 4.
  st.todayByAction = {{"send_to_voicemail", 2}, {"decline_and_block", 1}};
  EXPECT_EQ(todayCounts(st), (TodayCounts{4, 2, 1}));
  EXPECT_EQ(todayCounts(std::nullopt), TodayCounts{});
}

TEST(AssistantRecords, TheTraysSubmenuFollowsTheLook) {
  // Returns the key itself as the label, so the expected lists name translation keys and do not
  // depend on a language.
  const auto text = [](const QString& key, const QVariantMap&) { return key; };
  EXPECT_TRUE(assistantTrayMenu(std::nullopt, text).isEmpty());
  // Each entry as "key label [x]" ("[x]" when checked), the submenu's own first.
  const auto entries = [&](const std::optional<AssistantState>& s) {
    QStringList out;
    // The menu is a list whose first entry is the submenu, with its rows under "items". With
    // nothing to offer the list is empty, and first() must not be called on an empty list, hence
    // the early return.
    const QVariantList menu = assistantTrayMenu(s, text);
    if (menu.isEmpty()) return out;
    out << menu.first().toMap().value("key").toString() + u' ' + menu.first().toMap().value("label").toString();
    for (const QVariant& v : menu.first().toMap().value("items").toList())
      out << v.toMap().value("key").toString() + u' ' + v.toMap().value("label").toString() +
                 (v.toMap().value("checked").toBool() ? " [x]" : "");
    return out;
  };
  const QDateTime later(QDate(2026, 12, 28), QTime(11, 0), Qt::UTC);
  const QDateTime earlier(QDate(2026, 12, 28), QTime(9, 0), Qt::UTC);
  const QString menu = "assist.menu app.deskassist.tray_toggle";
  // The check mark follows the enabled setting and not the look, so it stays while paused or over
  // budget. The pause row appears only when the assistant is on, and reads "resume" only while a
  // pause is still running.
  const struct {
    const char* name;
    AssistantState state;
    QStringList shown;
  } cases[] = {
      {"off, not allowed: none", stateWith(false, false), {}},
      {"off, allowed: the switch alone, unchecked",
       stateWith(false, true),
       {menu, "assist.toggle app.desktop.tray.assist_on"}},
      {"on",
       stateWith(true, true),
       {menu, "assist.toggle app.desktop.tray.assist_on [x]", "assist.pause app.deskassist.tray_pause"}},
      {"on, whatever the policy",
       stateWith(true, false),
       {menu, "assist.toggle app.desktop.tray.assist_on [x]", "assist.pause app.deskassist.tray_pause"}},
      {"paused",
       stateWith(true, true, later),
       {menu, "assist.toggle app.desktop.tray.assist_on [x]", "assist.pause app.deskassist.tray_resume"}},
      {"a pause that ended",
       stateWith(true, true, earlier),
       {menu, "assist.toggle app.desktop.tray.assist_on [x]", "assist.pause app.deskassist.tray_pause"}},
      {"over budget",
       stateWith(true, true, {}, QStringLiteral("reached")),
       {menu, "assist.toggle app.desktop.tray.assist_on [x]", "assist.pause app.deskassist.tray_pause"}},
  };
  for (const auto& c : cases) EXPECT_EQ(entries(c.state), c.shown) << c.name;
}

TEST(AssistantRecords, TheTalkingSectionNamesTheCallerAndGreysItsActionsWhileBusy) {
  // Adds the "who" argument in brackets, so the expected text shows which caller name reached the
  // label and not only which key was used.
  const auto text = [](const QString& key, const QVariantMap& args) {
    return args.isEmpty() ? key : key + u'(' + args.value("who").toString() + u')';
  };
  // Each entry as "key label", with "-" after a disabled one.
  const auto entries = [&](const DeskAssistState& desk) {
    QStringList out;
    for (const QVariant& v : assistantTalkingSection(desk, text))
      out << v.toMap().value("key").toString() + u' ' + v.toMap().value("label").toString() +
                 (v.toMap().value("disabled").toBool() ? "-" : "");
    return out;
  };
  EXPECT_TRUE(entries({}).isEmpty());
  // Builds a desk state with a call in it. Leaving name and number empty leads to the last
  // fallback.
  const auto withCall = [](QString name, QString peer, bool busy, bool ended) {
    DeskAssistState desk;
    // The call is optional, so it has to be filled before its fields can be written.
    desk.call = DeskAssistCall{};
    desk.call->callerName = name;
    desk.call->peer = peer;
    desk.call->ended = ended;
    desk.busy = busy;
    return desk;
  };
  const QStringList actions{"assist.take app.deskassist.answer", "assist.voicemail app.deskassist.voicemail",
                            "assist.block app.deskassist.block"};
  const QStringList greyed{"assist.take app.deskassist.answer-", "assist.voicemail app.deskassist.voicemail-",
                           "assist.block app.deskassist.block-"};
  // The status row is disabled in each case that shows it, since it only informs; busy greys the
  // three actions as well. An ended call shows nothing, even though its record is still present.
  const struct {
    const char* name;
    DeskAssistState desk;
    QStringList shown;
  } cases[] = {
      {"the name first", withCall("Ann Parcel", "+441632960001", false, false),
       QStringList{"assist.status app.deskassist.tray_talking(Ann Parcel)-"} + actions},
      {"else the number", withCall("", "+441632960001", false, false),
       QStringList{"assist.status app.deskassist.tray_talking(+441632960001)-"} + actions},
      {"else unknown", withCall("", "", false, false),
       QStringList{"assist.status app.deskassist.tray_talking(app.deskassist.unknown_caller)-"} + actions},
      {"busy", withCall("Ann Parcel", "", true, false),
       QStringList{"assist.status app.deskassist.tray_talking(Ann Parcel)-"} + greyed},
      {"ended", withCall("Ann Parcel", "", false, true), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(entries(c.desk), c.shown) << c.name;
}

TEST(AssistantRecords, TheModesNamesAndOffsets) {
  EXPECT_EQ(assistantModeWire(AssistantMode::spamOnly), "spam_only");
  EXPECT_EQ(parseAssistantMode("auto"), AssistantMode::auto_);
  // Matching is case-sensitive, and a name that does not match becomes screen instead of an error.
  EXPECT_EQ(parseAssistantMode("Auto"), AssistantMode::screen);
  EXPECT_EQ(assistantPauseWire(AssistantPause::untilTomorrow), "until_tomorrow");
  // QTimeZone takes its offset in seconds and the result is in minutes: -12600 seconds gives -210,
  // which is 3 h 30 min behind UTC. Offsets that are not whole hours, on both sides of zero, catch
  // lost minutes and a lost sign.
  EXPECT_EQ(utcOffsetMinutes(QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone(-210 * 60))), -210);
  EXPECT_EQ(utcOffsetMinutes(QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone(345 * 60))), 345);
}

// Googletest builds this fixture anew for each test, so each one starts with its own server,
// client and container, and settings changed in one test do not reach the next.
class AssistantOnServer : public ::testing::Test {
 protected:
  AssistantOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({core::apiClientProvider.overrideWithValue(api_)}) {
    // The sign-in lives in a shared instance that outlasts a test. Some tests switch it to a
    // device-only sign-in, so it is set again here each time.
    tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  }
  // Starts the controller and waits for its first load to end. It returns the controller even when
  // the load brought no settings, so callers check its loaded() before they use the state.
  AssistantController& loaded() {
    // The subscription is kept in a member so that it outlives this call. A second call replaces
    // the earlier one.
    sub_ = container_.listen(assistantControllerProvider, [](const auto&) {});
    // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be used in a
    // function that returns something.
    EXPECT_TRUE(waitUntil([&] { return !container_.read(assistantControllerProvider).isLoading(); }));
    return container_.readNotifier(assistantControllerProvider);
  }
  // The assistant requests since the last clear: "METHOD path If-Match".
  QStringList sent() {
    QStringList out;
    for (const QJsonValue& v : server_.requests()) {
      const QJsonObject r = v.toObject();
      const QString path = r.value("path").toString();
      // Drops the requests of other features, whose number and order are of no interest here.
      // Sub-paths such as .../assistant/pause pass as well.
      if (!path.startsWith("/api/v1/me/assistant")) continue;
      QString line = r.value("method").toString() + " " + path;
      const QString tag = r.value("headers").toObject().value("if-match").toString();
      if (!tag.isEmpty()) line += " " + tag;
      out.append(line);
    }
    return out;
  }
  // Changes the settings or policy on the server behind the client's back. The controller keeps
  // its old view until it reloads, and several tests depend on that gap.
  void control(const QJsonObject& body) { server_.control("POST", "assistant/settings", body); }

  // The order of these members matters: the client is built from the server's address and the
  // container from the client. Destruction runs the other way, so the subscription goes before its
  // container and the server goes last.
  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  platform::ProviderContainer container_;
  platform::Subscription sub_;
};

TEST_F(AssistantOnServer, AConflictIsAnsweredByOneReadAndOneRepeat) {
  AssistantController& c = loaded();
  ASSERT_TRUE(c.loaded());
  EXPECT_EQ(c.loaded()->settings.version, 3);
  // Someone else changes the settings: the client's version is stale.
  const QByteArray token = server_.signIn();
  // This write goes past the controller and moves the server from version 3 to 4, while the
  // controller still holds 3.
  ASSERT_EQ(
      server_.plain("PUT", "/api/v1/me/assistant", R"({"persona": "formal"})", token, {{"If-Match", "\"v3\""}}).status,
      200);
  server_.clearRequests();
  EXPECT_EQ(runTask(c.setEnabled(false)), std::nullopt);
  // The pattern keeps only requests to the settings path itself. Sub-paths, which follow with a
  // slash, are left out.
  const QStringList puts = sent().filter(QRegularExpression("^(PUT|GET) /api/v1/me/assistant( |$)"));
  EXPECT_EQ(puts, (QStringList{"PUT /api/v1/me/assistant \"v3\"", "GET /api/v1/me/assistant",
                               "PUT /api/v1/me/assistant \"v4\""}));
  EXPECT_FALSE(c.loaded()->settings.enabled);
  EXPECT_EQ(c.loaded()->settings.persona, "formal");  // the repeat started from the fresh settings

  // The count of 2 covers both the first PUT and its repeat. The second 412 ends the attempt, so a
  // steady conflict can't loop.
  server_.addFault(
      {{"method", "PUT"}, {"path", "/api/v1/me/assistant"}, {"mode", "fail"}, {"status", 412}, {"count", 2}});
  server_.clearRequests();
  EXPECT_EQ(runTask(c.setEnabled(true)), QStringLiteral("error_failed"));
  EXPECT_EQ(sent().filter(QRegularExpression("^PUT")).size(), 2);
  EXPECT_FALSE(c.loaded()->settings.enabled);  // a failed change leaves the state
}

TEST_F(AssistantOnServer, EachRefusalCodeHasItsKey) {
  AssistantController& c = loaded();
  ASSERT_TRUE(c.loaded());
  // No reload follows, so the controller's own policy still allows the mode. The request goes out,
  // and the key comes from the server's refusal.
  control({{"policy", QJsonObject{{"allowed_modes", QJsonArray{"screen"}}}}});
  EXPECT_EQ(runTask(c.setMode(AssistantMode::dnd)), QStringLiteral("error_mode_not_allowed"));
  control({{"policy", QJsonObject{{"locked_by_admin", true}}}});  // the client does not know yet
  EXPECT_EQ(runTask(c.setEnabled(false)), QStringLiteral("error_locked"));
  // Lifts the lock first, because otherwise it could be the reason for the next refusal. Turning
  // the assistant off as well makes the setEnabled(true) below a real change.
  control({{"policy", QJsonObject{{"locked_by_admin", false}, {"personal_assistant", false}}},
           {"settings", QJsonObject{{"enabled", false}}}});
  runTask(c.reload());
  EXPECT_EQ(runTask(c.setEnabled(true)), QStringLiteral("error_not_allowed"));
  server_.setState({{"assistant.ai_off", true}});
  EXPECT_EQ(runTask(c.resume()), QStringLiteral("error_ai_off"));
  // Must be switched back before the next case, so that the plain 500 is what fails there.
  server_.setState({{"assistant.ai_off", false}});
  server_.addFault({{"method", "POST"}, {"path", "/api/v1/me/assistant/resume"}, {"mode", "fail"}, {"status", 500}});
  EXPECT_EQ(runTask(c.resume()), QStringLiteral("error_failed"));
  // A dropped connection gives the same general key as a 500. The count is above one so that
  // further attempts would be dropped too.
  server_.addFault({{"method", "POST"}, {"path", "/api/v1/me/assistant/resume"}, {"mode", "drop"}, {"count", 5}});
  EXPECT_EQ(runTask(c.resume()), QStringLiteral("error_failed"));
}

TEST_F(AssistantOnServer, AModeChangesByTemplateOrByPutAndTheSetupAppliesThenPuts) {
  AssistantController& c = loaded();
  ASSERT_TRUE(c.loaded());
  server_.clearRequests();
  EXPECT_EQ(runTask(c.setMode(AssistantMode::business)), std::nullopt);
  EXPECT_EQ(sent().first(), "POST /api/v1/me/assistant/templates/apply");
  EXPECT_EQ(c.loaded()->settings.mode, "business");
  // The log was cleared just before the change, so its first entry is the apply call. Its two
  // optional answers must be sent as explicit nulls, not left out.
  const QJsonObject apply =
      QJsonDocument::fromJson(server_.requests().first().toObject().value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(apply, (QJsonObject{{"existing_customers", QJsonValue()},
                                {"new_enquiries", QJsonValue()},
                                {"template_id", "tpl-business"}}));

  // Customised settings change their mode by a PUT.
  EXPECT_EQ(runTask(c.update([](const AssistantSettings& s) {
              AssistantSettings::Edits e;
              e.persona = QStringLiteral("formal");
              return s.toUpdate(e);
            })),
            std::nullopt);
  // An empty template marks the settings as customised. The reload is needed because the
  // controller chooses between template and PUT from the settings it holds.
  control({{"settings", QJsonObject{{"template", ""}}}});
  runTask(c.reload());
  server_.clearRequests();
  EXPECT_EQ(runTask(c.setMode(AssistantMode::dnd)), std::nullopt);
  ASSERT_FALSE(sent().isEmpty());
  // The version number is left open, since the earlier changes in this test have raised it.
  EXPECT_TRUE(sent().first().startsWith("PUT /api/v1/me/assistant \"v")) << sent().first().toStdString();
  EXPECT_EQ(c.loaded()->settings.mode, "dnd");

  // Starts the setup from a switched-off assistant, so that the enabled state checked at the end
  // must come from the setup itself.
  control({{"settings", QJsonObject{{"enabled", false}}}});
  runTask(c.reload());
  server_.clearRequests();
  EXPECT_EQ(runTask(c.finishSetup(AssistantMode::screen, "nova")), std::nullopt);
  // Reads are filtered out, so only the two writes and their order are checked: the template
  // first, then the PUT.
  const QStringList steps = sent().filter(QRegularExpression("^(PUT|POST)"));
  ASSERT_EQ(steps.size(), 2);
  EXPECT_EQ(steps[0], "POST /api/v1/me/assistant/templates/apply");
  EXPECT_TRUE(steps[1].startsWith("PUT /api/v1/me/assistant"));
  EXPECT_TRUE(c.loaded()->settings.enabled);
  EXPECT_EQ(c.loaded()->settings.voice, "nova");
  EXPECT_EQ(c.loaded()->settings.mode, "screen");
}

TEST_F(AssistantOnServer, ALockedAssistantRefusesOffPauseAndOtherModesWithoutARequest) {
  // The lock is set before the first load, so here the controller knows of it and can refuse by
  // itself.
  control({{"policy", QJsonObject{{"locked_by_admin", true}}}});
  AssistantController& c = loaded();
  ASSERT_TRUE(c.isLocked());
  server_.clearRequests();
  EXPECT_EQ(runTask(c.setEnabled(false)), QStringLiteral("error_locked"));
  EXPECT_EQ(runTask(c.pause(AssistantPause::oneHour)), QStringLiteral("error_locked"));
  EXPECT_EQ(runTask(c.setMode(AssistantMode::dnd)), QStringLiteral("error_locked"));
  EXPECT_TRUE(sent().isEmpty());
  // The lock refuses changes, not calls: asking for the current mode, or for on while it is on,
  // succeeds.
  EXPECT_EQ(runTask(c.setMode(AssistantMode::screen)), std::nullopt);  // the mode it has
  EXPECT_EQ(runTask(c.setEnabled(true)), std::nullopt);
}

TEST_F(AssistantOnServer, PauseAndResumeAndFiguresThatFail) {
  AssistantController& c = loaded();
  ASSERT_TRUE(c.loaded() && c.loaded()->status);
  EXPECT_EQ(c.loaded()->status->today, 3);
  // Only the figures fail from here on. The pause must still count as done, because its result
  // does not depend on them.
  server_.setState({{"assistant.stats.fail", true}});
  EXPECT_EQ(runTask(c.pause(AssistantPause::oneHour)), std::nullopt);
  EXPECT_EQ(assistantLook(*c.loaded()), AssistantLook::paused);
  EXPECT_EQ(c.loaded()->status->today, 3);  // the previous figures stay
  // The tray action picks its direction from the current state: the first call resumes the paused
  // assistant, and the second pauses it again.
  runTask(pauseOrResumeAssistantFromTray(c));
  EXPECT_EQ(assistantLook(*c.loaded()), AssistantLook::on);
  runTask(pauseOrResumeAssistantFromTray(c));
  EXPECT_EQ(assistantLook(*c.loaded()), AssistantLook::paused);
}

TEST_F(AssistantOnServer, AnOlderReplyNeverReplacesANewerState) {
  AssistantController& c = loaded();
  ASSERT_TRUE(c.loaded());
  // The first change is slow; the second one, started after it, answers first.
  server_.addFault({{"method", "POST"}, {"path", "/api/v1/me/assistant/pause"}, {"mode", "delay"}, {"delay_ms", 800}});
  // A QCoro task starts running when it is called, not when it is awaited. Both changes are
  // therefore under way, in this order, before the first wait.
  QCoro::Task<ErrorKey> slow = c.pause(AssistantPause::oneHour);
  QCoro::Task<ErrorKey> quick = c.setEnabled(false);
  EXPECT_EQ(runTask(std::move(quick)), std::nullopt);
  EXPECT_EQ(runTask(std::move(slow)), std::nullopt);
  // Checked only after both replies are in, so it shows that the late pause reply did not bring
  // back the state from before the switch-off.
  EXPECT_FALSE(c.loaded()->settings.enabled);
}

TEST_F(AssistantOnServer, NoAssistantForADeviceOnlySignInOrAnOldServer) {
  tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), true, false});
  EXPECT_EQ(loaded().loaded(), std::nullopt);
  // Without loaded settings an action ends in the general error instead of touching an empty
  // state.
  EXPECT_EQ(runTask(loaded().resume()), QStringLiteral("error_failed"));
  tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  server_.setState({{"assistant.absent", true}});
  // Nothing tells the provider that the server has changed, so it is made to load again.
  container_.invalidate(assistantControllerProvider);
  AssistantController& c = loaded();
  // A server without the feature counts as having no assistant, not as a failed load.
  EXPECT_FALSE(container_.read(assistantControllerProvider).hasError());
  EXPECT_EQ(c.loaded(), std::nullopt);
}

// The assistant following the desktop's do-not-disturb, with the host's channel kept in memory.
TEST_F(AssistantOnServer, DndTheAssistantFollowsTheModeAndComesBack) {
  tarn::test::MemoryDndHost host;
  struct Case {
    const char* name;
    QVariantMap config;
    bool onBefore;
    QString userMode;  // the user's own change while the mode is on ("" none)
    std::pair<bool, QString> during, after;
  };
  // A config without a mode uses dnd. Going back restores both switch and mode, as in off/screen
  // to on/dnd to off/screen. A mode the user picked meanwhile (spam_only) is kept, and with
  // restore off the applied state simply stays.
  const QList<Case> cases{
      {"off before, dnd", {{"enabled", true}}, false, {}, {true, "dnd"}, {false, "screen"}},
      {"on before, business",
       {{"enabled", true}, {"mode", "business"}},
       true,
       {},
       {true, "business"},
       {true, "screen"}},
      {"changed meanwhile", {{"enabled", true}}, true, "spam_only", {true, "dnd"}, {true, "spam_only"}},
      {"restore off", {{"enabled", true}, {"restore", false}}, false, {}, {true, "dnd"}, {true, "dnd"}},
  };
  AssistantController& controller = loaded();
  ASSERT_TRUE(controller.loaded());
  // Reloads before reading, so the checks compare what the server holds and not only the
  // controller's last view.
  const auto assistant = [&] {
    AssistantController& c = container_.readNotifier(assistantControllerProvider);
    runTask(c.reload());
    return std::pair<bool, QString>{c.loaded()->settings.enabled, c.loaded()->settings.mode};
  };
  std::shared_ptr<AssistantDndMirror> mirror = container_.read(assistantDndMirrorProvider);
  ASSERT_NE(mirror, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole store, which also removes a memo left by an earlier case.
    host.stored = {{"assistantConfig", c.config}};
    // The cases share one server, and the one before may have left another mode or switch behind,
    // so both are set again.
    ASSERT_EQ(runTask(controller.setMode(AssistantMode::screen)), std::nullopt);
    ASSERT_EQ(runTask(controller.setEnabled(c.onBefore)), std::nullopt);

    host.turn(true);
    // The memo's arrival is taken as the sign that the change was applied, and its removal below
    // as the sign that the way back is finished.
    ASSERT_TRUE(waitUntil([&] { return host.stored.value("assistantMemo").isValid(); }));
    EXPECT_EQ(assistant(), c.during);
    if (!c.userMode.isEmpty()) {
      ASSERT_EQ(runTask(controller.setMode(parseAssistantMode(c.userMode))), std::nullopt);
    }

    host.turn(false);
    ASSERT_TRUE(waitUntil([&] { return !host.stored.value("assistantMemo").isValid(); }));
    EXPECT_EQ(assistant(), c.after);
  }
}

TEST_F(AssistantOnServer, DndNothingChangesOffLockedOrSignedOut) {
  tarn::test::MemoryDndHost host;
  AssistantController& controller = loaded();
  std::shared_ptr<AssistantDndMirror> mirror = container_.read(assistantDndMirrorProvider);
  ASSERT_NE(mirror, nullptr);
  // The host's store is still empty, so there is no config that turns the feature on. The false
  // result means that nothing was changed.
  EXPECT_FALSE(runTask(mirror->enqueue(true)));  // not enabled
  host.stored = {{"assistantConfig", QVariantMap{{"enabled", true}}}};
  control({{"policy", QJsonObject{{"locked_by_admin", true}}}});
  EXPECT_FALSE(runTask(mirror->enqueue(true)));
  // A memo must not be left after a refusal, because it marks a change that can later be undone.
  EXPECT_FALSE(host.stored.value("assistantMemo").isValid());
  // Lifted so that the next refusal can come only from the device-only sign-in.
  control({{"policy", QJsonObject{{"locked_by_admin", false}}}});
  tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), true, false});
  EXPECT_FALSE(runTask(mirror->enqueue(true)));
  EXPECT_FALSE(host.stored.value("assistantMemo").isValid());
  (void)controller;
}

TEST_F(AssistantOnServer, DndTheSectionOffersTheAllowedModes) {
  tarn::test::MemoryDndHost host;
  (void)loaded();
  control({{"policy", QJsonObject{{"allowed_modes", QJsonArray{"screen", "dnd", "business"}}}}});
  runTask(container_.readNotifier(assistantControllerProvider).reload());
  AssistantDndSectionState section;
  // The section reads the assistant through the container, so it gets it before it starts.
  section.setContainer(&container_);
  section.start();
  ASSERT_TRUE(waitUntil([&] { return section.available(); }));
  section.setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return host.stored.value("assistantConfig").toMap().value("enabled") == true; }));
  // No mode has been chosen yet, so the section shows the default, dnd.
  EXPECT_EQ(section.modeKey(), "app.assistant.mode_dnd");
  QStringList keys;
  for (const QVariant& row : section.choices()) keys.append(row.toMap().value("rowKey").toString());
  EXPECT_EQ(keys, (QStringList{"assistant-dnd-pick-screen", "assistant-dnd-pick-dnd", "assistant-dnd-pick-business"}));
  section.choose(QStringLiteral("business"));
  ASSERT_TRUE(waitUntil([&] { return host.stored.value("assistantConfig").toMap().value("mode") == "business"; }));
  section.choose(QStringLiteral("party"));  // no such mode: nothing saved
  EXPECT_EQ(section.modeKey(), "app.assistant.mode_business");

  // Plants a memo as if the desktop's mode were on and had been applied. Switching the feature off
  // must clear it as well, not only the config.
  host.stored.insert(QStringLiteral("assistantMemo"), QVariantMap{{"appliedMode", "business"}});
  section.setEnabled(false);
  ASSERT_TRUE(waitUntil([&] { return !host.stored.value("assistantMemo").isValid(); }));

  // Without the personal assistant the section stays empty.
  control({{"policy", QJsonObject{{"personal_assistant", false}}}});
  // The policy changed only on the server. The section notices once the controller has reloaded.
  runTask(container_.readNotifier(assistantControllerProvider).reload());
  EXPECT_TRUE(waitUntil([&] { return !section.available(); }));
}
