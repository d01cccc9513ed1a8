#include "app/auth/sign_in_records.h"

#include "app/core/accounts/server_address.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QUrlQuery>

namespace tarn::auth {

namespace {

using types::EnrolmentCodeError;
using types::OnboardingFailureKind;
using types::OnboardingLinkError;

constexpr int kMinBody = 20;
constexpr int kChecksumLength = 4;

QString checksumOf(const QString& head) {
  return QString::fromLatin1(platform::sha256(head.toUtf8()).toHex().left(kChecksumLength));
}

bool isAlphanumeric(QStringView text) {
  for (const QChar c : text)
    if (!(c.isDigit() || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z') || (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z')))
      return false;
  return true;
}

QString snakeCase(const QString& name) {
  QString out;
  for (const QChar c : name) {
    if (c.isUpper()) {
      out += u'_';
      out += c.toLower();
    } else {
      out += c;
    }
  }
  return out;
}

QString queryValue(const QUrl& link, const char* name) {
  return QUrlQuery(link).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// The link's server as a base URL: a valid server address, https or http to this computer.
std::optional<QString> linkServer(const QUrl& link) {
  const QString server = queryValue(link, "server").trimmed();
  if (server.isEmpty() || core::validateServerAddress(server).error) return std::nullopt;
  return core::normalizeServerUrl(server);
}

bool isVelkLink(const QUrl& link, QLatin1String host) {
  return link.scheme().toLower() == u"velk" && link.host().toLower() == host;
}

}  // namespace

QString textKeySuffix(const QString& memberName) { return snakeCase(memberName); }

EnrolmentCodeException::EnrolmentCodeException(EnrolmentCodeError e) : error(e) { setText(toString()); }
QString EnrolmentCodeException::toString() const { return types::TextForm(u"EnrolmentCodeException").add(error).str(); }

EnrolmentCode EnrolmentCode::parse(const QString& input) {
  const QString text = input.trimmed();
  // "velk", one letter, "_".
  if (text.size() < 6 || text.left(4).toLower() != u"velk" || text.at(5) != u'_' || !text.at(4).isLetter() ||
      text.at(4).unicode() > 0x7f)
    throw EnrolmentCodeException(EnrolmentCodeError::notOnboarding);
  const QString version = text.mid(4, 1).toLower();
  if (version != u"a") throw EnrolmentCodeException(EnrolmentCodeError::unsupportedVersion);
  const QString body = text.mid(6);
  if (body.size() < kMinBody || !isAlphanumeric(body)) throw EnrolmentCodeException(EnrolmentCodeError::badToken);
  const QString canonical = QStringLiteral("velk") + version + u'_' + body;
  const QString head = canonical.chopped(kChecksumLength);
  if (checksumOf(head) != canonical.right(kChecksumLength))
    throw EnrolmentCodeException(EnrolmentCodeError::badChecksum);
  return EnrolmentCode{version, types::SecretText(canonical)};
}

QString EnrolmentCode::compose(const QString& body) {
  const QString head = QStringLiteral("velka_") + body;
  return head + checksumOf(head);
}

QString EnrolmentCode::toString() const {
  return types::TextForm(u"EnrolmentCode").add(version).add(u"secret: ", secret).str();
}

OnboardingLinkException::OnboardingLinkException(OnboardingLinkError e) : error(e) { setText(toString()); }
QString OnboardingLinkException::toString() const {
  return types::TextForm(u"OnboardingLinkException").add(error).str();
}

OnboardingLinkError onboardingLinkErrorOf(EnrolmentCodeError e) {
  switch (e) {
    case EnrolmentCodeError::notOnboarding:
      return OnboardingLinkError::notOnboarding;
    case EnrolmentCodeError::badChecksum:
      return OnboardingLinkError::badChecksum;
    case EnrolmentCodeError::unsupportedVersion:
      return OnboardingLinkError::unsupportedVersion;
    case EnrolmentCodeError::badToken:
      return OnboardingLinkError::badToken;
  }
  return OnboardingLinkError::badToken;
}

OnboardingLink OnboardingLink::parse(const QUrl& link) {
  if (!isVelkLink(link, QLatin1String("onboard"))) throw OnboardingLinkException(OnboardingLinkError::notOnboarding);
  const QString token = queryValue(link, "token");
  if (token.isEmpty()) throw OnboardingLinkException(OnboardingLinkError::badToken);
  std::optional<EnrolmentCode> code;
  try {
    code = EnrolmentCode::parse(token);
  } catch (const EnrolmentCodeException& e) {
    throw OnboardingLinkException(onboardingLinkErrorOf(e.error));
  }
  const auto server = linkServer(link);
  if (!server) throw OnboardingLinkException(OnboardingLinkError::badServer);
  return OnboardingLink{*server, code->secret};
}

QString OnboardingLink::toString() const {
  return types::TextForm(u"OnboardingLink").add(server).add(u"token: ", token).str();
}

std::optional<SignInLink> SignInLink::parse(const QUrl& link) {
  if (!isVelkLink(link, QLatin1String("signin"))) return std::nullopt;
  const auto server = linkServer(link);
  if (!server) return std::nullopt;
  return SignInLink{*server};
}

QString SignInLink::toString() const { return types::TextForm(u"SignInLink").add(server).str(); }

QString OnboardingFailure::toString() const { return types::TextForm(u"OnboardingFailure").add(kind).add(code).str(); }
QString OnboardingFailure::textKey() const {
  return QStringLiteral("app.onboarding.error.") + snakeCase(types::memberName(kind));
}

OnboardingFailure onboardingFailureOf(EnrolmentCodeError e) { return onboardingFailureOf(onboardingLinkErrorOf(e)); }

OnboardingFailure onboardingFailureOf(OnboardingLinkError e) {
  switch (e) {
    case OnboardingLinkError::notOnboarding:
      return {OnboardingFailureKind::notOnboarding, std::nullopt};
    case OnboardingLinkError::unsupportedVersion:
      return {OnboardingFailureKind::unsupportedVersion, std::nullopt};
    case OnboardingLinkError::badServer:
      return {OnboardingFailureKind::badServer, std::nullopt};
    case OnboardingLinkError::badToken:
      return {OnboardingFailureKind::badToken, std::nullopt};
    case OnboardingLinkError::badChecksum:
      return {OnboardingFailureKind::typo, std::nullopt};
  }
  return {OnboardingFailureKind::badToken, std::nullopt};
}

QString AuthFailure::toString() const { return types::TextForm(u"AuthFailure").add(kind).add(status).str(); }

PasskeyCancelled::PasskeyCancelled() { setText(toString()); }

PasskeyUnavailable::PasskeyUnavailable(QString r) : reason(std::move(r)) { setText(toString()); }
QString PasskeyUnavailable::toString() const { return types::TextForm(u"PasskeyUnavailable").add(reason).str(); }

StepUpFailure::StepUpFailure(types::StepUpFailureKind k, QString d) : kind(k), detail(std::move(d)) {
  setText(toString());
}
QString StepUpFailure::toString() const { return types::TextForm(u"StepUpFailure").add(kind).add(detail).str(); }

}  // namespace tarn::auth
