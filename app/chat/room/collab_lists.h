#pragma once
// The user's own lists across all rooms (saved messages, mentions, followed threads, reminders,
// scheduled messages) as rows: what each row says, its one action and where a tap leads.
// Texts go out as {key, args} parts for the page to put in its language.

#include "app/chat/model/collab_records.h"

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <optional>

namespace tarn::chat {

enum class CollabList { saved, mentions, threads, reminders, scheduled };

// By the list's name ("saved", "mentions", ...); none for any other text.
std::optional<CollabList> collabListNamed(const QString& name);
QString collabListName(CollabList list);

struct CollabRow {
  QString id;    // the message id (saved, mentions), the root id (threads), else the entry's id
  QString kind;  // "message", "thread", "reminder" or "scheduled"
  // The title: a plain text, or a text key with its arguments.
  QString title;
  QString titleKey;
  QVariantMap titleArgs;
  // The subtitle's parts: {text} or {key, args}; joined with " · ", empty parts left out
  // unless keepEmpty.
  QVariantList subtitle;
  bool keepEmpty = false;
  QString icon;    // "", "bell" or "clock"
  QString action;  // "", "unsave", "delete" or "cancel"
  QString tap;     // "room", "thread" or "edit"
  QString roomId;
  QString messageId;  // the message a tap jumps to (none for a scheduled message)
  qint64 seq = 0;
  bool operator==(const CollabRow&) const = default;
};

// The "call history" stamp of a moment: today and yesterday by name, else the date, then the
// time of day.
QVariantMap collabStamp(const QDateTime& at, const QDate& today);
// The locale's short date and time of day of a moment, as a plain part.
QString collabTime(const QDateTime& at);

// `roomNames` by room id (a room not in it has an empty name).
CollabRow collabRowOf(CollabList list, const MessageRefItem& item, const QDate& today);
CollabRow collabRowOf(const ThreadListItem& item, const QMap<QString, QString>& roomNames);
CollabRow collabRowOf(const Reminder& item, const QMap<QString, QString>& roomNames);
CollabRow collabRowOf(const ScheduledMessage& item, const QMap<QString, QString>& roomNames);

}  // namespace tarn::chat
