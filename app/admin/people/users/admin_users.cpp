/*
 * Loads the console's user list and carries out its changes. Reading goes page by page: users
 * first, then extensions, which joinUserRows links by user id before sorting by display name.
 * Writing goes through small guarded calls, and createUserFlow chains several steps, with the new
 * user's id feeding the later ones. The providers wrap the reads for the page states, which
 * invalidate adminUserRowsProvider after a change so that the rows are read again. The remaining
 * functions are plain checks and choices on values already loaded.
 */
#include "app/admin/people/users/admin_users.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/directory/routing_lists.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>

namespace tarn::admin {

TARN_RECORD_DEFINE(RoleRecord)

UserRow userRowOf(const contacts::AdminUser& u, std::optional<QString> extensionId,
                  std::optional<QString> extensionNumber) {
  // Any status other than "active", known or not, makes the row inactive.
  return {u.id,
          u.email,
          u.firstName,
          u.lastName,
          u.status == u"active",
          u.hasPassword,
          u.version,
          u.departmentId,
          std::move(extensionId),
          std::move(extensionNumber)};
}

QString userDisplayName(const UserRow& row) {
  // Trimming also drops the joining space when one name is missing: "" and "Lee" give "Lee".
  const QString name = (row.firstName + u' ' + row.lastName).trimmed();
  return name.isEmpty() ? row.email : name;
}

void sortUserRows(QList<UserRow>& rows) {
  // Stable, so users with equal names keep their incoming order.
  std::stable_sort(rows.begin(), rows.end(), [](const UserRow& a, const UserRow& b) {
    return userDisplayName(a).toLower() < userDisplayName(b).toLower();
  });
}

QList<UserRow> joinUserRows(const QList<contacts::AdminUser>& users, const QList<LinkedExtension>& extensions) {
  // Holds pointers into extensions, so that list must stay unchanged until the rows are built.
  // insert replaces an earlier entry, which is why the last extension of a user wins.
  QHash<QString, const LinkedExtension*> byUser;
  for (const LinkedExtension& e : extensions)
    if (e.userId) byUser.insert(*e.userId, &e);
  QList<UserRow> rows;
  rows.reserve(users.size());
  for (const contacts::AdminUser& u : users) {
    const LinkedExtension* e = byUser.value(u.id);
    rows.append(e ? userRowOf(u, e->id, e->number) : userRowOf(u));
  }
  sortUserRows(rows);
  return rows;
}

// The two reads weigh differently: a failed user read ends the whole load with an error, while a
// failed extension read only costs the extension fields.
QCoro::Task<UserRows> loadUserRows(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<UserRows> guarded = core::guardAdminCall<UserRows>([api]() -> QCoro::Task<UserRows> {
    UserRows out;
    // collectPages writes the flag through the pointer while it reads, so it has its final value
    // only after the await.
    bool usersCut = false;
    QCoro::Task<QList<contacts::AdminUser>> readingUsers = core::collectPages<contacts::AdminUser>(
        [api](std::optional<QString> cursor) {
          return api->group<contacts::UsersApi>().listUsers(std::move(cursor), std::nullopt, kAdminPageSize);
        },
        kAdminPageCap, &usersCut);
    const QList<contacts::AdminUser> users = co_await std::move(readingUsers);
    QList<LinkedExtension> extensions;
    bool extensionsCut = false;
    // Unread, the rows show without extensions.
    auto attempt = platform::valueOr(
        [&]() -> QCoro::Task<std::optional<core::ExtensionPages>> {
          QCoro::Task<core::ExtensionPages> readingExtensions = core::loadExtensionPages(api);
          co_return co_await std::move(readingExtensions);
        },
        std::optional<core::ExtensionPages>(), "admin.users", "the rows show without extensions");
    // Empty when the extension read failed. extensionsCut then stays false, so incomplete reports
    // a cap reached and not a failed read.
    const std::optional<core::ExtensionPages> pages = co_await std::move(attempt);
    if (pages) {
      for (const core::ExtensionRecord& e : pages->items) extensions.append({e.id, e.number, e.userId});
      extensionsCut = pages->incomplete;
    }
    out.rows = joinUserRows(users, extensions);
    out.incomplete = usersCut || extensionsCut;
    co_return out;
  });
  co_return co_await std::move(guarded);
}

// Picks the most common number length, then the number after the highest one of that length. With
// 100, 101, 205 and 3000 in use, length 3 wins by three to one and the result is 206.
QString suggestExtensionNumber(const QStringList& usedList) {
  // Duplicates go first, so a number listed twice does not count twice towards its length; the
  // order is kept because it settles ties.
  QStringList used;
  QSet<QString> seen;
  for (const QString& n : usedList)
    if (!seen.contains(n)) {
      seen.insert(n);
      used.append(n);
    }
  // Numbers outside two to six digits do not influence the length, but they stay in seen and so
  // are not suggested.
  static const QRegularExpression usual(QStringLiteral("^[0-9]{2,6}$"));
  QStringList kept;
  for (const QString& n : used)
    if (usual.match(n).hasMatch()) kept.append(n);
  // "100" is free here: had it been in use, it would have matched the pattern.
  if (kept.isEmpty()) return QStringLiteral("100");
  // The most frequent length; on a tie, the one met first.
  QList<QPair<qsizetype, int>> counts;
  for (const QString& n : kept) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == n.size(); });
    if (it == counts.end())
      counts.append({n.size(), 1});
    else
      ++it->second;
  }
  qsizetype length = counts.first().first;
  int best = counts.first().second;
  for (const auto& c : counts)
    if (c.second > best) {
      best = c.second;
      length = c.first;
    }
  QList<qint64> values;
  for (const QString& n : kept)
    if (n.size() == length) values.append(n.toLongLong());
  std::sort(values.begin(), values.end());
  qint64 candidate = values.last() + 1;
  while (seen.contains(QString::number(candidate))) ++candidate;
  // The next number may have grown a digit: with 100 and 999 in use the candidate is 1000, so the
  // gaps from the lowest number up are tried and 101 is returned.
  if (QString::number(candidate).size() <= length) return QString::number(candidate);
  for (qint64 v = values.first(); v < values.last(); ++v)
    if (!seen.contains(QString::number(v))) return QString::number(v);
  // No gap below the highest number, so the longer number is accepted: 998 and 999 give 1000.
  return QString::number(candidate);
}

