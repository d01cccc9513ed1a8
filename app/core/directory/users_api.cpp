/*
 * Performs user administration, directory search and department listing over the account's client.
 * Bodies become JSON with null for each unset member, paths and queries are composed, and replies
 * are decoded into records or pages. Single records are decoded from objectOf(reply), whereas
 * pages are decoded from reply.data directly. The calls are independent of each other and keep no
 * state; loadDepartmentNames builds on the department listing to give a lookup table from id to
 * name.
 */
#include "app/core/directory/users_api.h"

#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>

namespace tarn::contacts {

// The records declared in users_api.h get their JSON code here; DirectoryPage is not among them,
// as it comes from directory_records.h.
TARN_RECORD_DEFINE(AdminUser)
TARN_RECORD_DEFINE(RoleAssignment)
TARN_RECORD_DEFINE(InvitationReply)
TARN_RECORD_DEFINE(Department)

namespace {
// Overloads rather than one template, because a string list has to be converted to a QJsonArray
// first. In each, an unset value gives null, while a set but empty string or list gives "" or [].
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<QStringList>& v) {
  return v ? QJsonValue(QJsonArray::fromStringList(*v)) : QJsonValue(QJsonValue::Null);
}
core::ApiPath userPath(const QString& id) {
  core::ApiPath p(QStringLiteral("users"));
  // The return value of id() is dropped and p is returned, so this relies on id() appending to p
  // itself.
  p.id(id);
  return p;
}
}  // namespace

// An unset member and an empty string are different requests: jobTitle unset is written as null,
// jobTitle set to "" is written as "". A form should therefore set just the fields its user
// edited.
QJsonObject UserPatch::toJson() const {
  return QJsonObject{{QStringLiteral("department_id"), orNull(departmentId)},
                     {QStringLiteral("email"), orNull(email)},
                     {QStringLiteral("first_name"), orNull(firstName)},
                     {QStringLiteral("hide_from_directory"), orNull(hideFromDirectory)},
                     {QStringLiteral("ivr_search_name"), orNull(ivrSearchName)},
                     {QStringLiteral("job_title"), orNull(jobTitle)},
                     {QStringLiteral("last_name"), orNull(lastName)},
                     {QStringLiteral("locale"), orNull(locale)},
                     {QStringLiteral("mobile"), orNull(mobile)},
                     {QStringLiteral("mobile_visibility"), orNull(mobileVisibility)},
                     {QStringLiteral("status"), orNull(status)}};
}

// Differs from UserPatch in taking a password and a list of departments, and in having no
// mobile_visibility. Nothing is checked before sending, so a body without an email is still
// posted, with null under that key.
QJsonObject NewUserBody::toJson() const {
  return QJsonObject{{QStringLiteral("department_id"), orNull(departmentId)},
                     {QStringLiteral("department_ids"), orNull(departmentIds)},
                     {QStringLiteral("email"), orNull(email)},
                     {QStringLiteral("first_name"), orNull(firstName)},
                     {QStringLiteral("hide_from_directory"), orNull(hideFromDirectory)},
                     {QStringLiteral("ivr_search_name"), orNull(ivrSearchName)},
                     {QStringLiteral("job_title"), orNull(jobTitle)},
                     {QStringLiteral("last_name"), orNull(lastName)},
                     {QStringLiteral("locale"), orNull(locale)},
                     {QStringLiteral("mobile"), orNull(mobile)},
                     {QStringLiteral("password"), orNull(password)},
                     {QStringLiteral("status"), orNull(status)}};
}

// Both keys are written even when unset, so an assignment without a department sends
// "department_id": null.
QJsonObject RoleAssignmentBody::toJson() const {
  return QJsonObject{{QStringLiteral("department_id"), orNull(departmentId)},
                     {QStringLiteral("role_id"), orNull(roleId)}};
}

