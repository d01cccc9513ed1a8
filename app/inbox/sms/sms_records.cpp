/*
 * Holds the parts of the SMS records that need code: the expansion of the header's field lists,
 * the JSON of a send, and the mapping of failures to text keys. A failed write goes through
 * fromStatusAndCode to a kind, and memberName gives that kind the last part of its key. Everything
 * here depends on its arguments alone.
 */
#include "app/inbox/sms/sms_records.h"

#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>

namespace tarn::inbox {

TARN_RECORD_DEFINE(SmsConversation)
TARN_RECORD_DEFINE(SmsMessage)
TARN_RECORD_DEFINE(SmsNumber)
TARN_RECORD_DEFINE(SmsMediaPart)
TARN_RECORD_DEFINE(SmsMediaList)

QJsonObject SmsSendRequest::toJson() const {
  return QJsonObject{
      {QStringLiteral("body"), body},
      {QStringLiteral("from"), from},
      {QStringLiteral("media_urls"),
       mediaUrls.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QJsonArray::fromStringList(mediaUrls))},
      {QStringLiteral("to"), to}};
}

// These names end up in the keys of smsErrorText, so renaming one changes the key that is looked
// up. The value `generic` leaves the switch and shares the final return.
QString memberName(SmsSendProblem p) {
  switch (p) {
    case SmsSendProblem::forbidden:
      return QStringLiteral("forbidden");
    case SmsSendProblem::number:
      return QStringLiteral("number");
    case SmsSendProblem::from:
      return QStringLiteral("from");
    case SmsSendProblem::body:
      return QStringLiteral("body");
    case SmsSendProblem::busy:
      return QStringLiteral("busy");
    case SmsSendProblem::generic:
      break;
  }
  return QStringLiteral("generic");
}

QString toString(SmsSendProblem p) { return QStringLiteral("SmsSendProblem.") + memberName(p); }

// The order of the tests is the rule: 403 with "VELK-SMS-BODY-INVALID" gives `forbidden`, not
// `body`. An absent status equals neither number, and an absent code matches no literal and ends
// as `generic`.
SmsError SmsError::fromStatusAndCode(std::optional<int> status, const std::optional<QString>& code) {
  if (status == 403) return SmsError(SmsSendProblem::forbidden);
  if (status == 429) return SmsError(SmsSendProblem::busy);
  const QString c = code.value_or(QString());
  if (c == u"VELK-SMS-NUMBER-INVALID") return SmsError(SmsSendProblem::number);
  if (c == u"VELK-SMS-FROM-NOT-OWNED" || c == u"VELK-SMS-NUMBER-DISABLED" || c == u"VELK-SMS-PROVIDER-DISABLED")
    return SmsError(SmsSendProblem::from);
  if (c == u"VELK-SMS-BODY-INVALID" || c == u"VELK-SMS-LINK-TEXT-TOO-LONG") return SmsError(SmsSendProblem::body);
  return SmsError(SmsSendProblem::generic);
}

QString smsErrorText(SmsSendProblem p) { return QStringLiteral("app.sms.err.") + memberName(p); }

bool smsBodyWithinLimit(const QString& text) {
  return !text.trimmed().isEmpty() && codePointCount(text) <= kSmsBodyLimit;
}

std::optional<QString> smsOwnLine(const QList<SmsMessage>& newestFirst) {
  // Only the first element is read, so a list in another order would give the line of an older
  // message.
  if (newestFirst.isEmpty()) return std::nullopt;
  const SmsMessage& m = newestFirst.first();
  return m.outbound() ? m.from : m.to;
}

}  // namespace tarn::inbox
