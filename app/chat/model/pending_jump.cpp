#include "app/chat/model/pending_jump.h"

namespace tarn::chat {

const platform::StateProvider<std::optional<PendingJump>> pendingJumpProvider(QStringLiteral("pendingJumpProvider"),
                                                                              [](platform::Ref&) {
                                                                                return std::optional<PendingJump>{};
                                                                              });

std::optional<PendingJump> takePendingJump(platform::ProviderContainer& container, const QString& roomId) {
  const std::optional<PendingJump> jump = container.read(pendingJumpProvider);
  if (!jump || jump->roomId != roomId) return std::nullopt;
  container.readNotifier(pendingJumpProvider).setState(std::nullopt);
  return jump;
}

}  // namespace tarn::chat
