// The dial links the app is handed, the tray's feed for the run (the latest calls and the counts
// of missed calls and new voicemail), and the count of new voicemail that the other signed-in
// accounts' activity starts from at each reconnection.
#include "app/core/accounts/account_providers.h"
#include "app/core/history/dial_text.h"
#include "app/core/http/api_client.h"
#include "app/core/realtime/other_accounts_activity.h"
#include "app/platform/state/provider.h"
#include "app/recents/tray_feed.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"
#include "app/voicemail/public/voicemail.h"

namespace tarn::recents {

namespace {

class TrayFeedSession final : public shell::SessionPart {
 public:
  explicit TrayFeedSession(platform::ProviderContainer& container) { (void)container.read(trayFeedProvider); }
};

// Over that account's own client: its server and its stored session, whichever is active.
QCoro::Task<std::optional<int>> otherAccountNewVoicemails(platform::ProviderContainer* container, QString accountId) {
  auto api = std::make_shared<core::ApiClient>(container->read(core::accountHttpClientProvider(accountId)),
                                               container->read(core::accountServerUrlProvider(accountId)));
  QCoro::Task<int> counting = voicemail::countNewVoicemails(std::move(api));
  co_return co_await std::move(counting);
}

std::vector<platform::Override> voicemailCountOverrides(const shell::RunServices&) {
  return {core::otherAccountVoicemailCountProvider.overrideWith([](platform::Ref& ref) {
    platform::ProviderContainer* container = &ref.container();
    return core::VoicemailCount(
        [container](QString accountId) { return otherAccountNewVoicemails(container, std::move(accountId)); });
  })};
}

}  // namespace

}  // namespace tarn::recents

TARN_FEATURE(recentsSession) {
  using namespace tarn;
  r.run().addSessionPart(
      {QStringLiteral("recents.other-accounts-voicemail"), 40, &recents::voicemailCountOverrides, {}});
  // The dialer takes the dial links the app is handed.
  r.setDialLinks([](const QString& text) { return recents::parseDialUri(text).has_value(); });
  // After the phone's part (order 30): the feed lists what the phone's call log holds.
  r.run().addSessionPart(
      {QStringLiteral("recents.tray-feed"),
       40,
       {},
       [](platform::ProviderContainer& container, const shell::RunServices&) -> std::unique_ptr<shell::SessionPart> {
         return std::make_unique<recents::TrayFeedSession>(container);
       }});
}
