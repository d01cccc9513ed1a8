/*
 * Turns one message, given as a variant map, into the row the room would show, and lays out album
 * tiles; both come back as plain maps that QML can read. A fixture is built by filling
 * RoomRowInputs from the message and its context, running buildRoomRows over that single message
 * and copying the first row out under its role names. Nothing is kept between calls, so they may
 * come in any order.
 */
#include "app/chat/room/parts/room_rows_qml.h"

#include "app/chat/room/room_rows.h"
#include "app/platform/async/clock.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QJsonObject>

namespace tarn::chat {

// The object has no parent; the QML engine that asks for the singleton takes ownership of it.
RoomRowsQml* RoomRowsQml::create(QQmlEngine*, QJSEngine*) { return new RoomRowsQml; }

QVariantMap RoomRowsQml::fixture(const QVariantMap& message, const QVariantMap& context) const {
  RoomRowInputs in;
  try {
    // Only this reading part sits in the try: an exception derived from std::exception becomes the
    // error map, and no row is built.
    in.messages.append(ChatMessage::fromJson(QJsonObject::fromVariantMap(message)));
    ChatRoomDetail detail;
    // The room takes its id from the message, so that the two belong together without the context
    // having to name it.
    detail.room.id = in.messages.first().roomId;
    detail.room.roomType = context.value(QStringLiteral("roomType"), QStringLiteral("group")).toString();
    // Two kinds come out of the many possible types: "direct" stays direct, and any other type,
    // such as "channel", gives the kind "group" while roomType keeps its own text.
    detail.room.kind = detail.room.roomType == u"direct" ? QStringLiteral("direct") : QStringLiteral("group");
    detail.room.myRole = context.value(QStringLiteral("myRole"), QStringLiteral("member")).toString();
    for (const QVariant& v : context.value(QStringLiteral("members")).toList()) {
      const QVariantMap m = v.toMap();
      ChatMember member;
      member.userId = m.value(QStringLiteral("user_id")).toString();
      member.displayName = m.value(QStringLiteral("display_name")).toString();
      member.role = m.value(QStringLiteral("role"), QStringLiteral("member")).toString();
      // A member without last_read_seq gets 0, as an invalid variant converts to zero.
      member.lastReadSeq = m.value(QStringLiteral("last_read_seq")).toLongLong();
      detail.members.append(member);
    }
    in.detail = detail;
  } catch (const std::exception& e) {
    return QVariantMap{{QStringLiteral("error"), QString::fromUtf8(e.what())}};
  }
  in.myUserId = context.value(QStringLiteral("myUserId")).toString();
  const QVariantMap images = context.value(QStringLiteral("images")).toMap();
  for (auto it = images.cbegin(); it != images.cend(); ++it) in.previews.insert(it.key(), it.value().toString());
  if (context.value(QStringLiteral("failed")).toBool()) in.failedIds.insert(in.messages.first().id);
  const QString plain = context.value(QStringLiteral("plaintext")).toString();
  // The function answers with the same text whatever id it is asked for, which is enough for one
  // message. With no plaintext in the context it stays unset.
  if (!plain.isEmpty()) in.plaintext = [plain](const QString&) { return std::optional<QString>(plain); };
  in.now = types::parseDateTimeOrNull(context.value(QStringLiteral("now")).toString()).value_or(QDateTime());
  // The day is the local one of the given instant: 23:30 UTC on 1 May gives 2 May on a device two
  // hours ahead. A missing or unreadable time leaves in.now invalid and takes the day from the
  // system clock.
  in.today = in.now.isValid() ? in.now.toLocalTime().date() : platform::systemClock().now().date();
  const QList<RoomRow> rows = buildRoomRows(in);
  const RoomRow& r = rows.first();
  return QVariantMap{{QStringLiteral("messageId"), r.id},
                     {QStringLiteral("text"), r.text},
                     {QStringLiteral("textKey"), r.textKey},
                     {QStringLiteral("senderName"), r.senderName},
                     {QStringLiteral("mine"), r.mine},
                     {QStringLiteral("time"), r.time},
                     {QStringLiteral("delivery"), r.delivery},
                     {QStringLiteral("run"), r.run},
                     {QStringLiteral("edited"), r.edited},
                     {QStringLiteral("deleted"), r.deleted},
                     {QStringLiteral("reactions"), r.reactions},
                     {QStringLiteral("myReactions"), r.myReactions},
                     {QStringLiteral("replyCount"), r.replyCount},
                     {QStringLiteral("attachmentKind"), r.attachmentKind()},
                     {QStringLiteral("attachmentName"), r.attachmentName()},
                     {QStringLiteral("imageSource"), r.imageSource},
                     {QStringLiteral("attachmentId"), r.attachmentId()},
                     {QStringLiteral("duration"), r.duration()},
                     {QStringLiteral("bubble"), r.bubble}};
}

// The tiles keep the order in which albumLayout gives them.
QVariantList RoomRowsQml::albumTiles(int count, double width) const {
  QVariantList tiles;
  for (const AlbumTile& t : albumLayout(count, width))
    tiles.append(QVariantMap{{QStringLiteral("x"), t.x},
                             {QStringLiteral("y"), t.y},
                             {QStringLiteral("w"), t.w},
                             {QStringLiteral("h"), t.h},
                             {QStringLiteral("more"), t.more}});
  return tiles;
}

}  // namespace tarn::chat
