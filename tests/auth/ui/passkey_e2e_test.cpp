// Passkeys in the whole app against the stand-in server, in a real window, with the host's
// passkey channel on libfido2 and a software security key in place of a USB one: the sign-in
// screen's passkey button signs in by keyboard alone; a press with no key plugged in shows the
// unavailable note and turns the button off; a refusal at the key sends nothing more; the
// step-up dialog passes by passkey, after a key that holds no passkey of the user.
// Screenshots go to the test's output folder or TARN_SCREENSHOT_DIR (tarn-passkey-*.png).
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

#include <fido.h>

#include <atomic>

#include "app/auth/passkeys.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"
#include "host/passkey_channel.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/support/soft_security_key.h"

using tarn::test::SoftSecurityKey;
using tarn::test::waitUntil;

namespace {

// The key plugged in now, if any.
class PluggedKey final : public tarn::host::SecurityKeySource {
 public:
  std::atomic<SoftSecurityKey*> key{nullptr};
  fido_dev* openFirst() override {
    SoftSecurityKey* k = key;
    return k ? k->open() : nullptr;
  }
};

QString b64(const QByteArray& b) {
  return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

struct Outcome {
  bool done = false;
  bool passed = false;
};

QCoro::Task<void> askFor(tarn::auth::StepUpPrompter* prompter, QPointer<QQuickItem> page,
                         std::shared_ptr<Outcome> out) {
  // Named before it is awaited (GCC 12 destroys a co_await's temporaries twice).
  QCoro::Task<bool> asked = prompter->ensure([page] { return page && page->isVisible(); }, false);
  out->passed = co_await std::move(asked);
  out->done = true;
}

class PasskeyEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  PasskeyEndToEnd() { shotPrefix = QStringLiteral("passkey"); }
  void SetUp() override {
    fido_init(0);
    tarn::host::registerPasskeyChannel(tarn::platform::ChannelHub::instance(), keys);
    keys->key = &userKey;
    server.control("POST", QStringLiteral("passkeys"),
                   {{"user_id", "u-demo"},
                    {"credential_id", b64(userKey.credentialId())},
                    {"public_key", b64(userKey.publicKeyDer())}});
  }
  void TearDown() override {
    SignInWindowTest::TearDown();
    tarn::platform::ChannelHub::instance().setMethodHandler(QString::fromLatin1(tarn::auth::kPasskeyChannel), {});
  }
  int counter(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }
  bool passkeyIdle() {
    return waitUntil([&] { return !shell->signInState().passkey()->busy(); }, std::chrono::seconds(20));
  }

  std::shared_ptr<PluggedKey> keys = std::make_shared<PluggedKey>();
  SoftSecurityKey userKey{"127.0.0.1", QByteArray("u-demo")};  // the stand-in's host
};

}  // namespace

