// Enrolment codes, onboarding and sign-in links: what parses, which error each malformed form
// gives, and text forms that never carry the secret.
#include "app/auth/sign_in_records.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace tarn::auth;
using tarn::types::AuthFailureKind;
using tarn::types::EnrolmentCodeError;
using tarn::types::OnboardingFailureKind;
using tarn::types::OnboardingLinkError;
using tarn::types::StepUpFailureKind;

namespace {

const QString kBody = QStringLiteral("K7dQ2mZp9LxWv4Rt8sYb");

QUrl onboardLink(const QString& server, const QString& token) {
  QUrl u(QStringLiteral("velk://onboard"));
  QUrlQuery q;
  if (!server.isNull()) q.addQueryItem(QStringLiteral("server"), QString::fromLatin1(QUrl::toPercentEncoding(server)));
  if (!token.isNull()) q.addQueryItem(QStringLiteral("token"), token);
  u.setQuery(q);
  return u;
}

}  // namespace

TEST(EnrolmentCode, AComposedCodeParsesAndPrintsNoSecret) {
  const QString text = EnrolmentCode::compose(kBody);
  const EnrolmentCode code = EnrolmentCode::parse(QStringLiteral("  ") + text + QStringLiteral("\n"));
  EXPECT_EQ(code.version, "a");
  EXPECT_EQ(code.secret.reveal(), text);
  EXPECT_EQ(code.toString(), "EnrolmentCode(a, secret: <redacted>)");
  EXPECT_FALSE(code.toString().contains(kBody));
  // The server word may be typed in capitals.
  EXPECT_EQ(EnrolmentCode::parse(QStringLiteral("VELKA_") + text.mid(6)).secret.reveal(), text);
}

TEST(EnrolmentCode, EachMalformedFormGivesItsError) {
  const QString good = EnrolmentCode::compose(kBody);
  QString typo = good;
  typo[8] = typo[8] == u'x' ? u'y' : u'x';
  const struct {
    QString text;
    EnrolmentCodeError error;
  } cases[] = {
      {QStringLiteral(""), EnrolmentCodeError::notOnboarding},
      {QStringLiteral("ABCD-EFGH"), EnrolmentCodeError::notOnboarding},
      {QStringLiteral("velk_") + kBody, EnrolmentCodeError::notOnboarding},
      {QStringLiteral("velkb_") + good.mid(6), EnrolmentCodeError::unsupportedVersion},
      {QStringLiteral("velka_short"), EnrolmentCodeError::badToken},
      {QStringLiteral("velka_") + kBody + QStringLiteral("-+/="), EnrolmentCodeError::badToken},
      {typo, EnrolmentCodeError::badChecksum},
  };
  for (const auto& c : cases) {
    try {
      EnrolmentCode::parse(c.text);
      ADD_FAILURE() << "parsed: " << c.text.toStdString();
    } catch (const EnrolmentCodeException& e) {
      EXPECT_EQ(e.error, c.error) << c.text.toStdString();
      EXPECT_EQ(QString::fromUtf8(e.what()), e.toString());
    }
  }
  EXPECT_EQ(EnrolmentCodeException(EnrolmentCodeError::badChecksum).toString(), "EnrolmentCodeException(badChecksum)");
}

TEST(OnboardingLink, ParsesServerAndTokenAndRedactsTheToken) {
  const QString token = EnrolmentCode::compose(kBody);
  const OnboardingLink link = OnboardingLink::parse(onboardLink(QStringLiteral("https://pbx.example.com/"), token));
  EXPECT_EQ(link.server, "https://pbx.example.com");
  EXPECT_EQ(link.token.reveal(), token);
  EXPECT_EQ(link.toString(), "OnboardingLink(https://pbx.example.com, token: <redacted>)");
}

TEST(OnboardingLink, CodeErrorsBecomeLinkErrorsOfTheSameNameAndABadServerComesLast) {
  const QString good = EnrolmentCode::compose(kBody);
  const struct {
    QUrl link;
    OnboardingLinkError error;
  } cases[] = {
      {QUrl(QStringLiteral("velk://signin?server=pbx.example.com")), OnboardingLinkError::notOnboarding},
      {QUrl(QStringLiteral("https://onboard?token=") + good), OnboardingLinkError::notOnboarding},
      {onboardLink(QStringLiteral("pbx.example.com"), QString()), OnboardingLinkError::badToken},
      {onboardLink(QStringLiteral("pbx.example.com"), QStringLiteral("ABCD")), OnboardingLinkError::notOnboarding},
      {onboardLink(QStringLiteral("pbx.example.com"), QStringLiteral("velkz_") + good.mid(6)),
       OnboardingLinkError::unsupportedVersion},
      {onboardLink(QStringLiteral("pbx.example.com"), good.chopped(1) + u'0'), OnboardingLinkError::badChecksum},
      // The code parses but the server does not (or is missing): badServer.
      {onboardLink(QStringLiteral("pbx example.com"), good), OnboardingLinkError::badServer},
      {onboardLink(QString(), good), OnboardingLinkError::badServer},
      // The token would travel in clear text.
      {onboardLink(QStringLiteral("http://pbx.example.com"), good), OnboardingLinkError::badServer},
  };
  for (const auto& c : cases) {
    try {
      OnboardingLink::parse(c.link);
      ADD_FAILURE() << "parsed: " << c.link.toString().toStdString();
    } catch (const OnboardingLinkException& e) {
      EXPECT_EQ(e.error, c.error) << c.link.toString().toStdString();
    }
  }
  EXPECT_EQ(OnboardingLinkException(OnboardingLinkError::badServer).toString(), "OnboardingLinkException(badServer)");
  for (auto e : {EnrolmentCodeError::notOnboarding, EnrolmentCodeError::badChecksum,
                 EnrolmentCodeError::unsupportedVersion, EnrolmentCodeError::badToken})
    EXPECT_EQ(tarn::types::memberName(onboardingLinkErrorOf(e)), tarn::types::memberName(e));
}

