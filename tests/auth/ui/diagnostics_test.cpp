// The connection check step by step, the rows and line the page shows, the copyable report and
// the platform label of a device name.
#include "app/auth/ui/diagnostics_state.h"
#include "app/core/http/auth_exception.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace tarn::auth;
using tarn::test::runTask;
using tarn::types::AuthFailureKind;

// Both the configured server address and the stored device's server use this value, because the
// device step fails when the two differ.
const QString kServer = QStringLiteral("https://pbx.example.com");

QCoro::Task<QString> versionOk() { co_return QStringLiteral("1.0"); }
// The co_return after the throw is never reached, but it makes this function a coroutine. The
// exception is therefore kept in the task and comes out where the task is awaited, not at the
// call.
QCoro::Task<QString> versionFails(AuthFailureKind kind) {
  throw AuthException(kind);
  co_return {};
}
// The device is taken by value, so the coroutine frame holds its own copy and the temporaries
// passed by the lambdas below may end first.
QCoro::Task<std::optional<DiagStoredDevice>> deviceOf(std::optional<DiagStoredDevice> d) { co_return d; }
QCoro::Task<DiagProfile> profileOf(DiagProfile p) { co_return p; }
// The two strings are the message key and the code, which the check is expected to pass on
// unchanged to the failed step.
QCoro::Task<DiagProfile> profileFails() {
  throw DiagFailure(QStringLiteral("app.phone.setup_error.no_extension"), QStringLiteral("noExtension"));
  co_return {};
}

// The default address passes the websocket step; the cases about a plain ws address pass their
// own.
DiagStoredDevice storedDevice(QString wss = QStringLiteral("wss://pbx.example.com/ws")) {
  return {QStringLiteral("dev-1"), kServer, QStringLiteral("u100"), std::move(wss)};
}
// A profile with one device. Without a wss address in it, the check judges the address of the
// stored device.
DiagProfile profileWith(DiagProfileDevice d, std::optional<QString> wss = std::nullopt) { return {{d}, wss}; }
// The id dev-1 and the user name u100 match storedDevice(), so the device step passes until a case
// changes one field.
DiagProfileDevice liveEntry() { return {QStringLiteral("dev-1"), false, true, QStringLiteral("u100")}; }

// Inputs with which all six steps end as ok. A case changes just what it is about, so a different
// result comes from that change alone.
DiagnosisInputs healthy() {
  DiagnosisInputs in;
  in.serverAddress = kServer;
  in.fetchServerVersion = versionOk;
  in.auth = AuthSignedIn{QStringLiteral("a@example.com"), false, false};
  in.loadDevice = [] { return deviceOf(storedDevice()); };
  in.fetchSipProfile = [] { return profileOf(profileWith(liveEntry())); };
  in.phone = [] { return DiagPhone{std::nullopt, false, DiagRegistration::registered, {}, {}, {}}; };
  return in;
}

// The pointers own nothing: they point into the buffers that runOf() keeps.
struct Line {
  const char* step;
  const char* status;
  const char* message;  // nullptr: none
  const char* code;
};

// Runs one whole check and returns its results as plain text lines, in the order in which they
// were reported. It also expects that the state is no longer running afterwards, even if the check
// ended early.
std::vector<Line> runOf(DiagnosisInputs in) {
  DiagnosticsState state(
      {[in] { return in; }, QStringLiteral("1.2.3"), [] { return QStringLiteral("pbx.example.com"); }, {}});
  runTask(state.runCheck());
  EXPECT_FALSE(state.running());
  std::vector<Line> out;
  // Static, so the text behind the returned pointers outlives this call. The vector may move its
  // elements as it grows, but a QByteArray keeps its characters in a separate heap buffer, so
  // earlier pointers stay valid. A std::string could hold short text inside itself and would break
  // them.
  static std::vector<QByteArray> keep;
  for (const DiagResult& r : state.state().results) {
    keep.push_back(diagStepName(r.step).toUtf8());
    const char* step = keep.back().constData();
    keep.push_back(diagStatusName(r.status).toUtf8());
    const char* status = keep.back().constData();
    const char* message = nullptr;
    const char* code = nullptr;
    // An absent message stays nullptr and is printed as "-", which keeps it apart from an empty
    // one.
    if (r.message) {
      keep.push_back(r.message->toUtf8());
      message = keep.back().constData();
    }
    if (r.code) {
      keep.push_back(r.code->toUtf8());
      code = keep.back().constData();
    }
    out.push_back({step, status, message, code});
  }
  return out;
}

// Joins step, status, message and code with colons and ends each line with a space, as in
// "server:ok:-:- ". The expected strings therefore need that last space too. Comparing one string
// checks the number and the order of the steps as well as their content.
std::string describe(const std::vector<Line>& lines) {
  std::string s;
  for (const Line& l : lines)
    s += std::string(l.step) + ":" + l.status + ":" + (l.message ? l.message : "-") + ":" + (l.code ? l.code : "-") +
         " ";
  return s;
}

