#pragma once
// The states of the users pages.
//   AdminUsersListState   the users list (users tab, or the phone set-up tab's picker): search
//                         (trimmed, lower case), the all/active/disabled filter, the rows of
//                         adminUserRowsProvider that pass; the last good rows stay through a
//                         failed reload, an error shows only while none were loaded
//   AdminUserDetailState  one user: enable/disable (asks confirmAdminAction first), invite,
//                         password-reset mail, unlock; one action at a time; a closed page drops
//                         what comes back
//   AdminAddUserState     the add-user form: checks, role and department pickers, the save
// Threading: event loop only.

#include "app/admin/people/console/admin_confirm.h"
#include "app/admin/people/users/admin_users.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::auth {
class StepUpPrompter;
}

namespace tarn::admin {

struct UserListRowView {
  QString id;
  QString title;
  QString subtitle;
  bool active = false;
  QString extensionId;
  QString email;
  bool operator==(const UserListRowView&) const = default;
};

// The rows that pass the search (already trimmed and lower case), the mode and the filter.
QList<UserRow> filterUserRows(const QList<UserRow>& rows, const QString& search, const QString& filter,
                              bool phoneSetup);

class AdminUsersListState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool incomplete READ incomplete NOTIFY changed)
  Q_PROPERTY(bool reloading READ reloading NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
  Q_PROPERTY(bool phoneSetup READ phoneSetup WRITE setPhoneSetup NOTIFY changed)
  // A free number for a new user's extension.
  Q_PROPERTY(QString suggestedExtension READ suggestedExtension NOTIFY changed)

 public:
  explicit AdminUsersListState(QObject* parent = nullptr);
  ~AdminUsersListState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<UserListRowView>& rows() { return *rows_; }
  QString phase() const;
  QString errorKey() const { return errorKey_; }
  bool incomplete() const { return all_ && all_->incomplete; }
  bool reloading() const { return reloading_; }
  bool canAdd() const;
  QString search() const { return search_; }
  void setSearch(const QString& text);
  QString filter() const { return filter_; }
  void setFilter(const QString& filter);
  bool phoneSetup() const { return phoneSetup_; }
  void setPhoneSetup(bool on);

  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  QString suggestedExtension() const;

 signals:
  void changed();
  void reloaded();

 private:
  void show();

  std::unique_ptr<platform::KeyedListModel<UserListRowView>> rows_;
  std::optional<UserRows> all_;
  types::PermissionState permissions_;
  QString errorKey_;
  QString search_;
  QString filter_ = QStringLiteral("all");
  bool phoneSetup_ = false;
  bool reloading_ = false;
  bool started_ = false;
};

