// The chat's stores for the run: drafts, heard voice messages and recent emoji live in the
// account's sealed store, a file queued while the server is away keeps its thumbnail in the
// outbox, and the room list's poll also runs the device's end-to-end work. The live location
// shares this computer runs are kept for the run and stopped at sign-out.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/room/heard_voice.h"
#include "app/chat/room/recent_emoji.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/live_location.h"
#include "app/chat/service/sealed_drafts.h"
#include "app/core/offline/offline_services.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"

#include <QtCore/QPointer>

namespace tarn::chat {

namespace {

std::vector<platform::Override> chatOverrides(const shell::RunServices& run) {
  std::vector<platform::Override> overrides;
  QPointer<core::OfflineServices> offline(run.offline);
  const auto sealedStore = [offline]() -> std::shared_ptr<core::BlobStore> {
    return offline ? offline->blobStore() : nullptr;
  };
  // Drafts hold decrypted text: they are kept only in the account's sealed store.
  overrides.push_back(sealedDraftsOverride(sealedStore, platform::systemClock()));
  // Which voice messages were heard, per account, beside the drafts.
  overrides.push_back(sealedHeardVoiceOverride(sealedStore, platform::systemClock()));
  // And the emoji picked last.
  overrides.push_back(sealedRecentEmojiOverride(sealedStore, platform::systemClock()));
  // A file queued while the server is away keeps its thumbnail with its outbox entry.
  overrides.push_back(chatOutboxProvider.overrideWith([offline](platform::Ref&) {
    return OutboxSource([offline]() -> std::shared_ptr<core::Outbox> { return offline ? offline->outbox() : nullptr; });
  }));
  // The room list's poll also runs the device's end-to-end work.
  overrides.push_back(chatPollUpkeepProvider.overrideWith(&e2eTickUpkeep));
  // The running live location shares are mirrored in the sealed store too.
  overrides.push_back(liveLocationStoreProvider.overrideWithValue(BlobStoreSource(sealedStore)));
  return overrides;
}

platform::ProviderContainer* liveHookContainer = nullptr;

// The live location controller lives for the run (made again per account); every share it runs
// is stopped before a sign-out and before a switch to another account.
class LiveLocationSession final : public shell::SessionPart {
 public:
  explicit LiveLocationSession(platform::ProviderContainer& container)
      : container_(&container),
        kept_(container.listen(liveLocationProvider, [](const std::shared_ptr<LiveLocationController>&) {})) {
    liveHookContainer = container_;
    auth::AuthController* controller = container.read(auth::authControllerProvider);
    static const char* const kAdded = "tarn.chat.liveLocationHook";
    if (!controller || controller->property(kAdded).toBool()) return;
    controller->setProperty(kAdded, true);
    stopLiveSharesWithTheAccount(*controller, []() -> std::shared_ptr<LiveLocationController> {
      return liveHookContainer ? liveHookContainer->read(liveLocationProvider) : nullptr;
    });
  }
  ~LiveLocationSession() override {
    if (liveHookContainer == container_) liveHookContainer = nullptr;
  }

 private:
  platform::ProviderContainer* container_;
  platform::Subscription kept_;
};

}  // namespace

}  // namespace tarn::chat

TARN_FEATURE(chatSession) {
  r.addSessionPart({QStringLiteral("chat.stores"), 60, &tarn::chat::chatOverrides,
                    [](tarn::platform::ProviderContainer& container, const tarn::shell::RunServices&) {
                      return std::unique_ptr<tarn::shell::SessionPart>(
                          std::make_unique<tarn::chat::LiveLocationSession>(container));
                    }});
}
