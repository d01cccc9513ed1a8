// Text forms of the SIP records that hold secrets or print in logs.
#include <gtest/gtest.h>

#include "app/sip/auth/digest.h"
#include "app/sip/ua/reg_status.h"
#include "app/sip/ua/sip_ua_config.h"

using namespace tarn::sip;

// Fills each record with fixed values and compares its whole toString() result, so a change of
// wording or order fails as surely as a leaked secret.
TEST(SipTextForms, SecretsNeverPrint) {
  const DigestClient digest(QStringLiteral("alice"), QStringLiteral("s3cret-pass"));
  EXPECT_EQ(digest.toString(), "DigestClient(alice, <redacted>)");

  SipUaConfig config;
  config.wsUri = QUrl(QStringLiteral("wss://pbx.example/sip"));
  config.domain = QStringLiteral("pbx.example");
  config.user = QStringLiteral("201");
  // Differs from user, so the expected text shows which of the two goes into the sip: address.
  config.authUser = QStringLiteral("dev-201");
  config.password = QStringLiteral("s3cret-pass");
  config.instanceId = QStringLiteral("urn:uuid:0000");
  config.contactParams = {{QStringLiteral("pn-prid"), QStringLiteral("push-token-xyz")}};
  const QString text = config.toString();
  EXPECT_EQ(text, "SipUaConfig(sip:201@pbx.example, auth: dev-201, <redacted>)");
  // The exact match above already excludes both secrets; when it fails, these still run and tell a
  // leak from a mere format change.
  EXPECT_FALSE(text.contains("s3cret")) << text.toStdString();
  EXPECT_FALSE(text.contains("push-token")) << text.toStdString();
}

TEST(SipTextForms, RegStatusPrintsBareMemberNames) {
  // The nullopt leaves no mark in the text: 200 follows the state directly.
  RegStatus status(RegState::registered, std::nullopt, 200, 600);
  EXPECT_EQ(status.toString(), "RegStatus(registered 200 expires=600)");
}
