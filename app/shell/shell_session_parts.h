#pragma once
// ShellSessionParts: the features' session parts for the run (session_part.h), a part of the
// AppShell (shell.sessionParts()): what the shell hands them, their making in the registered
// order once the run's container exists, what they are told (the session, the app's lifecycle,
// the first frame), what the start-up waits for, and their end in the reverse order.
// Threading: event loop only.

#include "app/platform/async/subscription.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace tarn::platform {
class Override;
class ProviderContainer;
template <typename T>
class Promise;
}  // namespace tarn::platform

namespace tarn::shell {

class AppShell;
class SessionPart;
struct RunServices;

class ShellSessionParts {
 public:
  explicit ShellSessionParts(AppShell& shell);
  ~ShellSessionParts();
  ShellSessionParts(const ShellSessionParts&) = delete;
  ShellSessionParts& operator=(const ShellSessionParts&) = delete;

  // What the shell hands the parts for this run.
  RunServices runServices(std::optional<QUrl> launchLink) const;
  // Makes the parts on the run's container and tells them of a session or a window that came
  // before it; from then on they hear every change of the app's lifecycle.
  void start(platform::ProviderContainer& container, const RunServices& run);
  // Destroys the parts, the last made first.
  void stop();
  // Tells the parts of a session that began, moved to another account or ended.
  void tellSession();
  // Tells the parts that the window is up.
  void tellWindowShown();
  // What the parts ask the start-up to wait for before the window shows.
  std::vector<platform::Promise<void>> startupWaits() const;

 private:
  AppShell& shell_;
  // The parts in start order, and the account of the session they were last told of (none:
  // signed out).
  std::vector<std::unique_ptr<SessionPart>> parts_;
  std::optional<QString> account_;
  platform::Subscription lifecycle_;
};

// The features' overrides of the run's state container, in the session parts' order.
std::vector<platform::Override> featureOverrides(const RunServices& run);

}  // namespace tarn::shell
