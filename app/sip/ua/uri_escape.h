#pragma once
// Percent-escaping of values put into SIP URIs, so that provisioning or push data can never add
// a parameter, close the URI or start a header (RFC 3261 character classes).

#include <QtCore/QString>

namespace tarn::sip {

QString escapeUriUser(const QString& user);    // unreserved + user-unreserved
QString escapeUriHost(const QString& host);    // host name / IP literal characters only
QString escapeUriParam(const QString& value);  // paramchar: unreserved + param-unreserved

}  // namespace tarn::sip