TEST(SignInLink, ReadsTheServerOfASignInLinkOnly) {
  const auto link = SignInLink::parse(QUrl(QStringLiteral("velk://signin?server=http%3A%2F%2F127.0.0.1%3A8080")));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->server, "http://127.0.0.1:8080");
  EXPECT_EQ(link->toString(), "SignInLink(http://127.0.0.1:8080)");
  EXPECT_FALSE(SignInLink::parse(QUrl(QStringLiteral("velk://signin"))));
  EXPECT_FALSE(SignInLink::parse(QUrl(QStringLiteral("velk://onboard?server=pbx.example.com"))));
  struct Case {
    const char* link;
    std::optional<QString> server;
  };
  const Case cases[] = {
      {"velk://signin?server=pbx.example.com", QStringLiteral("https://pbx.example.com")},
      {"VELK://SignIn?server=pbx.example.com", QStringLiteral("https://pbx.example.com")},
      // scripts/run passes the server unencoded.
      {"velk://signin?server=http://127.0.0.1:8080", QStringLiteral("http://127.0.0.1:8080")},
      {"velk://signin?server=http://pbx.example.com", std::nullopt},  // clear text off loopback
      {"velk://signin?server=a%20b", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = SignInLink::parse(QUrl(QString::fromLatin1(c.link)));
    EXPECT_EQ(parsed ? std::optional<QString>(parsed->server) : std::nullopt, c.server) << c.link;
  }
}

TEST(OnboardingFailure, MapsCodeErrorsAndPrintsKindAndCode) {
  EXPECT_EQ(onboardingFailureOf(EnrolmentCodeError::badChecksum).kind, OnboardingFailureKind::typo);
  EXPECT_EQ(onboardingFailureOf(EnrolmentCodeError::notOnboarding).kind, OnboardingFailureKind::notOnboarding);
  EXPECT_EQ(onboardingFailureOf(OnboardingLinkError::badServer).kind, OnboardingFailureKind::badServer);
  EXPECT_EQ(onboardingFailureOf(EnrolmentCodeError::unsupportedVersion).kind,
            OnboardingFailureKind::unsupportedVersion);
  EXPECT_EQ(onboardingFailureOf(EnrolmentCodeError::badToken).kind, OnboardingFailureKind::badToken);
  const OnboardingFailure used{OnboardingFailureKind::tokenUsedUp, QStringLiteral("VELK-ONBOARDING-TOKEN-USED")};
  EXPECT_EQ(used.toString(), "OnboardingFailure(tokenUsedUp, VELK-ONBOARDING-TOKEN-USED)");
  EXPECT_EQ((OnboardingFailure{OnboardingFailureKind::typo, std::nullopt}).toString(), "OnboardingFailure(typo, null)");
  EXPECT_EQ(used.textKey(), "app.onboarding.error.token_used_up");
  EXPECT_EQ(used,
            (OnboardingFailure{OnboardingFailureKind::tokenUsedUp, QStringLiteral("VELK-ONBOARDING-TOKEN-USED")}));
}

TEST(FailureRecords, TextForms) {
  EXPECT_EQ((AuthFailure{AuthFailureKind::invalidCredentials, 401}).toString(), "AuthFailure(invalidCredentials, 401)");
  EXPECT_EQ(PasskeyCancelled().toString(), "PasskeyCancelled");
  EXPECT_STREQ(PasskeyCancelled().what(), "PasskeyCancelled");
  EXPECT_EQ(PasskeyUnavailable(QStringLiteral("notImplemented")).toString(), "PasskeyUnavailable(notImplemented)");
  EXPECT_EQ(StepUpFailure(StepUpFailureKind::wrongCode, QStringLiteral("VELK-TOTP-INVALID")).toString(),
            "StepUpFailure(wrongCode, VELK-TOTP-INVALID)");
}
