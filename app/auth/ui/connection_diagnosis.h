#pragma once
// The connection check behind the diagnostics page: six steps from the server address to the
// SIP registration, reported one by one; the first failure stops it and marks the later steps
// skipped. Every message is a text key, every code a short word for support. What the check
// reads (server, sign-in state, stored device, SIP profile, phone state) comes in as
// DiagnosisInputs, so the screen's wiring decides where each fact comes from.
// Also here: the copyable report text and the platform label of a device or session name.
// Threading: event loop only.

#include "app/core/accounts/auth_state.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace tarn::auth {

enum class DiagStep { server, reachable, session, device, websocket, registration };
enum class DiagStatus { ok, failed, skipped, pending };

QString diagStepName(DiagStep step);
QString diagStatusName(DiagStatus status);
inline constexpr int kDiagStepCount = 6;

struct DiagResult {
  DiagStep step = DiagStep::server;
  DiagStatus status = DiagStatus::ok;
  std::optional<QString> message;  // a text key
  std::optional<QString> code;
  bool operator==(const DiagResult&) const = default;
};

struct DiagRunState {
  bool running = false;
  QList<DiagResult> results;
};

// A failure the check explains: the text key and the support code of a failed step.
struct DiagFailure : std::exception {
  DiagFailure(QString messageKey, QString code) : messageKey(std::move(messageKey)), code(std::move(code)) {}
  const char* what() const noexcept override { return "diagnosis step failed"; }
  QString messageKey;
  QString code;
};

// The stored SIP device of this app (only what the check compares).
struct DiagStoredDevice {
  QString id;
  QString server;  // the server address it was made for
  QString sipUsername;
  QString wssUrl;
};

struct DiagProfileDevice {
  QString id;
  bool revoked = false;
  bool hasCredentials = false;
  QString sipUsername;
};

struct DiagProfile {
  QList<DiagProfileDevice> devices;
  std::optional<QString> wssUrl;
};

enum class DiagRegistration { unregistered, registering, registered, failed };

// The phone controller's state as the check reads it.
struct DiagPhone {
  // The set-up failure the phone holds (text key and kind name), if any.
  std::optional<DiagFailure> setupFailure;
  bool setupPhaseError = false;
  DiagRegistration registration = DiagRegistration::unregistered;
  // The registration error's text key (none for errors without one) and member name.
  std::optional<QString> registrationErrorKey;
  std::optional<QString> registrationErrorName;
  // What keeps an unregistered line from the phone server (a name not found, a refused
  // connection, an untrusted certificate): text key and kind name.
  std::optional<DiagFailure> lineProblem;
};

struct DiagnosisInputs {
  std::optional<QString> serverAddress;  // normalised; none when absent or invalid
  // GET /api/v1/version; a failure is an AuthException.
  std::function<QCoro::Task<QString>()> fetchServerVersion;
  AuthState auth;
  std::function<QCoro::Task<std::optional<DiagStoredDevice>>()> loadDevice;
  // GET /api/v1/me/sip-profile; a set-up failure is a DiagFailure.
  std::function<QCoro::Task<DiagProfile>()> fetchSipProfile;
  std::function<DiagPhone()> phone;
};

using DiagReport =
    std::function<void(DiagStep, DiagStatus, std::optional<QString> message, std::optional<QString> code)>;
using DiagSkipFrom = std::function<void(DiagStep)>;

// The text key of a phone set-up failure (none: the server's).
QString phoneSetupErrorText(std::optional<types::SipSetupFailureKind> kind);

// Runs the check; returns when it stopped. A failure it does not explain is passed on.
QCoro::Task<void> connectionDiagnosis(DiagnosisInputs in, DiagReport report, DiagSkipFrom skipFrom);

// Appends a skipped result for `from` and every later step.
void appendSkipped(QList<DiagResult>& results, DiagStep from);

// "TarnPhone connection report", the app version, the server host, then one line per result.
QString connectionReportText(const DiagRunState& state, const QString& appVersion, const QString& serverHost);

struct ClientPlatform {
  QString label;
  std::optional<QString> version;
  bool operator==(const ClientPlatform&) const = default;
};
// The platform of a device or session name this app gave itself ("TarnPhone/1.2 (macOS)").
std::optional<ClientPlatform> clientPlatformName(const QString& name);

// The text key shown above the rows: running, all fine, or the first failed step's message.
struct DiagSummary {
  QString key;
  bool error = false;
};
DiagSummary diagSummary(const DiagRunState& state);

}  // namespace tarn::auth
