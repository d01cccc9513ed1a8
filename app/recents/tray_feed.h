#pragma once
// The tray's view of the recents: while a user session lasts and once the tray service has taken
// a menu, the tray summary is loaded at the start of the session (or when the tray first takes
// a menu), on each account epoch, every 60 s and whenever the calls tab asks for fresh recents; its
// menu part (traySummaryMenu) goes on the tray menu board whenever it changes; signed out, the
// part is empty. The board hands back the key of a chosen item: a recent call is dialled once the line is ready,
// a favourite likewise, "Show all" opens the calls tab, the counters the calls tab on missed
// calls or voicemail; each brings the window forward.
// Threading: event loop only.

#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/channels/tray_menu_part.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::recents {

// The part's id on the tray menu board (the work group).
inline constexpr const char* kTrayPart = "recents";

class TrayFeed : public QObject {
 public:
  TrayFeed(platform::ProviderContainer& container, platform::ChannelHub& hub);
  ~TrayFeed() override;
  // What was last given to the tray service (none before the first delivery).
  std::optional<QVariantList> shown() const { return menu_->shown(); }
  // Runs the action of a chosen item; keys of other items do nothing.
  void choose(const QString& key);

 private:
  void reload();
  void openCalls(types::CallsSegment segment);
  void push();

  platform::ProviderContainer& container_;
  platform::ChannelHub& hub_;
  bool user_ = false;
  int refreshSeen_ = 0;
  platform::TimerService* timers_ = nullptr;
  std::unique_ptr<platform::TrayMenuPart> menu_;
  platform::Subscription auth_, summary_, epoch_, refresh_;
  platform::Timer tick_;
};

// One per process, kept by the shell.
extern const platform::Provider<std::shared_ptr<TrayFeed>> trayFeedProvider;

}  // namespace tarn::recents
