#pragma once
// What the server writes into an incoming INVITE beyond SIP itself, read once when it arrives:
// the call's id, the screened call it continues, the caller's note, an auto-answer request and
// the caller-ID verification. Text the far end sent that fits none of them is left out.

#include "app/sip/message/sip_message.h"

#include <QtCore/QString>

#include <optional>

namespace tarn::sip {

struct IncomingInviteFacts {
  std::optional<QString> callUuid;    // lower case; none unless a UUID
  std::optional<QString> screenedId;  // the screened call this one continues; none unless a UUID
  std::optional<QString> note;
  bool autoAnswer = false;
  std::optional<QString> verstat;
  bool operator==(const IncomingInviteFacts&) const = default;
};

IncomingInviteFacts readIncomingInviteFacts(const SipMessage& invite);
bool isAutoAnswerRequested(const SipMessage& invite);
std::optional<QString> parseVerstat(const SipMessage& invite);

}  // namespace tarn::sip
