/*
 * Turns the entries of the user's lists into display rows, and maps list names to enum values and
 * back. Each collabRowOf overload starts from a default CollabRow and sets only what its kind
 * needs, so a field left alone means the row has none of it. Wording to translate leaves as a key
 * with arguments, while names, bodies and formatted times leave as plain text. No state is kept:
 * the room names and today's date come from the caller, and the default locale and local time zone
 * shape the times.
 */
#include "app/chat/room/collab_lists.h"

#include "app/chat/message/message_text.h"

#include <QtCore/QLocale>

#include <array>

namespace tarn::chat {

namespace {

constexpr int kTitleMax = 120;

// Read in both directions, so a list missing here has neither a name nor a way to be picked by
// one. The size is spelled out and has to grow with the enum.
constexpr std::array<std::pair<CollabList, const char*>, 5> kNames{{{CollabList::saved, "saved"},
                                                                    {CollabList::mentions, "mentions"},
                                                                    {CollabList::threads, "threads"},
                                                                    {CollabList::reminders, "reminders"},
                                                                    {CollabList::scheduled, "scheduled"}}};

QVariantMap plain(const QString& text) { return {{QStringLiteral("text"), text}}; }
QVariantMap keyed(const QString& key, const QVariantMap& args = {}) {
  return {{QStringLiteral("key"), key}, {QStringLiteral("args"), args}};
}

// Drops the seconds where the locale's short format has them: HH:mm:ss becomes HH:mm, so 14:05:09
// shows as 14:05. A format without ":ss" passes unchanged.
QString timeOfDay(const QTime& t) {
  QString format = QLocale().timeFormat(QLocale::ShortFormat);
  format.remove(QLatin1String(":ss"));
  return QLocale().toString(t, format);
}

}  // namespace

std::optional<CollabList> collabListNamed(const QString& name) {
  for (const auto& [list, n] : kNames)
    if (name == QLatin1String(n)) return list;
  return std::nullopt;
}

QString collabListName(CollabList list) {
  for (const auto& [l, n] : kNames)
    if (l == list) return QString::fromLatin1(n);
  return {};
}

QVariantMap collabStamp(const QDateTime& at, const QDate& today) {
  // The count is in local calendar days, not 24-hour spans: 23:50 seen at 00:10 is one day back
  // and reads as yesterday. A future date counts negative and falls through to the full date.
  const QDateTime local = at.toLocalTime();
  const QString time = timeOfDay(local.time());
  const qint64 days = local.date().daysTo(today);
  if (days == 0) return keyed(QStringLiteral("app.chat_collab.stamp_today"), {{QStringLiteral("time"), time}});
  if (days == 1) return keyed(QStringLiteral("app.chat_collab.stamp_yesterday"), {{QStringLiteral("time"), time}});
  return plain(QLocale().toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ") + time);
}

QString collabTime(const QDateTime& at) {
  const QDateTime local = at.toLocalTime();
  return QLocale().toString(local.date(), QLocale::ShortFormat) + u' ' + timeOfDay(local.time());
}

CollabRow collabRowOf(CollabList list, const MessageRefItem& item, const QDate& today) {
  CollabRow r;
  r.id = item.message.id;
  r.kind = QStringLiteral("message");
  r.title = messagePreviewText(item.message, std::nullopt, kTitleMax);
  r.subtitle = {plain(item.roomName), collabStamp(item.at.dateTime(), today)};
  r.keepEmpty = true;
  // Saved messages and mentions share this overload; a mention keeps the empty action.
  if (list == CollabList::saved) r.action = QStringLiteral("unsave");
  r.tap = QStringLiteral("room");
  r.roomId = item.message.roomId;
  r.messageId = item.message.id;
  r.seq = item.message.seq;
  return r;
}

CollabRow collabRowOf(const ThreadListItem& item, const QMap<QString, QString>& roomNames) {
  CollabRow r;
  r.id = item.root.id;
  r.kind = QStringLiteral("thread");
  r.title = messagePreviewText(item.root, std::nullopt, kTitleMax);
  r.subtitle = {plain(roomNames.value(item.roomId)), keyed(QStringLiteral("app.chat_collab.thread_replies"),
                                                           {{QStringLiteral("count"), item.root.replyCount}})};
  if (item.unread > 0)
    r.subtitle.append(keyed(QStringLiteral("app.chat_collab.thread_new"), {{QStringLiteral("count"), item.unread}}));
  r.tap = QStringLiteral("thread");
  r.roomId = item.roomId;
  r.messageId = item.root.id;
  r.seq = item.root.seq;
  return r;
}

CollabRow collabRowOf(const Reminder& item, const QMap<QString, QString>& roomNames) {
  CollabRow r;
  r.id = item.id;
  r.kind = QStringLiteral("reminder");
  // A fired reminder still names the time it was set for.
  r.titleKey =
      item.firedAt ? QStringLiteral("app.chat_collab.reminder_fired") : QStringLiteral("app.chat_collab.reminder_at");
  r.titleArgs = {{QStringLiteral("time"), collabTime(item.remindAt.dateTime())}};
  r.subtitle = {plain(roomNames.value(item.roomId))};
  r.icon = QStringLiteral("bell");
  r.action = QStringLiteral("delete");
  r.tap = QStringLiteral("room");
  r.roomId = item.roomId;
  // seq keeps its default 0 here, so the message id alone marks the place to jump to.
  r.messageId = item.messageId;
  return r;
}

CollabRow collabRowOf(const ScheduledMessage& item, const QMap<QString, QString>& roomNames) {
  CollabRow r;
  r.id = item.id;
  r.kind = QStringLiteral("scheduled");
  r.title = item.body;
  // A status other than the three below, even an unknown one, counts as pending and so gets the
  // cancel action and the edit tap. The state also completes the text key: "sent" gives
  // app.chat_collab.scheduled_sent.
  QString state = QStringLiteral("pending");
  for (const char* done : {"sent", "failed", "cancelled"})
    if (item.status == QLatin1String(done)) state = QString::fromLatin1(done);
  r.subtitle = {plain(roomNames.value(item.roomId)), plain(collabTime(item.sendAt.dateTime())),
                keyed(QStringLiteral("app.chat_collab.scheduled_") + state)};
  r.icon = QStringLiteral("clock");
  const bool pending = state == u"pending";
  if (pending) r.action = QStringLiteral("cancel");
  r.tap = pending ? QStringLiteral("edit") : QStringLiteral("room");
  r.roomId = item.roomId;
  return r;
}

}  // namespace tarn::chat
