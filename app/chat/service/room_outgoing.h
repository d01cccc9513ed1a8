#pragma once
// RoomOutgoing: an open room's send road (ChatRoomState::outgoing()): the composer's messages
// while they are pending, their delivery one after another, their pairing with the server's
// copies, retry and removal of failed ones, and the edits and deletes of sent messages.
// - A composer message shows at once as "local:<client id>" with seq 2^41 + its position among
//   the unpaired pending messages. Deliveries run one after another in written order. The reply
//   (the server's copy, or the offline layer's "pending:<client id>" stand-in) takes its place.
//   A server copy that reaches the list through loading first is paired with the pending
//   message (me as sender, later seq, same parent, same body) and hides it.
// - A delivery first waits for the room's end-to-end state (ChatRoomState::e2eEnabled); when the
//   detail cannot be loaded the message fails unsent. The state is read again at each delivery,
//   so a message written (or failed) before the room was turned encrypted leaves encrypted
//   (RoomEncryptedTexts::send). Edits go as plain text, so only in rooms known to be plain.
// - A send failure marks the pending message failed and is kept as lastSendError.
// Threading: event loop only; a part of its room, whose running tasks keep the room alive.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/service/room_pending_message.h"
#include "app/platform/async/serial_queue.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomState;

class RoomOutgoing {
 public:
  explicit RoomOutgoing(ChatRoomState& room);
  ~RoomOutgoing();
  RoomOutgoing(const RoomOutgoing&) = delete;
  RoomOutgoing& operator=(const RoomOutgoing&) = delete;

  // The composer's send: false when nothing was sent (text not sendable).
  // mentionScope is sent only where the user may call on everyone.
  bool sendComposer(const QString& text, const std::optional<ChatMessage>& replyTarget = std::nullopt,
                    const QList<QString>& mentionIds = {}, const std::optional<QString>& mentionScope = std::nullopt);
  void retryPending(const QString& clientId);
  void deletePending(const QString& clientId);
  // Resolves once every delivery started so far has finished.
  QCoro::Task<void> deliveriesDone();
  // An edit that changes nothing sends nothing. Failures are kept as lastSendError.
  QCoro::Task<void> editMessage(ChatMessage target, QString text);
  QCoro::Task<void> deleteMessage(QString messageId);

  const QList<PendingChatMessage>& pending() const { return pending_; }
  // Pending client id to the id of the loaded server copy it is paired with.
  QHash<QString, QString> matchPendingEchoes() const;
  bool busy() const { return busy_; }
  const std::optional<ChatError>& lastSendError() const { return lastSendError_; }

 private:
  QCoro::Task<void> deliverPending(QString clientId);
  QCoro::Task<std::optional<bool>> knownE2e();
  void startDelivery(const QString& clientId);
  void settlePending(const QString& clientId, const ChatMessage& copy);
  void markPendingFailed(const QString& clientId);
  PendingChatMessage* pendingById(const QString& clientId);

  ChatRoomState& room_;
  std::unique_ptr<ClientIdSource> clientIds_;
  platform::SerialQueue deliveries_;
  QList<PendingChatMessage> pending_;
  QSet<QString> claimed_;
  std::optional<ChatError> lastSendError_;
  bool busy_ = false;
  int deliveriesRunning_ = 0;
};

}  // namespace tarn::chat
