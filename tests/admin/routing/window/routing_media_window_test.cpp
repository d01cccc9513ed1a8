// The blocklist, IVR and media tabs in the whole app, in a real window against the stand-in
// server: rules with their subtitles, one added with an expiry from the date and time picker,
// one edited (a stale version refused first), one removed after the question; a read-only
// caller; the numbers and where they go, the IVR picker and the switch; the greetings played
// (what reaches the PulseAudio null sink recorded from its monitor), then recorded from it and
// saved; mailboxes searched, a mailbox's
// messages page by page and its folders, a recording by period, played and saved through the folder dialog. By pointer
// and keyboard, light and dark, narrow and wide. Screenshots: tarn-admin-media-<step>-….
#include "app/admin/people/console/admin_confirm.h"
#include "app/admin/routing/greetings/routing_greetings_state.h"
#include "app/admin/routing/numbers/routing_numbers.h"
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/support/tone_share.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace {

using tarn::test::waitUntil;

// Runs the app's window with the rights and the server state a test asks for. Checks come in pairs
// where it matters: what the window shows, and what the server has stored or was sent.
class AdminMediaWindow : public tarn::test::SignInWindowTest {
 protected:
  // The app does not start here but in openTab, so a test can still put faults and state on the
  // server before the first request.
  void SetUp() override { shotPrefix = QStringLiteral("admin-media"); }
  // Opens the console on one tab. The permissions go to the server before the sign-in, and the
  // route is pushed only after they have reached the app, so the tab opens with its rights known.
  // A fatal failure leaves only this function; callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void openTab(const char* tab, std::initializer_list<const char*> grants, QJsonObject more = {}) {
    QJsonArray permissions;
    for (const char* k : grants) permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    more.insert("me.profile.u-demo", QJsonObject{{"permissions", permissions}});
    server.setState(more);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    // The width is the 1440 in the names of the single screenshots.
    window->resize(1440, 900);
    ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
      return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
    }));
    ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=") + QLatin1String(tab)));
    ASSERT_TRUE(shown(QStringLiteral("admin-view-") + QLatin1String(tab)));
  }
  // The console first asks the server whether a re-authentication is due, which may take its
  // whole limit (kReauthCheckLimit) on a busy machine: the wait is longer than that.
  void passStepUpIfAsked(const QString& doneToast) {
    // Waits for whichever comes first, the password dialog or the toast of the finished action.
    // The toast is compared by its exact text, so an older one with the same words must be gone
    // before the action starts.
    ASSERT_TRUE(waitUntil(
        [&] {
          if (showsNow(QStringLiteral("stepup-dialog"))) return true;
          QQuickItem* toast = tarn::test::visibleItem(window->contentItem(), QStringLiteral("tarn-toast-message"));
          return toast && toast->property("text").toString() == doneToast;
        },
        tarn::admin::kReauthCheckLimit + std::chrono::seconds(10)));
    if (!showsNow(QStringLiteral("stepup-dialog"))) return;
    // Typing goes to the item with the focus, so the password field must have it before the first
    // key.
    ASSERT_TRUE(focused(QStringLiteral("stepup-password")));
    typeKeys(QStringLiteral("demo"));
    key(Qt::Key_Return);
  }
  // An item that is not there reads as an empty string, so a wait can poll a row before it exists.
  QString prop(const QString& name, const char* property) {
    QQuickItem* i = item(name);
    return i ? i->property(property).toString() : QString();
  }
  // Waits until the recorder has changed `levels` times while loud (a level per 100 ms of samples
  // and a tick per 100 ms of time, so half of them at least stand for samples): the null sink's
  // monitor delivers late for a while after a stream came or went, so the wall clock of the take
  // says little about its samples.
  bool heardLoud(int levels) {
    // The recorder state is not a visible item; it is looked up by its object name among the
    // children of the greetings section.
    QQuickItem* section = item(QStringLiteral("admin-greetings"));
    auto* recorder =
        section ? section->findChild<tarn::admin::GreetingRecorderState*>(QStringLiteral("admin-recorder-state"))
                : nullptr;
    EXPECT_NE(recorder, nullptr);
    if (!recorder) return false;
    int loud = 0;
    // Counts the changes that arrive while the level is above 0.3. By the rule above, 20 of them
    // stand for at least 10 levels of samples, about one second of sound.
    const QMetaObject::Connection c = QObject::connect(recorder, &tarn::admin::GreetingRecorderState::changed,
                                                       [&] { loud += recorder->level() > 0.3 ? 1 : 0; });
    const bool ok = waitUntil([&] { return loud >= levels; }, std::chrono::seconds(30));
    // The lambda refers to a local counter, so the connection must end before the function
    // returns.
    QObject::disconnect(c);
    return ok;
  }
  // Asks the server's own store and not the window. An unknown id gives an empty object, which is
  // how the tests see that a rule was removed.
  QJsonObject storedRule(const QString& id) {
    for (const QJsonValue& v : server.control("GET", "blocklist").toObject()["rules"].toArray())
      if (v["id"].toString() == id) return v.toObject();
    return {};
  }
};

}  // namespace

