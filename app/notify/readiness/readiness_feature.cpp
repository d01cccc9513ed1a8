// The readiness page: why this computer might not ring, with the phone line's card.
#include "app/notify/public/push_readiness.h"
#include "app/notify/readiness/readiness_screen_state.h"
#include "app/platform/screens/screen_states.h"
#include "app/registry/feature_registry.h"
#include "app/registry/line_refresh.h"

// Makes a new state object on each call and keeps no pointer to it, so whoever asks for the screen
// has to take ownership.
TARN_SCREEN_STATE(ReadinessScreen) { return new tarn::notify::ReadinessScreenState(); }

// Connects the readiness page to the rest of the app: a hook after line refreshes, a settings row,
// a route and the English texts. These parts are joined by strings alone. The row's "/readiness"
// has to match the route added below, and the row's title and status keys have to exist in the
// text table. The compiler does not notice a misspelling in any of them, so a rename has to be
// made in every place at once.
TARN_FEATURE(readiness) {
  // The lambda captures nothing and works on the container it is handed, so the hook does not tie
  // itself to the container of one particular run.
  tarn::shell::addLineRefreshedHook([](tarn::platform::ProviderContainer& c) {
    // Returns without waiting: the refresh it may start is detached, so the code that refreshed
    // the line is not held up by a media probe that can take seconds. If no report exists yet the
    // call does nothing, and the first check is left to whoever calls refresh().
    c.readNotifier(tarn::notify::pushReadinessProvider).afterLineRefresh();
  });
  // The readiness card in the settings: opens the page, and says whether anything blocks calls.
  r.settingsRows().add({QStringLiteral("open-readiness"),
                        QStringLiteral("app.readiness.title"),
                        QStringLiteral("/readiness"),
                        150,
                        {},
                        [](tarn::platform::ProviderContainer& c) {
                          // Reads the stored state and starts no check, so showing the settings
                          // does not open media sessions. The count is zero both for a report
                          // without blocking issues and while there is no report, so the row shows
                          // app.me.ready_ok until a refresh has found a blocking issue. What is
                          // returned is a text key, not the text itself; both keys are in the
                          // table below.
                          return tarn::notify::blockingIssueCount(c.read(tarn::notify::pushReadinessProvider)) > 0
                                     ? QStringLiteral("app.me.ready_problems")
                                     : QStringLiteral("app.me.ready_ok");
                        }});
  // The page is named by its resource URL, which is looked up at run time. Moving or renaming the
  // QML file therefore still compiles with the old URL here, and the mistake shows only when the
  // page is opened.
  r.addRoute({QStringLiteral("/readiness"), QStringLiteral("qrc:/Tarn/Notify/ReadinessPage.qml"), false});
  // The table is built inside a function and returned by value, so adding the feature only hands
  // over the function, and each call of it makes a fresh hash. Another language needs its own
  // add() with the same keys.
  r.texts().add(QStringLiteral("en"), [] {
    // Keys must be unique: for a repeated key QHash keeps the later value without a warning.
    // {time} and {count} are plain characters here, to be replaced by the code that shows the
    // text, so a reworded line has to keep them exactly; "Passed ({count})" with 3 is meant to
    // read "Passed (3)". The microphone_denied text speaks of a microphone that was not found
    // because the probe on this host looks at the list of connected devices, not at a permission.
    // The app.phone keys serve the phone line's card on the same page.
    return QHash<QString, QString>{
        {QStringLiteral("app.readiness.title"), QStringLiteral("Ready for calls?")},
        {QStringLiteral("app.readiness.checking"), QStringLiteral("Checking…")},
        {QStringLiteral("app.readiness.refresh"), QStringLiteral("Check again")},
        {QStringLiteral("app.readiness.checked_at"), QStringLiteral("Last checked {time}")},
        {QStringLiteral("app.readiness.subtitle.ready"), QStringLiteral("This computer is ready for calls")},
        {QStringLiteral("app.readiness.fix_count"), QStringLiteral("Things to fix: {count}")},
        {QStringLiteral("app.readiness.fix_hint"), QStringLiteral("Fix these so that calls reach this computer.")},
        {QStringLiteral("app.readiness.push_only_hint"),
         QStringLiteral("Calls ring here while TarnPhone runs; only delivery while it is closed is affected.")},
        {QStringLiteral("app.readiness.passed"), QStringLiteral("Passed ({count})")},
        {QStringLiteral("app.readiness.status.ok"), QStringLiteral("Passed")},
        {QStringLiteral("app.readiness.status.warning"), QStringLiteral("Warning")},
        {QStringLiteral("app.readiness.status.fail"), QStringLiteral("Failed")},
        {QStringLiteral("app.readiness.status.unknown"), QStringLiteral("Not known")},
        {QStringLiteral("app.readiness.detail.unknown"), QStringLiteral("Could not be checked yet")},
        {QStringLiteral("app.readiness.detail.last_push.never"), QStringLiteral("No push received yet")},
        {QStringLiteral("app.readiness.detail.last_push.at"), QStringLiteral("Last push {time}")},
        {QStringLiteral("app.readiness.detail.network.ok"), QStringLiteral("Connected")},
        {QStringLiteral("app.readiness.detail.server.ok"), QStringLiteral("The server answers")},
        {QStringLiteral("app.readiness.detail.line.ok"), QStringLiteral("The line is connected")},
        {QStringLiteral("app.readiness.detail.microphone.ok"), QStringLiteral("A microphone is connected")},
        {QStringLiteral("app.readiness.detail.speaker.ok"), QStringLiteral("A speaker or headset is connected")},
        {QStringLiteral("app.readiness.detail.media_path.ok"), QStringLiteral("A call's sound gets through")},
        {QStringLiteral("app.readiness.check.network"), QStringLiteral("Network")},
        {QStringLiteral("app.readiness.check.server"), QStringLiteral("Server")},
        {QStringLiteral("app.readiness.check.line"), QStringLiteral("Phone line")},
        {QStringLiteral("app.readiness.check.token"), QStringLiteral("Push token")},
        {QStringLiteral("app.readiness.check.pbx_push"), QStringLiteral("Push delivery")},
        {QStringLiteral("app.readiness.check.last_push"), QStringLiteral("Last push")},
        {QStringLiteral("app.readiness.check.notifications"), QStringLiteral("Notifications")},
        {QStringLiteral("app.readiness.check.full_screen"), QStringLiteral("Full-screen calls")},
        {QStringLiteral("app.readiness.check.battery"), QStringLiteral("Battery")},
        {QStringLiteral("app.readiness.check.microphone"), QStringLiteral("Microphone")},
        {QStringLiteral("app.readiness.check.speaker"), QStringLiteral("Speaker")},
        {QStringLiteral("app.readiness.check.media_path"), QStringLiteral("Call sound")},
        {QStringLiteral("app.readiness.issue.offline"), QStringLiteral("This computer has no network")},
        {QStringLiteral("app.readiness.issue.server_unreachable"), QStringLiteral("The server cannot be reached")},
        {QStringLiteral("app.readiness.issue.line_not_registered"), QStringLiteral("The phone line is not connected")},
        {QStringLiteral("app.readiness.issue.no_session"), QStringLiteral("Signed in as a device only")},
        {QStringLiteral("app.readiness.issue.microphone_denied"), QStringLiteral("No microphone was found")},
        {QStringLiteral("app.readiness.issue.no_speaker"),
         QStringLiteral("No speaker or headset was found: you would not hear the other side")},
        {QStringLiteral("app.readiness.issue.no_media_path"),
         QStringLiteral("No media path to the other side: calls would connect without sound")},
        {QStringLiteral("app.readiness.fix.recheck"), QStringLiteral("Check again")},
        {QStringLiteral("app.readiness.fix.sign_in"), QStringLiteral("Sign in")},
        {QStringLiteral("app.readiness.fix.microphone"), QStringLiteral("Look again")},
        {QStringLiteral("app.me.ready_ok"), QStringLiteral("Ready for calls")},
        {QStringLiteral("app.me.ready_problems"), QStringLiteral("Problems to fix")},
        {QStringLiteral("app.readiness.desktop.note"),
         QStringLiteral("On a computer, calls ring while TarnPhone runs and its line is connected.")},
        {QStringLiteral("app.phone.line_problem.last_error"), QStringLiteral("Last error")},
        {QStringLiteral("app.phone.line_problem.server"), QStringLiteral("Server")},
        {QStringLiteral("app.phone.line_problem.transport"), QStringLiteral("Transport")},
        {QStringLiteral("app.phone.line_problem.last_attempt"), QStringLiteral("Last attempt")},
        {QStringLiteral("app.phone.line_problem.retry"), QStringLiteral("Try again")},
        {QStringLiteral("app.phone.line_problem.reenrol"), QStringLiteral("Sign in again")},
        {QStringLiteral("app.phone.setup_error.server"), QStringLiteral("The phone could not be set up")},
        {QStringLiteral("app.phone.setup_error.no_extension"), QStringLiteral("Your account has no extension yet")},
        {QStringLiteral("app.phone.setup_error.device_limit"),
         QStringLiteral("Your account has as many devices as it may have. Remove one you no longer use.")},
        {QStringLiteral("app.phone.setup_error.unreachable"), QStringLiteral("The server could not be reached")},
        {QStringLiteral("app.phone.setup_error.no_websocket"),
         QStringLiteral("The server offers no secure phone connection")},
        {QStringLiteral("app.phone.setup_error.device_revoked"),
         QStringLiteral("This computer was removed from your devices")},
        {QStringLiteral("app.phone.setup_error.credentials_invalid"),
         QStringLiteral("The phone's sign-in is no longer valid")},
        {QStringLiteral("app.phone.reg_error.server"), QStringLiteral("The phone server did not answer")},
        {QStringLiteral("app.phone.reg_error.credentials_rejected"),
         QStringLiteral("The phone server did not accept the sign-in")},
        {QStringLiteral("app.phone.reg_error.forbidden"), QStringLiteral("The phone server refused this line")},
        {QStringLiteral("app.phone.reg_error.not_found"), QStringLiteral("The phone server does not know this line")},
    };
  });
}
