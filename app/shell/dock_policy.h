#pragma once
// The host's dock icon follows the main window: shown while the window is, hidden with it (the
// tray's close-to-hide, or a start at login that leaves the window hidden). Each change reaches
// the host once over "velk/dock"; a refusal is logged and the remembered value stays, so the
// same value is not sent again. The standard about panel is the dock channel's too.
// Threading: event loop only.

#include "app/platform/channels/channels.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

class QWindow;

namespace tarn::shell {

inline constexpr const char* kDockChannelName = "velk/dock";

class DockPolicy : public QObject {
 public:
  explicit DockPolicy(platform::ChannelHub& hub = platform::ChannelHub::instance(), QObject* parent = nullptr);

  void setDockVisible(bool visible);
  void showAboutPanel();
  // From now on the dock icon is shown exactly while the window is.
  void follow(QWindow* window);

 private:
  platform::MethodChannel channel_;
  std::optional<bool> sent_;
  std::shared_ptr<bool> absent_ = std::make_shared<bool>(false);  // the host has no dock
  QPointer<QWindow> window_;
};

}  // namespace tarn::shell
