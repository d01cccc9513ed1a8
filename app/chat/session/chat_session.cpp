// The chat's stores for the run: drafts, heard voice messages and recent emoji live in the
// account's sealed store, a file queued while the server is away keeps its thumbnail in the
// outbox, and the room list's poll also runs the device's end-to-end work. The live location
// shares this computer runs are kept for the run and stopped at sign-out. Removing the current
// account first runs the purge steps of the chat's caches.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/model/account_purgers.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/draft_store.h"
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

QCoro::Task<void> runPurgers(std::shared_ptr<AccountDataPurgers> purgers) {
  if (!purgers) co_return;
  QCoro::Task<void> running = purgers->runAll();
  co_await std::move(running);
}

// The live location controller lives for the run (made again per account); every share it runs
// is stopped before a sign-out and before a switch to another account. The chat's caches of
// the account (drafts, media bytes, encryption state) are kept made, so that their purge
// steps are registered, and the removal of the current account runs every step first.
class LiveLocationSession final : public shell::SessionPart {
 public:
  explicit LiveLocationSession(platform::ProviderContainer& container)
      : container_(&container),
        kept_(container.listen(liveLocationProvider, [](const std::shared_ptr<LiveLocationController>&) {})),
        drafts_(container.listen(draftStoreProvider, [](const DraftTexts&) {})),
        media_(container.listen(chatMediaCacheProvider, [](const std::shared_ptr<core::MediaCache>&) {})),
        e2e_(container.listen(e2eStateStoreProvider, [](const std::shared_ptr<E2eStateStore>&) {})) {
    liveHookContainer = container_;
    auth::AuthController* controller = container.read(auth::authControllerProvider);
    if (!controller) return;
    // The controller may outlive this run: its hook asks the run's token.
    controller->addCleanupHook([weak = std::weak_ptr<platform::ProviderContainer*>(token_)] {
      const std::shared_ptr<platform::ProviderContainer*> run = weak.lock();
      return runPurgers(run ? (*run)->read(accountDataPurgersProvider) : nullptr);
    });
    static const char* const kAdded = "tarn.chat.liveLocationHook";
    if (controller->property(kAdded).toBool()) return;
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
  std::shared_ptr<platform::ProviderContainer*> token_ = std::make_shared<platform::ProviderContainer*>(container_);
  platform::Subscription kept_;
  platform::Subscription drafts_;
  platform::Subscription media_;
  platform::Subscription e2e_;
};

}  // namespace

}  // namespace tarn::chat

TARN_FEATURE(chatSession) {
  r.run().addSessionPart({QStringLiteral("chat.stores"), 60, &tarn::chat::chatOverrides,
                          [](tarn::platform::ProviderContainer& container, const tarn::shell::RunServices&) {
                            return std::unique_ptr<tarn::shell::SessionPart>(
                                std::make_unique<tarn::chat::LiveLocationSession>(container));
                          }});
}
