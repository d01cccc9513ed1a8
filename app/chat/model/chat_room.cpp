#include "app/chat/model/chat_room.h"

#include "app/chat/model/chat_record_io.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>

namespace tarn::chat {

namespace {
Q_LOGGING_CATEGORY(lcChatRecords, "tarn.chat.records")
}

TARN_CHAT_RECORD_DEFINE(RoomLastMessage)
TARN_CHAT_RECORD_DEFINE(ChatRoom)
TARN_CHAT_RECORD_DEFINE(ChatMember)
TARN_CHAT_RECORD_DEFINE(ChatRoomDetail)
TARN_CHAT_RECORD_DEFINE(ReadMark)
TARN_CHAT_RECORD_DEFINE(DeliveredMark)
TARN_CHAT_RECORD_DEFINE(SeqBody)
TARN_CHAT_RECORD_DEFINE(PeerPresence)
TARN_CHAT_RECORD_DEFINE(RoomPresence)

bool ChatRoom::isMutedAt(const QDateTime& at) const {
  if (!myMuted) return false;
  return !myMutedUntil || myMutedUntil->dateTime() > at;
}

qint64 chatUnreadTotal(const QList<ChatRoom>& rooms, const QDateTime& at) {
  qint64 total = 0;
  for (const ChatRoom& r : rooms) {
    if (r.myArchivedAt) continue;
    total += r.isMutedAt(at) ? r.myMentionUnread.value_or(0) : r.unread;
  }
  return total;
}

ChatRoom ChatRoom::copyWith(const ChatRoomChange& change) const {
  ChatRoom r = *this;
  if (change.myLastReadSeq) r.myLastReadSeq = *change.myLastReadSeq;
  if (change.unread) r.unread = *change.unread;
  if (change.myMentionUnread) r.myMentionUnread = change.myMentionUnread;
  if (change.myMentionsNotify) r.myMentionsNotify = change.myMentionsNotify;
  if (change.myMuted) r.myMuted = *change.myMuted;
  if (change.clearMyMutedUntil) {
    r.myMutedUntil.reset();
  } else if (change.myMutedUntil) {
    r.myMutedUntil = change.myMutedUntil;
  }
  return r;
}

ChatRoom ChatRoom::withReadUpTo(qint64 seq) const {
  ChatRoomChange change;
  change.myLastReadSeq = seq;
  change.unread = seq < lastSeq ? lastSeq - seq : 0;
  return copyWith(change);
}

ChatMessagePage ChatMessagePage::fromJson(const QJsonObject& o) {
  static const QString name = QStringLiteral("ChatMessagePage");
  ChatMessagePage page;
  const QJsonValue hasMore = o.value(QLatin1String("has_more"));
  const io::Slot hasMoreSlot(name, "has_more");
  if (hasMore.isUndefined() || hasMore.isNull()) hasMoreSlot.fail("is missing");
  page.hasMore = core::records::readBool(hasMoreSlot, hasMore);
  const QJsonValue items = o.value(QLatin1String("items"));
  const io::Slot itemsSlot(name, "items");
  if (items.isUndefined() || items.isNull()) itemsSlot.fail("is missing");
  // One message the client cannot read must not hide the rest of the page.
  int position = 0;
  for (const QJsonValue& item : core::records::readArray(itemsSlot, items)) {
    try {
      page.items.append(ChatMessage::fromJson(core::records::readObject(itemsSlot.entry(), item)));
    } catch (const core::DecodeError& e) {
      ++page.skipped;
      const QJsonValue id = item.toObject().value(QLatin1String("id"));
      qCWarning(lcChatRecords).noquote() << "message" << position << "of a page left out:"
                                         << (id.isString() ? id.toString() : QStringLiteral("(no id)")) << e.what();
    }
    ++position;
  }
  return page;
}

QJsonObject ChatMessagePage::toJson() const {
  QJsonArray list;
  for (const ChatMessage& m : items) list.append(m.toJson());
  return QJsonObject{{QStringLiteral("has_more"), hasMore}, {QStringLiteral("items"), list}};
}

ChatRoomPage ChatRoomPage::fromJson(const QJsonObject& o) {
  static const QString name = QStringLiteral("ChatRoomPage");
  ChatRoomPage page;
  const io::Slot itemsSlot(name, "items");
  const QJsonValue items = o.value(QLatin1String("items"));
  if (items.isUndefined() || items.isNull()) itemsSlot.fail("is missing");
  page.rooms = io::Field<QList<ChatRoom>>::read(itemsSlot, items);
  const QJsonValue next = o.value(QLatin1String("next_cursor"));
  if (!next.isUndefined() && !next.isNull()) {
    const QString cursor = core::records::readText(io::Slot(name, "next_cursor"), next);
    if (!cursor.isEmpty()) page.nextCursor = cursor;
  }
  return page;
}

}  // namespace tarn::chat
