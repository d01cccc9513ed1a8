/*
 * Reads and writes directory people as JSON and narrows them to rows of the colleague list. A
 * person is decoded first; fromPerson then either makes a row or drops the person for want of an
 * extension.
 */
#include "app/core/directory/directory_records.h"

#include "app/core/records/record_io.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QJsonValue>

namespace tarn::contacts {

// The person's id (when it could be read) names the bad entry in the error.
DirectoryPerson DirectoryPerson::fromJson(const QJsonObject& o) {
  // A missing key gives an undefined value, not a string, so the error then falls back to the
  // label without an id.
  const QJsonValue id = o.value(QStringLiteral("user_id"));
  return core::records::read<DirectoryPerson>(o, id.isString()
                                                     ? QStringLiteral("directory person \"%1\"").arg(id.toString())
                                                     : QStringLiteral("directory person"));
}

QJsonObject DirectoryPerson::toJson() const { return core::records::write(*this); }

QString DirectoryPerson::toString() const {
  return types::TextForm(u"DirectoryPerson")
      .add(userId)
      .add(QString(firstName + u' ' + lastName).trimmed())
      .addOptional(u"ext ", extension)
      .str();
}

std::optional<DirectoryEntry> DirectoryEntry::fromPerson(const DirectoryPerson& person) {
  if (!person.extension || person.extension->isEmpty()) return std::nullopt;
  // The values are matched by position with the fields of TARN_DIRECTORY_ENTRY. Several neighbours
  // are plain texts, so a swapped pair would still compile and put the wrong text in a field.
  return DirectoryEntry{person.departmentName.value_or(QString()),
                        person.userId,
                        QString(person.firstName + u' ' + person.lastName).trimmed(),
                        *person.extension,
                        person.jobTitle,
                        person.mobile,
                        person.hasAvatar};
}

QString DirectoryEntry::toString() const {
  return types::TextForm(u"DirectoryEntry").add(userId).add(name).add(u"ext ", extension).str();
}

}  // namespace tarn::contacts
