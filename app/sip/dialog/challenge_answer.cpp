/*
 * Turns a 401 or 407 response into the one header that answers it, taking the strongest usable
 * challenge and letting the digest client compute the value.
 */
#include "app/sip/dialog/challenge_answer.h"

#include "app/sip/auth/digest.h"
#include "app/sip/message/sip_message.h"

namespace tarn::sip {

AuthHeader answerChallenge(DigestClient& digest, const SipMessage& response, const QString& method, const QString& uri,
                           const QString& body) {
  const int status = int(response.statusCode());
  if (status != 401 && status != 407) return std::nullopt;
  const bool www = status == 401;
  const auto challenge = pickDigestChallenge(response.headerValues(www ? u"www-authenticate" : u"proxy-authenticate"));
  if (!challenge) return std::nullopt;
  try {
    return std::pair{www ? QStringLiteral("authorization") : QStringLiteral("proxy-authorization"),
                     digest.authorize(*challenge, method, uri, body)};
  } catch (const DigestUnsupported&) {
    // An algorithm the client cannot compute counts as no credentials, so callers keep the first
    // response and need no exception handling.
    return std::nullopt;
  }
}

}  // namespace tarn::sip