TEST_F(AdminMediaWindow, BlocklistAddEditAndRemove) {
  ASSERT_NO_FATAL_FAILURE(openTab("blocklist", {"dial_plans:read", "dial_plans:write"}));
  ASSERT_TRUE(shown(QStringLiteral("admin-blocklist-ib-spam")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-blocklist-lead")));
  // The subtitle joins what the caller hears, the number the rule applies to and the note, with
  // the note at the end.
  const QString spam = prop(QStringLiteral("admin-blocklist-ib-spam"), "subtitle");
  EXPECT_TRUE(spam.contains(QStringLiteral("Busy (486)"))) << spam.toStdString();
  EXPECT_TRUE(spam.contains(QStringLiteral("On +4930555000")));
  EXPECT_TRUE(spam.endsWith(QStringLiteral("Sales calls")));
  EXPECT_EQ(prop(QStringLiteral("admin-blocklist-ib-prefix"), "title"), "Numbers starting with +44");
  EXPECT_FALSE(prop(QStringLiteral("admin-blocklist-ib-prefix"), "subtitle").contains(QStringLiteral("(603)")));
  screenshots(QStringLiteral("blocklist"));

  // Add: a wrong number first (the message follows the text), then a prefix until tomorrow.
  click(QStringLiteral("admin-blocklist-add"));
  ASSERT_TRUE(shown(QStringLiteral("admin-block-save")));
  // Saved with the number still empty, to bring up the message.
  click(QStringLiteral("admin-block-save"));
  ASSERT_TRUE(waitUntil([&] {
    return textOf(QStringLiteral("admin-block-error")) == "Enter a number with at least three digits in a row.";
  }));
  click(QStringLiteral("admin-block-kind-prefix"));
  // Two digits are enough for a prefix: "+33" is what the server stores below, although the
  // message for the kind chosen before asked for three.
  ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("admin-block-pattern-input"), QStringLiteral("+33")));
  ASSERT_TRUE(gone(QStringLiteral("admin-block-error")));
  click(QStringLiteral("admin-block-until"));
  ASSERT_TRUE(shown(QStringLiteral("admin-block-until-picker-grid")));
  screenshot(QStringLiteral("expiry-day-light-1440"));
  ASSERT_TRUE(focused(QStringLiteral("admin-block-until-picker-grid")));
  key(Qt::Key_Right);  // the day after tomorrow
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("admin-block-until-picker-time-hour")));
  // Changes the hour, and Return then takes the time. The row's subtitle shows that the choice has
  // arrived in the form.
  key(Qt::Key_Up);
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return prop(QStringLiteral("admin-block-until"), "subtitle") != "Until I remove it"; }));
  ASSERT_TRUE(shown(QStringLiteral("admin-block-until-clear")));
  screenshot(QStringLiteral("add-form-light-1440"));
  click(QStringLiteral("admin-block-save"));
  ASSERT_TRUE(toastSays(QStringLiteral("The caller is blocked.")));
  ASSERT_TRUE(shown(QStringLiteral("admin-blocklist-ib-1")));
  const QJsonObject added = storedRule(QStringLiteral("ib-1"));
  EXPECT_EQ(added["pattern"].toString(), "+33");
  EXPECT_EQ(added["kind"].toString(), "prefix");
  // The day after tomorrow begins more than 24 hours from now and ends less than 72 hours from
  // now. Picked on a Monday at 15:00, a time on Wednesday lies 33 to 57 hours ahead, so the bounds
  // of one and three days hold at any hour.
  const QDateTime until = QDateTime::fromString(added["expires_at"].toString(), Qt::ISODateWithMs);
  EXPECT_GT(until, QDateTime::currentDateTimeUtc().addDays(1));
  EXPECT_LT(until, QDateTime::currentDateTimeUtc().addDays(3));

  // Edit: a stale version is refused (the sheet stays with the reason), then saved.
  server.addFault(QJsonObject{{"method", "PATCH"},
                              {"path", "/api/v1/inbound-blocklist/ib-spam"},
                              {"status", 412},
                              {"body", QJsonObject{{"code", "VELK-VERSION-MISMATCH"}}}});
  click(QStringLiteral("admin-blocklist-ib-spam"));
  ASSERT_TRUE(shown(QStringLiteral("admin-block-note-input")));
  // The text is added behind the stored note, hence the space at its start: "Sales calls" becomes
  // "Sales calls (late)".
  ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("admin-block-note-input"), QStringLiteral(" (late)")));
  click(QStringLiteral("admin-block-save"));
  ASSERT_TRUE(waitUntil([&] { return !textOf(QStringLiteral("admin-block-error")).isEmpty(); }));
  // The sheet shows an error, and the store still has the old note: the refused save left nothing
  // behind.
  EXPECT_EQ(storedRule(QStringLiteral("ib-spam"))["note"].toString(), "Sales calls");
  // The next click has to wait until the first save is over and the button has stopped loading.
  // The fault is used up by then, so the same form goes through.
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("admin-block-save"))->property("loading") == false; }));
  click(QStringLiteral("admin-block-save"));
  ASSERT_TRUE(toastSays(QStringLiteral("The rule is saved.")));
  EXPECT_EQ(storedRule(QStringLiteral("ib-spam"))["note"].toString(), "Sales calls (late)");
  EXPECT_EQ(storedRule(QStringLiteral("ib-spam"))["version"].toInt(), 3);

  // Remove: asked first; Escape keeps it, then removed.
  ASSERT_TRUE(gone(QStringLiteral("tarn-toast-message")));  // it lies over the action sheet
  click(QStringLiteral("admin-blocklist-more-ib-anon"));
  ASSERT_TRUE(shown(QStringLiteral("admin-blocklist-remove-ib-anon")));
  click(QStringLiteral("admin-blocklist-remove-ib-anon"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-cancel")));
  EXPECT_EQ(textOf(QStringLiteral("admin-confirm-message")), "Hidden numbers can call and text the company again.");
  screenshot(QStringLiteral("remove-question-light-1440"));
  // Escape counts as a no. The row's menu has to be opened again afterwards, since the question
  // has replaced it.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("admin-confirm-cancel")));
  EXPECT_FALSE(storedRule(QStringLiteral("ib-anon")).isEmpty());
  click(QStringLiteral("admin-blocklist-more-ib-anon"));
  ASSERT_TRUE(shown(QStringLiteral("admin-blocklist-remove-ib-anon")));
  click(QStringLiteral("admin-blocklist-remove-ib-anon"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-ok")));
  click(QStringLiteral("admin-confirm-ok"));
  ASSERT_NO_FATAL_FAILURE(passStepUpIfAsked(QStringLiteral("The rule is removed.")));
  // Needed after the step-up as well: passStepUpIfAsked returns right after the password is sent,
  // when the removal may still be under way.
  ASSERT_TRUE(toastSays(QStringLiteral("The rule is removed.")));
  ASSERT_TRUE(gone(QStringLiteral("admin-blocklist-ib-anon")));
  EXPECT_TRUE(storedRule(QStringLiteral("ib-anon")).isEmpty());
}

TEST_F(AdminMediaWindow, BlocklistReadOnlyAndAFailedLoad) {
  // Set before the tab opens, because opening it already sends this request. The fault is used
  // once, so the retry gets the real list.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/inbound-blocklist"}, {"status", 503}});
  ASSERT_NO_FATAL_FAILURE(openTab("blocklist", {"dial_plans:read"}));
  ASSERT_TRUE(shown(QStringLiteral("admin-blocklist-retry")));
  // The read-only note depends on the rights and not on the list, so it shows although the list
  // failed to load.
  EXPECT_TRUE(showsNow(QStringLiteral("admin-blocklist-read-only")));
  click(QStringLiteral("admin-blocklist-retry"));
  ASSERT_TRUE(shown(QStringLiteral("admin-blocklist-ib-spam")));
  // Checked after a row is shown, so the buttons are missing for lack of the right and not because
  // the list is still loading.
  EXPECT_FALSE(showsNow(QStringLiteral("admin-blocklist-add")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-blocklist-more-ib-spam")));
  screenshots(QStringLiteral("blocklist-read-only"));
}

TEST_F(AdminMediaWindow, NumbersSwitchToAnotherIvr) {
  ASSERT_NO_FATAL_FAILURE(openTab("ivr", {"dial_plans:read", "dial_plans:write", "call_flows:read"}));
  ASSERT_TRUE(shown(QStringLiteral("admin-route-rt-main")));
  // The subtitle is the route's name followed by its destination, with the IVR given by name.
  EXPECT_EQ(prop(QStringLiteral("admin-route-rt-main"), "subtitle"), "Main line · Daytime menu");
  EXPECT_EQ(prop(QStringLiteral("admin-route-rt-support"), "subtitle"), "Support line · Ring group Support");
  // This route has its name as the title, where the two above carry theirs at the start of the
  // subtitle.
  EXPECT_EQ(prop(QStringLiteral("admin-route-rt-fax"), "title"), "Old fax");
  screenshots(QStringLiteral("numbers"));
  click(QStringLiteral("admin-route-rt-main"));
  ASSERT_TRUE(shown(QStringLiteral("admin-ivr-pick-ivr-night")));
  // Two rows cannot be chosen, for different reasons: the draft has no published version, and the
  // daytime menu is where the number goes already.
  EXPECT_FALSE(item(QStringLiteral("admin-ivr-pick-ivr-draft"))->isEnabled());
  EXPECT_FALSE(item(QStringLiteral("admin-ivr-pick-ivr-day"))->isEnabled());
  screenshot(QStringLiteral("ivr-picker-light-1440"));
  click(QStringLiteral("admin-ivr-pick-ivr-night"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-ok")));
  EXPECT_EQ(textOf(QStringLiteral("admin-confirm-message")),
            "Calls to +4930555000 go to Night menu instead of Daytime menu, at once.");
  click(QStringLiteral("admin-confirm-ok"));
  ASSERT_NO_FATAL_FAILURE(passStepUpIfAsked(QStringLiteral("+4930555000 now goes to Night menu.")));
  ASSERT_TRUE(toastSays(QStringLiteral("+4930555000 now goes to Night menu.")));
  // The toast can come before the list has been read again, so the new subtitle is waited for.
  ASSERT_TRUE(
      waitUntil([&] { return prop(QStringLiteral("admin-route-rt-main"), "subtitle") == "Main line · Night menu"; }));

  // A stale switch: one error toast, the row as it was.
  server.addFault(QJsonObject{{"method", "PATCH"}, {"path", "/api/v1/inbound-routes/rt-main"}, {"status", 412}});
  click(QStringLiteral("admin-route-rt-main"));
  // The number goes to the night menu now, so the daytime menu can be chosen again.
  ASSERT_TRUE(shown(QStringLiteral("admin-ivr-pick-ivr-day")));
  click(QStringLiteral("admin-ivr-pick-ivr-day"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-ok")));
  click(QStringLiteral("admin-confirm-ok"));
  // The toast of the first switch may still be up, so one that says "now goes to" does not count
  // as the answer.
  ASSERT_TRUE(waitUntil([&] {
    const QString t = textOf(QStringLiteral("tarn-toast-message"));
    return !t.isEmpty() && !t.contains(QStringLiteral("now goes to"));
  }));
  EXPECT_EQ(prop(QStringLiteral("admin-route-rt-main"), "subtitle"), "Main line · Night menu");
  // The row's busy mark must go after a failure too.
  EXPECT_FALSE(showsNow(QStringLiteral("admin-route-busy-rt-main")));
}

// The picker's rows are the IVRs themselves: read again while it is open (an IVR was published
// meanwhile), that row changes in place, the others stay the same items and the keyboard stays
// where it was.
TEST_F(AdminMediaWindow, TheIvrPickerKeepsItsRowsWhenTheIvrsAreReadAgain) {
  ASSERT_NO_FATAL_FAILURE(openTab("ivr", {"dial_plans:read", "dial_plans:write", "call_flows:read"}));
  ASSERT_TRUE(shown(QStringLiteral("admin-route-rt-main")));
  click(QStringLiteral("admin-route-rt-main"));
  ASSERT_TRUE(shown(QStringLiteral("admin-ivr-pick-ivr-night")));
  ASSERT_TRUE(tabTo(QStringLiteral("admin-ivr-pick-ivr-night"))) << focusName().toStdString();
  // Guarded pointers turn null when their item is destroyed. A rebuilt row therefore fails the
  // comparison below, even if the new item were to get the old address.
  const QPointer<QQuickItem> day = item(QStringLiteral("admin-ivr-pick-ivr-day"));
  const QPointer<QQuickItem> night = item(QStringLiteral("admin-ivr-pick-ivr-night"));
  const QPointer<QQuickItem> draft = item(QStringLiteral("admin-ivr-pick-ivr-draft"));
  ASSERT_TRUE(day && night && draft);
  ASSERT_FALSE(draft->isEnabled());

  // Builds an IVR with the keys the client reads. The published version number is what decides
  // whether the row can be chosen.
  const auto ivr = [](const char* id, const char* name, int published) {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"description", ""},
                       {"has_draft", false},
                       {"version", 2},
                       {"published_version_no", published},
                       {"created_at", "2026-01-05T09:00:00Z"},
                       {"updated_at", "2026-01-05T09:00:00Z"}};
  };
  // Replaces the server's whole list of IVRs, so the two unchanged ones must be in it again; the
  // third now has a published version.
  server.setState(
      QJsonObject{{"routing.ivrs", QJsonArray{ivr("ivr-day", "Daytime menu", 4), ivr("ivr-night", "Night menu", 2),
                                              ivr("ivr-draft", "Holiday menu", 1)}}});
  // Makes the app read the IVRs again while the picker stays open. It has to be the default
  // container, the one the window's own states use.
  tarn::platform::ViewModel::defaultContainer()->invalidate(tarn::admin::inboundRoutesProvider);
  ASSERT_TRUE(waitUntil([&] {
    // Looked up by name on each try, not through `draft`, which would be null if the row had been
    // rebuilt.
    QQuickItem* now = item(QStringLiteral("admin-ivr-pick-ivr-draft"));
    return now && now->isEnabled();
  }));
  EXPECT_EQ(item(QStringLiteral("admin-ivr-pick-ivr-day")), day.data());
  EXPECT_EQ(item(QStringLiteral("admin-ivr-pick-ivr-night")), night.data());
  EXPECT_EQ(item(QStringLiteral("admin-ivr-pick-ivr-draft")), draft.data());
  EXPECT_TRUE(focused(QStringLiteral("admin-ivr-pick-ivr-night"))) << focusName().toStdString();
  screenshot(QStringLiteral("ivr-picker-read-again-light-1440"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("admin-ivr-pick-ivr-night")));
}

TEST_F(AdminMediaWindow, GreetingsPlayRecordAndSave) {
  // Lives as long as the test: it is the output the greetings play to, and its monitor is the
  // input for the recorder and for parec.
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  // The source is a setting of the class, not of one recorder, so it is set before the window
  // opens and put back at the end.
  tarn::admin::GreetingRecorderState::setSourceForTests(QStringLiteral("pulsesrc device=null.monitor"));
  ASSERT_NO_FATAL_FAILURE(openTab("ivr", {"call_flows:read", "call_flows:write"}));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-ivr-tabs")));  // greetings only
  ASSERT_TRUE(shown(QStringLiteral("admin-greeting-pr-welcome")));
  // The greeting's language and its length: 65 seconds read as 1:05.
  EXPECT_EQ(prop(QStringLiteral("admin-greeting-pr-closed"), "subtitle"), "de · 1:05");

  // Played: the sink carries the greeting's 523 Hz tone, heard on its monitor.
  QProcess ear;
  QByteArray heard;
  QObject::connect(&ear, &QProcess::readyReadStandardOutput, [&] { heard += ear.readAllStandardOutput(); });
  // Raw mono samples of 16 bits at 16000 per second make 32000 bytes a second; the sizes waited
  // for below are counted in these.
  ear.start(QStringLiteral("parec"), {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                      QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                                      QStringLiteral("--device=null.monitor"), QStringLiteral("--latency-msec=20")});
  ASSERT_TRUE(ear.waitForStarted(3000));
  // 3200 bytes are a tenth of a second. What came before the greeting is then thrown away, so that
  // it does not thin out the tone's share.
  ASSERT_TRUE(waitUntil([&] { return heard.size() >= 3200; }));  // the monitor streams
  heard.clear();
  click(QStringLiteral("admin-greeting-play-pr-welcome"));
  ASSERT_TRUE(waitUntil([&] { return prop(QStringLiteral("admin-greeting-play-pr-welcome"), "tooltip") == "Stop"; }));
  // 2 * 16000 samples of 2 bytes are 64000 bytes, two seconds of sound.
  ASSERT_TRUE(waitUntil([&] { return heard.size() >= 2 * 16000 * 2; }));  // the 1.2 s greeting and more
  ear.kill();
  ear.waitForFinished(2000);
  EXPECT_GT(tarn::test::toneShare(heard, 523.25, 16000), 0.4);  // 1.2 s of about 2
  screenshots(QStringLiteral("greetings"));
  click(QStringLiteral("admin-greeting-play-pr-welcome"));
  // The playback has to be over before the recording starts, because the monitor would pick up
  // both.
  ASSERT_TRUE(waitUntil([&] { return prop(QStringLiteral("admin-greeting-play-pr-welcome"), "tooltip") == "Play"; }));

  // Recorded after that playback, from the tone in the sink.
  ASSERT_TRUE(pulse.playTone());
  click(QStringLiteral("admin-greeting-new"));
  ASSERT_TRUE(shown(QStringLiteral("admin-record-start")));
  click(QStringLiteral("admin-record-start"));
  ASSERT_TRUE(shown(QStringLiteral("admin-record-stop")));
  // Waits for sound that was really heard and not for a fixed time, so that the take is long
  // enough to be saved.
  ASSERT_TRUE(heardLoud(20));
  EXPECT_GT(item(QStringLiteral("admin-record-level"))->property("value").toDouble(), 0.3);
  screenshot(QStringLiteral("recording-light-1440"));
  click(QStringLiteral("admin-record-stop"));
  ASSERT_TRUE(shown(QStringLiteral("admin-record-save")))
      << textOf(QStringLiteral("admin-record-message")).toStdString();
  click(QStringLiteral("admin-record-save"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("admin-record-message")) == "Give the greeting a name."; }));
  ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("admin-record-name-input"), QStringLiteral("Night notice")));
  // A refused upload keeps the take.
  server.addFault(QJsonObject{{"method", "POST"}, {"path", "/api/v1/prompts"}, {"status", 503}});
  click(QStringLiteral("admin-record-save"));
  // The message about the missing name may still stand there, so the wait asks for a different
  // one.
  ASSERT_TRUE(waitUntil([&] {
    const QString m = textOf(QStringLiteral("admin-record-message"));
    return !m.isEmpty() && m != "Give the greeting a name.";
  }));
  // The take can still be listened to, and the second save sends it without a new recording.
  EXPECT_TRUE(showsNow(QStringLiteral("admin-record-listen")));
  click(QStringLiteral("admin-record-save"));
  ASSERT_TRUE(toastSays(QStringLiteral("The greeting is saved.")));
  QJsonObject saved;
  for (const QJsonValue& p : server.control("GET", "prompts").toObject()["prompts"].toArray())
    if (p["name"].toString().contains("Night notice")) saved = p.toObject();
  // The bound is far below the second or so that was waited for, as late samples can shorten the
  // take.
  EXPECT_GE(saved["duration_ms"].toInt(), 300)
      << QJsonDocument(server.control("GET", "prompts").toObject()).toJson().toStdString();
  EXPECT_EQ(saved["locale"].toString(), "en");

  // Replace a greeting: recorded, recorded again, asked first, sent with its version.
  pulse.stopTone();
  ASSERT_TRUE(pulse.playTone());
  ASSERT_TRUE(gone(QStringLiteral("admin-record-sheet")));
  // The replacement ends with the same words, so a toast left over from the first save would pass
  // for its success.
  ASSERT_TRUE(gone(QStringLiteral("tarn-toast-message")));  // the first save's
  click(QStringLiteral("admin-greeting-rerecord-pr-welcome"));
  // The second round starts from the finished first take: recording can begin again without
  // leaving the sheet, and the newer take is the one to be saved.
  for (int take = 0; take < 2; ++take) {
    ASSERT_TRUE(shown(QStringLiteral("admin-record-start"))) << take;
    click(QStringLiteral("admin-record-start"));
    ASSERT_TRUE(shown(QStringLiteral("admin-record-stop"))) << take;
    ASSERT_TRUE(heardLoud(10)) << take;
    click(QStringLiteral("admin-record-stop"));
    ASSERT_TRUE(shown(QStringLiteral("admin-record-save")))
        << take << textOf(QStringLiteral("admin-record-message")).toStdString();
  }
  // Emptied so that a PUT found below belongs to this replacement.
  server.clearRequests();
  click(QStringLiteral("admin-record-save"));
  // A new greeting was saved without a question; replacing one in use asks first.
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-ok")));
  screenshot(QStringLiteral("replace-question-light-1440"));
  click(QStringLiteral("admin-confirm-ok"));
  ASSERT_NO_FATAL_FAILURE(passStepUpIfAsked(QStringLiteral("The greeting is saved.")));
  ASSERT_TRUE(toastSays(QStringLiteral("The greeting is saved.")));
  QJsonObject put;
  for (const QJsonValue& r : server.requests())
    if (r["method"] == "PUT") put = r.toObject();
  EXPECT_EQ(put["path"].toString(), "/api/v1/prompts/pr-welcome/audio");
  // The version the list was read with goes along, so a greeting changed by someone else in the
  // meantime would not be overwritten.
  EXPECT_EQ(put["headers"].toObject()["if-match"].toString(), "\"v1\"");
  // Back to the plain source, so that a later test in the same process does not record from the
  // null sink.
  tarn::admin::GreetingRecorderState::setSourceForTests(QStringLiteral("pulsesrc"));
}

TEST_F(AdminMediaWindow, MailboxesAndRecordings) {
  QTemporaryDir saves;
  // 110 generated messages and the two stored ones, vm-t1 and vm-t2, make the 112 that are paged
  // through below.
  ASSERT_NO_FATAL_FAILURE(openTab("media", {"voicemail:read", "recordings:read"},
                                  {{"vm.generated_new", QJsonObject{{"mbx-support", 110}}}}));
  ASSERT_TRUE(shown(QStringLiteral("admin-media-audited")));
  ASSERT_TRUE(shown(QStringLiteral("admin-mailbox-mbx-support")));
  // The space in front belongs to the test: the search still finds the support mailbox.
  ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("admin-mailbox-search-input"), QStringLiteral(" 4")));
  ASSERT_TRUE(gone(QStringLiteral("admin-mailbox-mbx-201")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-mailbox-mbx-support")));
  click(QStringLiteral("admin-mailbox-mbx-support"));
  ASSERT_TRUE(shown(QStringLiteral("admin-vm-vm-t1")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-vm-vm-t2")));
  screenshots(QStringLiteral("mailbox"));

  // 112 messages: pages of 50, the next one by pointer, the last by keyboard.
  const auto listed = [&] { return item(QStringLiteral("admin-vm-list"))->property("count").toInt(); };
  EXPECT_EQ(listed(), 50);
  click(QStringLiteral("admin-vm-more"));
  ASSERT_TRUE(waitUntil([&] { return listed() == 100; }));
  // Walks the focus backwards to the button, with a limit of 8 steps so that a button out of reach
  // fails the test instead of looping for ever.
  for (int i = 0; i < 8 && focusName() != u"admin-vm-more"; ++i) key(Qt::Key_Backtab);
  ASSERT_EQ(focusName(), "admin-vm-more");
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return listed() == 112; }));
  // The third page brought 12 of 50 and the list is complete, so there is nothing more to ask for.
  ASSERT_TRUE(gone(QStringLiteral("admin-vm-more")));
  // The last row has no item until the list is scrolled there. The generated messages count from
  // 0, so 109 is the last of the 110.
  QMetaObject::invokeMethod(item(QStringLiteral("admin-vm-list")), "positionViewAtEnd");
  ASSERT_TRUE(shown(QStringLiteral("admin-vm-gen-mbx-support-109")));
  screenshots(QStringLiteral("mailbox-paged"));

  click(QStringLiteral("admin-vm-folder-old"));
  // vm-t2 was visible before the folder changed, so seeing it proves nothing; the first message
  // has to disappear before the folder counts as switched.
  ASSERT_TRUE(gone(QStringLiteral("admin-vm-vm-t1")));
  ASSERT_TRUE(shown(QStringLiteral("admin-vm-vm-t2")));
  click(QStringLiteral("admin-media-play-vm-t2"));
  ASSERT_TRUE(waitUntil([&] { return prop(QStringLiteral("admin-media-play-vm-t2"), "tooltip") == "Stop"; }));
  click(QStringLiteral("admin-media-play-vm-t2"));

  // Save through the folder dialog.
  QQuickItem* saveButton = item(QStringLiteral("admin-media-save-vm-t2"));
  ASSERT_NE(saveButton, nullptr);
  click(QStringLiteral("admin-media-save-vm-t2"));
  // Found anew on each try, because the dialog may not exist until some time after the click.
  QObject* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The dialog belongs to the row's controls (a list's rows hang in no object tree of the window).
    dialog = saveButton->parentItem()->findChild<QObject*>(QStringLiteral("admin-media-save-dialog"));
    return dialog && dialog->property("visible").toBool();
  }));
  ASSERT_TRUE(dialog->setProperty("currentFolder", QUrl::fromLocalFile(saves.path())));
  ASSERT_TRUE(dialog->setProperty("selectedFolder", QUrl::fromLocalFile(saves.path())));
  // The folder is read in the background and may move the choice: it holds once read.
  ASSERT_TRUE(waitUntil([&] { return dialog->property("selectedFolder").toUrl().toLocalFile() == saves.path(); }));
  screenshot(QStringLiteral("save-dialog-light-1440"));
  // Checked once more after the screenshot, as the choice could have moved in between and the file
  // would land in another folder.
  ASSERT_EQ(dialog->property("selectedFolder").toUrl().toLocalFile(), saves.path());
  // Accepted by a direct call instead of a click on a button of the dialog.
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")).startsWith("Saved as "); }));
  const QStringList files = QDir(saves.path()).entryList(QDir::Files);
  // Exactly one file: nothing unfinished is left beside the saved message.
  ASSERT_EQ(files.size(), 1);
  // The name starts with the kind and the caller's number; the rest is left open here.
  EXPECT_TRUE(files[0].startsWith(QStringLiteral("voicemail-+441632960888-"))) << files[0].toStdString();

  // Recordings by period.
  click(QStringLiteral("admin-media-recordings"));
  ASSERT_TRUE(shown(QStringLiteral("admin-rec-period-week")));
  click(QStringLiteral("admin-rec-period-month"));
  // Either the list or the note that it is empty will do: both mean that the period has been read.
  ASSERT_TRUE(waitUntil(
      [&] { return showsNow(QStringLiteral("admin-rec-list")) || showsNow(QStringLiteral("admin-rec-empty")); }));
  screenshots(QStringLiteral("recordings"));
}
