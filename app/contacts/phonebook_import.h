#pragma once
// What the phone-book import reads: the picked file's text and the server's report of the
// import. Pure functions on Qt Core (fuzzed on their own).

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::contacts {

// The answer of an import (a dry run or the real one).
struct PhonebookImportError {
  QString code;
  std::optional<QString> field;
  QString message;
  int row = 0;
  bool operator==(const PhonebookImportError&) const = default;
};
struct PhonebookImportReport {
  bool applied = false;
  int created = 0;
  bool dryRun = false;
  QList<PhonebookImportError> errors;
  bool errorsTruncated = false;
  int failed = 0;
  bool skipInvalid = false;
  int total = 0;
  int unchanged = 0;
  int updated = 0;
  bool valid = false;
  // Strict: every key must be there with its kind (numbers are truncated).
  static PhonebookImportReport fromJson(const QJsonObject& o);
  bool operator==(const PhonebookImportReport&) const = default;
};
// The text key of an error's reason ("app.phonebook_tools.err_" + a known code, else err_other).
QString importErrorReasonKey(const QString& code);

constexpr qsizetype kMaxCsvBytes = 16777216;
// UTF-8 text without a leading byte-order mark; none when too large or not UTF-8.
std::optional<QString> decodeCsvBytes(const QByteArray& bytes);
bool isCsvFileName(const QString& name);

}  // namespace tarn::contacts
