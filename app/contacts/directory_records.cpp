#include "app/contacts/directory_records.h"

#include "app/types/enums/text_form.h"

#include <QtCore/QJsonValue>

namespace tarn::contacts {

using core::DecodeError;

namespace {

// The person's id (when it could be read) names the bad entry in the error.
[[noreturn]] void fail(const QJsonObject& o, QLatin1String key, const char* problem) {
  const QJsonValue id = o.value(QStringLiteral("user_id"));
  const QString who = id.isString() ? QStringLiteral("directory person \"%1\"").arg(id.toString())
                                    : QStringLiteral("directory person");
  throw DecodeError(QStringLiteral("%1: \"%2\" %3").arg(who, key, QLatin1String(problem)).toStdString());
}

QString requiredText(const QJsonObject& o, QLatin1String key) {
  const QJsonValue v = o.value(key);
  if (!v.isString()) fail(o, key, v.isUndefined() ? "is missing" : "is not text");
  return v.toString();
}

std::optional<QString> optionalText(const QJsonObject& o, QLatin1String key) {
  const QJsonValue v = o.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) fail(o, key, "is not text");
  return v.toString();
}

QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

}  // namespace

DirectoryPerson DirectoryPerson::fromJson(const QJsonObject& o) {
  DirectoryPerson p;
  p.userId = requiredText(o, QLatin1String("user_id"));
  p.firstName = requiredText(o, QLatin1String("first_name"));
  p.lastName = requiredText(o, QLatin1String("last_name"));
  p.jobTitle = requiredText(o, QLatin1String("job_title"));
  const QJsonValue avatar = o.value(QLatin1String("has_avatar"));
  if (!avatar.isBool()) fail(o, QLatin1String("has_avatar"), avatar.isUndefined() ? "is missing" : "is not a boolean");
  p.hasAvatar = avatar.toBool();
  p.departmentId = optionalText(o, QLatin1String("department_id"));
  p.departmentName = optionalText(o, QLatin1String("department_name"));
  p.extension = optionalText(o, QLatin1String("extension"));
  p.mobile = optionalText(o, QLatin1String("mobile"));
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
