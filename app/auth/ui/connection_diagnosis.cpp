/*
 * Checks the way from the configured server address to the phone's registration, one step at a
 * time, and reports each outcome through callbacks. Each step relies on what the earlier ones
 * found, so the first failure ends the run and the steps after it are marked as skipped. The
 * server, the stored device and the SIP profile are awaited; the phone's own state is only read.
 * Separate helpers turn the collected results into a plain-text report and a one-line summary, and
 * read the platform out of a client name.
 */
#include "app/auth/ui/connection_diagnosis.h"

#include "app/core/http/auth_exception.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace tarn::auth {

QString diagStepName(DiagStep step) {
  switch (step) {
    case DiagStep::server:
      return QStringLiteral("server");
    case DiagStep::reachable:
      return QStringLiteral("reachable");
    case DiagStep::session:
      return QStringLiteral("session");
    case DiagStep::device:
      return QStringLiteral("device");
    case DiagStep::websocket:
      return QStringLiteral("websocket");
    case DiagStep::registration:
      return QStringLiteral("registration");
  }
  return {};
}

QString diagStatusName(DiagStatus status) {
  switch (status) {
    case DiagStatus::ok:
      return QStringLiteral("ok");
    case DiagStatus::failed:
      return QStringLiteral("failed");
    case DiagStatus::skipped:
      return QStringLiteral("skipped");
    case DiagStatus::pending:
      return QStringLiteral("pending");
  }
  return {};
}

// No kind at all is treated like a server failure, so the caller gets a text key in every case.
QString phoneSetupErrorText(std::optional<types::SipSetupFailureKind> kind) {
  using K = types::SipSetupFailureKind;
  switch (kind.value_or(K::server)) {
    case K::noExtension:
      return QStringLiteral("app.phone.setup_error.no_extension");
    case K::deviceLimit:
      return QStringLiteral("app.phone.setup_error.device_limit");
    case K::unreachable:
      return QStringLiteral("app.phone.setup_error.unreachable");
    case K::sessionEnded:
      return QStringLiteral("app.auth.error.session_ended");
    case K::noWebSocket:
      return QStringLiteral("app.phone.setup_error.no_websocket");
    case K::deviceRevoked:
      return QStringLiteral("app.phone.setup_error.device_revoked");
    case K::credentialsInvalid:
      return QStringLiteral("app.phone.setup_error.credentials_invalid");
    case K::server:
      break;
  }
  return QStringLiteral("app.phone.setup_error.server");
}

// Steps are walked by their numeric value, so the enum's order is the order of the checks. With a
// count of 6, starting at value 2 adds four results, 2 to 5. Entries are appended without looking
// for existing ones, so the list must not hold these steps yet.
void appendSkipped(QList<DiagResult>& results, DiagStep from) {
  for (int i = int(from); i < kDiagStepCount; ++i)
    results.append({DiagStep(i), DiagStatus::skipped, std::nullopt, std::nullopt});
}

