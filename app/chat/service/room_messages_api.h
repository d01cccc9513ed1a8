/*
 * Separates an open room's logic from the service that reaches the server. The room's parts call
 * the interface through deps_.calls, and the forwarding class behind it shares ownership of the
 * service. Arguments are passed by value throughout, so an implementation written as a coroutine
 * can use them after it suspends.
 */
#pragma once
// RoomMessagesApi: the server calls an open room's state makes (its pages, detail, marks, sends,
// edits and deletes). RoomsServiceMessages makes them through the account's room service; the
// tests put a pretend room behind the same interface.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

// Enough for the shared_ptr below; the full type is needed only where the calls are forwarded.
class ChatRoomsService;

class RoomMessagesApi {
 public:
  // Lets an implementation be deleted through a pointer to this interface.
  virtual ~RoomMessagesApi() = default;
  // An empty seq leaves that bound out.
  virtual QCoro::Task<ChatMessagePage> fetchMessages(QString roomId, int limit, std::optional<qint64> afterSeq,
                                                     std::optional<qint64> beforeSeq) = 0;
  virtual QCoro::Task<ChatRoomDetail> loadRoom(QString roomId) = 0;
  // Completes without a value; a failure arrives as an exception when the task is awaited.
  virtual QCoro::Task<void> markRead(QString roomId, qint64 seq) = 0;
  virtual QCoro::Task<void> markDelivered(QString roomId, qint64 seq) = 0;
  // Returns the stored message, whose id and seq the sender needs to replace its pending entry.
  virtual QCoro::Task<ChatMessage> sendText(QString roomId, QString body, QString clientId,
                                            std::optional<QString> parentId, QList<QString> mentionIds,
                                            std::optional<QString> mentionScope) = 0;
  virtual QCoro::Task<ChatMessage> sendEncrypted(QString roomId, QString ciphertext, QString clientId) = 0;
  // The text goes as plain text, so RoomOutgoing refuses the edit unless the room is known to be
  // unencrypted.
  virtual QCoro::Task<ChatMessage> editMessage(QString roomId, QString messageId, QString text) = 0;
  virtual QCoro::Task<void> deleteMessage(QString roomId, QString messageId) = 0;
};

// The calls as the account's room service makes them.
class RoomsServiceMessages final : public RoomMessagesApi {
 public:
  explicit RoomsServiceMessages(std::shared_ptr<ChatRoomsService> service) : service_(std::move(service)) {}
  // Makes a new wrapper on each call; wrappers made from one service share it.
  static std::shared_ptr<RoomMessagesApi> of(std::shared_ptr<ChatRoomsService> service) {
    return std::make_shared<RoomsServiceMessages>(std::move(service));
  }

  QCoro::Task<ChatMessagePage> fetchMessages(QString roomId, int limit, std::optional<qint64> afterSeq,
                                             std::optional<qint64> beforeSeq) override;
  QCoro::Task<ChatRoomDetail> loadRoom(QString roomId) override;
  QCoro::Task<void> markRead(QString roomId, qint64 seq) override;
  QCoro::Task<void> markDelivered(QString roomId, qint64 seq) override;
  QCoro::Task<ChatMessage> sendText(QString roomId, QString body, QString clientId, std::optional<QString> parentId,
                                    QList<QString> mentionIds, std::optional<QString> mentionScope) override;
  QCoro::Task<ChatMessage> sendEncrypted(QString roomId, QString ciphertext, QString clientId) override;
  QCoro::Task<ChatMessage> editMessage(QString roomId, QString messageId, QString text) override;
  QCoro::Task<void> deleteMessage(QString roomId, QString messageId) override;

 private:
  // Must not be null, as each call dereferences it unchecked.
  std::shared_ptr<ChatRoomsService> service_;
};

}  // namespace tarn::chat
