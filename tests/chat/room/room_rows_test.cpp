// The rows of the room's list: local calendar days (a DST change included), the unread
// divider, author runs, delivery ticks, quotes, the encrypted placeholder and the notices of
// members' key changes between the messages.
#include "app/chat/room/room_rows.h"

#include "app/chat/model/message_list.h"
#include "tests/chat/room/local_zone.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

namespace {

using namespace tarn::chat;

// All messages built here share the room "r" and differ just in what the caller passes. The time
// string has to be one that ChatTime::parse accepts, because the result is dereferenced without a
// check. Parent, attachment, reactions and the encrypted mark stay at their defaults, so a test
// sets just the field it is about.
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

// The read and delivered marks are sequence numbers, and the ticks of one's own messages are
// judged against them. Leaving out the delivered argument keeps that mark empty, which is not the
// same as a mark of 0.
ChatMember member(const QString& id, const QString& name, qint64 read, std::optional<qint64> delivered = {}) {
  ChatMember m;
  m.userId = id;
  m.displayName = name;
  m.lastReadSeq = read;
  m.deliveredSeq = delivered;
  m.role = QStringLiteral("member");
  return m;
}

TEST(RoomRows, DaysFollowTheLocalCalendarAcrossDaylightSavingChanges) {
  // The zone has to be set before any day is compared, since the expected results hold for
  // Berlin's calendar. In UTC the first pair, 22:30 and 23:30 on 28 March, would fall on one day
  // and the case would fail.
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
  // Elapsed time cannot decide these cases. The fourth pair is exactly 24 hours apart and yet one
  // day: 22:30Z is 00:30 on 25 October at +2, and 24 hours later it is 23:30 on the same date at
  // +1. The first pair is one hour apart and does cross midnight.
  for (const Case& c : cases) {
    const ChatMessage a = message("a", 1, "u", c.previous);
    const ChatMessage b = message("b", 2, "u", c.next);
    EXPECT_EQ(isNewDay(&a, b), c.newDay) << c.previous << " -> " << c.next;
  }
  const QDate today(2026, 3, 30);
  EXPECT_EQ(dayLabel(today, today).key, "app.chat.today");
  EXPECT_EQ(dayLabel(today.addDays(-1), today).key, "app.chat.yesterday");
  // Two days back there is no translation key any more and the label carries a text instead. The
  // test asks just that the text is not empty, so the wording of the date stays free.
  EXPECT_EQ(dayLabel(today.addDays(-2), today).key, "");
  EXPECT_FALSE(dayLabel(today.addDays(-2), today).text.isEmpty());
}

// Base inputs for most tests below: three members, the viewer "me" and a fixed today of 2 March
// 2026, so that day labels do not depend on the machine's clock. Changing the members or their
// marks here shifts the expected ticks and names in several tests at once.
RoomRowInputs room(QList<ChatMessage> messages) {
  RoomRowInputs in;
  in.messages = std::move(messages);
  ChatRoomDetail detail;
  detail.room.id = QStringLiteral("r");
  // These marks decide the ticks. An own message with seq 3 is read, since Ann's read mark is 3;
  // seq 4 is delivered, since her delivered mark is 4 and nobody else has read that far; seq 7 is
  // merely sent. The viewer's own read mark of 9 must not count, or all three would show as read.
  detail.members = {member("me", "Me", 9), member("ann", "Ann", 3, 4), member("bob", "Bob", 2)};
  in.detail = detail;
  in.myUserId = QStringLiteral("me");
  in.today = QDate(2026, 3, 2);
  return in;
}

TEST(RoomRows, RunsDividerAndTicks) {
  LocalZone zone("UTC");
  // The times are chosen for the runs. m1 and m2 are two minutes apart and join; m3 and m4 share a
  // sender but lie 17 minutes apart, so each stands single. The local messages take sequence
  // numbers above kLocalSeqOffset, which sets them apart from the numbers of stored messages.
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
  // With the mark at 5 the first unread message is m6. Ann sent m5 and m6 a minute apart, so they
  // would form one run; the divider between them splits it, which is why both are expected as
  // single.
  in.lastReadSeqAtOpen = 5;
  in.failedIds = {QStringLiteral("local:c2")};
  // The map leads from a message's id to the key its row had while the send was pending. The row
  // of m7 must keep that key, so that the list sees the same row and not one removed and another
  // inserted.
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

// The room's conversation: an answer stands in it only when posted there too (or while it is
// this device's own send); one kept in its thread has no row but still counts under its root.
TEST(RoomRows, TheRoomShowsAnAnswerOnlyWhenItWasPostedThere) {
  LocalZone zone("UTC");
  struct Case {
    const char* id;
    const char* parent;  // "" for none
    bool alsoInChat;
    bool inRoom;
  };
  const Case cases[] = {
      {"m1", "", false, true},          // the root
      {"m2", "m1", false, false},       // kept in the thread
      {"m3", "m1", true, true},         // posted to the room too
      {"m4", "", true, true},           // the mark alone changes nothing
      {"local:c1", "m1", false, true},  // the composer's own send, not yet the server's
  };
  QList<ChatMessage> messages;
  qint64 seq = 0;
  for (const Case& c : cases) {
    // Sender and time are the same for all cases, so the outcome can depend only on the id, the
    // parent and the alsoInChat mark.
    ChatMessage m = message(QString::fromLatin1(c.id), ++seq, "ann", "2026-03-01T10:00:00Z");
    // For an empty string the parent stays unset, as in a message that answers nothing; it is not
    // set to an empty id.
    if (*c.parent) m.parentId = QString::fromLatin1(c.parent);
    if (c.alsoInChat) m.alsoInChat = true;
    EXPECT_EQ(inRoomTimeline(m), c.inRoom) << c.id;
    messages.append(m);
  }
  RoomRowInputs in = room(messages);
  in.roomTimeline = true;
  QStringList shown;
  for (const RoomRow& r : buildRoomRows(in)) shown.append(r.id);
  QStringList expected;
  for (const Case& c : cases)
    if (c.inRoom) expected.append(QString::fromLatin1(c.id));
  EXPECT_EQ(shown, expected);
  // The count is 3 although the room shows just two of the answers: m2 has no row of its own, but
  // it is counted under m1 together with m3 and local:c1. Counting has to happen before the
  // thread's answers are left out.
  EXPECT_EQ(buildRoomRows(in).first().replyCount, 3);
  // The thread's own rows (no room timeline) keep every answer.
  in.roomTimeline = false;
  EXPECT_EQ(buildRoomRows(in).size(), qsizetype(std::size(cases)));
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
  // The body is left in place on purpose: a deletion time alone must be enough to empty the row's
  // text and show the deleted notice, even when the copy still holds the words.
  ChatMessage removed = message("m5", 5, "ann", "2026-03-01T10:04:00Z", QStringLiteral("was here"));
  removed.deletedAt = *ChatTime::parse(QStringLiteral("2026-03-01T10:05:00Z"));
  RoomRowInputs in = room({sealed, opened, answer, far, removed});
  // This stands for the store of decrypted texts. An empty optional means that the message is not
  // opened, and the row then has to fall back to the placeholder key and not to the body. Of the
  // two encrypted messages, e1 takes that path and e2 shows its decrypted words.
  in.plaintext = [](const QString& id) -> std::optional<QString> {
    if (id == u"e2") return QStringLiteral("decrypted words");
    return std::nullopt;
  };
  const QList<RoomRow> rows = buildRoomRows(in);
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[0].text, "");
  EXPECT_EQ(rows[0].textKey, "app.chat.encrypted");
  EXPECT_EQ(rows[1].text, "decrypted words");
  EXPECT_EQ(rows[2].quoteId(), "e1");
  EXPECT_EQ(rows[2].quoteText(), "");
  EXPECT_EQ(rows[2].quoteKey(), "app.chat.encrypted");
  EXPECT_EQ(rows[2].quoteName(), "Ann");
  EXPECT_EQ(rows[3].quoteKey(), "app.chat.quote_unloaded");
  EXPECT_EQ(rows[4].text, "");
  EXPECT_EQ(rows[4].textKey, "app.chat.deleted");
  // The sweep goes over all rows because the body of e1 could surface in two places: in its own
  // row, and in the quote of m3, which answers it.
  for (const RoomRow& r : rows) {
    EXPECT_FALSE(r.text.contains(u"AAECAwQ=")) << r.id.toStdString();
    EXPECT_FALSE(r.quoteText().contains(u"AAECAwQ=")) << r.id.toStdString();
  }
}

TEST(RoomRows, AMessageNotFromItsSendersDeviceShowsTheWarningNotItsText) {
  LocalZone zone("UTC");
  ChatMessage forged = message("e1", 1, "ann", "2026-03-01T10:00:00Z", QStringLiteral("AAECAwQ="));
  forged.encrypted = true;
  ChatMessage answer = message("m2", 2, "me", "2026-03-01T10:01:00Z", QStringLiteral("what?"));
  answer.parentId = QStringLiteral("e1");
  RoomRowInputs in = room({forged, answer});
  // The text is returned for any id, so decryption succeeds for the mismatched message too. An
  // empty text in its row therefore shows that senderMismatch outranks a readable plaintext, and
  // the quote in the answer has to follow the same order.
  in.plaintext = [](const QString&) -> std::optional<QString> { return QStringLiteral("pay bob"); };
  in.senderMismatch = [](const QString& id) { return id == u"e1"; };
  const QList<RoomRow> rows = buildRoomRows(in);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].text, "");
  EXPECT_EQ(rows[0].textKey, "app.chat.sender_mismatch");
  EXPECT_EQ(rows[1].quoteText(), "");
  EXPECT_EQ(rows[1].quoteKey(), "app.chat.sender_mismatch");
}