// The inputs and callbacks are taken by value, so they live in the coroutine's frame and stay
// valid across each co_await.
QCoro::Task<void> connectionDiagnosis(DiagnosisInputs in, DiagReport report, DiagSkipFrom skipFrom) {
  auto fail = [&](DiagStep step, QString key, QString code) {
    report(step, DiagStatus::failed, std::move(key), std::move(code));
    // The last step has no successor, and without this test a step value outside the enum would be
    // passed on.
    if (int(step) + 1 < kDiagStepCount) skipFrom(DiagStep(int(step) + 1));
  };

  // This has to come first: the device check below dereferences serverAddress without testing it
  // again.
  if (!in.serverAddress) {
    fail(DiagStep::server, QStringLiteral("app.diagnostics.msg.no_server"), QStringLiteral("no_server"));
    co_return;
  }
  report(DiagStep::server, DiagStatus::ok, std::nullopt, std::nullopt);

  std::optional<AuthException> unreachable;
  try {
    // Any answer proves the server reachable, so the version text itself is dropped. Only
    // AuthException becomes a failed step; another exception leaves the coroutine and no further
    // step is reported.
    QString version = co_await in.fetchServerVersion();
    (void)version;
  } catch (const AuthException& e) {
    unreachable = e;
  }
  if (unreachable) {
    fail(DiagStep::reachable,
         unreachable->kind == types::AuthFailureKind::unreachable ? QStringLiteral("app.auth.error.unreachable")
                                                                  : QStringLiteral("app.onboarding.error.server"),
         types::memberName(unreachable->kind));
    co_return;
  }
  report(DiagStep::reachable, DiagStatus::ok, std::nullopt, std::nullopt);

  std::optional<DiagStoredDevice> device;
  device = co_await in.loadDevice();
  // This is a copy taken before the profile is fetched, so a registration that changes during that
  // wait does not show in this run.
  const DiagPhone phone = in.phone ? in.phone() : DiagPhone{};

  std::optional<DiagProfile> profile;
  const auto* signedIn = std::get_if<AuthSignedIn>(&in.auth);
  // A device-only session is reported as skipped but does not end the run. profile stays empty, so
  // the later steps rely on the stored device alone.
  if (signedIn && signedIn->deviceOnly) {
    report(DiagStep::session, DiagStatus::skipped, QStringLiteral("app.diagnostics.msg.device_only"),
           QStringLiteral("device_only"));
  } else if (signedIn) {
    std::optional<DiagFailure> setup;
    try {
      profile = co_await in.fetchSipProfile();
    } catch (const DiagFailure& e) {
      setup = e;
    }
    if (setup) {
      fail(DiagStep::session, setup->messageKey, setup->code);
      co_return;
    }
    report(DiagStep::session, DiagStatus::ok, std::nullopt, std::nullopt);
  } else {
    fail(DiagStep::session, QStringLiteral("app.diagnostics.msg.not_signed_in"), QStringLiteral("not_signed_in"));
    co_return;
  }

  // A device stored for another server counts as no device. If the phone recorded why its setup
  // failed, that reason is shown, being more exact than "no_device".
  if (!device || device->server != *in.serverAddress) {
    if (phone.setupFailure)
      fail(DiagStep::device, phone.setupFailure->messageKey, phone.setupFailure->code);
    else
      fail(DiagStep::device, QStringLiteral("app.diagnostics.msg.no_device"), QStringLiteral("no_device"));
    co_return;
  }
  // The stored device must still match the server's list: same id, not revoked, with credentials
  // and the same SIP user name. Whichever of these fails, the result is the one code
  // "device_gone".
  if (profile) {
    const DiagProfileDevice* entry = nullptr;
    for (const DiagProfileDevice& d : profile->devices)
      if (d.id == device->id) entry = &d;
    if (!entry || entry->revoked || !entry->hasCredentials || entry->sipUsername != device->sipUsername) {
      fail(DiagStep::device, QStringLiteral("app.phone.setup_error.device_revoked"), QStringLiteral("device_gone"));
      co_return;
    }
  }
  report(DiagStep::device, DiagStatus::ok, std::nullopt, std::nullopt);

  // The profile's address wins over the stored one unless it is absent or empty, so a changed
  // address on the server takes effect here.
  const QString wss = profile && profile->wssUrl && !profile->wssUrl->isEmpty() ? *profile->wssUrl : device->wssUrl;
  // Only the form of the address is checked and no connection is opened: "ok" means a valid URL
  // with scheme wss and a host. A ws or https address fails.
  const QUrl wssUrl(wss, QUrl::StrictMode);
  if (!wssUrl.isValid() || wssUrl.scheme() != u"wss" || wssUrl.host().isEmpty()) {
    fail(DiagStep::websocket, QStringLiteral("app.phone.setup_error.no_websocket"), QStringLiteral("no_websocket"));
    co_return;
  }
  report(DiagStep::websocket, DiagStatus::ok, std::nullopt, std::nullopt);

  // A failed setup is reported before the registration state is looked at. Nothing follows this
  // step, so report is called directly and there is nothing to skip.
  if (phone.setupPhaseError) {
    const DiagFailure f = phone.setupFailure.value_or(
        DiagFailure(QStringLiteral("app.phone.setup_error.server"), QStringLiteral("server")));
    report(DiagStep::registration, DiagStatus::failed, f.messageKey, f.code);
    co_return;
  }
  // The phone server itself is out of reach: say why, not the server error a time-out becomes.
  if (phone.lineProblem && phone.registration != DiagRegistration::registered) {
    report(DiagStep::registration, DiagStatus::failed, phone.lineProblem->messageKey, phone.lineProblem->code);
    co_return;
  }
  switch (phone.registration) {
    case DiagRegistration::registered:
      report(DiagStep::registration, DiagStatus::ok, std::nullopt, std::nullopt);
      break;
    case DiagRegistration::registering:
      report(DiagStep::registration, DiagStatus::pending, QStringLiteral("app.diagnostics.msg.still_connecting"),
             QStringLiteral("registering"));
      break;
    case DiagRegistration::unregistered:
      report(DiagStep::registration, DiagStatus::failed, QStringLiteral("app.phone.status.failed"),
             QStringLiteral("unregistered"));
      break;
    case DiagRegistration::failed:
      // The error name decides both values: without it the key is ignored too, and the generic
      // server text goes with the code "failed".
      report(DiagStep::registration, DiagStatus::failed,
             phone.registrationErrorName ? phone.registrationErrorKey : QStringLiteral("app.phone.reg_error.server"),
             phone.registrationErrorName.value_or(QStringLiteral("failed")));
      break;
  }
}

