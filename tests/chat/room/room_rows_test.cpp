// The rows of the room's list: local calendar days (a DST change included), the unread
// divider, author runs, delivery ticks, quotes and the encrypted placeholder.
#include "app/chat/room/room_rows.h"

#include "app/chat/model/message_list.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

#include <cstdlib>
#include <ctime>

namespace {

using namespace tarn::chat;

ChatMessage message(const QString& id, qint64 seq, const QString& sender, const QString& at,
                    const QString& body = QStringLiteral("text")) {
  ChatMessage m;
  m.id = id;
  m.seq = seq;
  m.senderUserId = sender;
  m.body = body;
  m.roomId = QStringLiteral("r");
  m.createdAt = *ChatTime::parse(at);
  return m;
}

ChatMember member(const QString& id, const QString& name, qint64 read, std::optional<qint64> delivered = {}) {
  ChatMember m;
  m.userId = id;
  m.displayName = name;
  m.lastReadSeq = read;
  m.deliveredSeq = delivered;
  m.role = QStringLiteral("member");
  return m;
}

// Runs with the process's local time zone set to `zone`.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) : before_(qEnvironmentVariable("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~LocalZone() {
    if (before_.isEmpty()) {
      qunsetenv("TZ");
    } else {
      qputenv("TZ", before_.toUtf8());
    }
    tzset();
  }

 private:
  QString before_;
};

TEST(RoomRows, DaysFollowTheLocalCalendarAcrossDaylightSavingChanges) {
  LocalZone zone("Europe/Berlin");
  struct Case {
    const char* previous;
    const char* next;
    bool newDay;
  };
  // 2026-03-29 is 23 hours long in Berlin; 2026-10-25 is 25 hours long.
  const Case cases[] = {
      {"2026-03-28T22:30:00Z", "2026-03-28T23:30:00Z", true},   // 23:30 and 00:30 local (+1)
      {"2026-03-28T23:05:00Z", "2026-03-29T21:55:00Z", false},  // 00:05 and 23:55 local on the short day
      {"2026-03-29T21:55:00Z", "2026-03-29T22:05:00Z", true},   // 23:55 and 00:05 local (+2)
      {"2026-10-24T22:30:00Z", "2026-10-25T22:30:00Z", false},  // 00:30 and 23:30 local on the long day
      {"2026-10-25T22:30:00Z", "2026-10-25T23:30:00Z", true},   // 23:30 and 00:30 local (+1)
  };
  for (const Case& c : cases) {
    const ChatMessage a = message("a", 1, "u", c.previous);
    const ChatMessage b = message("b", 2, "u", c.next);
    EXPECT_EQ(isNewDay(&a, b), c.newDay) << c.previous << " -> " << c.next;
  }
  const QDate today(2026, 3, 30);
  EXPECT_EQ(dayLabel(today, today).key, "app.chat.today");
  EXPECT_EQ(dayLabel(today.addDays(-1), today).key, "app.chat.yesterday");
  EXPECT_EQ(dayLabel(today.addDays(-2), today).key, "");
  EXPECT_FALSE(dayLabel(today.addDays(-2), today).text.isEmpty());
}

RoomRowInputs room(QList<ChatMessage> messages) {
  RoomRowInputs in;
  in.messages = std::move(messages);
  ChatRoomDetail detail;
  detail.room.id = QStringLiteral("r");
  detail.members = {member("me", "Me", 9), member("ann", "Ann", 3, 4), member("bob", "Bob", 2)};
  in.detail = detail;
  in.myUserId = QStringLiteral("me");
  in.today = QDate(2026, 3, 2);
  return in;
}

TEST(RoomRows, RunsDividerAndTicks) {
  LocalZone zone("UTC");
  RoomRowInputs in = room({
      message("m1", 1, "ann", "2026-03-01T10:00:00Z"),
      message("m2", 2, "ann", "2026-03-01T10:02:00Z"),
      message("m3", 3, "me", "2026-03-01T10:03:00Z"),
      message("m4", 4, "me", "2026-03-01T10:20:00Z"),
      message("m5", 5, "ann", "2026-03-02T09:00:00Z"),
      message("m6", 6, "ann", "2026-03-02T09:01:00Z"),
      message("m7", 7, "me", "2026-03-02T09:02:00Z"),
      message("local:c1", kLocalSeqOffset + 7, "me", "2026-03-02T09:03:00Z"),
      message("local:c2", kLocalSeqOffset + 8, "me", "2026-03-02T09:04:00Z"),
  });
  in.lastReadSeqAtOpen = 5;
  in.failedIds = {QStringLiteral("local:c2")};
  in.keys = {{QStringLiteral("m7"), QStringLiteral("local:c0")}};
  const QList<RoomRow> rows = buildRoomRows(in);
  ASSERT_EQ(rows.size(), 9);
  struct Want {
    const char* run;
    const char* delivery;
    bool divider;
    const char* dayKey;
  };
  const Want want[] = {
      {"first", "none", false, "app.chat.yesterday"},
      {"last", "none", false, ""},
      {"single", "read", false, ""},
      {"single", "delivered", false, ""},           // m4: read by nobody, delivered to Ann
      {"single", "none", false, "app.chat.today"},  // m5: new day; m5 is read (5 is the mark)
      {"single", "none", true, ""},                 // m6: first unread
      {"first", "sent", false, ""},                 // m7
      {"middle", "pending", false, ""},             // local:c1
      {"last", "failed", false, ""},                // local:c2
  };
  for (int i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].id.toStdString());
    EXPECT_EQ(rows[i].run, want[i].run);
    EXPECT_EQ(rows[i].delivery, want[i].delivery);
    EXPECT_EQ(rows[i].unreadDivider, want[i].divider);
    EXPECT_EQ(rows[i].dayKey, want[i].dayKey);
  }
  EXPECT_EQ(rows[6].key, "local:c0");  // a settled send keeps its row
  EXPECT_EQ(rows[1].senderName, "Ann");
  EXPECT_TRUE(rows[2].mine);
}

