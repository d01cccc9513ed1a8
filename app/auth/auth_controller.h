#pragma once
// AuthController: holds AuthState and runs the operations that change the active account or
// end a session. Its first state is AuthUnknown; start() examines the stored session.
//
// Failure listener: a refused refresh reported for the active account (the empty id when none
// is active) while signed in with a user session signs out locally with that failure; reports
// for other accounts, device-only sessions and signed-out states are ignored.
//
// What belongs to other subsystems comes in through Hooks (phone lines, SIP devices, offline
// files, recovery codes); a missing hook is skipped. The recovery codes of a sign-in go to
// recoveryCodesProvider of the container given with setProviderContainer (when one is given)
// and then to the setRecoveryCodes hook.
// Threading: event loop only.

#include "app/core/accounts/account_services.h"
#include "app/core/accounts/auth_api.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/auth_tokens.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::auth {

class AuthController : public AuthStateSource {
  Q_OBJECT
 public:
  using AccountTask = std::function<QCoro::Task<void>(QString accountId)>;
  struct Hooks {
    AccountTask detachLine;           // AccountLinesController.stopAccount(id, exclude)
    AccountTask unregisterSipDevice;  // through the account's SIP set-up service
    AccountTask clearOfflineFiles;
    std::function<void(QStringList)> setRecoveryCodes;
  };

  explicit AuthController(core::AccountServices& services, Hooks hooks = {}, QObject* parent = nullptr);

  // The start sequence's container; it must outlive this controller or be cleared first.
  void setProviderContainer(platform::ProviderContainer* container) { container_ = container; }
  // The offline folder that holds one folder per account; empty: no offline files are touched.
  void setOfflineRoot(QString root) { offlineRoot_ = std::move(root); }
  // Where the media cache keeps the accounts' files; an account's go with the account.
  void setMediaCacheRoot(QString root) { mediaCacheRoot_ = std::move(root); }
  // Where each account's encryption-state folder lies; an account's goes with the account.
  void setEncryptionStateRoot(QString root) { e2eRoot_ = std::move(root); }

  const AuthState& state() const override { return state_; }
  bool isAdding() const { return adding_; }

  // Callbacks run in list order before the current account is removed (its data's purge
  // steps among them), each awaited, failures ignored.
  void addCleanupHook(std::function<QCoro::Task<void>()> hook) { cleanupHooks_.append(std::move(hook)); }
  // Callbacks run in list order while the signed-in account is still the active one, just
  // before another becomes active (a switch, or the start of adding one); each awaited,
  // failures ignored.
  void addLeaveHook(std::function<QCoro::Task<void>()> hook) { leaveHooks_.append(std::move(hook)); }

  QCoro::Task<void> start();
  QCoro::Task<void> bootstrap();
  QCoro::Task<void> switchAccount(QString accountId);
  QCoro::Task<bool> startAddAccount();
  QCoro::Task<void> cancelAddAccount();
  QCoro::Task<void> removeAccount(QString accountId);
  QCoro::Task<void> removeCurrentAccount(bool keepOthers = true, std::optional<AuthException> notice = std::nullopt);
  QCoro::Task<void> signOutAll();
  QCoro::Task<void> signOutLocally(std::optional<AuthException> error);
  void signOutWith(const AuthException& error);
  // The server no longer knows this device: wipes the active account's data here, logs it out
  // on its server, and either moves to another saved account or signs out with the notice.
  QCoro::Task<void> handleDeviceRevoked();
  // Ends a device-only session so that a user can sign in; nothing for any other state.
  void leaveDeviceOnly();
  // Records the active account's extension (its SIP user) when it changed.
  QCoro::Task<void> setAccountExtension(QString extension);

  // `serverAddress` is the base URL the sign-in ran against.
  QCoro::Task<void> completeSignIn(QString serverAddress, QString loginName, TokenReply reply);
  QCoro::Task<void> completeExternalSignIn(QString loginName, QString serverAddress, TokenReply reply,
                                           types::SignInMethod method = types::SignInMethod::sso);
  // A finished onboarding exchange: the same as a sign-in of the link's user.
  QCoro::Task<void> completeOnboarding(QString serverAddress, QString loginName, TokenReply reply);
  // Password sign-in: POST /api/v1/auth/login, then completeSignIn. Throws AuthException.
  QCoro::Task<void> signInWithPassword(QString serverUrl, QString login, QString password,
                                       std::optional<QString> totpCode = std::nullopt);
  QCoro::Task<void> rememberSignInMethod(types::SignInMethod method);

 private:
  void setState(AuthState s);
  void activate(const std::optional<QString>& id);
  QCoro::Task<void> publishAndSave(core::AccountList list);
  QCoro::Task<void> runCleanupHooks();
  QCoro::Task<void> runLeaveHooks();
  // bootstrap() for the account that follows another one, after a turn of the loop.
  QCoro::Task<void> bootstrapNext();
  QCoro::Task<void> wipeDeviceUserData();
  // False when the keys could not be read or one of them could not be deleted.
  QCoro::Task<bool> deleteAccountKeys(QString accountId);
  void logoutInBackground(AuthApi api, std::optional<AuthTokens> tokens);
  void onAuthFailure(const QString& accountId, const AuthException& failure);
  void handOverRecoveryCodes(const QStringList& codes);
  void clearOfflineFolder(const QString& accountId) const;

  core::AccountServices& services_;
  Hooks hooks_;
  platform::ProviderContainer* container_ = nullptr;
  QString offlineRoot_;
  QString mediaCacheRoot_;
  QString e2eRoot_;
  AuthState state_ = AuthUnknown{};
  bool adding_ = false;
  std::optional<QString> beforeAdding_;
  QList<std::function<QCoro::Task<void>()>> cleanupHooks_;
  QList<std::function<QCoro::Task<void>()>> leaveHooks_;
};

}  // namespace tarn::auth
