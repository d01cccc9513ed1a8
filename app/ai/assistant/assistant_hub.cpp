/*
 * Supplies the hub with its badge count and its voice previews. The count is a provider that
 * reruns when the values it watches change, and falls back to 0 when the fetch fails. A preview
 * runs as one chain of fetch, length check, decoding, and kind and size check before it reaches
 * the shared player. Any broken link in that chain throws.
 */
#include "app/ai/assistant/assistant_hub.h"

#include "app/ai/public/screening_sessions.h"
#include "app/chat/public/voice_recorder.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/screened_calls.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <stdexcept>

namespace tarn::ai {

const platform::FutureProvider<int> screenedUnreadCountProvider(
    QStringLiteral("screenedUnreadCountProvider"), [](platform::Ref& ref) -> QCoro::Task<int> {
      ref.watch(screenedCallsRevision);
      // Watches just the yes or no of a user session, so other changes of the auth state don't
      // trigger a new fetch.
      const bool user = ref.watch(platform::select(auth::authStateProvider, auth::hasUserSession));
      if (!user) co_return 0;
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      if (!api) co_return 0;
      auto attempt = platform::valueOr(
          [&]() -> QCoro::Task<int> {
            QCoro::Task<QList<recents::ScreenedCall>> fetching =
                api->group<recents::AssistantSessionsApi>().fetch(std::nullopt, std::nullopt, true, 100);
            const QList<recents::ScreenedCall> page = co_await std::move(fetching);
            co_return static_cast<int>(page.size());
          },
          0, "ai.assistant", "no badge of screened calls");
      co_return co_await std::move(attempt);  // no badge
    });

const platform::Provider<std::shared_ptr<chat::VoicePlayer>> voicePreviewPlayerProvider(
    QStringLiteral("voicePreviewPlayerProvider"), [](platform::Ref&) { return std::make_shared<chat::VoicePlayer>(); });

QCoro::Task<void> playVoicePreview(std::shared_ptr<AssistantRepository> repo, std::shared_ptr<chat::VoicePlayer> player,
                                   AssistantVoice voice) {
  if (!repo || !player) throw std::runtime_error("no assistant");
  QCoro::Task<VoicePreview> fetching = repo->previewVoice(voice.id, voice.language);
  const VoicePreview preview = co_await std::move(fetching);
  // A base64 text longer than the bound's encoding is refused before it is decoded.
  if (preview.audioBase64.size() > kMaxPreviewBytes / 3 * 4 + 8) throw std::runtime_error("preview too large");
  // With the abort option a stray character fails the decoding; without it Qt would skip the
  // character and return damaged audio.
  const auto decoded =
      QByteArray::fromBase64Encoding(preview.audioBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw std::runtime_error("preview is not base64");
  // The exact decoded size is checked here, since the length test above leaves a few bytes of
  // slack.
  const std::optional<QString> extension = previewAudioExtension(preview.contentType, decoded.decoded.size());
  if (!extension) throw std::runtime_error("preview of an unplayable kind or size");
  // Stopping comes after every check, so a refused preview leaves the current playback running.
  player->stop();
  if (!player->play(QStringLiteral("assistant-voice-preview"), *decoded, *extension))
    throw std::runtime_error("the player did not start");
}

}  // namespace tarn::ai
