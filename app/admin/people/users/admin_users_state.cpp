/*
 * Drives three user pages: the list, one user's details and the add form. The list watches the
 * rows provider and rebuilds its model through show() whenever rows, search or filter change. The
 * detail page works on a copy of one row and sends its actions through run(), which allows one at
 * a time and turns failures into toasts. The add form checks its input, runs the creation flow and
 * reports partial failures along with the new user's id. Both pages that await requests share an
 * alive_ flag with their coroutines, tested after an await before members are touched.
 */
#include "app/admin/people/users/admin_users_state.h"

#include "app/admin/people/console/admin_confirm.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QCoro/QCoroSignal>

namespace tarn::admin {

// search must already be trimmed and lower case, as setSearch leaves it. A row must pass each test
// in turn; an empty search lets every row through the first one.
QList<UserRow> filterUserRows(const QList<UserRow>& rows, const QString& search, const QString& filter,
                              bool phoneSetup) {
  QList<UserRow> out;
  for (const UserRow& r : rows) {
    if (!search.isEmpty() && !userDisplayName(r).toLower().contains(search) && !r.email.toLower().contains(search) &&
        !(r.extensionNumber && r.extensionNumber->contains(search)))
      continue;
    // Phone setup needs an active user with an extension, so together with the "disabled" filter
    // the list is empty.
    if (phoneSetup && !(r.active && r.extensionId)) continue;
    if (filter == u"active" && !r.active) continue;
    if (filter == u"disabled" && r.active) continue;
    out.append(r);
  }
  return out;
}

// --- list

AdminUsersListState::AdminUsersListState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<UserListRowView>>(
          [](const UserListRowView& r) { return r.id; },
          std::vector<platform::ListRole<UserListRowView>>{
              platform::listRole("userId", &UserListRowView::id),
              platform::listRole("rowTitle", &UserListRowView::title),
              platform::listRole("rowSubtitle", &UserListRowView::subtitle),
              platform::listRole("userActive", &UserListRowView::active),
              platform::listRole("extensionId", &UserListRowView::extensionId),
              platform::listRole("userEmail", &UserListRowView::email)})) {}

AdminUsersListState::~AdminUsersListState() { releaseSubscriptions(); }

