#include "app/contacts/directory_records.h"

#include "app/core/http/json_fields.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QJsonValue>

namespace tarn::contacts {

namespace json = core::json;
using json::orNull;

namespace {

// The person's id (when it could be read) names the bad entry in the error.
json::Fields fieldsOf(const QJsonObject& o) {
  const QJsonValue id = o.value(QStringLiteral("user_id"));
  return json::Fields(o, id.isString() ? QStringLiteral("directory person \"%1\"").arg(id.toString())
                                       : QStringLiteral("directory person"));
}

}  // namespace

DirectoryPerson DirectoryPerson::fromJson(const QJsonObject& o) {
  const json::Fields f = fieldsOf(o);
  DirectoryPerson p;
  p.userId = f.text("user_id");
  p.firstName = f.text("first_name");
  p.lastName = f.text("last_name");
  p.jobTitle = f.text("job_title");
  p.hasAvatar = f.boolean("has_avatar");
  p.departmentId = f.optionalText("department_id");
  p.departmentName = f.optionalText("department_name");
  p.extension = f.optionalText("extension");
  p.mobile = f.optionalText("mobile");
  return p;
}

QJsonObject DirectoryPerson::toJson() const {
  return QJsonObject{{QStringLiteral("department_id"), orNull(departmentId)},
                     {QStringLiteral("department_name"), orNull(departmentName)},
                     {QStringLiteral("extension"), orNull(extension)},
                     {QStringLiteral("first_name"), firstName},
                     {QStringLiteral("has_avatar"), hasAvatar},
                     {QStringLiteral("job_title"), jobTitle},
                     {QStringLiteral("last_name"), lastName},
                     {QStringLiteral("mobile"), orNull(mobile)},
                     {QStringLiteral("user_id"), userId}};
}

QString DirectoryPerson::toString() const {
  return types::TextForm(u"DirectoryPerson")
      .add(userId)
      .add(QString(firstName + u' ' + lastName).trimmed())
      .addOptional(u"ext ", extension)
      .str();
}

std::optional<DirectoryEntry> DirectoryEntry::fromPerson(const DirectoryPerson& person) {
  if (!person.extension || person.extension->isEmpty()) return std::nullopt;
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
