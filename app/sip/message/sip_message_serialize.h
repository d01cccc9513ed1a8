#pragma once
// A SIP message written out: the wire text it goes out as, and the one line the logs name it by.
// Pure functions of the message; any thread.

#include "app/sip/message/sip_message.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tarn::sip {

// Wire text; throws SipFormatError on CR, LF or NUL in the request line or a header (a NUL
// escaped inside a quoted string is allowed, as RFC 3261's quoted-pair allows it).
QString serializeSipMessage(const SipMessage& message);
// The same as UTF-8 bytes, with the body bytes as they are (also when they are not UTF-8).
QByteArray serializeSipMessageUtf8(const SipMessage& message);
// For log lines, without headers or body: "INVITE (cseq 314)", "180 Ringing (INVITE)".
QString describeSipMessage(const SipMessage& message);

}  // namespace tarn::sip
