/*
 * Turns two untrusted inputs of the CSV import into checked values: the picked file's bytes into
 * text, and the server's JSON report into a struct. The report reader is all or nothing: the small
 * typed getters throw core::DecodeError at the first bad key, so a caller gets a complete report
 * or none. A bad file is an ordinary outcome instead and comes back as an empty optional. Nothing
 * here keeps state between calls, apart from a constant list of codes.
 */
#include "app/contacts/phonebook_import.h"

#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStringDecoder>
#include <QtCore/QStringList>

#include <limits>
#include <string>

namespace tarn::contacts {

namespace {

// A missing key reads as an undefined QJsonValue, which fails each getter's kind test, so absent
// and wrong kind end in the same throw. The returned reference is the caller's own local: use it
// before that local ends.
const QJsonValue& requiredKey(const char* key, const QJsonValue& value, bool ok) {
  if (!ok) throw core::DecodeError(std::string("import report: \"") + key + "\" is missing or of the wrong kind");
  return value;
}
bool boolAt(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return requiredKey(key, v, v.isBool()).toBool();
}
// JSON numbers arrive as double: 2147483647 passes, 2147483648 throws, and 3.9 becomes 3.
int intAt(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  // A count past int is of the wrong kind too (its conversion would be undefined).
  const bool ok = v.isDouble() && v.toDouble() >= std::numeric_limits<int>::min() &&
                  v.toDouble() <= std::numeric_limits<int>::max();
  return static_cast<int>(requiredKey(key, v, ok).toDouble());
}
QString textAt(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return requiredKey(key, v, v.isString()).toString();
}

}  // namespace

PhonebookImportReport PhonebookImportReport::fromJson(const QJsonObject& o) {
  PhonebookImportReport r;
  r.applied = boolAt(o, "applied");
  r.created = intAt(o, "created");
  r.dryRun = boolAt(o, "dry_run");
  const QJsonValue errors = o.value(QStringLiteral("errors"));
  // An empty array is fine and means no errors; null or a missing key is refused.
  if (!errors.isArray()) throw core::DecodeError("import report: \"errors\" is missing");
  for (const QJsonValue& e : errors.toArray()) {
    if (!e.isObject()) throw core::DecodeError("import report: an error is not an object");
    const QJsonObject eo = e.toObject();
    PhonebookImportError err;
    err.code = textAt(eo, "code");
    // The one lenient key: absent, null or not a string leaves the field unset.
    if (eo.value(QStringLiteral("field")).isString()) err.field = eo.value(QStringLiteral("field")).toString();
    err.message = textAt(eo, "message");
    err.row = intAt(eo, "row");
    r.errors.append(err);
  }
  r.errorsTruncated = boolAt(o, "errors_truncated");
  r.failed = intAt(o, "failed");
  r.skipInvalid = boolAt(o, "skip_invalid");
  r.total = intAt(o, "total");
  r.unchanged = intAt(o, "unchanged");
  r.updated = intAt(o, "updated");
  r.valid = boolAt(o, "valid");
  return r;
}

// The match is exact and case-sensitive: "too_long" gives "app.phonebook_tools.err_too_long",
// while "Required" or an empty code gives the err_other key.
QString importErrorReasonKey(const QString& code) {
  static const QStringList known{QStringLiteral("required"),      QStringLiteral("too_long"),
                                 QStringLiteral("invalid_phone"), QStringLiteral("invalid_email"),
                                 QStringLiteral("invalid_text"),  QStringLiteral("no_name"),
                                 QStringLiteral("columns")};
  return QStringLiteral("app.phonebook_tools.err_") + (known.contains(code) ? code : QStringLiteral("other"));
}

std::optional<QString> decodeCsvBytes(const QByteArray& bytes) {
  if (bytes.size() > kMaxCsvBytes) return std::nullopt;
  // Stateless makes a character cut off at the end of the bytes an error, where a stateful decoder
  // would wait for its remaining bytes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion runs when the result is assigned to a QString, so hasError() has to be asked
  // after this line.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  // Every leading byte-order mark goes (some tools write one more than once), so the header's
  // first column is read by its name.
  qsizetype marks = 0;
  while (marks < text.size() && text.at(marks) == QChar(0xFEFF)) ++marks;
  text.remove(0, marks);
  return text;
}

// Judges the name alone, in either case: "List.CSV" passes, "list.csv.txt" does not.
bool isCsvFileName(const QString& name) { return name.toLower().endsWith(QStringLiteral(".csv")); }

}  // namespace tarn::contacts