class AdminUserDetailState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString userId READ userId NOTIFY changed)
  Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
  Q_PROPERTY(QString email READ email NOTIFY changed)
  Q_PROPERTY(QString extensionNumber READ extensionNumber NOTIFY changed)
  Q_PROPERTY(QString extensionId READ extensionId NOTIFY changed)
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(QString running READ running NOTIFY changed)
  Q_PROPERTY(bool canWrite READ canWrite NOTIFY changed)
  Q_PROPERTY(bool showInvite READ showInvite NOTIFY changed)
  Q_PROPERTY(bool showReset READ showReset NOTIFY changed)
  Q_PROPERTY(bool showUnlock READ canWrite NOTIFY changed)
  Q_PROPERTY(bool showPhones READ showPhones NOTIFY changed)
  Q_PROPERTY(bool showSetup READ showSetup NOTIFY changed)
  Q_PROPERTY(bool showDevices READ showDevices NOTIFY changed)
  Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
  Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
  Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY changed)
  Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)

 public:
  explicit AdminUserDetailState(QObject* parent = nullptr);
  ~AdminUserDetailState() override;

  // The row of the users list with this id (nothing when the list does not hold it).
  Q_INVOKABLE bool open(const QString& userId);
  void openRow(const UserRow& row);
  // Where the step-up dialog shows (AuthServices.stepUp); `page` is the page whose visibility counts.
  Q_INVOKABLE void setScreen(QObject* stepUp, QObject* page);
  Q_INVOKABLE void invite();
  Q_INVOKABLE void resetPassword();
  Q_INVOKABLE void unlock();
  Q_INVOKABLE void setActive(bool active);
  // The confirmation's answer (the dialog's buttons, Escape).
  Q_INVOKABLE void answerConfirm(bool confirmed);

  QString userId() const { return row_ ? row_->id : QString(); }
  QString displayName() const { return row_ ? userDisplayName(*row_) : QString(); }
  QString email() const { return row_ ? row_->email : QString(); }
  QString extensionNumber() const { return row_ ? row_->extensionNumber.value_or(QString()) : QString(); }
  QString extensionId() const { return row_ ? row_->extensionId.value_or(QString()) : QString(); }
  bool active() const { return row_ && row_->active; }
  QString running() const { return running_; }
  bool canWrite() const { return permissions_.has(QStringLiteral("users:write")); }
  bool showInvite() const { return canWrite() && row_ && !row_->hasPassword && row_->active; }
  bool showReset() const { return canWrite() && row_ && row_->hasPassword; }
  bool showPhones() const;
  bool showSetup() const;
  bool showDevices() const;
  bool confirming() const { return confirming_; }
  QString confirmTitle() const { return confirmTexts_.title; }
  QString confirmMessage() const { return confirmTexts_.message; }
  QString confirmLabel() const { return confirmTexts_.confirmLabel; }
  const std::optional<UserRow>& row() const { return row_; }

  QCoro::Task<void> setActiveTask(bool active);

 signals:
  void changed();
  // A toast: the text key and its arguments.
  void toast(const QString& key, const QVariantMap& args);
  void confirmAnswered(bool confirmed);

 private:
  void ensureStarted();
  QCoro::Task<void> run(QString action, std::function<QCoro::Task<void>()> work);
  QCoro::Task<bool> ask(QString title, QString message, QString label);

  std::optional<UserRow> row_;
  types::PermissionState permissions_;
  QString running_;
  bool confirming_ = false;
  AdminConfirmTexts confirmTexts_;
  QPointer<auth::StepUpPrompter> stepUp_;
  QPointer<QObject> page_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class AdminAddUserState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool showExtension READ showExtension NOTIFY changed)
  Q_PROPERTY(bool showRole READ showRole NOTIFY changed)
  Q_PROPERTY(QString rolesPhase READ rolesPhase NOTIFY changed)    // "loading", "failed", "list"
  Q_PROPERTY(QStringList roleNames READ roleNames NOTIFY changed)  // after "no role"
  Q_PROPERTY(bool showDepartment READ showDepartment NOTIFY changed)
  Q_PROPERTY(QStringList departmentNames READ departmentNames NOTIFY changed)
  Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
  Q_PROPERTY(QString extensionError READ extensionError NOTIFY changed)
  Q_PROPERTY(QString formError READ formError NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)

 public:
  explicit AdminAddUserState(QObject* parent = nullptr);
  ~AdminAddUserState() override;

  Q_INVOKABLE void start();
  Q_INVOKABLE void clearErrors();
  // roleIndex: 0 no role, else the role of roleNames[roleIndex - 1]; departmentIndex -1: none chosen.
  Q_INVOKABLE void save(const QString& firstName, const QString& lastName, const QString& email,
                        const QString& extension, int roleIndex, int departmentIndex, bool sendMail);
  QCoro::Task<void> saveTask(AddUserRequest request);

  bool showExtension() const { return permissions_.has(QStringLiteral("extensions:write")); }
  bool showRole() const;
  QString rolesPhase() const { return rolesPhase_; }
  QStringList roleNames() const;
  bool showDepartment() const;
  QStringList departmentNames() const;
  QString emailError() const { return emailError_; }
  QString extensionError() const { return extensionError_; }
  QString formError() const { return formError_; }
  bool saving() const { return saving_; }

 signals:
  void changed();
  // The form is done: the new user's id and the toast's parts [{key, args}] (joined by spaces).
  void saved(const QString& userId, const QVariantList& messages);

 private:
  types::PermissionState permissions_;
  QList<RoleOption> roles_;  // without the role "user"
  QString rolesPhase_ = QStringLiteral("loading");
  std::optional<contacts::DepartmentNames> departments_;
  QString emailError_;
  QString extensionError_;
  QString formError_;
  bool saving_ = false;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
