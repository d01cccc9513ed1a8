/*
 * Forwards each call of an open room to the account's room service: loadRoom goes to the service
 * itself and the rest to its messages() part. None of these methods is a coroutine; each hands
 * back the service's own task, so results and errors reach the awaiting caller unchanged.
 */
#include "app/chat/service/room_messages_api.h"

#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"

namespace tarn::chat {

// afterSeq and beforeSeq have the same type, so swapping them would still compile; keep their
// order the same through all layers.
QCoro::Task<ChatMessagePage> RoomsServiceMessages::fetchMessages(QString roomId, int limit,
                                                                 std::optional<qint64> afterSeq,
                                                                 std::optional<qint64> beforeSeq) {
  return service_->messages().fetchMessages(std::move(roomId), limit, afterSeq, beforeSeq);
}

QCoro::Task<ChatRoomDetail> RoomsServiceMessages::loadRoom(QString roomId) {
  return service_->loadRoom(std::move(roomId));
}

// Nothing is filtered here. RoomMarks decides beforehand whether a seq still needs sending.
QCoro::Task<void> RoomsServiceMessages::markRead(QString roomId, qint64 seq) {
  return service_->messages().markRead(std::move(roomId), seq);
}

QCoro::Task<void> RoomsServiceMessages::markDelivered(QString roomId, qint64 seq) {
  return service_->messages().markDelivered(std::move(roomId), seq);
}

// clientId must pass through untouched, since a retry relies on the server seeing the same id
// again.
QCoro::Task<ChatMessage> RoomsServiceMessages::sendText(QString roomId, QString body, QString clientId,
                                                        std::optional<QString> parentId, QList<QString> mentionIds,
                                                        std::optional<QString> mentionScope) {
  return service_->messages().sendText(std::move(roomId), std::move(body), std::move(clientId), std::move(parentId),
                                       std::move(mentionIds), std::move(mentionScope));
}

// Takes no parent or mentions, unlike sendText.
QCoro::Task<ChatMessage> RoomsServiceMessages::sendEncrypted(QString roomId, QString ciphertext, QString clientId) {
  return service_->messages().sendEncrypted(std::move(roomId), std::move(ciphertext), std::move(clientId));
}

QCoro::Task<ChatMessage> RoomsServiceMessages::editMessage(QString roomId, QString messageId, QString text) {
  return service_->messages().editMessage(std::move(roomId), std::move(messageId), std::move(text));
}

// Returns no copy of the deleted message, which is why RoomOutgoing pages the history again
// afterwards.
QCoro::Task<void> RoomsServiceMessages::deleteMessage(QString roomId, QString messageId) {
  return service_->messages().deleteMessage(std::move(roomId), std::move(messageId));
}

}  // namespace tarn::chat
