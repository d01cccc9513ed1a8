#pragma once
// ChatMessageCalls: a room's messages on the chat REST group (ChatRoomsService::messages()):
// their pages, the read and delivered marks, sends, edits and deletes, attachments, and the
// actions on one message (reactions, pins, hiding, receipts). Pages, the read mark, downloads,
// pins and receipts fail with ApiFailure (guardRoomCall); writes fail with ChatError
// (guardChatCall; the collaboration-style calls markDelivered and sendFull, and the encrypted
// send, with kind and code only).

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::chat {

class ChatApi;
struct ReadReceipt;

// One file with its media kind ("image", "video", "voice", "video_note") and metadata.
struct AttachmentUpload {
  QString fileName;
  std::optional<QString> clientId;
  QByteArray bytes;
  QString kind;
  std::optional<QString> caption;
  std::optional<qint64> width;
  std::optional<qint64> height;
  std::optional<qint64> durationMs;
  std::optional<QList<qint64>> waveform;
};

class ChatMessageCalls {
 public:
  explicit ChatMessageCalls(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  QCoro::Task<ChatMessagePage> fetchMessages(QString roomId, int limit = 50, std::optional<qint64> afterSeq = {},
                                             std::optional<qint64> beforeSeq = {});
  QCoro::Task<void> markRead(QString roomId, qint64 seq);
  QCoro::Task<void> markDelivered(QString roomId, qint64 seq);
  // mentionScope: "all" or "here" when the text calls on everyone (and the user may). A parent
  // id answers that message in the room: the send asks the server to keep it in the room's
  // conversation (also_send_to_chat), not in the thread alone.
  QCoro::Task<ChatMessage> sendText(QString roomId, QString body, QString clientId, std::optional<QString> parentId,
                                    QList<QString> mentionIds, std::optional<QString> mentionScope = std::nullopt);
  QCoro::Task<ChatMessage> sendFull(QString roomId, QString body, QString clientId, std::optional<QString> mentionScope,
                                    std::optional<QString> parentId, QList<QString> mentionIds, bool urgent);
  QCoro::Task<ChatMessage> sendEncrypted(QString roomId, QString ciphertext, QString clientId);
  QCoro::Task<ChatMessage> editMessage(QString roomId, QString messageId, QString text);
  QCoro::Task<void> deleteMessage(QString roomId, QString messageId);

  // Uploads (guardChatCall): the created message with its attachment. uploadFile sends no
  // kind and no media metadata.
  QCoro::Task<ChatMessage> uploadAttachment(QString roomId, AttachmentUpload upload,
                                            platform::ProgressCallback onSendProgress = {});
  QCoro::Task<ChatMessage> uploadFile(QString roomId, QString fileName, QByteArray bytes,
                                      std::optional<QString> caption = std::nullopt,
                                      std::optional<QString> clientId = std::nullopt,
                                      platform::ProgressCallback onSendProgress = {});
  // guardRoomCall.
  QCoro::Task<QByteArray> downloadAttachment(QString attachmentId, platform::ProgressCallback onReceiveProgress = {});

  // Actions on one message (guardChatCall; pins and receipts guardRoomCall).
  QCoro::Task<QList<ChatReaction>> setReaction(QString roomId, QString messageId, QString emoji, bool add);
  // The ids of the room's pinned messages, in the server's order.
  QCoro::Task<QStringList> fetchPins(QString roomId);
  QCoro::Task<void> setMessagePinned(QString roomId, QString messageId, bool pinned);
  QCoro::Task<void> setLegacyPin(QString roomId, std::optional<QString> messageId);
  QCoro::Task<void> hideMessage(QString roomId, QString messageId);
  // The deleted message as the server now has it.
  QCoro::Task<ChatMessage> deleteForEveryone(QString roomId, QString messageId);
  // Who read the message at seq (collab_replies.h).
  QCoro::Task<QList<ReadReceipt>> receipts(QString roomId, qint64 seq);

 private:
  ChatApi& api();
  std::shared_ptr<core::ApiClient> api_;
};

}  // namespace tarn::chat
