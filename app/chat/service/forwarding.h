#pragma once
// Forwarding picked messages to other rooms and people. Plain messages go by id and the server
// copies them; encrypted ones can only go as the text this device decrypted, sent anew into
// each target: encrypted again into an encrypted target, and into a plain one only after the
// user confirmed that it will arrive unencrypted (without that, such a target gets none of
// those texts and counts as failed). Threading: event loop only.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::chat {

class ChatRoomsService;
class ChatCollabService;

inline constexpr int kMaxForwarded = 20;

// Of the first kMaxForwarded forwardable picks in seq order: the ids of plain messages, and the
// decrypted texts of encrypted ones (an encrypted message without a text here is skipped).
// skipped counts every pick that goes in neither list.
struct ForwardSplit {
  QList<QString> ids;
  QList<QString> texts;
  int skipped = 0;
  bool empty() const { return ids.isEmpty() && texts.isEmpty(); }
};
ForwardSplit splitForwardable(const QList<ChatMessage>& picked, const QHash<QString, QString>& plaintexts);

struct ForwardReport {
  int reached = 0;
  int failed = 0;
  int skipped = 0;
  std::optional<ChatError> error;  // the forward call failed: nothing was reached
};

class Forwarding {
 public:
  Forwarding(std::shared_ptr<ChatRoomsService> rooms, std::shared_ptr<ChatCollabService> collab, RoomEncryptor encrypt,
             PlaintextKeeper remember, ConfirmAsk confirmPlain);
  static Forwarding from(platform::ProviderContainer& container, ConfirmAsk confirmPlain);

  QCoro::Task<ForwardReport> forward(QString fromRoomId, QList<ChatMessage> picked, QHash<QString, QString> plaintexts,
                                     QList<QString> toRoomIds, QList<QString> toUserIds);

 private:
  QCoro::Task<bool> resendToRoom(ChatRoomDetail room, QList<QString> texts, bool* plainAllowed);

  std::shared_ptr<ChatRoomsService> rooms_;
  std::shared_ptr<ChatCollabService> collab_;
  RoomEncryptor encrypt_;
  PlaintextKeeper remember_;
  ConfirmAsk confirmPlain_;
};

}  // namespace tarn::chat
