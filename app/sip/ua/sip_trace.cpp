#include "app/sip/ua/sip_trace.h"

#include <QtCore/QRegularExpression>

namespace tarn::sip {

Q_LOGGING_CATEGORY(lcSip, "tarn.sip", QtInfoMsg)

namespace {

const QString kRedacted = QStringLiteral("<redacted>");

// Credentials, and the account or authorisation code a refused call is dialled again with.
bool isSecretHeader(QStringView name) {
  return name.compare(u"authorization", Qt::CaseInsensitive) == 0 ||
         name.compare(u"proxy-authorization", Qt::CaseInsensitive) == 0 ||
         name.compare(u"x-velk-account-code", Qt::CaseInsensitive) == 0;
}

// pn-prid / pn-param values (push token and topic) inside a header value.
QString redactPushParams(const QString& value) {
  static const QRegularExpression re(QStringLiteral("(;\\s*pn-(?:prid|param)\\s*=\\s*)([^;>,\\s]*)"),
                                     QRegularExpression::CaseInsensitiveOption);
  if (!value.contains(QStringLiteral("pn-"), Qt::CaseInsensitive)) return value;
  QString out = value;
  out.replace(re, QStringLiteral("\\1") + kRedacted);
  return out;
}

}  // namespace

QString traceText(const SipMessage& m) {
  QString out = m.isResponse() ? QStringLiteral("SIP/2.0 %1 %2").arg(m.statusCode()).arg(m.reason())
                               : m.method() + u' ' + redactPushParams(m.requestUri());
  for (const auto& f : m.fields()) {
    out += QStringLiteral("\n  ") + canonicalHeaderName(f.name) + QStringLiteral(": ");
    out += isSecretHeader(f.name) ? kRedacted : redactPushParams(f.value.toString());
  }
  if (!m.body().isEmpty()) out += QStringLiteral("\n  (body, %1 characters)").arg(m.body().size());
  return out;
}

QString traceUnparsed(const QString& frame) {
  const qsizetype nl = frame.indexOf(u'\n');
  QString first = (nl < 0 ? frame : frame.left(nl)).left(120).trimmed();
  return redactPushParams(first) + QStringLiteral(" (%1 characters)").arg(frame.size());
}

QString traceUnparsed(QByteArrayView frame) {
  const qsizetype nl = frame.indexOf('\n');
  QString first = QString::fromUtf8(nl < 0 ? frame : frame.first(nl)).left(120).trimmed();
  return redactPushParams(first) + QStringLiteral(" (%1 bytes)").arg(frame.size());
}

}  // namespace tarn::sip
