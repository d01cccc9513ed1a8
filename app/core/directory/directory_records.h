#pragma once
// Records of the colleague directory.
//
// DirectoryPerson: one colleague as GET /api/v1/directory/people sends it. user_id, first_name,
//   last_name, job_title (texts; names may be empty) and has_avatar (boolean) are required;
//   department_id, department_name, extension and mobile are optional texts (absent or null).
//   A missing required key or a value of another JSON type throws DecodeError, which fails the
//   whole page: a page is never kept with some of its people quietly missing. toJson leaves out
//   the optional keys that are none.
// DirectoryPage: the cursor page of DirectoryPerson.
// DirectoryEntry: one row of the colleague list, made only for people with an extension. Other
//   areas call the same row an extension colleague or a chat person.

#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::contacts {

#define TARN_DIRECTORY_PERSON(F)                               \
  F(QString, userId, "user_id")                                \
  F(QString, firstName, "first_name")                          \
  F(QString, lastName, "last_name")                            \
  F(QString, jobTitle, "job_title")                            \
  F(bool, hasAvatar, "has_avatar")                             \
  F(std::optional<QString>, departmentId, "department_id")     \
  F(std::optional<QString>, departmentName, "department_name") \
  F(std::optional<QString>, extension, "extension")            \
  F(std::optional<QString>, mobile, "mobile")

struct DirectoryPerson {
  TARN_RECORD(DirectoryPerson, TARN_DIRECTORY_PERSON)
  TARN_RECORD_JSON(DirectoryPerson)
};

using DirectoryPage = core::CursorPage<DirectoryPerson>;

// department: "" when the person has no department name; name: first and last name joined by a
// blank, trimmed; extension: never empty.
#define TARN_DIRECTORY_ENTRY(F)               \
  F(QString, department, "department")        \
  F(QString, userId, "user_id")               \
  F(QString, name, "name")                    \
  F(QString, extension, "extension")          \
  F(QString, jobTitle, "job_title")           \
  F(std::optional<QString>, mobile, "mobile") \
  F(bool, hasAvatar, "has_avatar")

struct DirectoryEntry {
  TARN_RECORD(DirectoryEntry, TARN_DIRECTORY_ENTRY)
  // None when the person's extension is absent or empty.
  static std::optional<DirectoryEntry> fromPerson(const DirectoryPerson& person);
};

}  // namespace tarn::contacts
