// Message ids, the sequence numbers picked out of a list, and the merge of fetched pages with
// echoes, placeholders and out-of-order copies.
#include "app/chat/model/message_list.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <optional>

using namespace tarn::chat;

namespace {

struct Shape {
  const char* id;
  qint64 seq;
  qint64 version = 1;
  const char* editedAt = nullptr;
  const char* deletedAt = nullptr;
  const char* body = "x";
};

ChatMessage msg(const Shape& s) {
  QJsonObject o{{QStringLiteral("body"), QString::fromUtf8(s.body)},
                {QStringLiteral("created_at"), QStringLiteral("2026-03-01T09:00:00Z")},
                {QStringLiteral("id"), QString::fromUtf8(s.id)},
                {QStringLiteral("mentions"), QJsonArray()},
                {QStringLiteral("reactions"), QJsonArray()},
                {QStringLiteral("reply_count"), 0},
                {QStringLiteral("room_id"), QStringLiteral("r1")},
                {QStringLiteral("seq"), s.seq},
                {QStringLiteral("version"), s.version}};
  if (s.editedAt) o.insert(QStringLiteral("edited_at"), QString::fromUtf8(s.editedAt));
  if (s.deletedAt) o.insert(QStringLiteral("deleted_at"), QString::fromUtf8(s.deletedAt));
  return ChatMessage::fromJson(o);
}

QList<ChatMessage> list(std::initializer_list<Shape> shapes) {
  QList<ChatMessage> out;
  for (const Shape& s : shapes) out.append(msg(s));
  return out;
}

QStringList ids(const QList<ChatMessage>& messages) {
  QStringList out;
  for (const ChatMessage& m : messages) out.append(m.id);
  return out;
}

}  // namespace

TEST(MessageIds, PrefixTestsAreExact) {
  struct Case {
    const char* id;
    bool local, pending;
  };
  const Case cases[] = {{"local:abc", true, false},    {"pending:abc", false, true}, {"LOCAL:abc", false, false},
                        {"Pending:abc", false, false}, {" local:abc", false, false}, {"m-local:1", false, false},
                        {"local:", true, false},       {"abc", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isLocalId(QString::fromUtf8(c.id)), c.local) << c.id;
    EXPECT_EQ(isPendingId(QString::fromUtf8(c.id)), c.pending) << c.id;
  }
  EXPECT_EQ(chatRoomKey(QStringLiteral("r1")), QStringLiteral("chat:r1"));
  EXPECT_EQ(kLocalSeqOffset, 2199023255552);
  EXPECT_TRUE(isLocalId(localId(QStringLiteral("c1"))));
  EXPECT_TRUE(isPendingId(pendingId(QStringLiteral("c1"))));
  EXPECT_EQ(localSeq(40), 40 + 2199023255552);
}

