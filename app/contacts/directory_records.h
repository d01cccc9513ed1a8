#pragma once
// Records of the colleague directory.
//
// DirectoryPerson: one colleague as GET /api/v1/directory/people sends it. user_id, first_name,
//   last_name, job_title (texts; names may be empty) and has_avatar (boolean) are required;
//   department_id, department_name, extension and mobile are optional texts (absent or null).
//   A missing required key or a value of another JSON type throws DecodeError, which fails the
//   whole page: a page is never kept with some of its people quietly missing. toJson writes all
//   nine keys, nulls included.
// DirectoryPage: the cursor page of DirectoryPerson.
// DirectoryEntry: one row of the colleague list, made only for people with an extension. Other
//   areas call the same row an extension colleague or a chat person.

#include "app/core/http/cursor_page.h"
#include "app/types/enums/value_record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>
#include <tuple>

namespace tarn::contacts {

struct DirectoryPerson {
  QString userId;
  QString firstName;
  QString lastName;
  QString jobTitle;
  bool hasAvatar = false;
  std::optional<QString> departmentId;
  std::optional<QString> departmentName;
  std::optional<QString> extension;
  std::optional<QString> mobile;

  static DirectoryPerson fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  QString toString() const;
  auto fields() const {
    return std::tie(userId, firstName, lastName, jobTitle, hasAvatar, departmentId, departmentName, extension, mobile);
  }
  TARN_VALUE_RECORD(DirectoryPerson)
};

using DirectoryPage = core::CursorPage<DirectoryPerson>;

struct DirectoryEntry {
  QString department;  // "" when the person has no department name
  QString userId;
  QString name;       // first and last name joined by a blank, trimmed
  QString extension;  // never empty
  QString jobTitle;
  std::optional<QString> mobile;
  bool hasAvatar = false;

  // None when the person's extension is absent or empty.
  static std::optional<DirectoryEntry> fromPerson(const DirectoryPerson& person);
  QString toString() const;
  auto fields() const { return std::tie(department, userId, name, extension, jobTitle, mobile, hasAvatar); }
  TARN_VALUE_RECORD(DirectoryEntry)
};

}  // namespace tarn::contacts