TEST(RoomRows, CiphertextNeverShowsAsText) {
  LocalZone zone("UTC");
  ChatMessage sealed = message("e1", 1, "ann", "2026-03-01T10:00:00Z", QStringLiteral("AAECAwQ="));
  sealed.encrypted = true;
  ChatMessage opened = message("e2", 2, "ann", "2026-03-01T10:01:00Z", QStringLiteral("BQYHCAk="));
  opened.encrypted = true;
  ChatMessage answer = message("m3", 3, "me", "2026-03-01T10:02:00Z", QStringLiteral("yes"));
  answer.parentId = QStringLiteral("e1");
  ChatMessage far = message("m4", 4, "me", "2026-03-01T10:03:00Z", QStringLiteral("see above"));
  far.parentId = QStringLiteral("gone");
  ChatMessage removed = message("m5", 5, "ann", "2026-03-01T10:04:00Z", QStringLiteral("was here"));
  removed.deletedAt = *ChatTime::parse(QStringLiteral("2026-03-01T10:05:00Z"));
  RoomRowInputs in = room({sealed, opened, answer, far, removed});
  in.plaintext = [](const QString& id) -> std::optional<QString> {
    if (id == u"e2") return QStringLiteral("decrypted words");
    return std::nullopt;
  };
  const QList<RoomRow> rows = buildRoomRows(in);
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[0].text, "");
  EXPECT_EQ(rows[0].textKey, "app.chat.encrypted");
  EXPECT_EQ(rows[1].text, "decrypted words");
  EXPECT_EQ(rows[2].quoteId, "e1");
  EXPECT_EQ(rows[2].quoteText, "");
  EXPECT_EQ(rows[2].quoteKey, "app.chat.encrypted");
  EXPECT_EQ(rows[2].quoteName, "Ann");
  EXPECT_EQ(rows[3].quoteKey, "app.chat.quote_unloaded");
  EXPECT_EQ(rows[4].text, "");
  EXPECT_EQ(rows[4].textKey, "app.chat.deleted");
  for (const RoomRow& r : rows) {
    EXPECT_FALSE(r.text.contains(u"AAECAwQ=")) << r.id.toStdString();
    EXPECT_FALSE(r.quoteText.contains(u"AAECAwQ=")) << r.id.toStdString();
  }
}

TEST(RoomRows, AMessageNotFromItsSendersDeviceShowsTheWarningNotItsText) {
  LocalZone zone("UTC");
  ChatMessage forged = message("e1", 1, "ann", "2026-03-01T10:00:00Z", QStringLiteral("AAECAwQ="));
  forged.encrypted = true;
  ChatMessage answer = message("m2", 2, "me", "2026-03-01T10:01:00Z", QStringLiteral("what?"));
  answer.parentId = QStringLiteral("e1");
  RoomRowInputs in = room({forged, answer});
  in.plaintext = [](const QString&) -> std::optional<QString> { return QStringLiteral("pay bob"); };
  in.senderMismatch = [](const QString& id) { return id == u"e1"; };
  const QList<RoomRow> rows = buildRoomRows(in);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].text, "");
  EXPECT_EQ(rows[0].textKey, "app.chat.sender_mismatch");
  EXPECT_EQ(rows[1].quoteText, "");
  EXPECT_EQ(rows[1].quoteKey, "app.chat.sender_mismatch");
}

TEST(RoomRows, ReactionsAndMentions) {
  LocalZone zone("UTC");
  ChatMessage m = message("m1", 1, "ann", "2026-03-01T10:00:00Z", QStringLiteral("@Me hi"));
  m.mentions = {QStringLiteral("me")};
  ChatReaction up;
  up.emoji = QStringLiteral("👍");
  up.count = 2;
  up.mine = true;
  ChatReaction none;
  none.emoji = QStringLiteral("🎉");
  none.count = 0;
  m.reactions = {up, none};
  const QList<RoomRow> rows = buildRoomRows(room({m}));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].reactions, QStringList{QStringLiteral("👍 2")});
  EXPECT_EQ(rows[0].myReactions, QStringList{QStringLiteral("👍")});
  EXPECT_TRUE(rows[0].mentionsMe);
}

}  // namespace
