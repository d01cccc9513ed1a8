// The line refresh outcome: registered, or failed with the reason the phone's phase gives (a
// set-up failure in error, the registrar's answer when ready, not ready otherwise).
#include "app/call/public/line_refresh_texts.h"
#include "app/call/phone/phone_state.h"

#include <gtest/gtest.h>

using namespace tarn::call;

namespace {
// Shows the key and its reason argument, so that the composition is visible.
QString lookup(const QString& key, const QVariantMap& args) {
  return args.contains("reason") ? key + "(" + args.value("reason").toString() + ")" : key;
}
}  // namespace

TEST(LineRefreshTexts, TheOutcomeNamesItsReason) {
  struct Case {
    const char* name;
    PhoneSetup phase;
    std::optional<SipSetupFailureKind> failure;
    RegistrationStatus status;
    QString text;
  };
  const RegistrationStatus failed{RegistrationState::failed, RegistrationError::forbidden, std::nullopt};
  const Case cases[] = {
      {"registered",
       PhoneSetup::ready,
       std::nullopt,
       {RegistrationState::registered, std::nullopt, std::nullopt},
       "app.refresh.registered"},
      {"registrar refused", PhoneSetup::ready, std::nullopt, failed,
       "app.refresh.failed(app.phone.reg_error.forbidden)"},
      {"no error given",
       PhoneSetup::ready,
       std::nullopt,
       {RegistrationState::failed, std::nullopt, std::nullopt},
       "app.refresh.failed(app.phone.reg_error.server)"},
      {"set-up failed", PhoneSetup::error, SipSetupFailureKind::sessionEnded, failed,
       "app.refresh.failed(app.auth.error.session_ended)"},
      {"set-up failed, kind unknown", PhoneSetup::error, std::nullopt, failed,
       "app.refresh.failed(app.phone.setup_error.server)"},
      {"still provisioning", PhoneSetup::provisioning, std::nullopt, failed,
       "app.refresh.failed(app.phone.error.not_ready)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneState phone;
    phone.phase = c.phase;
    phone.setupFailure = c.failure;
    EXPECT_EQ(refreshResultText(lookup, phone, c.status), c.text);
  }
  EXPECT_EQ(setupFailureTextKey(SipSetupFailureKind::noWebSocket), "app.phone.setup_error.no_websocket");
  EXPECT_EQ(regErrorTextKey(RegistrationError::credentialsRejected), "app.phone.reg_error.credentials_rejected");
}
