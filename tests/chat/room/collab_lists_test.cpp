// The rows of the user's own lists: what each kind of entry says, its one action and where a
// tap leads; the day stamp; the lists by name.
#include "app/chat/room/collab_lists.h"

#include <QtCore/QLocale>

#include <gtest/gtest.h>

namespace tarn::chat {
namespace {

class CollabRows : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = QLocale();
    QLocale::setDefault(QLocale::c());
  }
  void TearDown() override { QLocale::setDefault(saved_); }
  QLocale saved_;
};

ChatMessage message(const QString& id, const QString& body, const QString& room = QStringLiteral("r1")) {
  ChatMessage m;
  m.id = id;
  m.body = body;
  m.roomId = room;
  m.seq = 7;
  return m;
}

ChatTime localTime(const QDate& day, int h, int min) { return ChatTime::fromDateTime(QDateTime(day, QTime(h, min))); }

QString keyOf(const QVariant& part) { return part.toMap().value(QStringLiteral("key")).toString(); }
QString textOf(const QVariant& part) { return part.toMap().value(QStringLiteral("text")).toString(); }

TEST_F(CollabRows, ListsByName) {
  for (const CollabList l :
       {CollabList::saved, CollabList::mentions, CollabList::threads, CollabList::reminders, CollabList::scheduled})
    EXPECT_EQ(collabListNamed(collabListName(l)), l);
  EXPECT_EQ(collabListNamed(QStringLiteral("starred")), std::nullopt);
  EXPECT_EQ(collabListNamed(QString()), std::nullopt);
}

TEST_F(CollabRows, StampNamesTodayAndYesterday) {
  const QDate today(2026, 3, 10);
  struct Case {
    QDateTime at;
    QString key, time, text;
  };
  const QList<Case> cases{
      {QDateTime(today, QTime(9, 5)), "app.chat_collab.stamp_today", "09:05", ""},
      {QDateTime(today.addDays(-1), QTime(23, 59)), "app.chat_collab.stamp_yesterday", "23:59", ""},
      {QDateTime(today.addDays(-2), QTime(0, 0)), "", "", "8 Mar 2026, 00:00"},
  };
  for (const Case& c : cases) {
    const QVariantMap stamp = collabStamp(c.at, today);
    EXPECT_EQ(stamp.value("key").toString(), c.key) << c.at.toString().toStdString();
    EXPECT_EQ(stamp.value("args").toMap().value("time").toString(), c.time);
    EXPECT_EQ(stamp.value("text").toString(), c.text);
  }
}

TEST_F(CollabRows, SavedAndMentionedMessages) {
  const QDate today(2026, 3, 10);
  MessageRefItem item;
  item.at = localTime(today, 14, 30);
  item.message = message(QStringLiteral("m1"), QString(130, u'a'));
  item.roomName = QString();  // a direct room's entry has no name: the part stays
  const CollabRow saved = collabRowOf(CollabList::saved, item, today);
  EXPECT_EQ(saved.id, "m1");
  EXPECT_EQ(saved.action, "unsave");
  EXPECT_EQ(saved.tap, "room");
  EXPECT_EQ(saved.roomId, "r1");
  EXPECT_EQ(saved.messageId, "m1");
  EXPECT_EQ(saved.seq, 7);
  EXPECT_LE(saved.title.size(), 120);
  EXPECT_TRUE(saved.title.endsWith(u'…'));
  EXPECT_TRUE(saved.keepEmpty);
  ASSERT_EQ(saved.subtitle.size(), 2);
  EXPECT_EQ(textOf(saved.subtitle.at(0)), "");
  EXPECT_EQ(keyOf(saved.subtitle.at(1)), "app.chat_collab.stamp_today");
  // Unsaving is the saved list's own action only.
  const CollabRow mention = collabRowOf(CollabList::mentions, item, today);
  EXPECT_EQ(mention.action, "");
  EXPECT_EQ(mention.tap, "room");
}

