#include "app/chat/public/chat_message_calls.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/public/collab_replies.h"
#include "app/chat/service/chat_api.h"
#include "app/core/http/api_client.h"

namespace tarn::chat {

ChatApi& ChatMessageCalls::api() { return api_->group<ChatApi>(); }

namespace {

SendMessageRequest textRequest(const QString& body, const QString& clientId, const std::optional<QString>& parentId,
                               const QList<QString>& mentionIds, const std::optional<QString>& mentionScope) {
  SendMessageRequest request;
  request.body = body;
  request.clientId = clientId;
  request.mentionIds = mentionIds;
  request.mentionScope = mentionScope;
  request.parentId = parentId;
  // The room's composer answers in the room; only the thread's own composer may keep an answer
  // out of it.
  if (parentId) request.alsoSendToChat = true;
  return request;
}

}  // namespace

// Each call names its ChatApi task before awaiting it (no temporaries inside co_await).

QCoro::Task<ChatMessagePage> ChatMessageCalls::fetchMessages(QString roomId, int limit, std::optional<qint64> afterSeq,
                                                             std::optional<qint64> beforeSeq) {
  ChatApi* a = &api();
  const MessageBounds bounds{afterSeq, beforeSeq, limit};
  QCoro::Task<ChatMessagePage> guarded =
      guardRoomCall<ChatMessagePage>([a, roomId, bounds] { return a->listMessages(roomId, bounds); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatMessageCalls::markRead(QString roomId, qint64 seq) {
  ChatApi* a = &api();
  QCoro::Task<ReadMark> guarded = guardRoomCall<ReadMark>([a, roomId, seq] { return a->markRead(roomId, seq); });
  (void)co_await std::move(guarded);
}

QCoro::Task<void> ChatMessageCalls::markDelivered(QString roomId, qint64 seq) {
  ChatApi* a = &api();
  QCoro::Task<DeliveredMark> guarded =
      guardChatCallCodeOnly<DeliveredMark>([a, roomId, seq] { return a->markDelivered(roomId, seq); });
  (void)co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatMessageCalls::sendText(QString roomId, QString body, QString clientId,
                                                    std::optional<QString> parentId, QList<QString> mentionIds,
                                                    std::optional<QString> mentionScope) {
  ChatApi* a = &api();
  const SendMessageRequest request = textRequest(body, clientId, parentId, mentionIds, mentionScope);
  QCoro::Task<ChatMessage> guarded =
      guardChatCall<ChatMessage>([a, roomId, request] { return a->sendMessage(roomId, request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatMessageCalls::sendFull(QString roomId, QString body, QString clientId,
                                                    std::optional<QString> mentionScope,
                                                    std::optional<QString> parentId, QList<QString> mentionIds,
                                                    bool urgent) {
  ChatApi* a = &api();
  SendMessageRequest request = textRequest(body, clientId, parentId, mentionIds, mentionScope);
  if (urgent) request.urgent = true;
  QCoro::Task<ChatMessage> guarded =
      guardChatCallCodeOnly<ChatMessage>([a, roomId, request] { return a->sendMessage(roomId, request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatMessageCalls::sendEncrypted(QString roomId, QString ciphertext, QString clientId) {
  ChatApi* a = &api();
  SendMessageRequest request;
  request.body = ciphertext;
  request.clientId = clientId;
  request.encrypted = true;
  QCoro::Task<ChatMessage> guarded =
      guardChatCallCodeOnly<ChatMessage>([a, roomId, request] { return a->sendMessage(roomId, request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatMessageCalls::editMessage(QString roomId, QString messageId, QString text) {
  ChatApi* a = &api();
  EditMessageRequest request{text, std::nullopt};
  QCoro::Task<ChatMessage> guarded = guardChatCall<ChatMessage>(
      [a, roomId, messageId, request] { return a->editMessage(roomId, messageId, request, QStringLiteral("*")); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatMessageCalls::deleteMessage(QString roomId, QString messageId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded =
      guardChatCall<void>([a, roomId, messageId] { return a->deleteMessage(roomId, messageId, QStringLiteral("*")); });
  co_await std::move(guarded);
}

namespace {
std::optional<QString> nonEmpty(const std::optional<QString>& v) { return v && !v->isEmpty() ? v : std::nullopt; }
std::optional<QString> number(const std::optional<qint64>& v) {
  return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
}
}  // namespace

QCoro::Task<ChatMessage> ChatMessageCalls::uploadAttachment(QString roomId, AttachmentUpload upload,
                                                            platform::ProgressCallback onSendProgress) {
  ChatApi* a = &api();
  std::optional<QString> waveform;
  if (upload.waveform && !upload.waveform->isEmpty()) {
    QStringList levels;
    for (qint64 level : *upload.waveform) levels.append(QString::number(level));
    waveform = levels.join(u',');
  }
  const core::OptionalPairs query{{QStringLiteral("file_name"), upload.fileName},
                                  {QStringLiteral("kind"), upload.kind},
                                  {QStringLiteral("caption"), nonEmpty(upload.caption)},
                                  {QStringLiteral("width"), number(upload.width)},
                                  {QStringLiteral("height"), number(upload.height)},
                                  {QStringLiteral("duration_ms"), number(upload.durationMs)},
                                  {QStringLiteral("waveform"), waveform},
                                  {QStringLiteral("client_id"), upload.clientId}};
  QCoro::Task<ChatMessage> guarded =
      guardChatCall<ChatMessage>([a, roomId, query, bytes = upload.bytes, onSendProgress] {
        return a->uploadAttachment(roomId, query, bytes, onSendProgress);
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatMessageCalls::uploadFile(QString roomId, QString fileName, QByteArray bytes,
                                                      std::optional<QString> caption, std::optional<QString> clientId,
                                                      platform::ProgressCallback onSendProgress) {
  ChatApi* a = &api();
  const core::OptionalPairs query{{QStringLiteral("file_name"), fileName},
                                  {QStringLiteral("caption"), nonEmpty(caption)},
                                  {QStringLiteral("client_id"), clientId}};
  QCoro::Task<ChatMessage> guarded = guardChatCall<ChatMessage>(
      [a, roomId, query, bytes, onSendProgress] { return a->uploadAttachment(roomId, query, bytes, onSendProgress); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QByteArray> ChatMessageCalls::downloadAttachment(QString attachmentId,
                                                             platform::ProgressCallback onReceiveProgress) {
  ChatApi* a = &api();
  QCoro::Task<QByteArray> guarded = guardRoomCall<QByteArray>(
      [a, attachmentId, onReceiveProgress] { return a->downloadAttachment(attachmentId, onReceiveProgress); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<ChatReaction>> ChatMessageCalls::setReaction(QString roomId, QString messageId, QString emoji,
                                                               bool add) {
  ChatApi* a = &api();
  QCoro::Task<ReactionsReply> guarded = guardChatCall<ReactionsReply>([a, roomId, messageId, emoji, add] {
    return add ? a->addReaction(roomId, messageId, emoji) : a->removeReaction(roomId, messageId, emoji);
  });
  const ReactionsReply reply = co_await std::move(guarded);
  co_return reply.items;
}

QCoro::Task<QStringList> ChatMessageCalls::fetchPins(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<PinList> guarded = guardRoomCall<PinList>([a, roomId] { return a->fetchPins(roomId); });
  const PinList pins = co_await std::move(guarded);
  QStringList ids;
  for (const RoomPin& p : pins.items) ids.append(p.messageId);
  co_return ids;
}

QCoro::Task<void> ChatMessageCalls::setMessagePinned(QString roomId, QString messageId, bool pinned) {
  ChatApi* a = &api();
  QCoro::Task<PinList> guarded =
      guardChatCall<PinList>([a, roomId, messageId, pinned] { return a->pinMessage(roomId, messageId, pinned); });
  (void)co_await std::move(guarded);
}

QCoro::Task<void> ChatMessageCalls::setLegacyPin(QString roomId, std::optional<QString> messageId) {
  ChatApi* a = &api();
  QCoro::Task<ChatRoomSummary> guarded =
      guardChatCall<ChatRoomSummary>([a, roomId, messageId] { return a->setLegacyPin(roomId, messageId); });
  (void)co_await std::move(guarded);
}

QCoro::Task<void> ChatMessageCalls::hideMessage(QString roomId, QString messageId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, messageId] { return a->hideMessage(roomId, messageId); });
  co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatMessageCalls::deleteForEveryone(QString roomId, QString messageId) {
  ChatApi* a = &api();
  QCoro::Task<ChatMessage> guarded =
      guardChatCall<ChatMessage>([a, roomId, messageId] { return a->deleteForEveryone(roomId, messageId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<ReadReceipt>> ChatMessageCalls::receipts(QString roomId, qint64 seq) {
  ChatApi* a = &api();
  QCoro::Task<ReceiptList> guarded = guardRoomCall<ReceiptList>([a, roomId, seq] { return a->receipts(roomId, seq); });
  const ReceiptList list = co_await std::move(guarded);
  co_return list.items;
}

}  // namespace tarn::chat