TEST(MessageSeqs, HighestConfirmedAndLowest) {
  struct Case {
    const char* name;
    QList<ChatMessage> messages;
    qint64 highest, lowest;
  };
  const Case cases[] = {
      {"server and placeholder", list({{"m5", 5}, {"m7", 7}, {"pending:a", 9}}), 7, 5},
      {"lone placeholder", list({{"pending:a", 3}}), 0, 3},
      {"empty", {}, 0, 0},
      {"negative", list({{"m", -4}}), 0, -4},
      {"placeholder lowest", list({{"m9", 9}, {"m5", 5}, {"pending:b", 2}}), 9, 2},
      {"local counts", list({{"m9", 9}, {"local:c", 9 + kLocalSeqOffset}}), 9 + kLocalSeqOffset, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(highestConfirmedSeq(c.messages), c.highest) << c.name;
    EXPECT_EQ(lowestSeq(c.messages), c.lowest) << c.name;
  }
}

TEST(MergeMessages, WhichCopyWins) {
  struct Case {
    const char* name;
    Shape loaded, fetched;
    bool fetchedWins;
  };
  const Case cases[] = {
      {"older version", {"m", 1, 4}, {"m", 1, 3}, false},
      {"same version", {"m", 1, 4, nullptr, nullptr, "old"}, {"m", 1, 4, nullptr, nullptr, "new"}, true},
      {"newer version", {"m", 1, 4}, {"m", 1, 5}, true},
      {"undeleted copy of a deleted one", {"m", 1, 1, nullptr, "2026-03-01T10:00:00Z"}, {"m", 1, 2}, false},
      {"deleted copy", {"m", 1, 1}, {"m", 1, 2, nullptr, "2026-03-01T10:00:00Z"}, true},
      {"both deleted",
       {"m", 1, 1, nullptr, "2026-03-01T10:00:00Z"},
       {"m", 1, 1, nullptr, "2026-03-01T10:01:00Z"},
       true},
      {"copy not edited", {"m", 1, 1, "2026-03-01T10:00:00Z"}, {"m", 1, 1}, false},
      {"copy edited earlier", {"m", 1, 1, "2026-03-01T10:00:00Z"}, {"m", 1, 1, "2026-03-01T09:59:00Z"}, false},
      {"copy edited at the same time",
       {"m", 1, 1, "2026-03-01T10:00:00Z", nullptr, "old"},
       {"m", 1, 1, "2026-03-01T10:00:00.000Z", nullptr, "new"},
       true},
      {"copy edited a microsecond earlier",
       {"m", 1, 1, "2026-03-01T10:00:00.000002Z"},
       {"m", 1, 1, "2026-03-01T10:00:00.000001Z"},
       false},
      {"first edit", {"m", 1, 1}, {"m", 1, 1, "2026-03-01T10:00:00Z"}, true},
  };
  for (const Case& c : cases) {
    const ChatMessage loaded = msg(c.loaded);
    const ChatMessage fetched = msg(c.fetched);
    const QList<ChatMessage> out = mergeMessages({loaded}, {fetched}, {});
    ASSERT_EQ(out.size(), 1) << c.name;
    EXPECT_EQ(out[0], c.fetchedWins ? fetched : loaded) << c.name;
  }
}

TEST(MergeMessages, AddsOrdersAndDropsSentPlaceholders) {
  const QList<ChatMessage> loaded = list({{"m3", 3}, {"m1", 1}, {"pending:a", 4}});
  const QList<ChatMessage> fetched = list({{"m5", 5}, {"m2", 2}, {"m3", 3, 2}});
  const QList<ChatMessage> before = loaded;

  EXPECT_EQ(ids(mergeMessages(loaded, fetched, {})), (QStringList{"m1", "m2", "m3", "pending:a", "m5"}));
  EXPECT_EQ(mergeMessages(loaded, fetched, {})[2].version, 2);
  EXPECT_EQ(loaded, before);  // the inputs stay as they were

  // The outbox delivered the placeholder's send: it goes even when the page repeats it.
  const QSet<QString> sent{QStringLiteral("pending:a")};
  EXPECT_EQ(ids(mergeMessages(loaded, list({{"pending:a", 4}, {"m4", 4}}), sent)), (QStringList{"m1", "m3", "m4"}));

  // The server's echo of a send arrives with its own id next to the local copy, which the
  // room screen keeps apart; an echo that arrives twice is one message.
  EXPECT_EQ(ids(mergeMessages(list({{"m6", 6}}), list({{"m6", 6}, {"m6", 6}}), {})), QStringList{"m6"});
  // A loaded list with a repeated id keeps the later value in the earlier place.
  const QList<ChatMessage> repeated = mergeMessages(list({{"m1", 1, 1}, {"m2", 2}, {"m1", 1, 3}}), {}, {});
  EXPECT_EQ(ids(repeated), (QStringList{"m1", "m2"}));
  EXPECT_EQ(repeated[0].version, 3);
}

TEST(MergeMessages, OutOfOrderPagesGiveTheSameList) {
  // A catch-up page and an older page arriving in either order.
  const QList<ChatMessage> base = list({{"m10", 10}, {"m11", 11}});
  const QList<ChatMessage> older = list({{"m8", 8}, {"m9", 9}});
  const QList<ChatMessage> newer = list({{"m12", 12}, {"m11", 11, 2}});
  const QList<ChatMessage> a = mergeMessages(mergeMessages(base, older, {}), newer, {});
  const QList<ChatMessage> b = mergeMessages(mergeMessages(base, newer, {}), older, {});
  EXPECT_EQ(a, b);
  EXPECT_EQ(ids(a), (QStringList{"m8", "m9", "m10", "m11", "m12"}));
  // A stale copy of m11 arriving after the newer one does not undo it.
  EXPECT_EQ(mergeMessages(a, list({{"m11", 11, 1}}), {})[3].version, 2);
}

TEST(MergeMessages, ALocalMessageSortsAfterTheServersAndAPartialUpdateMergesByVersion) {
  // The composer's copy stays last until the room screen drops it for the server's echo.
  const QList<ChatMessage> merged =
      mergeMessages(list({{"m40", 40}, {"local:c1", localSeq(40)}}), list({{"m41", 41}, {"m42", 42}}), {});
  EXPECT_EQ(ids(merged), (QStringList{"m40", "m41", "m42", "local:c1"}));
  // A reaction change arrives as a few keys over the known message, with the next version.
  const ChatMessage known = msg({"m41", 41, 3});
  const ChatMessage updated = known.withOverlay(
      QJsonObject{{QStringLiteral("reactions"), QJsonArray{QJsonObject{{"count", 1}, {"emoji", "👍"}, {"mine", false}}}},
                  {QStringLiteral("version"), 4}});
  const QList<ChatMessage> after = mergeMessages(list({{"m40", 40}, {"m41", 41, 3}}), {updated}, {});
  EXPECT_EQ(after[1].reactions.size(), 1);
  EXPECT_EQ(after[1].body, known.body);
}

TEST(MergeMessages, TheProcessWideSetIsTheDefault) {
  sentPlaceholderIds().insert(QStringLiteral("pending:zz"));
  EXPECT_EQ(ids(mergeMessages(list({{"pending:zz", 1}, {"m2", 2}}), {})), QStringList{"m2"});
  sentPlaceholderIds().remove(QStringLiteral("pending:zz"));
}

TEST(VoiceMessages, TheNextOneSkipsDeletedAndOtherMedia) {
  const auto withMedia = [](Shape s, const char* kind) {
    return msg(s).withOverlay(QJsonObject{{QStringLiteral("attachment"), QJsonObject{{"content_type", "audio/ogg"},
                                                                                     {"file_name", "f"},
                                                                                     {"id", "a"},
                                                                                     {"size_bytes", 1},
                                                                                     {"media_kind", kind}}}});
  };
  const QList<ChatMessage> room{withMedia({"v1", 1}, "voice"),
                                withMedia({"v2", 2, 1, nullptr, "2026-03-01T10:00:00Z"}, "voice"),
                                withMedia({"i3", 3}, "image"), withMedia({"v5", 5}, "voice"), msg({"t4", 4})};
  EXPECT_EQ(nextVoiceMessage(room, room[0])->id, QStringLiteral("v5"));
  EXPECT_FALSE(nextVoiceMessage(room, room[3]).has_value());
}
