/*
 * Builds the JSON bodies of inbox requests, reads the reply of the delivery call, and turns
 * failures and server times into the forms that screens and paging need. The reply records get
 * their code from the macro lines, while the request bodies are written by hand. A failed action
 * travels as an InboxException; problemOf takes the InboxProblem out of it and problemTextKey
 * picks the banner text.
 */
#include "app/inbox/team/inbox_records.h"

#include "app/core/records/record_io.h"
#include "app/platform/async/handled_failure.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

namespace tarn::inbox {

TARN_RECORD_DEFINE(InboxRoute)
TARN_RECORD_DEFINE(InboxConversation)
TARN_RECORD_DEFINE(InboxAttachment)
TARN_RECORD_DEFINE(InboxMessage)
TARN_RECORD_DEFINE(QuickReply)
TARN_RECORD_DEFINE(InboxMediaCapabilities)
TARN_RECORD_DEFINE(InboxTyping)
TARN_RECORD_DEFINE(MessageTemplate)
TARN_RECORD_DEFINE(InboxConversationPage)
TARN_RECORD_DEFINE(InboxMessagePage)
TARN_RECORD_DEFINE(QuickReplyList)
TARN_RECORD_DEFINE(MessageTemplateList)

QString InboxConversation::title() const {
  if (!contactName.isEmpty()) return contactName;
  return contactHandle.value_or(QString());
}

// The formats are compared exactly, in upper case. An image header with headerParameter false
// needs no file, nor does a TEXT header with a parameter.
bool MessageTemplate::needsFile() const {
  const QString f = headerFormat.value_or(QString());
  return headerParameter && (f == u"IMAGE" || f == u"VIDEO" || f == u"DOCUMENT");
}

namespace {
// Keeps unset and empty apart: an unset value becomes null, an empty string stays "".
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
}  // namespace

QJsonObject TemplateSendRequest::toJson() const {
  QJsonArray buttons;
  for (const TemplateButtonParameter& b : buttonParameters)
    buttons.append(QJsonObject{{QStringLiteral("index"), b.index}, {QStringLiteral("value"), b.value}});
  QJsonValue file(QJsonValue::Null);
  if (headerFile)
    file = QJsonObject{{QStringLiteral("content_type"), QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("data_base64"), QString::fromLatin1(headerFile->bytes.toBase64())},
                       {QStringLiteral("file_name"), headerFile->fileName}};
  return QJsonObject{{QStringLiteral("button_parameters"), buttons},
                     {QStringLiteral("header_document"), orNull(headerDocument)},
                     {QStringLiteral("header_file"), file},
                     {QStringLiteral("header_image"), orNull(headerImage)},
                     {QStringLiteral("header_text"), orNull(headerText)},
                     {QStringLiteral("header_video"), orNull(headerVideo)},
                     {QStringLiteral("language"), language},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("parameters"), QJsonArray::fromStringList(parameters)}};
}

QJsonObject InboxSendRequest::toJson() const {
  return QJsonObject{{QStringLiteral("body"), orNull(body)},
                     {QStringLiteral("template"), templ ? QJsonValue(templ->toJson()) : QJsonValue(QJsonValue::Null)}};
}

QJsonObject assignRequest(const QString& userId) { return QJsonObject{{QStringLiteral("user_id"), userId}}; }

QJsonObject transferRequest(const InboxRoute& route) {
  return QJsonObject{{QStringLiteral("route"), QJsonObject{{QStringLiteral("kind"), route.kind},
                                                           {QStringLiteral("target_id"), orNull(route.targetId)}}}};
}

// A guarded read fails with an ApiFailure, not an InboxException, so it comes out as generic even
// when the server answered 403.
InboxProblem problemOf(const std::exception_ptr& error) {
  const auto* e = platform::errorAs<InboxException>(error);
  return e ? e->problem : InboxProblem::generic;
}

QString memberName(InboxProblem p) {
  switch (p) {
    case InboxProblem::conflict:
      return QStringLiteral("conflict");
    case InboxProblem::forbidden:
      return QStringLiteral("forbidden");
    case InboxProblem::busy:
      return QStringLiteral("busy");
    case InboxProblem::file:
      return QStringLiteral("file");
    case InboxProblem::notRetryable:
      return QStringLiteral("notRetryable");
    case InboxProblem::noLine:
      return QStringLiteral("noLine");
    // There is no default label, so a compiler that checks enum switches can point out a new
    // enumerator; without a case of its own it ends as generic.
    case InboxProblem::generic:
      break;
  }
  return QStringLiteral("generic");
}

QString problemTextKey(InboxProblem p) {
  switch (p) {
    case InboxProblem::conflict:
      return QStringLiteral("app.inbox.err.conflict");
    case InboxProblem::forbidden:
      return QStringLiteral("app.inbox.err.forbidden");
    case InboxProblem::busy:
      return QStringLiteral("app.inbox.err.busy");
    case InboxProblem::file:
      return QStringLiteral("app.inbox.err.file");
    case InboxProblem::notRetryable:
      return QStringLiteral("app.inbox.err.not_retryable");
    case InboxProblem::noLine:
      return QStringLiteral("app.inbox_delivery.err_no_line");
    case InboxProblem::generic:
      break;
  }
  return QStringLiteral("app.inbox.err.generic");
}

// Lenient, unlike the strict records: masked is true only for a JSON true, not for 1 or "true",
// and an empty or non-string pin counts as unset, so {} gives false and no pin.
DeliveryCallResult DeliveryCallResult::fromJson(const QJsonObject& o) {
  DeliveryCallResult r;
  r.masked = o.value(QStringLiteral("masked")) == QJsonValue(true);
  const QJsonValue pin = o.value(QStringLiteral("pin"));
  if (pin.isString() && !pin.toString().isEmpty()) r.pin = pin.toString();
  return r;
}

QString cursorTime(const ServerTime& t) {
  // The fraction is read from the server's text because QDateTime holds milliseconds only and
  // would lose the last three digits of .123456.
  static const QRegularExpression fraction(QStringLiteral(R"(T\d{2}:\d{2}:\d{2}\.(\d+))"));
  const QRegularExpressionMatch m = fraction.match(t.text());
  // Cut to six digits, then padded to three: .5 becomes 500, no fraction becomes 000.
  QString digits = m.hasMatch() ? m.captured(1).left(6) : QString();
  while (digits.size() < 3) digits += u'0';
  // 120000 shrinks to 120, while 123400 stays whole.
  if (digits.size() > 3 && digits.mid(3).toInt() == 0) digits.truncate(3);
  const QDateTime utc = t.dateTime().toUTC();
  // An offset has no fraction of a second, so the digits go back unchanged: 10:15:30.5 at +02:00
  // gives 08:15:30.500Z.
  return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + digits + u'Z';
}

qsizetype codePointCount(const QString& text) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A letter and one surrogate pair have size 3 and count 2. The bound check keeps a lone high
    // surrogate at the end from reading past the text; it counts as one.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

}  // namespace tarn::inbox
