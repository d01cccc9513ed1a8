#pragma once
// ChatCollabService: the collaboration calls on messages that are not the room's own reads and
// writes (who reacted, saving). One per account, like the room service: collabServiceProvider
// makes it again when the account's API client changes. Holds no mutable state.

#include "app/chat/service/chat_api.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

inline constexpr int kReactorsPageSize = 50;

class ChatCollabService {
 public:
  explicit ChatCollabService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  // An HTTP failure gives an ApiFailure, marked forbidden for a 403 (no other flag).
  QCoro::Task<ReactorsPage> reactorsPage(QString roomId, QString messageId, QString emoji,
                                         std::optional<QString> cursor);
  // Saves or unsaves; the server's answer whether the message is saved now (kind and code only).
  QCoro::Task<bool> setStar(QString roomId, QString messageId, bool starred);

 private:
  ChatApi& api() { return api_->group<ChatApi>(); }
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<ChatCollabService>> collabServiceProvider;

}  // namespace tarn::chat
