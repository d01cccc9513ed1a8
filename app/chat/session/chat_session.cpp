// The chat's stores for the run: drafts, heard voice messages and recent emoji live in the
// account's sealed store, a file queued while the server is away keeps its thumbnail in the
// outbox, and the room list's poll also runs the device's end-to-end work.
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/room/heard_voice.h"
#include "app/chat/room/recent_emoji.h"
#include "app/chat/service/e2e/e2e_session.h"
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
  return overrides;
}

}  // namespace

}  // namespace tarn::chat

TARN_FEATURE(chatSession) { r.addSessionPart({QStringLiteral("chat.stores"), 60, &tarn::chat::chatOverrides, {}}); }
