// The onboarding-code field: its input rule, and how typed or pasted text is read (grouped
// codes, links, typing errors, short codes, other versions), and the link a code makes.
#include <gtest/gtest.h>

#include "app/auth/onboarding/onboarding_code.h"

using tarn::auth::formatOnboardingCode;
using tarn::auth::OnboardingLink;
using tarn::auth::readOnboardingCode;
using tarn::types::OnboardingFailureKind;

namespace {

const QString kGood = QStringLiteral("velka_DemoOnboardGood0000001f627");

TEST(OnboardingCodeFormatter, UpperCasesPlainTextAndLeavesCodesAndLinksAlone) {
  struct Case {
    const char* typed;
    const char* shown;
  } const cases[] = {
      {"", ""},
      {"abc12", "ABC12"},
      {"ab-cd ef", "AB-CD EF"},
      {"velk", "VELK"},  // not yet the prefix
      {"velka", "VELKA"},
      {"velka_", "velka_"},  // the prefix: the body keeps its case
      {"VELKA_DemoOnboard", "VELKA_DemoOnboard"},
      {"  velkA_xY", "  velkA_xY"},
      {"xvelkb_q", "xvelkb_q"},  // the prefix anywhere counts
      {"velk://onboard?token=ab", "velk://onboard?token=ab"},
      {"http:", "http:"},
      {"velk_ab", "VELK_AB"},  // no version letter
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatOnboardingCode(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;
}

TEST(OnboardingCodeReading, ReadsCodesWhateverTheirGroupingAndReportsWhatIsWrong) {
  struct Case {
    QString typed;
    std::optional<QString> code;
    std::optional<OnboardingFailureKind> failure;
  };
  const std::vector<Case> cases = {
      {kGood, kGood, std::nullopt},
      {QStringLiteral("  ") + kGood + QStringLiteral("\n"), kGood, std::nullopt},
      {QStringLiteral("VELKA_DemoOnboardGood0000001f627"), kGood, std::nullopt},
      {QStringLiteral("velka_Demo Onboard Good 0000 001f 627"), kGood, std::nullopt},
      {QStringLiteral("velka_DemoOnboard-Good0000-001f627"), kGood, std::nullopt},
      {QStringLiteral("velka_Demo\u2013Onboard\tGood0000\u2014001f627"), kGood, std::nullopt},
      {QStringLiteral("velka_DemoOnboardGood0000001f628"), std::nullopt, OnboardingFailureKind::typo},
      {QStringLiteral("velka_DemoOnboardGood0000002f627"), std::nullopt, OnboardingFailureKind::typo},
      // The body keeps its case: upper-casing it is a typing error, not the same code.
      {QStringLiteral("VELKA_DEMOONBOARDGOOD0000001F627"), std::nullopt, OnboardingFailureKind::typo},
      {QStringLiteral("velka_abc123"), std::nullopt, OnboardingFailureKind::badToken},
      {QStringLiteral("velka_"), std::nullopt, OnboardingFailureKind::badToken},
      {QStringLiteral("velka_DemoOnboard!Good0000001f627"), std::nullopt, OnboardingFailureKind::badToken},
      {QStringLiteral("velkb_DemoOnboardGood0000001f627"), std::nullopt, OnboardingFailureKind::unsupportedVersion},
      {QStringLiteral("hello"), std::nullopt, OnboardingFailureKind::notOnboarding},
      {QStringLiteral("https://example.com/onboard"), std::nullopt, OnboardingFailureKind::notOnboarding},
  };
  for (const Case& c : cases) {
    const auto read = readOnboardingCode(c.typed);
    EXPECT_FALSE(read.link) << c.typed.toStdString();
    EXPECT_EQ(read.code ? std::optional<QString>(read.code->reveal()) : std::nullopt, c.code) << c.typed.toStdString();
    EXPECT_EQ(read.failure ? std::optional(read.failure->kind) : std::nullopt, c.failure) << c.typed.toStdString();
  }
}

TEST(OnboardingCodeReading, TakesAPastedLinkAsItIsAndEmptyTextAsNothing) {
  const QString link = QStringLiteral("velk://onboard?server=phone.example.com&token=") + kGood;
  const auto onboard = readOnboardingCode(QStringLiteral(" ") + link + QStringLiteral(" "));
  ASSERT_TRUE(onboard.link);
  EXPECT_EQ(onboard.link->toString(), link);
  EXPECT_FALSE(onboard.failure);
  const auto signIn = readOnboardingCode(QStringLiteral("VELK://SIGNIN?server=phone.example.com"));
  EXPECT_TRUE(signIn.link);
  const auto empty = readOnboardingCode(QStringLiteral(" \n "));
  EXPECT_FALSE(empty.link || empty.code || empty.failure);
}

TEST(OnboardingCodeReading, TheLinkOfACodeCarriesItsServerAndCodeIntact) {
  for (const char* server : {"https://phone.example.com", "https://phone.example.com:8443", "http://127.0.0.1:18080",
                             "https://[2001:db8::1]:8443"}) {
    const auto code = readOnboardingCode(kGood).code;
    ASSERT_TRUE(code);
    const OnboardingLink parsed = OnboardingLink::parse(tarn::auth::onboardLinkFor(QString::fromLatin1(server), *code));
    EXPECT_EQ(parsed.server, QString::fromLatin1(server)) << server;
    EXPECT_EQ(parsed.token.reveal(), kGood) << server;
  }
}

}  // namespace
