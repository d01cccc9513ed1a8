#pragma once
// What the desktop does for the calls by the user's desktop options: a call that starts ringing
// is answered by itself (every call, or only those the server marks for it) unless another
// call is under way, or else brings the main window to the front; a call that connects opens
// the outside page (a CRM) of its caller. Each call is answered or brings the window once, and
// opens its page once, however often its state changes.
// The window and the page go to the host's window-manager and link channels.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/platform/state/provider.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>

namespace tarn::call {
struct PhoneState;
}

namespace tarn::desktop {

struct DesktopPrefs;

inline constexpr const char* kWindowManagerChannel = "com.quorvane.velk/plugins/window_manager";
inline constexpr const char* kUrlLauncherChannel = "com.quorvane.velk/plugins/url_launcher";

// The desktop's window and browser.
struct DesktopCallHost {
  std::function<void()> bringToFront;
  std::function<void(const QUrl&)> openUrl;
};

// Through the host's channels of the process; failures are logged and change nothing.
DesktopCallHost hostDesktopCallHost();

class DesktopCallReactions {
 public:
  using Prefs = std::function<DesktopPrefs()>;
  using Answer = std::function<void(const QString& callId)>;
  DesktopCallReactions(Prefs prefs, Answer answer, DesktopCallHost host);
  void onPhoneState(const call::PhoneState& next);

 private:
  void openCallPage(const DesktopPrefs& prefs, const call::CallInfo& call);
  Prefs prefs_;
  Answer answer_;
  DesktopCallHost host_;
  QSet<QString> ringingSeen_;
  QSet<QString> connectedSeen_;
};

extern const platform::Provider<DesktopCallHost> desktopCallHostProvider;
// Follows the phone from its first read until the container goes.
extern const platform::Provider<std::shared_ptr<DesktopCallReactions>> desktopCallReactionsProvider;

}  // namespace tarn::desktop
