#pragma once
// The tray's status part: while a user session lasts and the status has loaded, a "Status"
// submenu goes on the tray menu board (the status group): every status but the
// do-not-disturb ones, the one in force checked, then a "Do not disturb" submenu (1 hour, until
// tomorrow 08:00, until turned off) when the user has a do-not-disturb status; the board also
// gets the presence the tray icon shows. Signed out, or
// before the status has loaded, the part is empty. A chosen key comes back from the board: "status.set:<id>",
// "status.dnd.1h", "status.dnd.tomorrow", "status.dnd.manual"; other keys do nothing. Threading: event loop only.

#include "app/contacts/my_status.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/platform/channels/tray_menu_part.h"

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::contacts {

// The part's id on the tray menu board (the status group).
inline constexpr const char* kStatusTrayPart = "status";

using TrayText = std::function<QString(const QString& key, const QVariantMap& args)>;

// The status part of the tray menu for a loaded status (empty while loading or failed).
QVariantList statusTrayMenu(const MyStatusView& view, const TrayText& text);
// The tray icon's presence for the status in force: "available", "away" (also lunch and a
// business trip), "dnd", or "" while none is known; a custom status by its effective presence
// ("busy" is "dnd"; an unknown one is none).
QString trayPresenceForStatus(const MyStatusView& view);

class StatusTray : public QObject {
 public:
  StatusTray(platform::ProviderContainer& container, platform::ChannelHub& hub);
  ~StatusTray() override;
  // What was last given to the tray (none before the first delivery).
  std::optional<QVariantList> shown() const { return menu_->shown(); }
  // Runs the action of a chosen item; the task ends when the status is changed (or nothing is).
  QCoro::Task<void> choose(QString key);

 private:
  void push();

  platform::ProviderContainer& container_;
  platform::ChannelHub& hub_;
  bool user_ = false;
  std::unique_ptr<platform::TrayMenuPart> menu_;
  platform::Subscription auth_, status_;
};

// One per process, kept by the shell.
extern const platform::Provider<std::shared_ptr<StatusTray>> statusTrayProvider;

}  // namespace tarn::contacts
