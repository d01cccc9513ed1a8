// The phone line as the readiness page and the status strip describe it.
#include "app/notify/public/readiness_line.h"

#include <gtest/gtest.h>

using namespace tarn::notify;
using tarn::call::PhoneState;
using tarn::types::LineProblem;
using tarn::types::PhoneSetup;
using tarn::types::RegistrationError;
using tarn::types::RegistrationState;
using tarn::types::SipSetupFailureKind;

namespace {

// Builds a PhoneState from the five fields these tests vary. The defaults describe a registered
// line with no error, problem or failure, so `Line{}`, or a bare `{}` in a table row, is the
// healthy case. Arguments are positional, so a test spells out everything up to the one it changes
// and leaves the rest empty.
struct Line {
  Line(PhoneSetup phase = PhoneSetup::ready, RegistrationState registration = RegistrationState::registered,
       std::optional<RegistrationError> error = {}, std::optional<LineProblem> problem = {},
       std::optional<SipSetupFailureKind> failure = {})
      : phase(phase), registration(registration), error(error), problem(problem), failure(failure) {}
  PhoneSetup phase;
  RegistrationState registration;
  std::optional<RegistrationError> error;
  std::optional<LineProblem> problem;
  std::optional<SipSetupFailureKind> failure;
  // Whatever is not copied here keeps PhoneState's own default. A test that needs another field,
  // such as lineProblemDetail, sets it on the returned value.
  PhoneState state() const {
    PhoneState p;
    p.phase = phase;
    p.registration.state = registration;
    p.registration.error = error;
    p.lineProblem = problem;
    p.setupFailure = failure;
    return p;
  }
};

}  // namespace

// The rows fix which part of the state wins. A line problem outranks a registration still in
// progress, so registering with offline reads as the offline error. A registered line outranks the
// problem, so registered with refused still reads as registered, in the success tone.
TEST(ReadinessLine, StatusTextByProblemPhaseAndRegistration) {
  struct Case {
    const char* name;
    Line line;
    const char* key;
    LineTone tone;
  };
  // Inside a row the inner braces fill Line in constructor order: phase, registration, error,
  // problem, failure. An empty pair of braces is an absent optional, not a zero value.
  const QList<Case> cases{
      {"idle",
       {PhoneSetup::idle, RegistrationState::unregistered, {}, {}, {}},
       "app.phone.status.unregistered",
       LineTone::muted},
      {"provisioning",
       {PhoneSetup::provisioning, RegistrationState::unregistered, {}, {}, {}},
       "app.phone.status.provisioning",
       LineTone::muted},
      {"set-up failed",
       {PhoneSetup::error, RegistrationState::unregistered, {}, {}, SipSetupFailureKind::noExtension},
       "app.phone.setup_error.no_extension",
       LineTone::error},
      {"registering",
       {PhoneSetup::ready, RegistrationState::registering, {}, {}, {}},
       "app.phone.status.registering",
       LineTone::muted},
      {"registered", {}, "app.phone.status.registered", LineTone::success},
      {"registration refused",
       {PhoneSetup::ready, RegistrationState::failed, RegistrationError::forbidden, {}, {}},
       "app.phone.reg_error.forbidden",
       LineTone::error},
      {"a problem wins",
       {PhoneSetup::ready, RegistrationState::registering, {}, LineProblem::offline, {}},
       "app.phone.line_problem.offline",
       LineTone::error},
      {"the server's name is not found",
       {PhoneSetup::ready, RegistrationState::registering, {}, LineProblem::nameNotFound, {}},
       "app.phone.line_problem.name_not_found",
       LineTone::error},
      {"the connection is refused",
       {PhoneSetup::ready, RegistrationState::registering, {}, LineProblem::connectionRefused, {}},
       "app.phone.line_problem.connection_refused",
       LineTone::error},
      {"the certificate is not trusted",
       {PhoneSetup::ready, RegistrationState::registering, {}, LineProblem::certificateUntrusted, {}},
       "app.phone.line_problem.certificate_untrusted",
       LineTone::error},
      {"a registered line ignores an old problem",
       {PhoneSetup::ready, RegistrationState::registered, {}, LineProblem::refused, {}},
       "app.phone.status.registered",
       LineTone::success},
  };
  for (const Case& c : cases) {
    // All rows share the two expectations below, so the trace is what names the failing row.
    SCOPED_TRACE(c.name);
    const LineStatus s = lineStatusText(c.line.state());
    EXPECT_EQ(s.key, QString::fromLatin1(c.key));
    EXPECT_EQ(s.tone, c.tone);
  }
}

TEST(ReadinessLine, TheCardShowsWhileTheLineCannotTakeCalls) {
  EXPECT_FALSE(lineCardOf(Line{}.state()).shown);
  // Registering alone keeps the card hidden. The next state has the same phase and registration
  // and differs by its line problem, which is what brings the card up.
  EXPECT_FALSE(lineCardOf(Line{PhoneSetup::ready, RegistrationState::registering}.state()).shown);

  PhoneState watchdog = Line{PhoneSetup::ready, RegistrationState::registering, {}, LineProblem::unreachable}.state();
  // The detail has to be on the state before lineCardOf reads it; the card hands it on unchanged
  // as lastError.
  watchdog.lineProblemDetail = QStringLiteral("timeout");
  LineCard card = lineCardOf(watchdog);
  EXPECT_TRUE(card.shown);
  EXPECT_EQ(card.headlineKey, QStringLiteral("app.phone.line_problem.unreachable"));
  EXPECT_EQ(card.lastError, QStringLiteral("timeout"));
  // This state was given no time of an attempt, and the card then carries a dash instead of an
  // empty text.
  EXPECT_EQ(card.lastAttempt, QStringLiteral("-"));
  EXPECT_FALSE(card.needsReenrol);

  // Too many devices: its own headline and no four lines.
  card = lineCardOf(
      Line{PhoneSetup::error, RegistrationState::unregistered, {}, {}, SipSetupFailureKind::deviceLimit}.state());
  EXPECT_TRUE(card.shown);
  EXPECT_TRUE(card.deviceLimit);
  // The headline comes from the devices' texts, not from the app.phone.setup_error keys that a
  // failure such as noExtension gets in the status table.
  EXPECT_EQ(card.headlineKey, QStringLiteral("app.devices.limit_title"));

  // Credentials the registrar keeps refusing: shown, and new credentials are needed.
  card = lineCardOf(Line{PhoneSetup::ready, RegistrationState::failed, RegistrationError::credentialsRejected}.state());
  EXPECT_TRUE(card.shown);
  // Two routes lead to needsReenrol: a registration error while set-up is ready, as here, and a
  // set-up failure with the phase in error, as with the revoked device below. An unreachable
  // server sets neither.
  EXPECT_TRUE(card.needsReenrol);
  EXPECT_EQ(card.headlineKey, QStringLiteral("app.phone.reg_error.credentials_rejected"));
  card = lineCardOf(
      Line{PhoneSetup::error, RegistrationState::unregistered, {}, {}, SipSetupFailureKind::deviceRevoked}.state());
  EXPECT_TRUE(card.needsReenrol);
}