TEST(RoomRows, ReactionsAndMentions) {
  LocalZone zone("UTC");
  ChatMessage m = message("m1", 1, "ann", "2026-03-01T10:00:00Z", QStringLiteral("@Me hi"));
  m.mentions = {QStringLiteral("me")};
  ChatReaction up;
  up.emoji = QStringLiteral("👍");
  up.count = 2;
  up.mine = true;
  // A reaction whose count has dropped to 0 must vanish from the row. The shown entries join emoji
  // and count, as in "👍 2", while myReactions holds the bare emoji.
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

namespace {

// Reduces a row's decorations to their kinds, in order. A bubble without the "decorations" entry
// yields an empty list, because an invalid QVariant converts to an empty one, so rows with plain
// text need no special case.
QStringList decorationKinds(const RoomRow& row) {
  QStringList kinds;
  for (const QVariant& d : row.bubble.value("decorations").toList()) kinds << d.toMap().value("kind").toString();
  return kinds;
}

// What the bubble shows beyond the text rides on the row: replies counted here, a failed
// send's retry, a poll judged against the room (the owner may close it), member lines.
TEST(RoomRows, BubblesCarryTheirDecorations) {
  ChatMessage root = message("m1", 1, "ann", "2026-03-01T10:00:00Z", QStringLiteral("root"));
  ChatMessage reply = message("m2", 2, "me", "2026-03-01T10:01:00Z", QStringLiteral("answer"));
  reply.parentId = QStringLiteral("m1");
  ChatMessage failed = message("local:c1", kLocalSeqOffset + 2, "me", "2026-03-01T10:02:00Z");
  ChatMessage poll = message("m3", 3, "ann", "2026-03-01T10:03:00Z", QStringLiteral("Lunch?"));
  ChatPoll p;
  p.id = QStringLiteral("p1");
  p.question = QStringLiteral("Lunch?");
  // Ann made the poll and the viewer is "me", so canClose can be true in this test just through
  // the viewer's role of owner set below. Making "me" the creator would hide whether the role is
  // looked at.
  p.createdBy = QStringLiteral("ann");
  poll.poll = p;
  ChatMessage line = message("m4", 4, "ann", "2026-03-01T10:04:00Z", QStringLiteral("Ann joined"));
  line.systemKind = QStringLiteral("member");

  RoomRowInputs in;
  in.messages = {root, reply, poll, line, failed};
  in.myUserId = QStringLiteral("me");
  in.failedIds = {QStringLiteral("local:c1")};
  ChatRoomDetail detail;
  detail.room.kind = QStringLiteral("group");
  detail.room.myRole = QStringLiteral("owner");
  detail.members = {member("ann", "Ann", 4), member("me", "Me", 4)};
  in.detail = detail;
  in.today = QDate(2026, 3, 1);
  const QList<RoomRow> rows = buildRoomRows(in);
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(decorationKinds(rows[0]), QStringList{"thread"});  // the reply loaded here counts
  EXPECT_EQ(rows[0].bubble.value("decorations").toList()[0].toMap().value("count"), 1);
  EXPECT_TRUE(rows[1].bubble.isEmpty());  // a reply of plain text needs nothing more
  EXPECT_EQ(decorationKinds(rows[2]), QStringList{"poll"});
  // The message's body repeats the poll's question, "Lunch?". With the body hidden, the question
  // is shown once, by the poll itself.
  EXPECT_EQ(rows[2].bubble.value("hideBody"), true);
  EXPECT_EQ(rows[2].bubble.value("decorations").toList()[0].toMap().value("canClose"), true);
  EXPECT_EQ(rows[3].bubble.value("kind"), "member");
  EXPECT_EQ(rows[3].bubble.value("plain"), "Ann joined");
  EXPECT_EQ(decorationKinds(rows[4]), QStringList{"retry"});
}

E2eChange keyChange(const QString& at, const QString& user) { return {*ChatTime::parse(at), user}; }

// The names of a row's key-change notices, each with its key's time ("name@millis").
QStringList noticesOf(const QVariantList& views) {
  // Cutting the fixed prefix off the key leaves the milliseconds, so one string checks both the
  // name and the time. A user who is not among the members has an empty name and reads as "@"
  // followed by the time.
  QStringList out;
  for (const QVariant& v : views) {
    const QVariantMap m = v.toMap();
    out.append(m.value("name").toString() + "@" + m.value("key").toString().remove("chat-e2e-key-changed-"));
  }
  return out;
}

TEST(RoomRows, KeyChangeNoticesStandBetweenTheMessagesAtTheirTime) {
  // Builds the time part of a notice's key: microseconds divided by 1000. For 10:07:00 on this day
  // that gives 1772359620000, the number the next test spells out in full.
  auto ms = [](const char* at) { return QString::number(ChatTime::parse(QString::fromLatin1(at))->micros() / 1000); };
  RoomRowInputs in;
  in.messages = {message("m1", 1, "ann", "2026-03-01T10:00:00Z"), message("m2", 2, "me", "2026-03-01T10:05:00Z"),
                 message("m3", 3, "ann", "2026-03-01T10:10:00Z")};
  in.myUserId = QStringLiteral("me");
  ChatRoomDetail detail;
  detail.room.id = QStringLiteral("r");
  detail.members = {member("me", "Me", 3), member("ann", "Ann", 3), member("bob", "Bob", 3)};
  in.detail = detail;
  in.today = QDate(2026, 3, 1);
  // Newest first, as the session keeps them; "zed" is no member (any more).
  in.keyChanges = {keyChange("2026-03-01T10:12:00Z", "bob"), keyChange("2026-03-01T10:10:00Z", "ann"),
                   keyChange("2026-03-01T10:07:00Z", "zed"), keyChange("2026-03-01T10:05:00Z", "ann"),
                   keyChange("2026-03-01T09:00:00Z", "bob")};
  struct Case {
    const char* name;
    bool e2e;
    bool hasOlder;
    // The outer list follows the rows from oldest to newest, but within one row the notices keep
    // the newest-first order of keyChanges. That is why 10:10 is expected before 10:07 above m3.
    QList<QStringList> above;  // per row, oldest first
    QStringList after;         // below the newest row
  };
  const QList<Case> cases{
      {"whole history",
       true,
       false,
       {{"Bob@" + ms("2026-03-01T09:00:00Z")},
        {"Ann@" + ms("2026-03-01T10:05:00Z")},
        {"Ann@" + ms("2026-03-01T10:10:00Z"), "@" + ms("2026-03-01T10:07:00Z")}},
       {"Bob@" + ms("2026-03-01T10:12:00Z")}},
      // Older pages may still hold the oldest row's neighbour: nothing above that row yet.
      {"older pages not loaded",
       true,
       true,
       {{},
        {"Ann@" + ms("2026-03-01T10:05:00Z")},
        {"Ann@" + ms("2026-03-01T10:10:00Z"), "@" + ms("2026-03-01T10:07:00Z")}},
       {"Bob@" + ms("2026-03-01T10:12:00Z")}},
      {"not encrypted", false, false, {{}, {}, {}}, {}},
  };
  for (const Case& c : cases) {
    // The list of changes stays filled in all cases and just the two flags vary, so the empty
    // result for the unencrypted room comes from the e2e flag and not from a lack of changes.
    in.e2e = c.e2e;
    in.hasOlder = c.hasOlder;
    const QList<RoomRow> rows = buildRoomRows(in);
    ASSERT_EQ(rows.size(), 3) << c.name;
    for (qsizetype i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(noticesOf(rows[i].keyNotices), c.above[i]) << c.name << " row " << i;
      // Notices after a row are allowed on the newest row alone. On any other row they would
      // repeat what already stands above the row that follows.
      EXPECT_EQ(noticesOf(rows[i].keyNoticesAfter), i + 1 == rows.size() ? c.after : QStringList()) << c.name;
    }
  }
}

TEST(RoomRows, KeyChangeNoticeKeysAndBounds) {
  struct Case {
    const char* name;
    const char* at;
    // The range is open below and closed above: a change at the time of "after" is left out and
    // one at "upTo" is kept. Neighbouring ranges thus share a bound without showing a change twice
    // or losing it. A missing bound does not limit that side.
    std::optional<QString> after;
    std::optional<QString> upTo;
    QStringList keys;
  };
  // Keys are cut to milliseconds but the bounds compare finer. A change one microsecond past
  // 10:07:00 would have the same key as the bound and is still left out. Cutting means rounding
  // down: half a millisecond before the epoch becomes -1, where plain integer division would give
  // 0, hence the double dash in that key.
  const QList<Case> cases{
      {"whole milliseconds", "2026-03-01T10:07:00.123456Z", {}, {}, {"chat-e2e-key-changed-1772359620123"}},
      {"before the epoch rounds down", "1969-12-31T23:59:59.9995Z", {}, {}, {"chat-e2e-key-changed--1"}},
      {"at the upper bound",
       "2026-03-01T10:07:00Z",
       "2026-03-01T10:00:00Z",
       "2026-03-01T10:07:00Z",
       {"chat-e2e-key-changed-1772359620000"}},
      {"at the lower bound", "2026-03-01T10:07:00Z", "2026-03-01T10:07:00Z", {}, {}},
      {"past the upper bound", "2026-03-01T10:07:00.000001Z", {}, "2026-03-01T10:07:00Z", {}},
  };
  for (const Case& c : cases) {
    const std::optional<ChatTime> after = c.after ? ChatTime::parse(*c.after) : std::nullopt;
    const std::optional<ChatTime> upTo = c.upTo ? ChatTime::parse(*c.upTo) : std::nullopt;
    QStringList keys;
    for (const KeyChangeNotice& n : keyChangeNotices({keyChange(c.at, "ann")}, after, upTo, std::nullopt)) {
      keys.append(n.key);
      EXPECT_EQ(n.name, "") << c.name;  // no room detail: no name
    }
    EXPECT_EQ(keys, c.keys) << c.name;
  }
  // A member whose name is not known reads with a text of its own.
  const QVariantList views = keyChangeNoticeViews({{"k1", "Ann"}, {"k2", ""}});
  ASSERT_EQ(views.size(), 2);
  EXPECT_EQ(views.at(0).toMap().value("textKey"), "app.chat_x.e2e_key_changed");
  EXPECT_EQ(views.at(1).toMap().value("textKey"), "app.chat_x.e2e_key_changed_unnamed");
}

}  // namespace

namespace {

// A message with an attachment and no text. Its attachment id is "att-" plus the message id, which
// the album test relies on. File name and content type follow the kind: "video" gives an mp4, and
// any other kind is given the values of a png.
ChatMessage photo(const QString& id, qint64 seq, const QString& sender, const QString& at,
                  const QString& kind = "image") {
  ChatMessage m = message(id, seq, sender, at, QString());
  ChatAttachment a;
  a.id = QStringLiteral("att-") + id;
  a.fileName = id + (kind == u"video" ? QStringLiteral(".mp4") : QStringLiteral(".png"));
  a.contentType = kind == u"video" ? QStringLiteral("video/mp4") : QStringLiteral("image/png");
  a.mediaKind = kind;
  m.attachment = a;
  return m;
}

TEST(RoomRows, PhotosAndVideosOfOneSenderWithinAMinuteFormAnAlbum) {
  const QString t0 = QStringLiteral("2026-03-02T10:00:00Z");
  ChatMessage captioned = photo("p1", 1, "ann", t0);
  captioned.body = QStringLiteral("The harbour");
  ChatMessage reacted = photo("p6", 6, "ann", "2026-03-02T10:00:50Z");
  ChatReaction thumbs;
  thumbs.emoji = QStringLiteral("👍");
  thumbs.count = 1;
  reacted.reactions = {thumbs};
  ChatMessage encrypted = photo("p9", 9, "ann", "2026-03-02T10:05:03Z");
  encrypted.encrypted = true;
  // The minute is measured from the neighbour before, not from the album's first photo: p3 comes
  // 80 seconds after p1 but 60 after p2 and still belongs. p8 comes 61 seconds after p7 and does
  // not. The text t5 also ends whatever stands before it.
  const QList<ChatMessage> messages = {
      captioned,
      photo("p2", 2, "ann", "2026-03-02T10:00:20Z", "video"),
      photo("p3", 3, "ann", "2026-03-02T10:01:20Z"),  // 60 s after p2: still in
      photo("p4", 4, "bob", "2026-03-02T10:01:30Z"),  // another sender: closes, opens its own
      message("t5", 5, "bob", "2026-03-02T10:01:40Z"),
      reacted,  // reactions: alone
      photo("p7", 7, "ann", "2026-03-02T10:05:00Z"),
      photo("p8", 8, "ann", "2026-03-02T10:06:01Z"),  // 61 s later: a new run
      encrypted,
      photo("local:x", 10, "ann", "2026-03-02T10:06:02Z"),
  };
  // The map is keyed by the first message of an album and lists all its members, that one
  // included. Photos that stand alone get no entry, which is why p4, p7 and the others do not add
  // to the size.
  const QHash<QString, QStringList> albums = groupAlbums(messages);
  EXPECT_EQ(albums.size(), 1);
  EXPECT_EQ(albums.value("p1"), (QStringList{"p1", "p2", "p3"}));

  const QList<RoomRow> rows = buildRoomRows(room(messages));
  QStringList ids;
  for (const RoomRow& r : rows) ids.append(r.id);
  // Ten messages give eight rows: p2 and p3 have none of their own, since the row of p1 carries
  // them in its album. Code that looks up a row by message id must expect that for the later
  // members.
  EXPECT_EQ(ids, (QStringList{"p1", "p4", "t5", "p6", "p7", "p8", "p9", "local:x"}));
  ASSERT_EQ(rows.first().album.size(), 3);
  EXPECT_EQ(rows.first().text, "The harbour");
  EXPECT_TRUE(rows.first().album.at(1).toMap().value("video").toBool());
  EXPECT_EQ(rows.first().album.at(2).toMap().value("attachmentId").toString(), "att-p3");
  EXPECT_TRUE(rows.at(1).album.isEmpty());
}

TEST(RoomRows, AnAlbumWithAnUnreadPhotoCarriesTheDivider) {
  RoomRowInputs in =
      room({photo("p1", 1, "ann", "2026-03-02T10:00:00Z"), photo("p2", 2, "ann", "2026-03-02T10:00:10Z")});
  // p1 is read and p2 is the first unread message, but p2 has no row that could carry the divider,
  // so the album's row takes it. Unlike a run of messages, an album is not split at the read mark.
  in.lastReadSeqAtOpen = 1;
  const QList<RoomRow> rows = buildRoomRows(in);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows.first().unreadDivider);
}

TEST(RoomRows, AlbumLayouts) {
  struct Case {
    int count;
    double width;
    QList<AlbumTile> tiles;
  };
  // Tiles are x, y, width and height, then the number of photos not shown. With a gap of 2, a
  // width of 260 gives (260 - 2) / 2 = 129 for each column and 131 as the start of the second. At
  // 400 the tiles still span just 260. Five photos fill four tiles, and the last one carries the 1
  // left over. A single photo gets no tiles.
  const Case cases[] = {
      {1, 260, {}},
      {2, 260, {{0, 0, 129, 172, 0}, {131, 0, 129, 172, 0}}},
      {3, 400, {{0, 0, 260, 150, 0}, {0, 152, 129, 129, 0}, {131, 152, 129, 129, 0}}},
      {4, 260, {{0, 0, 129, 129, 0}, {131, 0, 129, 129, 0}, {0, 131, 129, 129, 0}, {131, 131, 129, 129, 0}}},
      {5, 120, {{0, 0, 59, 59, 0}, {61, 0, 59, 59, 0}, {0, 61, 59, 59, 0}, {61, 61, 59, 59, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(albumLayout(c.count, c.width), c.tiles) << c.count << " at " << c.width;
}

}  // namespace

namespace {

// A room whose list keeps its rows between builds, as the room screen does: the rows shown by
// key, each message's revision bumped whenever its copy changes.
struct KeptRoom {
  RoomRowInputs in;
  // The numbers come from one growing counter that starts at 1, so a changed message cannot get
  // back a number it had before. An id without an entry reads as 0, which no message in the map
  // can have.
  QHash<QString, quint64> revisions;
  quint64 lastRevision = 0;
  QHash<QString, RoomRow> shown;
  RowMemo memo;

  explicit KeptRoom(RoomRowInputs inputs) : in(std::move(inputs)) {
    for (const ChatMessage& m : in.messages) revisions.insert(m.id, ++lastRevision);
    // The callback holds this object's address, so a KeptRoom must stay where it was constructed:
    // in a copy the callback would still read the rows of the first one. The returned pointer
    // leads into the hash and holds until that hash is changed; null means the row is not shown.
    memo.shown = [this](const QString& key) -> const RoomRow* {
      const auto it = shown.constFind(key);
      return it == shown.constEnd() ? nullptr : &*it;
    };
  }
  // Call this after changing or adding a message. Without a new revision the next build may take
  // the message for unchanged and keep its former row.
  void touch(const QString& id) { revisions.insert(id, ++lastRevision); }
  QList<RoomRow> build() {
    // The revisions and the memo go into a copy, so the member "in" stays free of them. The tests
    // depend on this: buildRoomRows(kept.in) is a build from nothing, to be compared with the one
    // that reuses rows.
    RoomRowInputs kept = in;
    kept.revision = [this](const QString& id) { return revisions.value(id, 0); };
    kept.memo = &memo;
    const QList<RoomRow> rows = buildRoomRows(kept);
    // The shown rows may be replaced only once the build is done, since the build reads the former
    // ones through the memo's callback. They are stored by row key and not by message id, so a
    // pending row is found again under the key it keeps.
    shown.clear();
    for (const RoomRow& r : rows) shown.insert(r.key, r);
    return rows;
  }
  // The id must belong to a message in the list, because the search result is dereferenced
  // unchecked. Whoever edits the message through this reference has to call touch for it as well.
  ChatMessage& at(const QString& id) {
    return *std::find_if(in.messages.begin(), in.messages.end(), [&](const ChatMessage& m) { return m.id == id; });
  }
};

// Rows taken over from the build before are the rows a build from nothing makes, whatever changed
// in between; only the rows that change are made again (a page of history: its own rows and the
// row at its edge).
TEST(RoomRows, RowsKeptFromTheBuildBeforeAreTheRowsBuiltAfresh) {
  LocalZone zone("UTC");
  // Each message here serves a case below: m4 and m5 form a run, m6 quotes m4, m7 is encrypted, m8
  // is a voice message and m9 a picture. The eight messages give eight rows, the count expected
  // when a change reaches them all.
  const auto base = [] {
    ChatMessage quoted = message("m4", 4, "bob", "2026-03-02T09:01:00Z", QStringLiteral("the plan"));
    ChatMessage answer = message("m6", 6, "me", "2026-03-02T09:10:00Z", QStringLiteral("agreed"));
    answer.parentId = QStringLiteral("m4");
    ChatMessage sealed = message("m7", 7, "ann", "2026-03-02T09:20:00Z", QStringLiteral("AAECAwQ="));
    sealed.encrypted = true;
    ChatMessage voice = message("m8", 8, "ann", "2026-03-02T09:30:00Z", QString());
    ChatAttachment clip;
    clip.id = QStringLiteral("a8");
    clip.mediaKind = QStringLiteral("voice");
    clip.durationMs = 4000;
    voice.attachment = clip;
    ChatMessage picture = message("m9", 9, "ann", "2026-03-02T09:40:00Z", QString());
    ChatAttachment photo;
    photo.id = QStringLiteral("a9");
    photo.contentType = QStringLiteral("image/png");
    picture.attachment = photo;
    return room({message("m3", 3, "ann", "2026-03-02T09:00:00Z"), quoted,
                 message("m5", 5, "bob", "2026-03-02T09:02:00Z"), answer, sealed, voice, picture,
                 message("m10", 10, "me", "2026-03-02T09:50:00Z")});
  };
  const auto older = [](const char* id, qint64 seq, const char* sender, const char* at) {
    return message(id, seq, sender, at);
  };
  struct Case {
    const char* name;
    std::function<void(KeptRoom&)> change;
    // The count is exact, so reusing too little fails as well as reusing too much. Removing m4
    // gives 2: m5 turns from the end of a run into a single, and m6 loses its loaded quote. A read
    // mark of 4 also gives 2, as the divider before m5 makes singles of both m4 and m5.
    int built;  // rows made again
  };
  const Case cases[] = {
      {"nothing changed", [](KeptRoom&) {}, 0},
      {"an older page on the same day, by the oldest row's author: its run and day header move",
       [&](KeptRoom& r) {
         // The page's messages are prepended newest first, so that they end up in order. m1 and m2
         // are new rows, and m3 is made again because Ann's m2, a minute earlier, now opens its
         // run and the day header moves up to m1: three rows.
         r.in.messages.prepend(older("m2", 2, "ann", "2026-03-02T08:59:00Z"));
         r.in.messages.prepend(older("m1", 1, "bob", "2026-03-02T08:00:00Z"));
         r.touch("m1"), r.touch("m2");
       },
       3},
      {"an older page of the day before: the oldest row keeps its header",
       [&](KeptRoom& r) {
         r.in.messages.prepend(older("m2", 2, "bob", "2026-03-01T18:00:00Z"));
         r.in.messages.prepend(older("m1", 1, "bob", "2026-03-01T17:59:00Z"));
         r.touch("m1"), r.touch("m2");
       },
       2},
      {"an edit", [](KeptRoom& r) { r.at("m5").body = QStringLiteral("edited"), r.touch("m5"); }, 1},
      {"the quoted message edited: its answer quotes the new text",
       [](KeptRoom& r) { r.at("m4").body = QStringLiteral("the new plan"), r.touch("m4"); }, 2},
      {"a message removed: the run it ended and the answer quoting it change",
       [](KeptRoom& r) { r.in.messages.removeIf([](const ChatMessage& m) { return m.id == u"m4"; }); }, 2},
      {"a text decrypted without a new copy",
       [](KeptRoom& r) {
         // No revision changes here. The build has to notice that the decrypted text differs from
         // what the shown row was made of; revisions alone would leave the placeholder standing.
         r.in.plaintext = [](const QString& id) -> std::optional<QString> {
           return id == u"m7" ? std::optional<QString>(QStringLiteral("opened")) : std::nullopt;
         };
       },
       1},
      {"a voice message heard", [](KeptRoom& r) { r.in.heard.insert(QStringLiteral("m8")); }, 1},
      {"a picture fetched",
       [](KeptRoom& r) { r.in.previews.insert(QStringLiteral("a9"), QStringLiteral("data:image/png;base64,AA==")); },
       1},
      {"a jump's highlight", [](KeptRoom& r) { r.in.highlightId = QStringLiteral("m5"); }, 1},
      {"the read mark at open splits a run", [](KeptRoom& r) { r.in.lastReadSeqAtOpen = 4; }, 2},
      {"a pending row's key taken over by its server copy",
       [](KeptRoom& r) { r.in.keys.insert(QStringLiteral("m10"), QStringLiteral("local:c1")); }, 1},
      {"a member renamed", [](KeptRoom& r) { r.in.detail->members[1].displayName = QStringLiteral("Anna"); }, 8},
      {"the next day", [](KeptRoom& r) { r.in.today = r.in.today.addDays(1); }, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh room and a first build that fills the shown rows. The memo's
    // count covers the latest build alone, so that first build's eight rows do not enter the
    // comparison.
    KeptRoom kept(base());
    kept.build();
    c.change(kept);
    const QList<RoomRow> rows = kept.build();
    EXPECT_EQ(rows, buildRoomRows(kept.in));
    EXPECT_EQ(kept.memo.built, c.built);
  }
}

// A page of history makes its own rows and the row at its edge, and they are the rows a build
// from nothing makes: the day header, run, member line and unread divider right at the seam, every
// other row as it was. When the page would change another row, every row is built instead.
TEST(RoomRows, APageOfHistoryMakesItsRowsAndTheRowAtItsEdgeAlone) {
  LocalZone zone("UTC");
  const auto line = [](const char* id, qint64 seq, const char* at) {
    ChatMessage m = message(id, seq, "bob", at, QString());
    MemberLine joined;
    joined.actor.userId = QStringLiteral("bob");
    joined.event = QStringLiteral("joined");
    m.memberLine = joined;
    return m;
  };
  // An answer with inRoom false stays in its thread and gets no row in the room's timeline, but it
  // still adds to the reply count of its root.
  const auto answer = [](const char* id, qint64 seq, const char* parent, const char* at, bool inRoom) {
    ChatMessage m = message(id, seq, "ann", at);
    m.parentId = QString::fromLatin1(parent);
    if (inRoom) m.alsoInChat = true;
    return m;
  };
  struct Case {
    const char* name;
    QList<ChatMessage> page;                         // oldest first, all older than the shown messages
    std::optional<qint64> readAtOpen;                // 10: the divider stands at the shown m11
    std::function<void(QList<ChatMessage>&)> shown;  // changes the shown messages, when set
    bool alone;                                      // the page's rows are made alone
  };
  const Case cases[] = {
      {"a page of the day before: the edge keeps its day header",
       {message("m1", 1, "bob", "2026-03-01T17:00:00Z"), message("m2", 2, "me", "2026-03-01T18:00:00Z")},
       10,
       {},
       true},
      {"a page ending on the edge's day: the day header moves up to the page",
       {message("m1", 1, "bob", "2026-03-01T17:00:00Z"), message("m2", 2, "bob", "2026-03-02T08:00:00Z")},
       10,
       {},
       true},
      {"the edge's author just before it: the run goes on across the edge",
       {message("m1", 1, "bob", "2026-03-02T08:00:00Z"), message("m2", 2, "ann", "2026-03-02T08:58:00Z")},
       10,
       {},
       true},
      {"a member line at the page's end: the edge starts its own run",
       {message("m1", 1, "ann", "2026-03-02T08:58:00Z"), line("m2", 2, "2026-03-02T08:59:00Z")},
       10,
       {},
       true},
      {"an answer kept in its thread: counted under its root in the page",
       {message("m1", 1, "bob", "2026-03-02T08:00:00Z"), answer("m2", 2, "m1", "2026-03-02T08:10:00Z", false)},
       10,
       {},
       true},
      {"no divider: the page read before", {message("m1", 1, "bob", "2026-03-02T08:00:00Z")}, std::nullopt, {}, true},
      {"the first unread message in the page: the divider leaves a shown row",
       {message("m1", 1, "bob", "2026-03-02T08:00:00Z")},
       0,
       {},
       false},
      {"a shown answer to a message of the page: its quote changes",
       {message("m1", 1, "bob", "2026-03-02T08:00:00Z")},
       10,
       [&](QList<ChatMessage>& shown) { shown.append(answer("m14", 14, "m1", "2026-03-02T09:30:00Z", true)); },
       false},
      {"an answer in its thread to the edge: counted under it",
       {message("m1", 1, "bob", "2026-03-02T08:00:00Z")},
       10,
       [&](QList<ChatMessage>& shown) { shown.append(answer("m14", 14, "m10", "2026-03-02T09:30:00Z", false)); },
       false},
      {"a photo by the edge's sender a moment before its photo: an album across the edge",
       {photo("p1", 1, "ann", "2026-03-02T08:59:30Z")},
       10,
       [&](QList<ChatMessage>& shown) { shown[0] = photo("m10", 10, "ann", "2026-03-02T09:00:00Z"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // m10 is the edge, the oldest shown row. A read mark of 10 puts the divider at m11, well away
    // from the edge, so the cases using it change nothing about the divider when the page arrives.
    QList<ChatMessage> shownMessages = {
        message("m10", 10, "ann", "2026-03-02T09:00:00Z"), message("m11", 11, "ann", "2026-03-02T09:01:00Z"),
        message("m12", 12, "bob", "2026-03-02T09:10:00Z"), message("m13", 13, "me", "2026-03-02T09:20:00Z")};
    if (c.shown) c.shown(shownMessages);
    RoomRowInputs start = room(shownMessages);
    start.roomTimeline = true;
    start.lastReadSeqAtOpen = c.readAtOpen;
    start.hasOlder = true;
    KeptRoom kept(start);
    const QList<RoomRow> before = kept.build();
    kept.in.messages = c.page + shownMessages;
    // The page's messages alone get new revisions. Those already shown keep theirs, as they would
    // when older history is loaded and nothing else happens.
    for (const ChatMessage& m : c.page) kept.touch(m.id);
    RoomRowInputs paged = kept.in;
    paged.revision = [&kept](const QString& id) { return kept.revisions.value(id, 0); };
    paged.memo = &kept.memo;
    // The second argument tells how many messages at the front of the list are new. The memo still
    // holds the rows shown before the page, and the edge is judged against those. An empty result
    // means that some other shown row would change, and the caller then has to build all rows.
    const std::optional<OlderPageRows> page = buildOlderPageRows(paged, c.page.size());
    ASSERT_EQ(page.has_value(), c.alone);
    if (!page) continue;
    const QList<RoomRow> whole = buildRoomRows(kept.in);
    // Count the rows and not the messages of the page: an answer kept in its thread has no row, so
    // that page of two messages yields one.
    const qsizetype n = page->rows.size();
    ASSERT_EQ(whole.size(), n + before.size());
    EXPECT_EQ(page->rows, whole.first(n));
    EXPECT_EQ(page->edge, whole.at(n));
    // The edge is left out on both sides, since its day header or run may have changed. Every row
    // after it must be equal to what it was.
    EXPECT_EQ(whole.sliced(n + 1), before.sliced(1));  // the other rows as they were
    // The list shows them now; a build after takes every row over.
    kept.shown.clear();
    for (const RoomRow& r : whole) kept.shown.insert(r.key, r);
    EXPECT_EQ(kept.build(), whole);
    EXPECT_EQ(kept.memo.built, 0);
  }
}

// Rows whose bubble reads the clock or other pictures are made on every build; so is each row
// once the room's list was not shown (its rows are unknown).
TEST(RoomRows, RowsThatReadTheClockOrAreNotShownAreBuiltEachTime) {
  LocalZone zone("UTC");
  ChatMessage poll = message("m2", 2, "ann", "2026-03-02T09:03:00Z", QStringLiteral("Lunch?"));
  ChatPoll p;
  p.id = QStringLiteral("p1");
  p.question = QStringLiteral("Lunch?");
  p.closesAt = *ChatTime::parse(QStringLiteral("2026-03-02T10:00:00Z"));
  poll.poll = p;
  KeptRoom kept(room({message("m1", 1, "ann", "2026-03-02T09:00:00Z"), poll}));
  kept.in.now = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
  kept.build();
  // The clock alone moves past the poll's closing time of 10:00; no message gets a new revision.
  // The poll's row has to be made again all the same, while m1 is taken over, hence a count of 1.
  kept.in.now = QDateTime(QDate(2026, 3, 2), QTime(10, 30), Qt::UTC);  // the poll closed meanwhile
  const QList<RoomRow> rows = kept.build();
  EXPECT_EQ(rows, buildRoomRows(kept.in));
  EXPECT_EQ(kept.memo.built, 1);
  // With no shown rows the memo's callback returns null for each key, so there is nothing to take
  // over and both rows are made, although their messages are unchanged.
  kept.shown.clear();
  kept.build();
  EXPECT_EQ(kept.memo.built, 2);
}

}  // namespace
