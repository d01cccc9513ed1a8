#include "app/auth/passkeys.h"

#include "app/auth/sign_in_records.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace tarn::auth {

bool passkeyPartyFits(const QString& rpId, const QString& serverUrl) {
  const QString host = QUrl(serverUrl).host().toLower();
  const QString party = rpId.toLower();
  return !host.isEmpty() && !party.isEmpty() && (host == party || host.endsWith(u'.' + party));
}

QCoro::Task<QJsonObject> signPasskeyChallenge(PasskeyChallenge challenge, QString serverUrl) {
  if (!passkeyPartyFits(challenge.rpId, serverUrl))
    throw AuthException(AuthFailureKind::server, QStringLiteral("the server asked for a passkey of another site"));
  QVariantList allowed;
  for (const QString& id : challenge.allowCredentials) allowed.append(id);
  QVariantMap args{{QStringLiteral("rpId"), challenge.rpId},
                   {QStringLiteral("challenge"), challenge.challenge},
                   {QStringLiteral("allowCredentials"), allowed}};
  if (challenge.timeoutMs > 0) args.insert(QStringLiteral("timeoutMs"), challenge.timeoutMs);
  QVariantMap answer;
  try {
    const QVariant reply = co_await platform::MethodChannel(QString::fromLatin1(kPasskeyChannel))
                               .invoke(QStringLiteral("getAssertion"), args);
    answer = reply.toMap();
  } catch (const platform::ChannelError& e) {
    if (e.code() == u"unavailable" || e.code() == u"not_implemented") throw PasskeyUnavailable(e.code());
    if (e.code() == u"cancelled") throw PasskeyCancelled();
    throw;
  }
  QJsonObject assertion;
  const std::pair<const char*, const char*> fields[] = {{"credentialId", "credential_id"},
                                                        {"authenticatorData", "authenticator_data"},
                                                        {"clientDataJSON", "client_data_json"},
                                                        {"signature", "signature"},
                                                        {"userHandle", "user_handle"}};
  for (const auto& [from, to] : fields) {
    const QVariant v = answer.value(QLatin1String(from));
    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty()) assertion.insert(QLatin1String(to), v.toString());
  }
  if (!assertion.contains(QStringLiteral("signature")) || !assertion.contains(QStringLiteral("credential_id")))
    throw platform::ChannelError(QStringLiteral("failed"), QStringLiteral("the passkey answer is incomplete"));
  co_return assertion;
}

}  // namespace tarn::auth