// Reads a single page and follows no cursor, so roles past the limit do not reach the role
// choices.
QCoro::Task<core::CursorPage<RoleRecord>> RolesApi::list() const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("roles")),
                                                         {{QStringLiteral("limit"), QStringLiteral("200")}}));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<RoleRecord>::fromJson(reply.data);
}

// The keys come without the "app.admin." prefix, which AdminAddUserState::save adds. An empty
// extension passes because it is optional; an empty e-mail fails the pattern.
AddUserChecks checkAddUser(const QString& email, const QString& extension) {
  static const QRegularExpression mail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,16}$"));
  AddUserChecks c;
  if (!mail.match(email.trimmed()).hasMatch()) c.emailError = QStringLiteral("add_email_invalid");
  const QString number = extension.trimmed();
  if (!number.isEmpty() && !digits.match(number).hasMatch()) c.extensionError = QStringLiteral("add_extension_invalid");
  return c;
}

namespace {
// Reduces the failure to its code, which saveTask later turns back into a message key.
QString codeOf(std::exception_ptr thrown) { return core::toApiError(thrown).code; }
}  // namespace

// Only a failure to create the user throws. From then on the account exists, so each later failure
// is stored under its step and the flow goes on; throwing would hide the new user from the caller.
QCoro::Task<AddUserResult> createUserFlow(std::shared_ptr<core::ApiClient> api, AddUserRequest request) {
  contacts::NewUserBody body;
  body.departmentId = request.departmentId;
  body.email = request.email.trimmed();
  body.firstName = request.firstName.trimmed();
  body.lastName = request.lastName.trimmed();
  QCoro::Task<contacts::AdminUser> creating = core::guardAdminCall<contacts::AdminUser>(
      [api, body]() { return api->group<contacts::UsersApi>().createUser(body); });
  const contacts::AdminUser user = co_await std::move(creating);
  AddUserResult result;
  if (request.roleId) {
    auto attempt = platform::outcomeOf([&] {
      return api->group<contacts::UsersApi>().assignRole(
          user.id, contacts::RoleAssignmentBody{request.departmentId, request.roleId});
    });
    const platform::Outcome<contacts::RoleAssignment> assigned = co_await std::move(attempt);
    if (!assigned) result.failures.insert(QStringLiteral("role"), codeOf(assigned.failure()));
  }
  std::optional<core::ExtensionRecord> extension;
  // A missing number and one of spaces alone both mean that no extension is created.
  const QString number = request.extensionNumber.value_or(QString()).trimmed();
  if (!number.isEmpty()) {
    core::NewExtensionBody e;
    e.number = number;
    e.userId = user.id;
    // Captures e by reference, so the await has to stay inside this block.
    auto attempt2 = platform::outcomeOf([&] { return core::extensionsApi(*api).create(e); });
    platform::Outcome<core::ExtensionRecord> created = co_await std::move(attempt2);
    if (created)
      extension = std::move(created).value();
    else
      result.failures.insert(QStringLiteral("extension"), codeOf(created.failure()));
  }
  // Sent even when the role or extension step failed.
  if (request.sendMail) {
    auto attempt3 = platform::outcomeOf([&] { return api->group<contacts::UsersApi>().sendInvitation(user.id); });
    const platform::Outcome<contacts::InvitationReply> invited = co_await std::move(attempt3);
    if (!invited) result.failures.insert(QStringLiteral("mail"), codeOf(invited.failure()));
  }
  result.row = extension ? userRowOf(user, extension->id, extension->number) : userRowOf(user);
  co_return result;
}

