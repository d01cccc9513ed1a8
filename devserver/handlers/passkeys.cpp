// Passkeys, checked as a WebAuthn relying party checks them: a challenge it issued, used once
// and within its time; the authenticator data for its relying party id with the user present;
// an ES256 signature over authenticatorData || SHA-256(clientDataJSON) by the public key of a
// registered credential; a signature counter that only goes up.
//
//   POST /api/v1/auth/passkey/start {"login"?}  -> {"challenge","rp_id","allow_credentials",
//                              "timeout_ms"}; with a login, its credentials are the allowed ones
//   POST /api/v1/auth/passkey/complete {"credential_id","authenticator_data","client_data_json",
//                              "signature","user_handle"?} (unpadded base64url) -> token reply +
//                              "login"; 401 VELK-PASSKEY-INVALID for anything that does not hold
//   POST /api/v1/auth/step-up/passkey/start   -> the same challenge reply, for the bearer's own
//                              credentials; 400 VELK-STEPUP-NO-PASSKEY when the user has none
//   POST /api/v1/auth/step-up/passkey {assertion as above} -> 204 (a passed step-up); 403
//                              VELK-STEPUP-PASSKEY-INVALID
// clientDataJSON: {"type":"webauthn.get","challenge","origin":"https://<rp_id>"}.
// Credentials: fixture "auth.passkeys" [{"user_id","credential_id","public_key","sign_count"?}]
// (the key as base64url DER SubjectPublicKeyInfo, the counter last seen), and those a test registers with POST
// /_control/passkeys (the same object). The relying party id is fixture "sign_in.passkey_rp_id",
// else the host the request was sent to (as a real server's is its own domain).
//
// State (POST /_control/state):
//   "passkey.expired": true: every challenge issued so far has expired
//   "passkey.rp_id": the relying party id of the challenges issued from now on (over the fixture's)
//   "passkey.start_count", "passkey.complete_count", "passkey.refusals": counters
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace tarn::devserver {
namespace {

constexpr qint64 kChallengeLifeMs = 120000;
constexpr int kTimeoutMs = 60000;

struct Challenge {
  QString userId;  // set for a step-up: only that user's credentials answer it
  bool stepUp = false;
  qint64 expiresMs = 0;
  QString rpId;  // the relying party it was issued for
};

struct Credential {
  QString userId;
  QByteArray publicKeyDer;
  quint32 signCount = 0;
};

struct PasskeyData {
  QHash<QString, Challenge> challenges;      // base64url challenge -> what it was issued for
  QHash<QByteArray, Credential> registered;  // credential id -> registered with the control API
  QHash<QByteArray, quint32> counts;         // credential id -> the last signature counter seen
};

void bump(DevServer& s, const char* counter) {
  QVariantMap& st = s.state();
  st.insert(QLatin1String(counter), st.value(QLatin1String(counter)).toInt() + 1);
}

QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> fromBase64Url(const QJsonValue& v) {
  if (!v.isString() || v.toString().isEmpty()) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(
      v.toString().toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

QString rpIdOf(DevServer& s, const Request& r) {
  const QString set = s.state().value(QStringLiteral("passkey.rp_id")).toString();
  if (!set.isEmpty()) return set;
  const QString id =
      s.fixtureData().value(QStringLiteral("sign_in")).toObject().value(QStringLiteral("passkey_rp_id")).toString();
  if (!id.isEmpty()) return id;
  const QString host = QUrl(QStringLiteral("http://") + QString::fromLatin1(r.header("Host"))).host();
  return host.isEmpty() ? QStringLiteral("localhost") : host;
}

std::optional<Credential> credentialOf(const QJsonObject& o) {
  const std::optional<QByteArray> key = fromBase64Url(o.value(QStringLiteral("public_key")));
  const QString user = o.value(QStringLiteral("user_id")).toString();
  if (!key || user.isEmpty()) return std::nullopt;
  return Credential{user, *key, static_cast<quint32>(o.value(QStringLiteral("sign_count")).toInteger())};
}

// Every credential the server knows: the fixture's and the registered ones.
QHash<QByteArray, Credential> credentials(const DevServer& s, const PasskeyData& d) {
  QHash<QByteArray, Credential> all = d.registered;
  for (const QJsonValue& v :
       s.fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("passkeys")).toArray()) {
    const std::optional<QByteArray> id = fromBase64Url(v.toObject().value(QStringLiteral("credential_id")));
    const std::optional<Credential> c = credentialOf(v.toObject());
    if (id && c && !all.contains(*id)) all.insert(*id, *c);
  }
  return all;
}

QByteArray sha256(const QByteArray& data) {
  QByteArray out(EVP_MAX_MD_SIZE, '\0');
  unsigned int n = 0;
  EVP_Digest(data.constData(), static_cast<size_t>(data.size()), reinterpret_cast<unsigned char*>(out.data()), &n,
             EVP_sha256(), nullptr);
  out.truncate(static_cast<qsizetype>(n));
  return out;
}

bool es256Holds(const QByteArray& publicKeyDer, const QByteArray& signedBytes, const QByteArray& signature) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(publicKeyDer.constData());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(publicKeyDer.size()));
  if (!key) return false;
  const bool ec = EVP_PKEY_is_a(key, "EC") == 1;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = ec && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                  EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                                   static_cast<size_t>(signature.size()),
                                   reinterpret_cast<const unsigned char*>(signedBytes.constData()),
                                   static_cast<size_t>(signedBytes.size())) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

QJsonObject challengeReply(DevServer& s, PasskeyData& d, const Request& r, const QString& userId, bool stepUp,
                           const QList<QByteArray>& allowed) {
  QByteArray bytes(32, '\0');
  for (char& c : bytes) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
  const QString challenge = base64Url(bytes);
  const QString rpId = rpIdOf(s, r);
  d.challenges.insert(challenge,
                      Challenge{userId, stepUp, QDateTime::currentMSecsSinceEpoch() + kChallengeLifeMs, rpId});
  QJsonArray ids;
  for (const QByteArray& id : allowed) ids.append(base64Url(id));
  return QJsonObject{{QStringLiteral("challenge"), challenge},
                     {QStringLiteral("rp_id"), rpId},
                     {QStringLiteral("allow_credentials"), ids},
                     {QStringLiteral("timeout_ms"), kTimeoutMs}};
}

QList<QByteArray> credentialsOfUser(const DevServer& s, const PasskeyData& d, const QString& userId) {
  QList<QByteArray> ids;
  const auto all = credentials(s, d);
  for (auto it = all.cbegin(); it != all.cend(); ++it)
    if (it->userId == userId) ids.append(it.key());
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The user the assertion proves, or why it proves nobody. `stepUpUser`: the user a step-up
// challenge must have been issued to (empty for a sign-in).
struct Checked {
  QString userId;
  QString refusal;
};

Checked check(DevServer& s, PasskeyData& d, const QJsonObject& body, const QString& stepUpUser) {
  const std::optional<QByteArray> id = fromBase64Url(body.value(QStringLiteral("credential_id")));
  const std::optional<QByteArray> authData = fromBase64Url(body.value(QStringLiteral("authenticator_data")));
  const std::optional<QByteArray> clientData = fromBase64Url(body.value(QStringLiteral("client_data_json")));
  const std::optional<QByteArray> signature = fromBase64Url(body.value(QStringLiteral("signature")));
  if (!id || !authData || !clientData || !signature) return {{}, QStringLiteral("the assertion is incomplete")};
  const QJsonObject client = QJsonDocument::fromJson(*clientData).object();
  if (client.value(QStringLiteral("type")).toString() != u"webauthn.get")
    return {{}, QStringLiteral("the client data is no assertion")};
  // A challenge counts once, whatever the outcome of its first use.
  const auto issued = d.challenges.find(client.value(QStringLiteral("challenge")).toString());
  if (issued == d.challenges.end()) return {{}, QStringLiteral("the challenge was not issued here or was used")};
  const Challenge challenge = *issued;
  d.challenges.erase(issued);
  if (s.state().value(QStringLiteral("passkey.expired")).toBool() ||
      QDateTime::currentMSecsSinceEpoch() > challenge.expiresMs)
    return {{}, QStringLiteral("the challenge has expired")};
  if (challenge.stepUp != !stepUpUser.isEmpty() || challenge.userId != stepUpUser)
    return {{}, QStringLiteral("the challenge was issued for something else")};
  const QString rpId = challenge.rpId;
  if (client.value(QStringLiteral("origin")).toString() != QStringLiteral("https://") + rpId)
    return {{}, QStringLiteral("the origin is not this relying party")};
  const auto all = credentials(s, d);
  const auto credential = all.constFind(*id);
  if (credential == all.cend() || (!stepUpUser.isEmpty() && credential->userId != stepUpUser))
    return {{}, QStringLiteral("the credential is not registered")};
  if (authData->size() < 37 || authData->left(32) != sha256(rpId.toUtf8()))
    return {{}, QStringLiteral("the authenticator data is for another relying party")};
  if (!(static_cast<quint8>(authData->at(32)) & 0x01)) return {{}, QStringLiteral("the user was not present")};
  if (!es256Holds(credential->publicKeyDer, *authData + sha256(*clientData), *signature))
    return {{}, QStringLiteral("the signature does not hold")};
  quint32 count = 0;
  for (int i = 33; i < 37; ++i) count = (count << 8) | static_cast<quint8>(authData->at(i));
  const quint32 last = d.counts.value(*id, credential->signCount);
  // A counter that does not move on (while the key counts at all) is a cloned key's.
  if ((count != 0 || last != 0) && count <= last) return {{}, QStringLiteral("the signature counter went back")};
  d.counts.insert(*id, count);
  return {credential->userId, {}};
}

QString loginOf(const DevServer& s, const QString& userId) {
  for (const QJsonValue& v :
       s.fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("accounts")).toArray())
    if (v.toObject().value(QStringLiteral("id")).toString() == userId)
      return v.toObject().value(QStringLiteral("login")).toString();
  return {};
}

const ModuleRegistry::Add kPasskeys([](DevServer& server) {
  DevServer* s = &server;
  auto data = std::make_shared<PasskeyData>();
  server.addResetHook([data] { *data = PasskeyData{}; });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/passkeys"), [data](const Request& r) {
    const QJsonObject body = r.json();
    const std::optional<QByteArray> id = fromBase64Url(body.value(QStringLiteral("credential_id")));
    const std::optional<Credential> credential = credentialOf(body);
    if (!id || !credential)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"),
                            QStringLiteral("user_id, credential_id and public_key are required"));
    data->registered.insert(*id, *credential);
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/passkey/start"), [s, data](const Request& r) {
    bump(*s, "passkey.start_count");
    const QJsonValue login = r.json().value(QStringLiteral("login"));
    QList<QByteArray> allowed;
    if (login.isString() && !login.toString().isEmpty()) {
      for (const QJsonValue& v :
           s->fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("accounts")).toArray())
        if (v.toObject().value(QStringLiteral("login")).toString().compare(login.toString(), Qt::CaseInsensitive) == 0)
          allowed = credentialsOfUser(*s, *data, v.toObject().value(QStringLiteral("id")).toString());
    }
    return Reply::json(challengeReply(*s, *data, r, {}, false, allowed));
  });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/auth/passkey/complete"), [s, data](const Request& r) {
        bump(*s, "passkey.complete_count");
        const Checked checked = check(*s, *data, r.json(), {});
        QJsonObject tokens;
        if (checked.refusal.isEmpty()) tokens = s->issueSignIn(r, checked.userId);
        if (tokens.isEmpty()) {
          bump(*s, "passkey.refusals");
          return Reply::problem(401, QStringLiteral("VELK-PASSKEY-INVALID"),
                                checked.refusal.isEmpty() ? QStringLiteral("the user is unknown") : checked.refusal);
        }
        tokens.insert(QStringLiteral("login"), loginOf(*s, checked.userId));
        return Reply::json(tokens);
      });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/auth/step-up/passkey/start"), [s, data](const Request& r) {
        const QString userId = s->bearerUser(r);
        if (userId.isEmpty())
          return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Unauthorized"));
        const QList<QByteArray> allowed = credentialsOfUser(*s, *data, userId);
        if (allowed.isEmpty())
          return Reply::problem(400, QStringLiteral("VELK-STEPUP-NO-PASSKEY"), QStringLiteral("No passkey registered"));
        return Reply::json(challengeReply(*s, *data, r, userId, true, allowed));
      });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/step-up/passkey"),
                    [s, data](const Request& r) {
                      const QString userId = s->bearerUser(r);
                      if (userId.isEmpty())
                        return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Unauthorized"));
                      const Checked checked = check(*s, *data, r.json(), userId);
                      if (!checked.refusal.isEmpty()) {
                        bump(*s, "passkey.refusals");
                        return Reply::problem(403, QStringLiteral("VELK-STEPUP-PASSKEY-INVALID"), checked.refusal);
                      }
                      return Reply{204};
                    });
});

}  // namespace
}  // namespace tarn::devserver
