/*
 * Builds the notices as plain data and keeps the counting rules, without reading any app state:
 * time, counters and records come in as arguments. Texts stay as keys with arguments, or as
 * literals, until the view resolves them. For a chat message, the preview is made first, then the
 * burst is counted, and chatNotice() combines both.
 */
#include "app/notify/inapp/in_app_notices.h"

#include "app/chat/model/message_list.h"

namespace tarn::notify {

// The view gets either "text" or "key" with "args". An argument may itself be such a map, as the
// sender's name is in a group line, so resolving has to go into nested maps.
QVariantMap NoticeText::toVariant() const {
  if (key.isEmpty()) return {{QStringLiteral("text"), text}};
  return {{QStringLiteral("key"), key}, {QStringLiteral("args"), args}};
}

QVariantMap InAppNotice::toVariant() const {
  return {{QStringLiteral("key"), key},
          {QStringLiteral("title"), title.toVariant()},
          {QStringLiteral("body"), body.toVariant()},
          {QStringLiteral("avatar"), avatar.toVariant()},
          {QStringLiteral("roomId"), roomId}};
}

namespace {
bool burstGoesOn(const NoticeBurst& b, const QDateTime& now, bool inclusive) {
  // A burst that has never been counted has no valid time and so starts anew. If the clock was set
  // back, the age is negative and the burst goes on.
  if (!b.last.isValid()) return false;
  const qint64 age = b.last.msecsTo(now);
  return inclusive ? age < kBurstWindowMs : age <= kBurstWindowMs;
}
}  // namespace

// The window runs from the latest message, not the first, so a steady flow keeps one burst alive:
// three messages in quick succession give 1, 2, 3, and one after a long pause gives 1. An unknown
// key gets a new entry through operator[].
int countChatBurst(QMap<QString, NoticeBurst>& bursts, const QString& key, const QDateTime& now) {
  NoticeBurst& b = bursts[key];
  if (!burstGoesOn(b, now, true)) b.count = 0;
  b.last = now;
  return ++b.count;
}

int countMissedCall(NoticeBurst& burst, const QDateTime& now) {
  if (!burstGoesOn(burst, now, false)) burst.count = 0;
  burst.last = now;
  return ++burst.count;
}

// The order matters: deleted and system messages give no notice, and the encrypted check precedes
// the body so that its content is not shown. Trimming before the cut keeps the first line from
// being blank: "\n Hi\nthere" becomes "Hi".
std::optional<NoticeText> inAppMessagePreview(const chat::ChatMessage& m) {
  if (m.deletedAt || m.systemKind) return std::nullopt;
  if (m.encrypted.value_or(false)) return NoticeText::ofKey(QStringLiteral("app.messages_preview.kind.encrypted"));
  const QString body = m.body.trimmed();
  if (!body.isEmpty()) return NoticeText::literal(body.section(u'\n', 0, 0).trimmed());
  if (m.attachment && !m.attachment->fileName.isEmpty()) return NoticeText::literal(m.attachment->fileName);
  if (m.location) return NoticeText::ofKey(QStringLiteral("app.inapp.location"));
  return NoticeText::ofKey(QStringLiteral("app.inapp.attachment"));
}

InAppNotice chatNotice(const chat::ChatRoomDetail& detail, const chat::ChatMessage& message, const QString& eventSender,
                       const NoticeText& preview, int count) {
  const chat::ChatRoom& room = detail.room;
  auto memberName = [&](const QString& userId) -> QString {
    if (userId.isEmpty()) return {};
    for (const chat::ChatMember& m : detail.members)
      if (m.userId == userId && !m.displayName.trimmed().isEmpty()) return m.displayName.trimmed();
    return {};
  };
  NoticeText sender;
  QString senderText = memberName(message.senderUserId.value_or(QString()));
  // The message's own sender comes first, then the event's, then the room's name; a member with a
  // blank display name counts as not found.
  if (senderText.isEmpty()) senderText = memberName(eventSender);
  if (senderText.isEmpty()) senderText = room.name.trimmed();
  sender =
      senderText.isEmpty() ? NoticeText::ofKey(QStringLiteral("app.inapp.someone")) : NoticeText::literal(senderText);

  const bool group = !room.isDirect();
  const NoticeText roomLabel = room.name.trimmed().isEmpty() ? sender : NoticeText::literal(room.name.trimmed());

  InAppNotice n;
  n.key = chat::chatRoomKey(room.id);
  n.roomId = room.id;
  // For a group with count 1 the title is the room and the body "name: text"; with count 3 the
  // title becomes the burst text, and the body still shows the latest message.
  if (count > 1)
    n.title =
        NoticeText::ofKey(group ? QStringLiteral("app.inapp.burst_group") : QStringLiteral("app.inapp.burst_direct"),
                          {{QStringLiteral("count"), count},
                           {QStringLiteral("name"), sender.toVariant()},
                           {QStringLiteral("room"), roomLabel.toVariant()}});
  else
    n.title = group ? roomLabel : sender;
  n.body = group ? NoticeText::ofKey(
                       QStringLiteral("app.inapp.group_line"),
                       {{QStringLiteral("name"), sender.toVariant()}, {QStringLiteral("text"), preview.toVariant()}})
                 : preview;
  n.avatar = group ? roomLabel : sender;
  return n;
}

bool isMissedIncoming(const call::CallInfo& call) {
  return call.direction == call::CallDirection::incoming && call.endReason == call::CallEndReason::missed;
}

// One missed call has the caller as title; from the second on, the title is the count and the body
// names the latest caller. A blank name falls back to the number.
InAppNotice missedCallNotice(const call::CallInfo& call, int count) {
  const QString name = call.remoteName.value_or(QString()).trimmed();
  const QString caller = name.isEmpty() ? call.remoteNumber : name;
  InAppNotice n;
  n.key = QStringLiteral("calls:missed");
  if (count > 1) {
    n.title = NoticeText::ofKey(QStringLiteral("app.inapp.missed_calls"), {{QStringLiteral("count"), count}});
    n.body = NoticeText::literal(caller);
  } else {
    n.title = NoticeText::literal(caller);
    n.body = NoticeText::ofKey(QStringLiteral("app.inapp.missed_call"));
  }
  n.avatar = NoticeText::literal(caller);
  return n;
}

bool roomIsQuiet(const chat::ChatRoom& room, const QDateTime& now) {
  if (room.myArchivedAt) return true;
  // A mute without an end time lasts. One until 10:00 is quiet at 09:59 and no longer at 10:00
  // sharp.
  return room.myMuted && (!room.myMutedUntil || room.myMutedUntil->dateTime() > now);
}

}  // namespace tarn::notify