// nullopt stands for a company-wide grant and for no grant at all, so a caller that must tell them
// apart has to test the permission itself.
std::optional<QStringList> usersWriteDepartments(const types::PermissionState& state) {
  const auto it = state.scopes.find(QStringLiteral("users:write"));
  if (it == state.scopes.end() || !it->second) return std::nullopt;
  QStringList out(it->second->begin(), it->second->end());
  // AdminAddUserState turns list positions from the form into ids, so each call must give the same
  // order.
  out.sort();
  return out;
}

QCoro::Task<UserRow> setUserActive(std::shared_ptr<core::ApiClient> api, UserRow row, bool active) {
  QCoro::Task<UserRow> guarded = core::guardAdminCall<UserRow>([api, row, active]() -> QCoro::Task<UserRow> {
    contacts::UserPatch patch;
    patch.status = active ? QStringLiteral("active") : QStringLiteral("disabled");
    QCoro::Task<contacts::AdminUser> updating =
        api->group<contacts::UsersApi>().updateUser(row.id, core::versionTag(row.version), patch);
    const contacts::AdminUser user = co_await std::move(updating);
    // userRowOf reads no extension from the user, so those fields come from the old row; without
    // them the row would lose its number.
    co_return userRowOf(user, row.extensionId, row.extensionNumber);
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> unlockUser(std::shared_ptr<core::ApiClient> api, QString id) {
  QCoro::Task<void> guarded =
      core::guardAdminCall<void>([api, id]() { return api->group<contacts::UsersApi>().unlockUser(id); });
  co_await std::move(guarded);
}

QCoro::Task<void> sendPasswordReset(std::shared_ptr<core::ApiClient> api, QString id) {
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, id]() -> QCoro::Task<void> {
    QCoro::Task<contacts::InvitationReply> sending = api->group<contacts::UsersApi>().sendPasswordResetEmail(id);
    co_await std::move(sending);
  });
  co_await std::move(guarded);
}

QCoro::Task<void> sendInvitation(std::shared_ptr<core::ApiClient> api, QString id) {
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, id]() -> QCoro::Task<void> {
    QCoro::Task<contacts::InvitationReply> sending = api->group<contacts::UsersApi>().sendInvitation(id);
    co_await std::move(sending);
  });
  co_await std::move(guarded);
}

const platform::FutureProvider<UserRows> adminUserRowsProvider(QStringLiteral("adminUserRowsProvider"),
                                                               [](platform::Ref& ref) -> QCoro::Task<UserRows> {
                                                                 std::shared_ptr<core::ApiClient> api =
                                                                     ref.watch(core::apiClientProvider);
                                                                 if (!api) throw core::ApiError::blankForm();
                                                                 QCoro::Task<UserRows> loading = loadUserRows(api);
                                                                 co_return co_await std::move(loading);
                                                               });

const platform::FutureProvider<QList<RoleOption>> roleOptionsProvider(
    QStringLiteral("roleOptionsProvider"), [](platform::Ref& ref) -> QCoro::Task<QList<RoleOption>> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      if (!api) throw core::ApiError::blankForm();
      QCoro::Task<QList<RoleOption>> guarded =
          core::guardAdminCall<QList<RoleOption>>([api]() -> QCoro::Task<QList<RoleOption>> {
            QCoro::Task<core::CursorPage<RoleRecord>> listing = api->group<RolesApi>().list();
            const core::CursorPage<RoleRecord> page = co_await std::move(listing);
            QList<RoleOption> out;
            // Keeps each role, "user" included; the add form filters that one out.
            for (const RoleRecord& r : page.items) out.append({r.id, r.key, r.name});
            co_return out;
          });
      co_return co_await std::move(guarded);
    });

const platform::FutureProvider<contacts::DepartmentNames> adminDepartmentNamesProvider(
    QStringLiteral("adminDepartmentNamesProvider"), [](platform::Ref& ref) -> QCoro::Task<contacts::DepartmentNames> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      if (!api) throw core::ApiError::blankForm();
      QCoro::Task<contacts::DepartmentNames> guarded =
          core::guardAdminCall<contacts::DepartmentNames>([api]() { return contacts::loadDepartmentNames(*api); });
      co_return co_await std::move(guarded);
    });

}  // namespace tarn::admin
