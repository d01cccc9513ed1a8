// The stand-in server as a WebAuthn relying party: assertions made by a software security key
// through the host's passkey channel (libfido2) sign in and pass a step-up; every assertion
// that a real relying party would refuse is refused, for its own reason.
#include "host/passkey_channel.h"

#include "app/platform/channels/channels.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>

#include <fido.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/soft_security_key.h"

using tarn::test::DevServerProcess;
using tarn::test::SoftSecurityKey;

namespace {

QJsonObject body(const DevServerProcess::Plain& r) { return QJsonDocument::fromJson(r.body).object(); }

// Base64url without padding, the form in which WebAuthn writes the challenge in its client data.
// The ids and the public key go to the server in the same form.
QString b64(const QByteArray& b) {
  return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
// Decodes with or without padding. A value that is not a string gives an empty array.
QByteArray fromB64(const QJsonValue& v) {
  return QByteArray::fromBase64(v.toString().toLatin1(), QByteArray::Base64UrlEncoding);
}

// Lets a test swap the key behind the registered channel: the channel keeps this object, and
// openFirst() looks at the pointer anew on each call.
class OneKey final : public tarn::host::SecurityKeySource {
 public:
  // Not owned, so the key has to outlive its use here. Null stands for no key being plugged in.
  SoftSecurityKey* key = nullptr;
  fido_dev* openFirst() override { return key ? key->open() : nullptr; }
};

// A round trip takes three steps: start() gets a challenge from the server, assertionFor() has the
// current key sign it through the channel, and complete() sends the result back. The steps are
// separate so that a test can alter, delay or repeat the assertion in between.
struct PasskeyRelyingParty : ::testing::Test {
  DevServerProcess server;
  tarn::platform::ChannelHub hub;
  std::shared_ptr<OneKey> keys = std::make_shared<OneKey>();
  SoftSecurityKey key{"127.0.0.1", QByteArray("u-demo")};  // the host asked

  // The channel is registered with the shared source before a key is in it, which works because
  // the key is only looked up when it is needed. Enrolling gives the server the public half,
  // without which no assertion could be checked.
  void SetUp() override {
    fido_init(0);
    tarn::host::registerPasskeyChannel(hub, keys);
    keys->key = &key;
    enrol(key);
  }
  // signCount is the counter the server takes as last seen for this key. Enrolling a key again
  // with a higher number makes its next signature look old.
  void enrol(const SoftSecurityKey& k, int signCount = 0) {
    server.control("POST", QStringLiteral("passkeys"),
                   {{"user_id", "u-demo"},
                    {"credential_id", b64(k.credentialId())},
                    {"public_key", b64(k.publicKeyDer())},
                    {"sign_count", signCount}});
  }
  // The key's answer to a challenge reply, as the app sends it on.
  QJsonObject assertionFor(const QJsonObject& challenge) {
    // An empty list is passed on as it is and lets any key answer, which the sign-in without a
    // login name relies on.
    QVariantList allowed;
    for (const QJsonValue& id : challenge.value("allow_credentials").toArray()) allowed.append(id.toString());
    const QVariantMap answer =
        tarn::test::runTask(hub.invoke(QStringLiteral("com.quorvane.velk/passkey"), QStringLiteral("getAssertion"),
                                       QVariantMap{{"rpId", challenge.value("rp_id").toString()},
                                                   {"challenge", challenge.value("challenge").toString()},
                                                   {"allowCredentials", allowed}}))
            .toMap();
    // The channel answers with camel-case names and the server expects snake case, so every field
    // is renamed. The values stay the encoded strings they were.
    return {{"credential_id", answer.value("credentialId").toString()},
            {"authenticator_data", answer.value("authenticatorData").toString()},
            {"client_data_json", answer.value("clientDataJSON").toString()},
            {"signature", answer.value("signature").toString()},
            {"user_handle", answer.value("userHandle").toString()}};
  }
  QJsonObject start(const QJsonObject& request = {}) {
    const auto reply = server.plain("POST", QStringLiteral("/api/v1/auth/passkey/start"),
                                    QJsonDocument(request).toJson(QJsonDocument::Compact));
    // A failed start is reported here, but the helper goes on and returns whatever body came,
    // since ASSERT cannot be used in a function with a return value.
    EXPECT_EQ(reply.status, 200);
    return body(reply);
  }
  DevServerProcess::Plain complete(const QJsonObject& assertion) {
    return server.plain("POST", QStringLiteral("/api/v1/auth/passkey/complete"),
                        QJsonDocument(assertion).toJson(QJsonDocument::Compact));
  }
};

}  // namespace

TEST_F(PasskeyRelyingParty, AnAssertionOfARegisteredKeySignsInOnce) {
  // With the login typed, the user's own credential is the allowed one; without, any will do.
  EXPECT_EQ(start({{"login", "demo@example.com"}}).value("allow_credentials").toArray(),
            QJsonArray{b64(key.credentialId())});
  const QJsonObject challenge = start();
  EXPECT_EQ(challenge.value("rp_id"), "127.0.0.1");  // its own host, as a real server names its domain
  EXPECT_TRUE(challenge.value("allow_credentials").toArray().isEmpty());
  const QJsonObject assertion = assertionFor(challenge);
  const auto signedIn = complete(assertion);
  ASSERT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
  EXPECT_EQ(body(signedIn).value("login"), "demo@example.com");
  // The token from the passkey sign-in is tried on a route that needs a user, so the 200 above is
  // shown to stand for a real session.
  const QByteArray token = body(signedIn).value("access_token").toString().toUtf8();
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/me"), {}, token).status, 200);
  // The same assertion again is a replay: its challenge was used.
  const auto replayed = complete(assertion);
  EXPECT_EQ(replayed.status, 401);
  EXPECT_EQ(body(replayed).value("code"), "VELK-PASSKEY-INVALID");
  EXPECT_TRUE(body(replayed).value("title").toString().contains("was used"));
}

TEST_F(PasskeyRelyingParty, WhatARelyingPartyWouldRefuseIsRefused) {
  // Same host and same user as the enrolled key, but the server was not told of it, so the
  // credential itself is what it does not know.
  SoftSecurityKey stranger{"127.0.0.1", QByteArray("u-demo")};
  struct Case {
    const char* name;
    // An empty function marks the case in which the stranger's key signs and nothing is altered.
    std::function<QJsonObject(QJsonObject)> tamper;  // on a fresh assertion of `key`
    const char* reason;
  };
  // Flips the lowest bit of one byte. A negative position counts from the end: in 37 bytes, -1 is
  // index 36. The position has to lie inside the decoded data.
  const auto flipByte = [](const QJsonValue& v, int at) {
    QByteArray bytes = fromB64(v);
    bytes[at < 0 ? bytes.size() + at : at] = static_cast<char>(bytes[at < 0 ? bytes.size() + at : at] ^ 0x01);
    return b64(bytes);
  };
  const std::vector<Case> cases = {
      {"a signature that does not hold",
       [&](QJsonObject a) {
         a.insert("signature", flipByte(a.value("signature"), -2));
         return a;
       },
       "signature"},
      {"signed data changed after signing",
       [&](QJsonObject a) {
         // The data still parses but is no longer what was signed. Its last bytes hold the counter
         // when no extensions follow, yet the expected reason is the signature, so that has to be
         // checked before the counter.
         a.insert("authenticator_data", flipByte(a.value("authenticator_data"), -1));
         return a;
       },
       "signature"},
      {"no user present",
       [&](QJsonObject a) {
         // Byte 32 holds the flags, right after the 32-byte hash of the relying party's id, and
         // its lowest bit means "user present". A flag byte of 0x01 becomes 0x00. The change
         // breaks the signature too, so presence must be checked first for this reason to be
         // given.
         a.insert("authenticator_data", flipByte(a.value("authenticator_data"), 32));
         return a;
       },
       "present"},
      {"another relying party's data",
       [&](QJsonObject a) {
         // Byte 0 belongs to the hash of the relying party's id, so the hash no longer fits this
         // host. Here as well the specific reason has to win over the broken signature.
         a.insert("authenticator_data", flipByte(a.value("authenticator_data"), 0));
         return a;
       },
       "relying party"},
      {"a challenge it never issued",
       [&](QJsonObject a) {
         // Only the challenge is swapped; the other fields of the client data stay as signed, so
         // they cannot be the reason for the refusal.
         QJsonObject client = QJsonDocument::fromJson(fromB64(a.value("client_data_json"))).object();
         client.insert("challenge", b64("made up by the client, not the server"));
         a.insert("client_data_json", b64(QJsonDocument(client).toJson(QJsonDocument::Compact)));
         return a;
       },
       "not issued"},
      {"a key that was never registered", {}, "not registered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys->key = c.tamper ? &key : &stranger;
    // Each case gets a fresh challenge, because a used one would be refused as a replay before the
    // tampering came to light. No login is given, so the allowed list is empty and the stranger's
    // key can answer too.
    QJsonObject assertion = assertionFor(start());
    if (c.tamper) assertion = c.tamper(assertion);
    const auto refused = complete(assertion);
    EXPECT_EQ(refused.status, 401);
    // The code is the same for all cases and only the title tells them apart, so the reason is
    // looked for there.
    EXPECT_EQ(body(refused).value("code"), "VELK-PASSKEY-INVALID");
    EXPECT_TRUE(body(refused).value("title").toString().contains(QLatin1String(c.reason)))
        << body(refused).value("title").toString().toStdString();
  }
  // A challenge that has expired, and a key whose counter is behind what the server saw last
  // (a cloned key), are refused although everything they signed holds.
  keys->key = &key;
  // The assertion is made while its challenge is still good, and only then does the state let it
  // expire.
  const QJsonObject late = assertionFor(start());
  server.setState({{"passkey.expired", true}});
  EXPECT_TRUE(body(complete(late)).value("title").toString().contains("expired"));
  // Set back before the next attempt, which would otherwise be refused for its age and not for its
  // counter.
  server.setState({{"passkey.expired", false}});
  // 1000 is far above the handful of signatures this key has made, so its next counter value is
  // behind the stored one.
  enrol(key, 1000);
  EXPECT_TRUE(body(complete(assertionFor(start()))).value("title").toString().contains("counter"));
  // Six cases in the table, one expired challenge and one old counter make 8, so each refusal is
  // counted once.
  EXPECT_EQ(server.state().value("passkey.refusals").toInt(), 8);
}

// A step-up confirms a user who is already signed in, so both of its routes take the token as well
// as the assertion.
TEST_F(PasskeyRelyingParty, AStepUpTakesTheUsersOwnKeyOnItsOwnChallenge) {
  const QByteArray token = server.signIn();
  const auto startStepUp = [&] {
    return body(server.plain("POST", QStringLiteral("/api/v1/auth/step-up/passkey/start"), "{}", token));
  };
  const auto verify = [&](const QJsonObject& assertion) {
    return server.plain("POST", QStringLiteral("/api/v1/auth/step-up/passkey"),
                        QJsonDocument(assertion).toJson(QJsonDocument::Compact), token);
  };
  const QJsonObject challenge = startStepUp();
  // No login name is sent: the token tells the server whose credentials to list.
  EXPECT_EQ(challenge.value("allow_credentials").toArray(), QJsonArray{b64(key.credentialId())});
  const QJsonObject assertion = assertionFor(challenge);
  EXPECT_EQ(verify(assertion).status, 204);
  EXPECT_EQ(verify(assertion).status, 403);  // used
  // A sign-in challenge does not pass a step-up, nor a step-up challenge a sign-in.
  EXPECT_EQ(verify(assertionFor(start())).status, 403);
  // The two flows refuse with different statuses: a failed sign-in is a 401, while a failed
  // step-up is a 403, as the caller is signed in already.
  EXPECT_EQ(complete(assertionFor(startStepUp())).status, 401);
  // Without a token there is no step-up; a user without a passkey is told so.
  EXPECT_EQ(server.plain("POST", QStringLiteral("/api/v1/auth/step-up/passkey/start"), "{}").status, 401);
  // The reset drops the enrolled passkey, and a new sign-in follows so that the request has a
  // valid token.
  server.reset();
  const QByteArray again = server.signIn();
  const auto none = server.plain("POST", QStringLiteral("/api/v1/auth/step-up/passkey/start"), "{}", again);
  // The refusal comes at the start, before any challenge is given out for a key the user does not
  // have.
  EXPECT_EQ(none.status, 400);
  EXPECT_EQ(body(none).value("code"), "VELK-STEPUP-NO-PASSKEY");
}
