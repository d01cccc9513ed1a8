// The dial links the app is handed, and the tray's feed for the run: the latest calls and the
// counts of missed calls and new voicemail.
#include "app/platform/state/provider.h"
#include "app/recents/dial_text.h"
#include "app/recents/tray_feed.h"
#include "app/shell/registry/feature_registry.h"
#include "app/shell/registry/session_part.h"

namespace tarn::recents {

namespace {

class TrayFeedSession final : public shell::SessionPart {
 public:
  explicit TrayFeedSession(platform::ProviderContainer& container) { (void)container.read(trayFeedProvider); }
};

}  // namespace

}  // namespace tarn::recents

TARN_FEATURE(recentsSession) {
  using namespace tarn;
  // The dialer takes the dial links the app is handed.
  r.setDialLinks([](const QString& text) { return recents::parseDialUri(text).has_value(); });
  // After the phone's part (order 30): the feed lists what the phone's call log holds.
  r.addSessionPart(
      {QStringLiteral("recents.tray-feed"),
       40,
       {},
       [](platform::ProviderContainer& container, const shell::RunServices&) -> std::unique_ptr<shell::SessionPart> {
         return std::make_unique<recents::TrayFeedSession>(container);
       }});
}