// A failed step is followed by skipped lines for all later steps, so each case expects six lines.
// A skipped session in device-only mode is different: it carries a message and the check goes on.
TEST(ConnectionDiagnosis, StepsStopAtTheFirstFailureAndSkipTheRest) {
  struct Case {
    const char* name;
    // Edits a fresh healthy() set in place before the run.
    std::function<void(DiagnosisInputs&)> change;
    const char* expected;
  } cases[] = {
      {"healthy", [](DiagnosisInputs&) {},
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:ok:-:- websocket:ok:-:- registration:ok:-:- "},
      {"no server", [](DiagnosisInputs& in) { in.serverAddress.reset(); },
       "server:failed:app.diagnostics.msg.no_server:no_server reachable:skipped:-:- session:skipped:-:- "
       "device:skipped:-:- "
       "websocket:skipped:-:- registration:skipped:-:- "},
      {"unreachable",
       [](DiagnosisInputs& in) { in.fetchServerVersion = [] { return versionFails(AuthFailureKind::unreachable); }; },
       "server:ok:-:- reachable:failed:app.auth.error.unreachable:unreachable session:skipped:-:- device:skipped:-:- "
       "websocket:skipped:-:- registration:skipped:-:- "},
      {"server error",
       [](DiagnosisInputs& in) { in.fetchServerVersion = [] { return versionFails(AuthFailureKind::server); }; },
       "server:ok:-:- reachable:failed:app.onboarding.error.server:server session:skipped:-:- device:skipped:-:- "
       "websocket:skipped:-:- registration:skipped:-:- "},
      {"signed out", [](DiagnosisInputs& in) { in.auth = AuthSignedOut{}; },
       "server:ok:-:- reachable:ok:-:- session:failed:app.diagnostics.msg.not_signed_in:not_signed_in "
       "device:skipped:-:- "
       "websocket:skipped:-:- registration:skipped:-:- "},
      {"profile refused", [](DiagnosisInputs& in) { in.fetchSipProfile = profileFails; },
       "server:ok:-:- reachable:ok:-:- session:failed:app.phone.setup_error.no_extension:noExtension "
       "device:skipped:-:- "
       "websocket:skipped:-:- registration:skipped:-:- "},
      {"device only",
       [](DiagnosisInputs& in) {
         // The second value marks the session as device-only. The session step is skipped with the
         // code device_only, yet device, websocket and registration are still checked.
         in.auth = AuthSignedIn{QString(), true, false};
       },
       "server:ok:-:- reachable:ok:-:- session:skipped:app.diagnostics.msg.device_only:device_only device:ok:-:- "
       "websocket:ok:-:- registration:ok:-:- "},
      {"device for another server",
       [](DiagnosisInputs& in) {
         // The id is still dev-1, but a device stored for another server counts as no device at
         // all.
         in.loadDevice = [] {
           DiagStoredDevice d = storedDevice();
           d.server = QStringLiteral("https://other.example.com");
           return deviceOf(d);
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:failed:app.diagnostics.msg.no_device:no_device "
       "websocket:skipped:-:- registration:skipped:-:- "},
      {"no device but a set-up failure",
       [](DiagnosisInputs& in) {
         // With no stored device, the set-up failure of the phone explains why: its deviceLimit
         // takes the place of the general no_device code.
         in.loadDevice = [] { return deviceOf(std::nullopt); };
         in.phone = [] {
           DiagPhone p;
           p.setupFailure =
               DiagFailure(QStringLiteral("app.phone.setup_error.device_limit"), QStringLiteral("deviceLimit"));
           return p;
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:failed:app.phone.setup_error.device_limit:deviceLimit "
       "websocket:skipped:-:- registration:skipped:-:- "},
      {"revoked in the profile",
       [](DiagnosisInputs& in) {
         // The profile itself loads, so the session step is ok; the revoked entry in it fails the
         // device step.
         in.fetchSipProfile = [] {
           DiagProfileDevice d = liveEntry();
           d.revoked = true;
           return profileOf(profileWith(d));
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:failed:app.phone.setup_error.device_revoked:device_gone "
       "websocket:skipped:-:- registration:skipped:-:- "},
      {"other user name in the profile",
       [](DiagnosisInputs& in) {
         // The id matches but u200 is not the stored u100, so the entry does not count as this
         // device and the result is the same as for a revoked one.
         in.fetchSipProfile = [] {
           DiagProfileDevice d = liveEntry();
           d.sipUsername = QStringLiteral("u200");
           return profileOf(profileWith(d));
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:failed:app.phone.setup_error.device_revoked:device_gone "
       "websocket:skipped:-:- registration:skipped:-:- "},
      {"plain ws address",
       [](DiagnosisInputs& in) {
         in.loadDevice = [] { return deviceOf(storedDevice(QStringLiteral("ws://pbx.example.com/ws"))); };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:ok:-:- "
       "websocket:failed:app.phone.setup_error.no_websocket:no_websocket "
       "registration:skipped:-:- "},
      {"the profile's wss address wins",
       [](DiagnosisInputs& in) {
         // The stored address alone would fail as in the case before; the wss address from the
         // profile replaces it.
         in.loadDevice = [] { return deviceOf(storedDevice(QStringLiteral("ws://pbx.example.com/ws"))); };
         in.fetchSipProfile = [] {
           return profileOf(profileWith(liveEntry(), QStringLiteral("wss://sip.example.com/ws")));
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:ok:-:- websocket:ok:-:- registration:ok:-:- "},
      {"registering",
       [](DiagnosisInputs& in) {
         // A registration still under way is pending, not failed. It is the last step, so nothing
         // is left to skip.
         in.phone = [] {
           DiagPhone p;
           p.registration = DiagRegistration::registering;
           return p;
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:ok:-:- websocket:ok:-:- "
       "registration:pending:app.diagnostics.msg.still_connecting:registering "},
      {"not registered", [](DiagnosisInputs& in) { in.phone = [] { return DiagPhone{}; }; },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:ok:-:- websocket:ok:-:- "
       "registration:failed:app.phone.status.failed:unregistered "},
      {"registration refused",
       [](DiagnosisInputs& in) {
         // The phone's own error key and name become the message and the code of the step.
         in.phone = [] {
           DiagPhone p;
           p.registration = DiagRegistration::failed;
           p.registrationErrorKey = QStringLiteral("app.phone.reg_error.forbidden");
           p.registrationErrorName = QStringLiteral("forbidden");
           return p;
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:ok:-:- websocket:ok:-:- "
       "registration:failed:app.phone.reg_error.forbidden:forbidden "},
      {"registration failed without an error",
       [](DiagnosisInputs& in) {
         // Without an error key and name, the step falls back to the general server message and
         // the code "failed".
         in.phone = [] {
           DiagPhone p;
           p.registration = DiagRegistration::failed;
           return p;
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:ok:-:- websocket:ok:-:- "
       "registration:failed:app.phone.reg_error.server:failed "},
      {"the phone server's name not found",
       [](DiagnosisInputs& in) {
         // The line problem outranks the registering state, which alone would give pending as in
         // the case "registering".
         in.phone = [] {
           DiagPhone p;
           p.registration = DiagRegistration::registering;  // retrying, never reaching it
           p.lineProblem =
               DiagFailure(QStringLiteral("app.phone.line_problem.name_not_found"), QStringLiteral("nameNotFound"));
           return p;
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:ok:-:- websocket:ok:-:- "
       "registration:failed:app.phone.line_problem.name_not_found:nameNotFound "},
      {"a problem left over from before the line registered",
       [](DiagnosisInputs& in) {
         // Registered outranks the line problem. Together with the case before, the order is
         // registered first, then the line problem, then registering.
         in.phone = [] {
           DiagPhone p;
           p.registration = DiagRegistration::registered;
           p.lineProblem = DiagFailure(QStringLiteral("app.phone.line_problem.refused"), QStringLiteral("refused"));
           return p;
         };
       },
       "server:ok:-:- reachable:ok:-:- session:ok:-:- device:ok:-:- websocket:ok:-:- registration:ok:-:- "},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so no change leaks into the next one.
    DiagnosisInputs in = healthy();
    c.change(in);
    EXPECT_EQ(describe(runOf(in)), c.expected) << c.name;
  }
}

// The error is neither an AuthException nor a DiagFailure, so it gives no failed line and no
// skipped ones. The session line is missing too, although its inputs are healthy: the device is
// loaded before the session result is reported.
TEST(ConnectionDiagnosis, AnUnexplainedFailureEndsTheRunWithWhatWasReported) {
  DiagnosisInputs in = healthy();
  // The return type has to be written out, because a lambda that is a coroutine cannot deduce it.
  in.loadDevice = []() -> QCoro::Task<std::optional<DiagStoredDevice>> {
    throw std::runtime_error("store gone");
    co_return std::nullopt;
  };
  EXPECT_EQ(describe(runOf(in)), "server:ok:-:- reachable:ok:-:- ");
}

TEST(DiagnosticsState, RowsSummaryAndReport) {
  DiagnosisInputs in = healthy();
  in.serverAddress.reset();
  // Declared before the state, because the copy callback holds a reference to it.
  QString copied;
  DiagnosticsState state({[in] { return in; }, QString(), [] { return QStringLiteral("pbx.example.com"); },
                          [&](QString text) { copied = text; }});
  // The summary looks for a failed step, so an empty result list also reads as all ok.
  EXPECT_EQ(state.summaryKey(), "app.diagnostics.all_ok");  // nothing run, nothing failed
  runTask(state.runCheck());
  // An assert, because front() on an empty list is undefined.
  ASSERT_EQ(state.rows().items().size(), 6);
  const DiagRow& first = state.rows().items().front();
  EXPECT_EQ(first.key, "diag-server");
  EXPECT_EQ(first.statusKey, "app.diagnostics.status.failed");
  EXPECT_TRUE(first.messageKey.isEmpty());  // a failed step's message is the line above
  EXPECT_EQ(state.summaryKey(), "app.diagnostics.msg.no_server");
  EXPECT_TRUE(state.summaryError());
  // The report has two lines that begin with "server:". The first is the server name from the
  // third constructor value, given even though the address is unset; the second is the result of
  // the server step. The null version is printed as 0.0.0.
  state.copy();
  EXPECT_EQ(copied,
            "TarnPhone connection report\napp: 0.0.0\nserver: pbx.example.com\nserver: failed (no_server)\n"
            "reachable: skipped\nsession: skipped\ndevice: skipped\nwebsocket: skipped\nregistration: skipped\n");
}

TEST(DiagnosticsState, TheReportHoldsNoSecretAndARunningStateSaysSo) {
  // Built by hand, so the summary and the report are tested without running a check. While running
  // is true, the summary says so whatever the results hold.
  DiagRunState s{true, {{DiagStep::server, DiagStatus::ok, std::nullopt, std::nullopt}}};
  EXPECT_EQ(diagSummary(s).key, "app.diagnostics.running");
  EXPECT_FALSE(diagSummary(s).error);
  s.running = false;
  // A failed step that has a code but no message still gets a summary text, and the report shows
  // the code in brackets.
  s.results.append({DiagStep::reachable, DiagStatus::failed, std::nullopt, QStringLiteral("server")});
  EXPECT_EQ(diagSummary(s).key, "app.phone.setup_error.server");
  const QString report = connectionReportText(s, QStringLiteral("2.0"), QStringLiteral("pbx.example.com"));
  // Only the steps with a result are printed, so two lines follow the header here and not six.
  EXPECT_EQ(report,
            "TarnPhone connection report\napp: 2.0\nserver: pbx.example.com\nserver: ok\nreachable: failed (server)\n");
}

// The given step is itself included: starting at server adds all six steps, starting at
// registration adds just that one.
TEST(DiagnosticsState, SkipFromAppendsEveryLaterStep) {
  QList<DiagResult> all, last;
  appendSkipped(all, DiagStep::server);
  appendSkipped(last, DiagStep::registration);
  EXPECT_EQ(all.size(), 6);
  ASSERT_EQ(last.size(), 1);
  EXPECT_EQ(last.front().step, DiagStep::registration);
  // An unknown failure kind gets the general server text, while an ended session uses a key from
  // the sign-in errors.
  EXPECT_EQ(phoneSetupErrorText(std::nullopt), "app.phone.setup_error.server");
  EXPECT_EQ(phoneSetupErrorText(tarn::types::SipSetupFailureKind::sessionEnded), "app.auth.error.session_ended");
}

// Spaces around the name are ignored, and both the version and the space before the bracket may be
// missing. The app name must come first, the platform must be a known one, and nothing may follow
// the closing bracket.
TEST(ClientPlatformName, MatchesTheAppsOwnNames) {
  struct Case {
    const char* name;
    // nullopt means that the name is not recognised. The label can differ from the text in
    // brackets: macOS gives Mac and iOS gives iPhone.
    std::optional<ClientPlatform> expected;
  } cases[] = {
      {"TarnPhone/1.4.2 (macOS)", ClientPlatform{"Mac", QStringLiteral("1.4.2")}},
      {"  TarnPhone (iOS) ", ClientPlatform{"iPhone", std::nullopt}},
      {"TarnPhone/2 (iPadOS)", ClientPlatform{"iPad", QStringLiteral("2")}},
      {"TarnPhone/3.0(Linux)", ClientPlatform{"Linux", QStringLiteral("3.0")}},
      {"TarnPhone (Android)", ClientPlatform{"Android", std::nullopt}},
      {"TarnPhone/1.0 (Windows)", ClientPlatform{"Windows", QStringLiteral("1.0")}},
      {"TarnPhone (BeOS)", std::nullopt},
      {"Desk phone (Linux)", std::nullopt},
      {"TarnPhone/1.0 (macOS) extra", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(clientPlatformName(QString::fromUtf8(c.name)), c.expected) << c.name;
}

}  // namespace