QCoro::Task<DirectoryPage> UsersApi::directoryPeople(std::optional<QString> departmentId, std::optional<QString> q,
                                                     std::optional<QString> cursor, std::optional<int> limit,
                                                     std::optional<QString> sort, QStringList filter) const {
  // Not const, because the filters are appended below. An unset argument leaves nullopt in its
  // pair, and a limit of 50 becomes the text "50".
  core::OptionalPairs query{{QStringLiteral("department_id"), departmentId},
                            {QStringLiteral("q"), q},
                            {QStringLiteral("cursor"), cursor},
                            {QStringLiteral("limit"), limit ? std::optional(QString::number(*limit)) : std::nullopt},
                            {QStringLiteral("sort"), sort}};
  // The query is a list of pairs, so one key can occur several times: a filter list of a and b
  // adds filter=a and then filter=b. A map would keep just the last one. An empty list adds
  // nothing.
  for (const QString& f : filter) query.append({QStringLiteral("filter"), f});
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("directory/people")), query);
  // request is moved into send and must not be read afterwards.
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return DirectoryPage::fromJson(reply.data);
}

QCoro::Task<core::CursorPage<AdminUser>> UsersApi::listUsers(std::optional<QString> cursor, std::optional<QString> sort,
                                                             int limit) const {
  // Here limit is a plain int, so unlike in directoryPeople it is sent on every call. The first
  // page is asked for with an unset cursor; for later pages the caller passes the cursor it got.
  const core::OptionalPairs query{{QStringLiteral("cursor"), cursor},
                                  {QStringLiteral("sort"), sort},
                                  {QStringLiteral("limit"), QString::number(limit)}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("users")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<AdminUser>::fromJson(reply.data);
}

QCoro::Task<AdminUser> UsersApi::createUser(NewUserBody body) const {
  // The {} stands for an empty query and keeps the body in its place as compose's fourth argument.
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("users")),
                                                         {}, platform::RequestBody(body.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return AdminUser::fromJson(objectOf(reply));
}

QCoro::Task<AdminUser> UsersApi::updateUser(QString id, std::optional<QString> ifMatch, UserPatch patch) const {
  // The headers come last, after the query and the body. ifMatch is moved into its pair because it
  // is not needed again; patch has already been copied into the coroutine, so the caller may drop
  // its own.
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PATCH"), userPath(id), {}, platform::RequestBody(patch.toJson()),
                   {{QStringLiteral("If-Match"), std::move(ifMatch)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AdminUser::fromJson(objectOf(reply));
}

QCoro::Task<void> UsersApi::unlockUser(QString id) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), userPath(id).seg(QStringLiteral("unlock"))));
  // The reply is ignored, but awaiting it is what makes the task end after the request and lets a
  // failure reach the caller.
  co_await std::move(sending);
}

QCoro::Task<InvitationReply> UsersApi::sendPasswordResetEmail(QString id) const {
  // No body is passed: the user's id in the path is all the request says. The same holds for
  // sendInvitation, and both replies have the same shape.
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), userPath(id).seg(QStringLiteral("password-reset-email"))));
  const platform::Response reply = co_await std::move(sending);
  co_return InvitationReply::fromJson(objectOf(reply));
}

QCoro::Task<InvitationReply> UsersApi::sendInvitation(QString id) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), userPath(id).seg(QStringLiteral("invitation"))));
  const platform::Response reply = co_await std::move(sending);
  co_return InvitationReply::fromJson(objectOf(reply));
}

QCoro::Task<RoleAssignment> UsersApi::assignRole(QString id, RoleAssignmentBody body) const {
  // The id in the path is the user's; the role and department travel in the body.
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("POST"), userPath(id).seg(QStringLiteral("roles")), {}, platform::RequestBody(body.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return RoleAssignment::fromJson(objectOf(reply));
}

QCoro::Task<core::CursorPage<Department>> DepartmentsApi::list() const {
  // The limit is fixed and no cursor is sent, so a company with 250 departments would get at most
  // 200 of them here.
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("departments")),
                   {{QStringLiteral("limit"), QStringLiteral("200")}}));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<Department>::fromJson(reply.data);
}

// Unlike the group methods' arguments, api is a reference and is not copied into the coroutine, so
// the client must outlive the task.
QCoro::Task<DepartmentNames> loadDepartmentNames(core::ApiClient& api) {
  QCoro::Task<core::CursorPage<Department>> listing = api.group<DepartmentsApi>().list();
  // The page needs a name of its own: looping directly over the items of an awaited temporary
  // could leave the loop reading a destroyed list.
  const core::CursorPage<Department> page = co_await std::move(listing);
  DepartmentNames names;
  // Departments past the first page are absent from the table, and QHash::value gives an empty
  // string for them, so callers need a fallback for an unknown id.
  for (const Department& d : page.items) names.insert(d.id, d.name);
  co_return names;
}

}  // namespace tarn::contacts