// "empty" covers both no users at all and no row matching the search or filter.
QString AdminUsersListState::phase() const {
  if (!all_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return rows_->size() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

bool AdminUsersListState::canAdd() const { return !phoneSetup_ && permissions_.has(QStringLiteral("users:write")); }

void AdminUsersListState::setSearch(const QString& text) {
  const QString s = text.trimmed().toLower();
  if (s == search_) return;
  search_ = s;
  show();
}

void AdminUsersListState::setFilter(const QString& filter) {
  // An unknown filter is ignored and the current one stays.
  if (filter == filter_ || (filter != u"all" && filter != u"active" && filter != u"disabled")) return;
  filter_ = filter;
  show();
}

void AdminUsersListState::setPhoneSetup(bool on) {
  if (on == phoneSetup_) return;
  phoneSetup_ = on;
  show();
}

void AdminUsersListState::start() {
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
  watch(adminUserRowsProvider, [this](const platform::AsyncValue<UserRows>& v) {
    // The old flag is kept so that the end of a load can be told from other updates; reloaded()
    // then fires after success and failure alike.
    const bool wasReloading = reloading_;
    reloading_ = v.isLoading();
    if (v.hasValue() && !v.isLoading()) {
      if (!v.hasError()) {
        all_ = v.value();
        errorKey_.clear();
      }
    }
    // The last good rows stay; the error counts only while none were loaded.
    if (v.hasError() && !all_) errorKey_ = adminErrorKey(v.error());
    show();
    if (wasReloading && !reloading_) emit reloaded();
  });
}

void AdminUsersListState::reload() { container().invalidate(adminUserRowsProvider); }

// Uses all loaded rows, whatever the search or filter. Before the first load the list is empty and
// the answer is "100".
QString AdminUsersListState::suggestedExtension() const {
  QStringList used;
  if (all_)
    for (const UserRow& r : all_->rows)
      if (r.extensionNumber) used.append(*r.extensionNumber);
  return suggestExtensionNumber(used);
}

// The model is filled before changed() fires, because phase() reads the model's size.
void AdminUsersListState::show() {
  QList<UserListRowView> views;
  if (all_)
    for (const UserRow& r : filterUserRows(all_->rows, search_, filter_, phoneSetup_))
      views.append({r.id, userDisplayName(r),
                    r.extensionNumber ? r.email + QStringLiteral(" · ") + *r.extensionNumber : r.email, r.active,
                    r.extensionId.value_or(QString()), r.email});
  rows_->setItems(views);
  emit changed();
}

// --- detail

AdminUserDetailState::AdminUserDetailState(QObject* parent) : platform::ViewModel(parent) {}

// Called from openRow, so permissions are watched from the first opened row on, and just once.
void AdminUserDetailState::ensureStarted() {
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
}

// Coroutines still waiting hold their own copy of the flag and see false when they resume, so they
// leave the destroyed object alone.
AdminUserDetailState::~AdminUserDetailState() {
  *alive_ = false;
  releaseSubscriptions();
}

// Takes the row from the rows as they are now, without subscribing. False means that no rows are
// loaded or the id is not among them.
bool AdminUserDetailState::open(const QString& userId) {
  const platform::AsyncValue<UserRows> v = container().read(adminUserRowsProvider);
  if (!v.hasValue()) return false;
  for (const UserRow& r : v.value().rows)
    if (r.id == userId) {
      openRow(r);
      return true;
    }
  return false;
}

// Keeps a copy, so a later reload of the list does not change the open page.
void AdminUserDetailState::openRow(const UserRow& row) {
  ensureStarted();
  row_ = row;
  running_.clear();
  emit changed();
}

void AdminUserDetailState::setScreen(QObject* stepUp, QObject* page) {
  stepUp_ = qobject_cast<auth::StepUpPrompter*>(stepUp);
  page_ = page;
}

bool AdminUserDetailState::showPhones() const {
  return row_ && row_->extensionId &&
         (permissions_.has(QStringLiteral("devices:write")) || permissions_.has(QStringLiteral("devices:read")));
}
bool AdminUserDetailState::showSetup() const {
  // showPhones() proves that row_ is set, so it must stay ahead of the access to row_.
  return showPhones() && permissions_.has(QStringLiteral("devices:write")) && row_->active;
}
bool AdminUserDetailState::showDevices() const {
  return showPhones() && permissions_.has(QStringLiteral("devices:read")) &&
         permissions_.has(QStringLiteral("extensions:read"));
}

// Does nothing while another action runs. outcomeOf turns a throw from work into a value, so
// running_ is cleared after success and failure alike and the error becomes a toast instead of
// leaving the detached task.
QCoro::Task<void> AdminUserDetailState::run(QString action, std::function<QCoro::Task<void>()> work) {
  if (!running_.isEmpty()) co_return;
  // Copied to the coroutine's frame, because alive_ itself dies with the object.
  const std::shared_ptr<bool> alive = alive_;
  running_ = action;
  emit changed();
  std::optional<QString> failure;
  auto attempt = platform::outcomeOf([&] { return work(); });
  const platform::Outcome<void> done = co_await std::move(attempt);
  if (!done) failure = adminErrorKey(done.failure());
  if (!*alive) co_return;
  running_.clear();
  emit changed();
  if (failure) emit toast(*failure, {});
}

void AdminUserDetailState::invite() {
  if (!row_ || !showInvite()) return;
  // Copied, since another row may be open by the time the reply comes.
  const QString id = row_->id;
  const QString mail = row_->email;
  const std::shared_ptr<bool> alive = alive_;
  platform::detach(run(QStringLiteral("invite"),
                       [this, id, mail, alive]() -> QCoro::Task<void> {
                         QCoro::Task<void> sending = sendInvitation(container().read(core::apiClientProvider), id);
                         co_await std::move(sending);
                         if (*alive) emit toast(QStringLiteral("app.admin.user_invite_sent"), {{"email", mail}});
                       }),
                   QStringLiteral("admin user invite"));
}

void AdminUserDetailState::resetPassword() {
  if (!row_ || !showReset() || !row_->active) return;
  const QString id = row_->id;
  const QString mail = row_->email;
  const std::shared_ptr<bool> alive = alive_;
  platform::detach(run(QStringLiteral("reset"),
                       [this, id, mail, alive]() -> QCoro::Task<void> {
                         QCoro::Task<void> sending = sendPasswordReset(container().read(core::apiClientProvider), id);
                         co_await std::move(sending);
                         if (*alive)
                           emit toast(QStringLiteral("app.admin.user_password_reset_sent"), {{"email", mail}});
                       }),
                   QStringLiteral("admin user reset"));
}

void AdminUserDetailState::unlock() {
  if (!row_ || !canWrite()) return;
  const QString id = row_->id;
  const std::shared_ptr<bool> alive = alive_;
  platform::detach(run(QStringLiteral("unlock"),
                       [this, id, alive]() -> QCoro::Task<void> {
                         QCoro::Task<void> sending = unlockUser(container().read(core::apiClientProvider), id);
                         co_await std::move(sending);
                         if (*alive) emit toast(QStringLiteral("app.admin.user_unlock_done"), {});
                       }),
                   QStringLiteral("admin user unlock"));
}

void AdminUserDetailState::setActive(bool active) {
  platform::detach(setActiveTask(active), QStringLiteral("admin user status"));
}

QCoro::Task<bool> AdminUserDetailState::ask(QString title, QString message, QString label) {
  const std::shared_ptr<bool> alive = alive_;
  confirmTexts_ = {title, message, label};
  confirming_ = true;
  emit changed();
  // QCoro listens for the signal from here on; an answer emitted earlier, say from a changed()
  // handler, would be lost.
  QCoro::Task<bool> answered = qCoro(this, &AdminUserDetailState::confirmAnswered);
  const bool yes = co_await std::move(answered);
  if (*alive) {
    confirming_ = false;
    emit changed();
  }
  co_return yes;
}

void AdminUserDetailState::answerConfirm(bool confirmed) {
  // An answer with no question open is dropped.
  if (confirming_) emit confirmAnswered(confirmed);
}

// Disabling asks first, enabling goes straight ahead. The early test also stops a switch that
// merely reports the state the row already has.
QCoro::Task<void> AdminUserDetailState::setActiveTask(bool active) {
  if (!row_ || !canWrite() || !running_.isEmpty() || row_->active == active) co_return;
  const std::shared_ptr<bool> alive = alive_;
  // The name in the question and the id and version in the request all come from this copy, even
  // if row_ is replaced while the question is open.
  const UserRow row = *row_;
  if (!active) {
    // The screen's callbacks may be called after this object is gone, so they hold guarded
    // pointers, which turn null, instead of this.
    QPointer<AdminUserDetailState> self(this);
    QPointer<QObject> page = page_;
    AdminConfirmScreen screen;
    screen.shown = [self, page] { return self && (!page || page->property("visible").toBool()); };
    screen.ask = [self, name = userDisplayName(row)](AdminConfirmTexts texts) -> QCoro::Task<bool> {
      if (!self) co_return false;
      QCoro::Task<bool> asking = self->ask(texts.title, texts.message, texts.confirmLabel);
      co_return co_await std::move(asking);
    };
    if (stepUp_) screen.stepUp = stepUp_->screen(screen.shown);
    QCoro::Task<bool> confirming = confirmAdminAction(
        screen, container(),
        {QStringLiteral("app.admin.user_disable_title"), QStringLiteral("app.admin.user_disable_message"),
         QStringLiteral("app.admin.user_disable")});
    const bool go = co_await std::move(confirming);
    if (!*alive || !go) {
      if (*alive) emit changed();  // the switch shows the row again
      co_return;
    }
  }
  // run() tests running_ again, because another action may have started while the question was
  // open.
  QCoro::Task<void> running = run(QStringLiteral("status"), [this, row, active, alive]() -> QCoro::Task<void> {
    QCoro::Task<UserRow> changing = setUserActive(container().read(core::apiClientProvider), row, active);
    const UserRow changed = co_await std::move(changing);
    if (!*alive) co_return;
    // The new row brings the version for the next change. The local named changed hides the signal
    // here; run() emits it once this work is done.
    row_ = changed;
    container().invalidate(adminUserRowsProvider);
    emit toast(active ? QStringLiteral("app.admin.user_enabled_done") : QStringLiteral("app.admin.user_disabled_done"),
               {});
  });
  co_await std::move(running);
}

// --- add user

AdminAddUserState::AdminAddUserState(QObject* parent) : platform::ViewModel(parent) {}

AdminAddUserState::~AdminAddUserState() {
  *alive_ = false;
  releaseSubscriptions();
}

void AdminAddUserState::start() {
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
  // Decided once, right after the watch, so it relies on watch having delivered the current
  // permissions before it returned.
  if (permissions_.has(QStringLiteral("roles:read")) && permissions_.has(QStringLiteral("roles:assign")))
    watch(roleOptionsProvider, [this](const platform::AsyncValue<QList<RoleOption>>& v) {
      if (v.isLoading() && !v.hasValue()) return;
      if (v.hasError()) {
        rolesPhase_ = QStringLiteral("failed");
        roles_.clear();
      } else if (v.hasValue()) {
        rolesPhase_ = QStringLiteral("list");
        roles_.clear();
        // The "user" role is skipped, so an index from the form fits roles_ only, not the
        // provider's list.
        for (const RoleOption& r : v.value())
          if (r.key != u"user") roles_.append(r);
      }
      emit changed();
    });
  const std::optional<QStringList> limit = usersWriteDepartments(permissions_);
  // With fewer than two departments there is nothing to choose, and save() fills in a single one
  // itself.
  if (limit && limit->size() >= 2)
    watch(adminDepartmentNamesProvider, [this](const platform::AsyncValue<contacts::DepartmentNames>& v) {
      // A failed read keeps names loaded before; if there are none, showDepartment() stays false.
      if (v.hasValue() && !v.hasError()) departments_ = v.value();
      emit changed();
    });
}

void AdminAddUserState::clearErrors() {
  emailError_.clear();
  extensionError_.clear();
  formError_.clear();
  emit changed();
}

bool AdminAddUserState::showRole() const {
  return permissions_.has(QStringLiteral("roles:read")) && permissions_.has(QStringLiteral("roles:assign"));
}

QStringList AdminAddUserState::roleNames() const {
  QStringList out;
  for (const RoleOption& r : roles_) out.append(r.name);
  return out;
}

bool AdminAddUserState::showDepartment() const {
  const std::optional<QStringList> limit = usersWriteDepartments(permissions_);
  return limit && limit->size() >= 2 && departments_.has_value();
}

QStringList AdminAddUserState::departmentNames() const {
  QStringList out;
  // Follows the sorted ids, so an index from the form fits the list save() reads. An id without a
  // name shows as itself.
  for (const QString& id : usersWriteDepartments(permissions_).value_or(QStringList()))
    out.append(departments_ ? departments_->value(id, id) : id);
  return out;
}

void AdminAddUserState::save(const QString& firstName, const QString& lastName, const QString& email,
                             const QString& extension, int roleIndex, int departmentIndex, bool sendMail) {
  // QCoro tasks start at once, so saving_ is already set when save() returns, and a second press
  // stops here.
  if (saving_) return;
  const AddUserChecks checks = checkAddUser(email, extension);
  emailError_ = checks.emailError.isEmpty() ? QString() : QStringLiteral("app.admin.") + checks.emailError;
  extensionError_ = checks.extensionError.isEmpty() ? QString() : QStringLiteral("app.admin.") + checks.extensionError;
  formError_.clear();
  emit changed();
  if (!checks.ok()) return;
  AddUserRequest request;
  request.email = email.trimmed();
  request.firstName = firstName;
  request.lastName = lastName;
  // Index 0 means no role, so the roles start at 1: index 2 picks roles_.at(1).
  if (roleIndex > 0 && roleIndex <= roles_.size()) request.roleId = roles_.at(roleIndex - 1).id;
  if (showExtension() && !extension.trimmed().isEmpty()) request.extensionNumber = extension.trimmed();
  const QStringList limit = usersWriteDepartments(permissions_).value_or(QStringList());
  // Department indexes start at 0. With ids "a" and "b", 1 gives "b", and -1 or 5 falls back to
  // "a"; a company-wide caller sends none.
  if (departmentIndex >= 0 && departmentIndex < limit.size())
    request.departmentId = limit.at(departmentIndex);
  else if (!limit.isEmpty())
    request.departmentId = limit.first();
  request.sendMail = sendMail;
  platform::detach(saveTask(std::move(request)), QStringLiteral("admin add user"));
}

// A missing client or a failed user creation ends in the catch and fills formError_; failures of
// later steps come back inside the result, since the user then exists.
QCoro::Task<void> AdminAddUserState::saveTask(AddUserRequest request) {
  const std::shared_ptr<bool> alive = alive_;
  saving_ = true;
  emit changed();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  try {
    if (!api) throw core::ApiError::blankForm();
    QCoro::Task<AddUserResult> creating = createUserFlow(api, std::move(request));
    const AddUserResult result = co_await std::move(creating);
    if (!*alive) co_return;
    saving_ = false;
    QVariantList messages;
    // The result holds bare codes, so the code is wrapped in an ApiError again for adminErrorKey
    // to map.
    auto reason = [&](const QString& step) {
      return adminErrorKey(core::ApiError(result.failures.value(step), 400, false));
    };
    if (result.failures.contains(QStringLiteral("role")))
      messages.append(QVariantMap{{"key", QStringLiteral("app.admin.add_role_failed")}, {"args", QVariantMap()}});
    if (result.failures.contains(QStringLiteral("extension")))
      messages.append(QVariantMap{{"key", QStringLiteral("app.admin.add_extension_failed")},
                                  {"reasonKey", reason(QStringLiteral("extension"))}});
    if (result.failures.contains(QStringLiteral("mail")))
      messages.append(QVariantMap{{"key", QStringLiteral("app.admin.add_mail_failed")},
                                  {"reasonKey", reason(QStringLiteral("mail"))}});
    if (messages.isEmpty())
      messages.append(QVariantMap{{"key", QStringLiteral("app.admin.add_done")},
                                  {"args", QVariantMap{{"name", userDisplayName(result.row)}}}});
    // Comes before saved(), so a page that reacts to the signal meets a list already marked for
    // reading again.
    container().invalidate(adminUserRowsProvider);
    emit changed();
    emit saved(result.row.id, messages);
  } catch (...) {
    if (!*alive) co_return;
    saving_ = false;
    formError_ = adminErrorKey(std::current_exception());
    emit changed();
  }
}

}  // namespace tarn::admin