TEST_F(PasskeyEndToEnd, SignsInWithTheSecurityKeyByKeyboardAlone) {
  start();
  ASSERT_TRUE(shown("signin-passkey"));
  screenshots("offered");
  ASSERT_TRUE(tabTo("signin-passkey"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/home")) << location().toStdString();
  // The user is the one the key proved: nothing was typed but the server's address.
  const auto* signedIn = std::get_if<tarn::auth::AuthSignedIn>(&shell->auth().state());
  ASSERT_NE(signedIn, nullptr);
  EXPECT_EQ(signedIn->loginName, "demo@example.com");
  EXPECT_EQ(userKey.signCount(), 1u);
  EXPECT_EQ(counter("passkey.complete_count"), 1);
  EXPECT_EQ(counter("passkey.refusals"), 0);
}

TEST_F(PasskeyEndToEnd, ANoKeyOrARefusalAtTheKeySignsNobodyIn) {
  struct Case {
    const char* name;
    bool plugged;
    SoftSecurityKey::Touch touch;
    const char* note;  // none: the button is as it was
    bool buttonOn;
  };
  const Case cases[] = {
      {"no key plugged in", false, SoftSecurityKey::Touch::confirm, "Passkeys are not available on this device.",
       false},
      {"the user denies at the key", true, SoftSecurityKey::Touch::deny, nullptr, true},
      {"the user cancels at the key", true, SoftSecurityKey::Touch::cancel, nullptr, true},
  };
  int asked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys->key = c.plugged ? &userKey : nullptr;
    userKey.setTouch(c.touch);
    engine = std::make_unique<QQmlApplicationEngine>();
    start();
    const int started = counter("passkey.start_count");
    click("signin-passkey");
    // The press has run its course once the button is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return counter("passkey.start_count") > started; }));
    ASSERT_TRUE(passkeyIdle());
    if (c.plugged) {
      EXPECT_EQ(userKey.requests(), ++asked);
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(item("signin-passkey")->isEnabled(), c.buttonOn);
    if (c.note) {
      ASSERT_TRUE(shown("signin-passkey-note"));
      EXPECT_EQ(textOf("signin-passkey-note"), QString::fromLatin1(c.note));
      screenshots("unavailable");
    } else {
      EXPECT_FALSE(showsNow("signin-passkey-note"));
    }
    EXPECT_EQ(location(), "/login");
    EXPECT_EQ(counter("passkey.complete_count"), 0);  // nothing was sent on
  }
  EXPECT_EQ(userKey.signCount(), 0u);
}

// A server may ask only for passkeys of its own site, as a browser allows a page.
TEST(PasskeyParty, AServerAsksOnlyForItsOwnSitesPasskeys) {
  struct Case {
    const char* rpId;
    const char* server;
    bool fits;
  };
  const Case cases[] = {
      {"velk.example.com", "https://velk.example.com", true},
      {"example.com", "https://velk.example.com:8443/", true},
      {"EXAMPLE.com", "https://velk.Example.com", true},
      {"127.0.0.1", "http://127.0.0.1:8787", true},
      {"elsewhere.example", "https://velk.example.com", false},
      {"ample.com", "https://velk.example.com", false},
      {"velk.example.com", "https://example.com", false},
      {"", "https://velk.example.com", false},
      {"example.com", "not a url", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::auth::passkeyPartyFits(QString::fromLatin1(c.rpId), QString::fromLatin1(c.server)), c.fits)
        << c.rpId << " from " << c.server;
}

// A server that asks for another site's passkey: the key is never asked, nothing is sent on.
TEST_F(PasskeyEndToEnd, AChallengeForAnotherSiteNeverReachesTheKey) {
  server.setState(QJsonObject{{"passkey.rp_id", "elsewhere.example"}});
  start();
  click("signin-passkey");
  ASSERT_TRUE(waitUntil([&] { return counter("passkey.start_count") == 1; }));
  ASSERT_TRUE(passkeyIdle());
  EXPECT_EQ(userKey.requests(), 0);
  EXPECT_EQ(counter("passkey.complete_count"), 0);
  EXPECT_EQ(location(), "/login");
}

TEST_F(PasskeyEndToEnd, TheStepUpPassesWithTheUsersOwnKey) {
  startSignedIn();
  server.setState(QJsonObject{
      {"step_up.policy", QJsonObject{{"required", true}, {"passkey", true}, {"password", false}, {"totp", false}}}});
  SoftSecurityKey stranger{"127.0.0.1", QByteArray("u-someone")};
  keys->key = &stranger;
  auto out = std::make_shared<Outcome>();
  tarn::platform::detach(askFor(&shell->stepUp(), item("home-screen"), out), QStringLiteral("[test] step-up"));
  ASSERT_TRUE(shown("stepup-dialog"));
  EXPECT_FALSE(showsNow("stepup-password"));
  EXPECT_FALSE(showsNow("stepup-confirm"));
  // The keyboard starts on the passkey button; a key without the user's passkey is told so.
  ASSERT_TRUE(focused("stepup-passkey"));
  screenshots("stepup");
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    return showsNow("stepup-error") && item("stepup-error")->property("message").toString() ==
                                           "This security key holds no passkey for your account.";
  }));
  EXPECT_FALSE(out->done);
  keys->key = &userKey;
  ASSERT_TRUE(focused("stepup-passkey"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return out->done; }, std::chrono::seconds(20)));
  EXPECT_TRUE(out->passed);
  EXPECT_TRUE(gone("stepup-dialog"));
  EXPECT_EQ(userKey.signCount(), 1u);
  EXPECT_EQ(stranger.signCount(), 0u);
}
