#pragma once
// SIP trace lines with secrets taken out: Authorization values, push tokens and topics in
// Contact/To/From parameters print as <redacted>. Every log line of the stack goes through this.

#include "app/sip/message/sip_message.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

namespace tarn::sip {

Q_DECLARE_LOGGING_CATEGORY(lcSip)

// One-line summary plus the headers, redacted.
QString traceText(const SipMessage& message);
// Frame text that may not parse: only its first line (never a header value) is shown.
QString traceUnparsed(const QString& frame);
// The same for the bytes of a binary frame (the first line decoded as UTF-8).
QString traceUnparsed(QByteArrayView frame);

}  // namespace tarn::sip