QString connectionReportText(const DiagRunState& state, const QString& appVersion, const QString& serverHost) {
  QString out = QStringLiteral("TarnPhone connection report\n");
  out += QStringLiteral("app: ") + (appVersion.isEmpty() ? QStringLiteral("0.0.0") : appVersion) + u'\n';
  out += QStringLiteral("server: ") + serverHost + u'\n';
  for (const DiagResult& r : state.results) {
    out += diagStepName(r.step) + QStringLiteral(": ") + diagStatusName(r.status);
    // The report carries the short codes and not the message keys, giving lines such as "device:
    // failed (no_device)" or just "session: ok".
    if (r.code && !r.code->isEmpty()) out += QStringLiteral(" (") + *r.code + u')';
    out += u'\n';
  }
  return out;
}

std::optional<ClientPlatform> clientPlatformName(const QString& name) {
  // Case matters and the whole trimmed name must match. "TarnPhone/2.1.0 (iOS)" gives the label
  // "iPhone" and version "2.1.0"; "TarnPhone (Linux)" gives "Linux" and no version; any text after
  // the bracket gives no result.
  static const QRegularExpression re(
      QStringLiteral(R"(^TarnPhone(?:/(\S+))?\s*\((iOS|iPadOS|Android|macOS|Windows|Linux)\)$)"));
  const QRegularExpressionMatch m = re.match(name.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QString platform = m.captured(2);
  QString label = platform;
  if (platform == u"iOS")
    label = QStringLiteral("iPhone");
  else if (platform == u"iPadOS")
    label = QStringLiteral("iPad");
  else if (platform == u"macOS")
    label = QStringLiteral("Mac");
  std::optional<QString> version;
  if (m.capturedLength(1) > 0) version = m.captured(1);
  return ClientPlatform{label, version};
}

DiagSummary diagSummary(const DiagRunState& state) {
  // While a run is going, a failure already found is held back. Afterwards the first failed result
  // supplies the text, with the generic server text if it has no message.
  if (state.running) return {QStringLiteral("app.diagnostics.running"), false};
  for (const DiagResult& r : state.results)
    if (r.status == DiagStatus::failed)
      return {r.message.value_or(QStringLiteral("app.phone.setup_error.server")), true};
  return {QStringLiteral("app.diagnostics.all_ok"), false};
}

}  // namespace tarn::auth
