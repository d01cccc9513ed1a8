#pragma once
// Records of the sign-in flows that start outside the form: enrolment codes, onboarding and
// sign-in links, and the failures of onboarding, sign-in, passkeys and step-up. Each prints a
// text form for log lines; secrets (the enrolment secret, the link's token) print "<redacted>".
//
// Enrolment code: "velk" + a version letter + "_" + a body of at least 20 letters and digits,
// whose last 4 characters are the first 4 lower-case hex digits of SHA-256 of everything
// before them. Only version "a" is understood. Typed codes are read case-insensitively in the
// prefix; the body is taken as it is.
// Onboarding link: velk://onboard?server=<server address>&token=<enrolment code>.
// Sign-in link: velk://signin?server=<server address>.

#include "app/core/records/record.h"
#include "app/types/enums/platform_call_enums.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <exception>
#include <optional>

namespace tarn::auth {

// "invalidCredentials" -> "invalid_credentials": the tail of a text key named after a member.
QString textKeySuffix(const QString& memberName);

// A failure that is also a value: what() is its text form.
class RecordException : public std::exception {
 public:
  const char* what() const noexcept override { return what_.constData(); }

 protected:
  void setText(const QString& text) { what_ = text.toUtf8(); }

 private:
  QByteArray what_;
};

class EnrolmentCodeException : public RecordException {
 public:
  explicit EnrolmentCodeException(types::EnrolmentCodeError e);
  types::EnrolmentCodeError error;
  QString toString() const;
};

// version: the letter after the server word; secret: the whole code as it is sent to the server.
#define TARN_ENROLMENT_CODE(F)   \
  F(QString, version, "version") \
  F(types::SecretText, secret, "secret")

struct EnrolmentCode {
  TARN_RECORD(EnrolmentCode, TARN_ENROLMENT_CODE)

  // Throws EnrolmentCodeException.
  static EnrolmentCode parse(const QString& text);
  // A well-formed code of version "a" for the given body (the stand-in server and tests).
  static QString compose(const QString& body);
};

class OnboardingLinkException : public RecordException {
 public:
  explicit OnboardingLinkException(types::OnboardingLinkError e);
  types::OnboardingLinkError error;
  QString toString() const;
};

// The enrolment code's error as the link's error of the same name.
types::OnboardingLinkError onboardingLinkErrorOf(types::EnrolmentCodeError e);

// server: the normalised base URL; token: the enrolment code.
#define TARN_ONBOARDING_LINK(F) \
  F(QString, server, "server")  \
  F(types::SecretText, token, "token")

struct OnboardingLink {
  TARN_RECORD(OnboardingLink, TARN_ONBOARDING_LINK)

  // Throws OnboardingLinkException: notOnboarding for another link, the code's error, then
  // badServer when the server part is missing or not a server address.
  static OnboardingLink parse(const QUrl& link);
};

#define TARN_SIGN_IN_LINK(F) F(QString, server, "server") /* the normalised base URL */

struct SignInLink {
  TARN_RECORD(SignInLink, TARN_SIGN_IN_LINK)

  // None for another link or a server part that is not a server address.
  static std::optional<SignInLink> parse(const QUrl& link);
};

// code: the server's problem code when a reply caused it.
#define TARN_ONBOARDING_FAILURE(F)                                                    \
  F(types::OnboardingFailureKind, kind, "kind", types::OnboardingFailureKind::server) \
  F(std::optional<QString>, code, "code")

struct OnboardingFailure {
  TARN_RECORD(OnboardingFailure, TARN_ONBOARDING_FAILURE)
  // "app.onboarding.error." + the kind in snake case.
  QString textKey() const;
};

// badChecksum is a typing error; the other members keep their names.
OnboardingFailure onboardingFailureOf(types::EnrolmentCodeError e);
OnboardingFailure onboardingFailureOf(types::OnboardingLinkError e);

// status: the HTTP status of the reply, 0 when none arrived.
#define TARN_AUTH_FAILURE(F)                                              \
  F(types::AuthFailureKind, kind, "kind", types::AuthFailureKind::server) \
  F(int, status, "status")

struct AuthFailure {
  TARN_RECORD(AuthFailure, TARN_AUTH_FAILURE)
};

// The user closed the passkey prompt.
class PasskeyCancelled : public RecordException {
 public:
  PasskeyCancelled();
  QString toString() const { return QStringLiteral("PasskeyCancelled"); }
};

// No passkey service on this computer (or it refused); `reason` is a short code.
class PasskeyUnavailable : public RecordException {
 public:
  explicit PasskeyUnavailable(QString reason);
  QString reason;
  QString toString() const;
};

class StepUpFailure : public RecordException {
 public:
  explicit StepUpFailure(types::StepUpFailureKind kind, QString detail = {});
  types::StepUpFailureKind kind;
  QString detail;
  QString toString() const;
};

}  // namespace tarn::auth
