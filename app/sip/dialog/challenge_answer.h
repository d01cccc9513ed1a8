#pragma once
// The credentials a dialog's request carries when it is sent once more after a 401 or 407 (the
// first INVITE, a re-INVITE, a REFER or NOTIFY): one retry, and none without a usable challenge.

#include <QtCore/QString>

#include <optional>
#include <utility>

namespace tarn::sip {

class DigestClient;
class SipMessage;

// A header name ("authorization" or "proxy-authorization") and its value.
using AuthHeader = std::optional<std::pair<QString, QString>>;

// The Authorization (401) or Proxy-Authorization (407) header answering the challenge of the
// response, or none without a usable challenge.
AuthHeader answerChallenge(DigestClient& digest, const SipMessage& response, const QString& method, const QString& uri,
                           const QString& body);

}  // namespace tarn::sip
