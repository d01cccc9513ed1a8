#pragma once
// A feature's services for the run. The shell makes each registered part once it has its
// state container (addSessionPart, lowest order first), tells every part when a user session
// starts, moves to another account or ends, each change of the app's lifecycle and when the
// window is first up, and destroys the parts in the reverse order before it goes itself. A part
// keeps what it started (subscriptions, holders, timers) as members, so destroying it stops
// them. Most of a feature's services follow the account themselves through the container (the
// account epoch rebuilds them); a part then only reads them once so that they run.
// Threading: event loop only.

#include "app/platform/async/promise.h"
#include "app/platform/screens/app_lifecycle.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class AccountServices;
class OfflineServices;
}  // namespace tarn::core
namespace tarn::auth {
class AuthController;
class SignInScreenState;
}  // namespace tarn::auth

namespace tarn::shell {

// What the shell hands the parts: its own services, for overrides of the run's container and
// for the parts themselves. Any of them may be null where a test builds a run without them.
struct RunServices {
  core::AccountServices* accounts = nullptr;
  core::OfflineServices* offline = nullptr;
  auth::AuthController* auth = nullptr;
  auth::SignInScreenState* signIn = nullptr;
  // Keeps the services above alive while held (a task that may outlive the shell holds it).
  std::shared_ptr<void> keepAlive;
  // The link the app was launched with, if any.
  std::optional<QUrl> launchLink;
  // Calls `listener` with every app link (velk:) handed to the app from now on, until the
  // returned function is called.
  std::function<std::function<void()>(std::function<void(const QUrl&)>)> listenAppLinks;
};

class SessionPart {
 public:
  virtual ~SessionPart() = default;
  // A user session began on `accountId`: restored at start, or a new sign-in.
  virtual void signedIn(const QString& accountId) { (void)accountId; }
  // The session moved to another saved account (the switch's passing signed-out state is not
  // told).
  virtual void accountSwitched(const QString& accountId) { (void)accountId; }
  // The user session ended: signed out, the account removed or its device revoked, or the
  // sign-in form shown to add an account (the new account's sign-in is then a signedIn).
  virtual void signedOut() {}
  // The app came back to the foreground (resumed) or went away.
  virtual void lifecycleChanged(platform::AppLifecycle state) { (void)state; }
  // The window has drawn its first frame (or the app started hidden); told once. What the start
  // does not need on the screen begins here, off the way to the first frame.
  virtual void windowShown() {}
  // What the start-up waits for before it shows the window (at most 2 s); none by default.
  virtual std::optional<platform::Promise<void>> startupWait() { return std::nullopt; }
};

}  // namespace tarn::shell
