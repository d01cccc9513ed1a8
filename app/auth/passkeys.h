#pragma once
// A passkey ceremony on this computer: the server's challenge goes to the host's passkey channel
// (a FIDO2 security key, host/passkey_channel.h), and the signed assertion comes back in the
// form the server takes:
//   {"credential_id","authenticator_data","client_data_json","signature","user_handle"?}
// (unpadded base64url). Nothing of it is a secret, but none of it is logged either.
// Threading: event loop only.

#include "app/core/accounts/auth_api.h"

#include <QtCore/QJsonObject>

#include <QCoro/QCoroTask>

namespace tarn::auth {

inline constexpr const char* kPasskeyChannel = "com.quorvane.velk/passkey";

// Throws PasskeyUnavailable when this computer has no passkeys (no key plugged in, no channel)
// and PasskeyCancelled when the user refused or let the key's time run out; other failures
// of the key come as the channel's ChannelError (code kNoPasskeyOnKey when the key holds none
// of the credentials the server takes).
inline constexpr const char* kNoPasskeyOnKey = "no_credentials";
// `serverUrl`: the server that gave the challenge. A relying party id that is neither its host
// nor a domain above it (another site's passkeys) is refused before the key is asked, with an
// AuthException of kind server.
QCoro::Task<QJsonObject> signPasskeyChallenge(PasskeyChallenge challenge, QString serverUrl);
// Whether a server at `serverUrl` may ask for passkeys of `rpId`, as a browser allows a page.
bool passkeyPartyFits(const QString& rpId, const QString& serverUrl);

}  // namespace tarn::auth
