#include "app/auth/onboarding/onboarding_code.h"

#include <QtCore/QRegularExpression>

namespace tarn::auth {

namespace {

bool holdsTokenPrefix(const QString& text) {
  static const QRegularExpression prefix(QStringLiteral("velk[a-z]_"));
  return prefix.match(text.toLower()).hasMatch();
}

bool isOnboardingLink(const QUrl& url) {
  const QString host = url.host().toLower();
  return url.scheme().toLower() == u"velk" && (host == u"onboard" || host == u"signin");
}

}  // namespace

QString formatOnboardingCode(const QString& text) {
  if (text.contains(u':') || holdsTokenPrefix(text)) return text;
  return text.toUpper();
}

TypedOnboarding readOnboardingCode(const QString& input) {
  const QString text = input.trimmed();
  if (text.isEmpty()) return {};
  if (text.contains(u':')) {
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && isOnboardingLink(url)) return {url, std::nullopt, std::nullopt};
    return {std::nullopt, std::nullopt, OnboardingFailure{types::OnboardingFailureKind::notOnboarding, std::nullopt}};
  }
  // Spaces, dashes and the like between groups are not part of the code.
  static const QRegularExpression separators(QStringLiteral("[\\s\\x{2010}-\\x{2015}\\x{2212}-]+"));
  QString joined = text;
  joined.remove(separators);
  try {
    const EnrolmentCode code = EnrolmentCode::parse(joined);
    return {std::nullopt, code.secret, std::nullopt};
  } catch (const EnrolmentCodeException& e) {
    return {std::nullopt, std::nullopt, onboardingFailureOf(e.error)};
  }
}

QUrl onboardLinkFor(const QString& serverUrl, const types::SecretText& code) {
  return QUrl(QStringLiteral("velk://onboard?server=") + QString::fromLatin1(QUrl::toPercentEncoding(serverUrl)) +
              QStringLiteral("&token=") + QString::fromLatin1(QUrl::toPercentEncoding(code.reveal())));
}

}  // namespace tarn::auth
