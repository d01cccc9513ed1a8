#pragma once
// What the assistant's hub and setup share beyond the controller: the count of unread screened
// calls (first page of at most 100, 0 without a user session or on failure), the one player of
// voice previews, and the preview itself (only WAV, MPEG audio or Ogg Opus of a bounded size
// reaches the player). Threading: event loop only.

#include "app/ai/assistant/assistant_api.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::chat {
class VoicePlayer;
}

namespace tarn::ai {

extern const platform::FutureProvider<int> screenedUnreadCountProvider;

// Created on first read, released with the container.
extern const platform::Provider<std::shared_ptr<chat::VoicePlayer>> voicePreviewPlayerProvider;

// Fetches the voice's preview and starts it on the player (stopping what it played); throws on
// any failure (request, reply, base64, kind or size of the audio, player).
QCoro::Task<void> playVoicePreview(std::shared_ptr<AssistantRepository> repo, std::shared_ptr<chat::VoicePlayer> player,
                                   AssistantVoice voice);

}  // namespace tarn::ai
