// The passkey channel on a security key through libfido2, against a software key that speaks
// CTAPHID and CTAP2 as a USB key does: what it answers a relying party, and how a missing key,
// a refusal and a key without the credential come back.
#include "host/passkey_channel.h"

#include "app/platform/channels/channels.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QVariantMap>

#include <fido.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/qt_test_support.h"
#include "tests/support/soft_security_key.h"

using tarn::host::SecurityKeySource;
using tarn::platform::ChannelError;
using tarn::platform::ChannelHub;
using tarn::test::runTask;
using tarn::test::SoftSecurityKey;

namespace {

constexpr const char* kChannel = "com.quorvane.velk/passkey";
// These 22 base64url characters decode to 16 bytes. The refusal test's five-byte "short" is turned
// away for its length.
const QString kChallenge = QStringLiteral("q2Wv9b3xYk1hR0c5LtJ8pA");

// The test's key, or none; notes the thread that opened it.
class TestKeys final : public SecurityKeySource {
 public:
  // Not owned, and null stands for no key plugged in. It is read at each open, so a test can swap
  // it after the channel is registered.
  SoftSecurityKey* key = nullptr;
  // Atomic because openFirst may run on a worker thread while the test's thread reads the flag. It
  // is set but never cleared, so one open on the wrong thread anywhere in a test still shows at
  // its end.
  std::atomic<bool> openedOnCaller{false};
  // Taken when the fixture is built, so this is the thread that runs the test body.
  std::thread::id caller = std::this_thread::get_id();
  fido_dev* openFirst() override {
    if (std::this_thread::get_id() == caller) openedOnCaller = true;
    return key ? key->open() : nullptr;
  }
};

// A missing answer field becomes an empty array here, so it fails the comparisons below instead of
// throwing.
QByteArray fromB64(const QVariant& v) {
  return QByteArray::fromBase64(v.toString().toLatin1(), QByteArray::Base64UrlEncoding);
}

// WebAuthn's base64url carries no padding, hence the omitted equals signs.
QString b64(const QByteArray& b) {
  return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

struct PasskeyChannel : ::testing::Test {
  ChannelHub hub;
  std::shared_ptr<TestKeys> keys = std::make_shared<TestKeys>();
  SoftSecurityKey key{"velk.example.com", QByteArray("user-7")};
  // libfido2 has to be initialised before its other calls. The channel shares ownership of the key
  // source, and the fixture keeps its own pointer to change what is plugged in.
  void SetUp() override {
    fido_init(0);
    tarn::host::registerPasskeyChannel(hub, keys);
    keys->key = &key;
  }
  QVariant call(const char* method, const QVariant& args = {}) {
    return runTask(hub.invoke(QString::fromLatin1(kChannel), QString::fromLatin1(method), args),
                   std::chrono::seconds(20));
  }
  // A call that succeeds gives "<answered>", which matches none of the expected codes, so an
  // unexpected answer fails with a readable value.
  QString errorCode(const QVariant& args) {
    try {
      call("getAssertion", args);
    } catch (const ChannelError& e) {
      return e.code();
    }
    return QStringLiteral("<answered>");
  }
  QVariantMap request(QVariantList allowed = {}) const {
    return {{"rpId", "velk.example.com"}, {"challenge", kChallenge}, {"allowCredentials", allowed}};
  }
};

}  // namespace

TEST_F(PasskeyChannel, TheKeySignsWhatTheRelyingPartyAskedOffTheEventLoop) {
  EXPECT_EQ(call("isAvailable"), QVariant(true));
  // The empty list lets the key find its own credential for the party. The second list puts an id
  // the key does not hold first, so the match must come from the later entry.
  for (const QVariantList& allowed : {QVariantList{}, QVariantList{b64("other"), b64(key.credentialId())}}) {
    SCOPED_TRACE(allowed.size());
    const QVariantMap answer = call("getAssertion", request(allowed)).toMap();
    EXPECT_EQ(fromB64(answer.value("credentialId")), key.credentialId());
    EXPECT_EQ(fromB64(answer.value("userHandle")), "user-7");
    const QByteArray clientData = fromB64(answer.value("clientDataJSON"));
    const QJsonObject client = QJsonDocument::fromJson(clientData).object();
    EXPECT_EQ(client.value("type"), "webauthn.get");
    EXPECT_EQ(client.value("challenge"), kChallenge);
    EXPECT_EQ(client.value("origin"), "https://velk.example.com");
    const QByteArray authData = fromB64(answer.value("authenticatorData"));
    // 32 bytes of relying party hash, 1 of flags and 4 of counter make 37, with no extension data
    // after them. The assertion also guards the read of byte 32 below.
    ASSERT_EQ(authData.size(), 37);
    EXPECT_EQ(authData[32] & 0x01, 0x01);  // user present
    // The signature itself is checked by the relying party's tests (test_devserver_passkeys).
    EXPECT_FALSE(fromB64(answer.value("signature")).isEmpty());
  }
  // One signature for each of the two passes; isAvailable added none.
  EXPECT_EQ(key.signCount(), 2u);
  EXPECT_FALSE(keys->openedOnCaller);
}

TEST_F(PasskeyChannel, RefusalsComeBackAsTheAppsErrors) {
  struct Case {
    const char* name;
    SoftSecurityKey::Touch touch;
    bool keyPlugged;
    QVariantMap args;
    const char* code;
  };
  const QVariantMap plain = request();
  QVariantMap otherRp = plain;
  otherRp.insert("rpId", "elsewhere.example.com");
  QVariantMap shortChallenge = plain;
  shortChallenge.insert("challenge", b64("short"));
  QVariantMap noRp = plain;
  noRp.remove("rpId");
  const std::vector<Case> cases = {
      {"no key plugged in", SoftSecurityKey::Touch::confirm, false, plain, "unavailable"},
      {"the user denies", SoftSecurityKey::Touch::deny, true, plain, "cancelled"},
      {"the user cancels", SoftSecurityKey::Touch::cancel, true, plain, "cancelled"},
      {"the key holds none of the allowed", SoftSecurityKey::Touch::confirm, true, request({b64("someone else")}),
       "no_credentials"},
      {"the key holds none for the party", SoftSecurityKey::Touch::confirm, true, otherRp, "no_credentials"},
      {"a challenge too short", SoftSecurityKey::Touch::confirm, true, shortChallenge, "bad_args"},
      {"no relying party", SoftSecurityKey::Touch::confirm, true, noRp, "bad_args"},
  };
  // All cases share one channel and one key, so touch and plugged state are both set anew each
  // time and nothing carries over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    key.setTouch(c.touch);
    keys->key = c.keyPlugged ? &key : nullptr;
    EXPECT_EQ(errorCode(c.args), QString::fromLatin1(c.code));
  }
  // The count spans every case, so a signature made and then discarded behind an error would show
  // here too.
  EXPECT_EQ(key.signCount(), 0u);  // nothing was signed
}
