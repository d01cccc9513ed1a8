/*
 * Builds the client id, the draft key and the list entry of a composer message still on its way
 * out. The key spells out what makes two drafts the same, and the id source hands back its last id
 * while that key stays the same, so a repeated send carries the same id.
 */
#include "app/chat/service/room_pending_message.h"

#include "app/chat/model/message_list.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::chat {

QString ClientIdSource::idFor(const QString& roomId, const QString& draftKey) {
  const QString key = roomId + QChar(u'\0') + draftKey;
  // One slot only: asking for draft A, then B, then A again gives A a new id.
  if (cachedKey_ != key || !cachedId_) {
    cachedKey_ = key;
    cachedId_ = platform::newClientId(random_);
  }
  return *cachedId_;
}

void ClientIdSource::reset() {
  cachedKey_.reset();
  cachedId_.reset();
}

// Reply "r1", mentions "a" and "b" and text "hi" give "r1|a,b|null|false|hi"; without a reply the
// key starts with the bar.
QString composerDraftKey(const std::optional<QString>& replyId, const QList<QString>& mentionIds, const QString& text) {
  // No mention scope and never urgent on this road: their parts are fixed.
  return replyId.value_or(QString()) + u'|' + mentionIds.join(u',') + QStringLiteral("|null|false|") + text;
}

// Trimming only decides emptiness; the byte limit counts the text as typed, outer spaces included.
bool isSendableText(const QString& text) { return !text.trimmed().isEmpty() && text.toUtf8().size() <= kMaxSendBytes; }

ChatMessage PendingChatMessage::toMessage(const QString& roomId, const QString& myUserId, int position) const {
  QJsonArray mentions;
  for (const QString& id : mentionIds) mentions.append(id);
  QJsonObject o{{QStringLiteral("id"), localId(clientId)},
                {QStringLiteral("room_id"), roomId},
                {QStringLiteral("body"), body},
                {QStringLiteral("created_at"), ChatTime::fromDateTime(createdAt.toUTC()).text()},
                {QStringLiteral("mentions"), mentions},
                {QStringLiteral("reactions"), QJsonArray()},
                {QStringLiteral("reply_count"), 0},
                {QStringLiteral("seq"), kLocalSeqOffset + position},
                {QStringLiteral("version"), 0},
                {QStringLiteral("sender_user_id"), myUserId}};
  // A set parentId wins; the quoted message is the parent only without one.
  if (parentId)
    o.insert(QStringLiteral("parent_id"), *parentId);
  else if (replyRef)
    o.insert(QStringLiteral("parent_id"), replyRef->id);
  return ChatMessage::fromJson(o);
}

}  // namespace tarn::chat
