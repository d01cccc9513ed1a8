#pragma once
// The console's users: rows joining users with their extensions, the role choices, the new
// number suggestion, the add-user checks and the creation flow.
//   loadUserRows        users (200 a page, at most ten pages) joined with the extensions (the
//                       same paging; a failure there counts as none); `incomplete` when a list
//                       stopped at its cap with more to come
//   createUserFlow      the user, then each on its own: role, extension, invitation mail
//   RolesApi            GET /api/v1/roles ?limit=200
// Every call runs inside guardAdminCall: callers see ApiError only.
// Threading: event loop only.

#include "app/core/directory/users_api.h"
#include "app/core/http/api_client.h"
#include "app/core/state/permission_state.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::admin {

inline constexpr int kAdminPageSize = 200;
inline constexpr int kAdminPageCap = 10;

struct UserRow {
  QString id;
  QString email;
  QString firstName;
  QString lastName;
  bool active = false;
  bool hasPassword = false;
  qint64 version = 0;
  std::optional<QString> departmentId;
  std::optional<QString> extensionId;
  std::optional<QString> extensionNumber;
  bool operator==(const UserRow&) const = default;
};

struct UserRows {
  QList<UserRow> rows;
  bool incomplete = false;  // a list stopped at its ten-page cap
  bool operator==(const UserRows&) const = default;
};

UserRow userRowOf(const contacts::AdminUser& user, std::optional<QString> extensionId = std::nullopt,
                  std::optional<QString> extensionNumber = std::nullopt);
// First and last name, trimmed; the e-mail when that is empty.
QString userDisplayName(const UserRow& row);
// By display name in lower case, by character code.
void sortUserRows(QList<UserRow>& rows);
// Links extensions (in list order; a later one of the same user wins) to the users, sorted.
struct LinkedExtension {
  QString id;
  QString number;
  std::optional<QString> userId;
};
QList<UserRow> joinUserRows(const QList<contacts::AdminUser>& users, const QList<LinkedExtension>& extensions);

QCoro::Task<UserRows> loadUserRows(std::shared_ptr<core::ApiClient> api);

// A free extension number from the numbers in use.
QString suggestExtensionNumber(const QStringList& used);

#define TARN_ROLE_RECORD(F)                  \
  F(QDateTime, createdAt, "created_at")      \
  F(QString, description, "description")     \
  F(QString, id, "id")                       \
  F(bool, isBuiltin, "is_builtin")           \
  F(QString, key, "key")                     \
  F(QString, name, "name")                   \
  F(QStringList, permissions, "permissions") \
  F(QDateTime, updatedAt, "updated_at")      \
  F(qint64, version, "version")
struct RoleRecord {
  TARN_RECORD(RoleRecord, TARN_ROLE_RECORD)
  TARN_RECORD_JSON(RoleRecord)
};

class RolesApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<core::CursorPage<RoleRecord>> list() const;
};

struct RoleOption {
  QString id;
  QString key;
  QString name;
  bool operator==(const RoleOption&) const = default;
};

// The add-user form's input checks: the field error keys ("" when fine).
struct AddUserChecks {
  QString emailError;
  QString extensionError;
  bool ok() const { return emailError.isEmpty() && extensionError.isEmpty(); }
};
AddUserChecks checkAddUser(const QString& email, const QString& extension);

struct AddUserRequest {
  QString email;
  QString firstName;
  QString lastName;
  std::optional<QString> roleId;
  std::optional<QString> extensionNumber;
  std::optional<QString> departmentId;
  bool sendMail = true;
};
struct AddUserResult {
  UserRow row;
  QMap<QString, QString> failures;  // "role", "extension", "mail" -> the server's code
};
QCoro::Task<AddUserResult> createUserFlow(std::shared_ptr<core::ApiClient> api, AddUserRequest request);

// The departments under which the caller holds "users:write" (sorted); none company-wide.
std::optional<QStringList> usersWriteDepartments(const types::PermissionState& state);

// The users' row actions (each guarded).
QCoro::Task<UserRow> setUserActive(std::shared_ptr<core::ApiClient> api, UserRow row, bool active);
QCoro::Task<void> unlockUser(std::shared_ptr<core::ApiClient> api, QString id);
QCoro::Task<void> sendPasswordReset(std::shared_ptr<core::ApiClient> api, QString id);
QCoro::Task<void> sendInvitation(std::shared_ptr<core::ApiClient> api, QString id);

extern const platform::FutureProvider<UserRows> adminUserRowsProvider;
extern const platform::FutureProvider<QList<RoleOption>> roleOptionsProvider;
extern const platform::FutureProvider<contacts::DepartmentNames> adminDepartmentNamesProvider;

}  // namespace tarn::admin
