#pragma once
// UsersApi: the REST group of the company's users, kept in the account's ApiClient
// (`api.group<UsersApi>()`):
//   directoryPeople(...)   GET /api/v1/directory/people ?department_id &q &cursor &limit &sort
//                          &filter (one entry per element); keys without a value are left out
// and the console's user administration (ids go into paths as one encoded segment):
//   listUsers(cursor, sort, limit)    GET /api/v1/users                 -> CursorPage<AdminUser>
//   createUser(NewUserBody)           POST /api/v1/users                -> AdminUser
//   updateUser(id, ifMatch, UserPatch) PATCH /api/v1/users/{id}         -> AdminUser
//   unlockUser(id)                    POST /api/v1/users/{id}/unlock     (reply not read)
//   sendPasswordResetEmail(id)        POST /api/v1/users/{id}/password-reset-email -> InvitationReply
//   sendInvitation(id)                POST /api/v1/users/{id}/invitation -> InvitationReply
//   assignRole(id, RoleAssignmentBody) POST /api/v1/users/{id}/roles    -> RoleAssignment
// Write bodies carry every key, JSON null where unset.
// The reply is decoded as a DirectoryPage (DecodeError when it does not decode); HTTP failures
// reach the caller as the client's HttpException.

#include "app/core/directory/directory_records.h"
#include "app/core/http/api_client.h"

#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::contacts {

#define TARN_ADMIN_USER(F)                                         \
  F(QDateTime, createdAt, "created_at")                            \
  F(std::optional<QString>, departmentId, "department_id")         \
  F(QString, email, "email")                                       \
  F(QString, firstName, "first_name")                              \
  F(bool, hasAvatar, "has_avatar")                                 \
  F(bool, hasPassword, "has_password")                             \
  F(bool, hideFromDirectory, "hide_from_directory")                \
  F(QString, id, "id")                                             \
  F(QString, ivrSearchName, "ivr_search_name")                     \
  F(QString, jobTitle, "job_title")                                \
  F(QString, lastName, "last_name")                                \
  F(std::optional<QString>, locale, "locale")                      \
  F(QString, mobile, "mobile")                                     \
  F(std::optional<QString>, mobileVisibility, "mobile_visibility") \
  F(QString, status, "status")                                     \
  F(bool, totpEnabled, "totp_enabled")                             \
  F(QDateTime, updatedAt, "updated_at")                            \
  F(qint64, version, "version")
struct AdminUser {
  TARN_RECORD(AdminUser, TARN_ADMIN_USER)
  TARN_RECORD_JSON(AdminUser)
};

#define TARN_ROLE_ASSIGNMENT(F)                            \
  F(std::optional<QString>, departmentId, "department_id") \
  F(QString, id, "id")                                     \
  F(bool, roleBuiltin, "role_builtin")                     \
  F(QString, roleId, "role_id")                            \
  F(QString, roleKey, "role_key")                          \
  F(QString, roleName, "role_name")                        \
  F(QString, userId, "user_id")
struct RoleAssignment {
  TARN_RECORD(RoleAssignment, TARN_ROLE_ASSIGNMENT)
  TARN_RECORD_JSON(RoleAssignment)
};

#define TARN_INVITATION_REPLY(F)            \
  F(QDateTime, expiresAt, "expires_at")     \
  F(QString, invitationId, "invitation_id") \
  F(QString, sentVia, "sent_via")
struct InvitationReply {
  TARN_RECORD(InvitationReply, TARN_INVITATION_REPLY)
  TARN_RECORD_JSON(InvitationReply)
};

#define TARN_DEPARTMENT(F)                                    \
  F(QDateTime, createdAt, "created_at")                       \
  F(QString, id, "id")                                        \
  F(bool, isDefault, "is_default")                            \
  F(std::optional<QString>, mohPlaylistId, "moh_playlist_id") \
  F(std::optional<QString>, mohPromptId, "moh_prompt_id")     \
  F(QString, name, "name")                                    \
  F(std::optional<QString>, parentId, "parent_id")            \
  F(QDateTime, updatedAt, "updated_at")                       \
  F(qint64, userCount, "user_count")                          \
  F(qint64, version, "version")
struct Department {
  TARN_RECORD(Department, TARN_DEPARTMENT)
  TARN_RECORD_JSON(Department)
};
// Department id -> name.
using DepartmentNames = QHash<QString, QString>;

// GET /api/v1/departments ?limit=200 (first page only).
class DepartmentsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<core::CursorPage<Department>> list() const;
};
// The names of the first page of departments; a later item of the same id wins. Fails as the
// request fails.
QCoro::Task<DepartmentNames> loadDepartmentNames(core::ApiClient& api);

struct UserPatch {
  std::optional<QString> departmentId, email, firstName;
  std::optional<bool> hideFromDirectory;
  std::optional<QString> ivrSearchName, jobTitle, lastName, locale, mobile, mobileVisibility, status;
  QJsonObject toJson() const;
};

struct NewUserBody {
  std::optional<QString> departmentId;
  std::optional<QStringList> departmentIds;
  std::optional<QString> email, firstName;
  std::optional<bool> hideFromDirectory;
  std::optional<QString> ivrSearchName, jobTitle, lastName, locale, mobile, password, status;
  QJsonObject toJson() const;
};

struct RoleAssignmentBody {
  std::optional<QString> departmentId;
  std::optional<QString> roleId;
  QJsonObject toJson() const;
};

class UsersApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;

  QCoro::Task<DirectoryPage> directoryPeople(std::optional<QString> departmentId, std::optional<QString> q,
                                             std::optional<QString> cursor, std::optional<int> limit,
                                             std::optional<QString> sort, QStringList filter) const;

  QCoro::Task<core::CursorPage<AdminUser>> listUsers(std::optional<QString> cursor, std::optional<QString> sort,
                                                     int limit) const;
  QCoro::Task<AdminUser> createUser(NewUserBody body) const;
  QCoro::Task<AdminUser> updateUser(QString id, std::optional<QString> ifMatch, UserPatch patch) const;
  QCoro::Task<void> unlockUser(QString id) const;
  QCoro::Task<InvitationReply> sendPasswordResetEmail(QString id) const;
  QCoro::Task<InvitationReply> sendInvitation(QString id) const;
  QCoro::Task<RoleAssignment> assignRole(QString id, RoleAssignmentBody body) const;
};

}  // namespace tarn::contacts