TEST_F(CollabRows, ThreadsCountNewRepliesOnlyWhenThereAreSome) {
  ThreadListItem item;
  item.roomId = QStringLiteral("r1");
  item.root = message(QStringLiteral("root"), QStringLiteral("Plan"));
  item.root.replyCount = 4;
  const QMap<QString, QString> names{{QStringLiteral("r1"), QStringLiteral("Ops")}};
  for (const qint64 unread : {0, 3}) {
    item.unread = unread;
    const CollabRow r = collabRowOf(item, names);
    EXPECT_EQ(r.id, "root");
    EXPECT_EQ(r.tap, "thread");
    EXPECT_EQ(r.action, "");
    EXPECT_FALSE(r.keepEmpty);
    ASSERT_EQ(r.subtitle.size(), unread > 0 ? 3 : 2);
    EXPECT_EQ(textOf(r.subtitle.at(0)), "Ops");
    EXPECT_EQ(keyOf(r.subtitle.at(1)), "app.chat_collab.thread_replies");
    EXPECT_EQ(r.subtitle.at(1).toMap().value("args").toMap().value("count").toLongLong(), 4);
    if (unread > 0) {
      EXPECT_EQ(keyOf(r.subtitle.at(2)), "app.chat_collab.thread_new");
      EXPECT_EQ(r.subtitle.at(2).toMap().value("args").toMap().value("count").toLongLong(), 3);
    }
  }
  // A room not in the list leaves an empty name (left out when joined).
  EXPECT_EQ(textOf(collabRowOf(item, {}).subtitle.at(0)), "");
}

TEST_F(CollabRows, AFiredReminderNamesItsReminderTime) {
  Reminder item;
  item.id = QStringLiteral("rem1");
  item.messageId = QStringLiteral("m9");
  item.roomId = QStringLiteral("r1");
  item.remindAt = localTime(QDate(2026, 3, 10), 15, 0);
  const CollabRow waiting = collabRowOf(item, {});
  EXPECT_EQ(waiting.titleKey, "app.chat_collab.reminder_at");
  item.firedAt = localTime(QDate(2026, 3, 10), 15, 2);
  const CollabRow fired = collabRowOf(item, {});
  EXPECT_EQ(fired.titleKey, "app.chat_collab.reminder_fired");
  EXPECT_EQ(fired.titleArgs.value("time").toString(), waiting.titleArgs.value("time").toString());
  EXPECT_TRUE(fired.titleArgs.value("time").toString().endsWith("15:00"));
  EXPECT_EQ(fired.icon, "bell");
  EXPECT_EQ(fired.action, "delete");
  EXPECT_EQ(fired.tap, "room");
  EXPECT_EQ(fired.messageId, "m9");
}

TEST_F(CollabRows, OnlyAWaitingScheduledMessageIsCancelledOrEdited) {
  struct Case {
    QString status, stateKey, action, tap;
  };
  const QList<Case> cases{
      {"pending", "app.chat_collab.scheduled_pending", "cancel", "edit"},
      {"sent", "app.chat_collab.scheduled_sent", "", "room"},
      {"failed", "app.chat_collab.scheduled_failed", "", "room"},
      {"cancelled", "app.chat_collab.scheduled_cancelled", "", "room"},
      // A state this client does not know reads as waiting.
      {"queued", "app.chat_collab.scheduled_pending", "cancel", "edit"},
  };
  ScheduledMessage item;
  item.id = QStringLiteral("s1");
  item.body = QStringLiteral("Standup");
  item.roomId = QStringLiteral("r1");
  item.sendAt = localTime(QDate(2026, 3, 11), 9, 0);
  for (const Case& c : cases) {
    item.status = c.status;
    const CollabRow r = collabRowOf(item, {{QStringLiteral("r1"), QStringLiteral("Ops")}});
    EXPECT_EQ(r.title, "Standup");
    EXPECT_EQ(r.icon, "clock");
    ASSERT_EQ(r.subtitle.size(), 3) << c.status.toStdString();
    EXPECT_EQ(textOf(r.subtitle.at(0)), "Ops");
    EXPECT_TRUE(textOf(r.subtitle.at(1)).endsWith("09:00"));
    EXPECT_EQ(keyOf(r.subtitle.at(2)), c.stateKey) << c.status.toStdString();
    EXPECT_EQ(r.action, c.action) << c.status.toStdString();
    EXPECT_EQ(r.tap, c.tap) << c.status.toStdString();
  }
}

}  // namespace
}  // namespace tarn::chat
