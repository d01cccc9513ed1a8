// The chat records' readers and writers: required and optional keys, kinds, truncated
// integers, microsecond times, the null-writing JSON form and round trips.
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace tarn::chat;
using tarn::core::DecodeError;

namespace {

QJsonObject obj(const char* text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  return doc.object();
}

QJsonObject roomJson() {
  return obj(R"({"activity_at":"2026-03-01T10:00:00Z","can_manage":false,"can_post":true,
    "created_at":"2025-01-01T08:00:00.000Z","id":"r1","kind":"group","last_seq":40,"legal_hold":false,
    "member_count":3,"my_last_read_seq":35,"my_muted":false,"my_role":"member","name":"Ops",
    "room_type":"discussion","unread":5,"version":7,"description":"Night shift"})");
}

QJsonObject messageJson() {
  return obj(R"({"body":"hi","created_at":"2026-03-01T10:00:00.123456Z","id":"m1","mentions":[],
    "reactions":[],"reply_count":0,"room_id":"r1","seq":5,"version":1})");
}

QJsonObject with(QJsonObject o, const char* key, const QJsonValue& v) {
  o.insert(QLatin1String(key), v);
  return o;
}
QJsonObject without(QJsonObject o, const char* key) {
  o.remove(QLatin1String(key));
  return o;
}
QJsonValue val(const char* text) { return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0); }

// A message with every part filled in.
QJsonObject fullMessageJson() {
  QJsonObject o = messageJson();
  const auto put = [&](const char* key, const char* json) { o.insert(QLatin1String(key), val(json)); };
  put("also_in_chat", "true");
  put("attachment", R"({"content_type":"audio/ogg","duration_ms":4200,"file_name":"note.ogg","has_thumbnail":false,
      "height":null,"id":"a1","media_kind":"voice","size_bytes":12345,"transcript":"hello","transcript_status":"done",
      "waveform":[1,5,9,3],"width":null})");
  put("bot", R"({"avatar_url":"https://x.example/a.png","name":"CI","webhook_id":"w1"})");
  put("call",
      R"({"conference":true,"dial":"*801","ended_at":null,"id":"c1","message_id":"m1","participants":["u1","u2"],
      "room_id":"r1","started_at":"2026-03-01T09:59:00Z","started_by":"u1","video":false})");
  put("card", R"({"buttons":[{"label":"Open","style":"primary","url":"https://x.example"}],"color":"#ff0000",
      "contact":{"name":"Ann","phone":"+4930123","user_id":"u9"},"fields":[{"inline":true,"label":"Build","value":"42"}],
      "files":[{"attachment_id":"a2","content_type":"text/plain","file_name":"log.txt","size_bytes":10}],
      "footer":{"text":"via CI","timestamp":"2026-03-01T10:00:01Z"},
      "images":[{"alt":"graph","attachment_id":"a3","content_type":"image/png","size_bytes":99}],
      "text":"**done**","title":"Build","title_url":"https://x.example/b","version":1})");
  put("deleted_at", "null");
  put("edited_at", R"("2026-03-01T10:05:00.000001Z")");
  put("encrypted", "false");
  put("forwarded", "true");
  put("forwarded_from", R"({"name":"Bob","user_id":"u2"})");
  put("gif",
      R"({"height":100,"id":"g1","provider":"giphy","sticker":false,"still_url":"https://g.example/s","title":"cat",
      "url":"https://g.example/a","width":120})");
  put("link_preview",
      R"({"description":"d","has_image":true,"id":"l1","site_name":"Site","title":"T","url":"https://s.example"})");
  put("live_location", R"({"accuracy_m":5.5,"expires_at":"2026-03-01T11:00:00Z","heading":90,"lat":52.5,"lon":13.4,
      "message_id":"m1","point_at":"2026-03-01T10:01:00Z","room_id":"r1","session_id":"s1","speed":1.25,
      "started_at":"2026-03-01T10:00:00Z","state":"active","user_id":"u1"})");
  put("location", R"({"accuracy_m":12.5,"label":"Office","lat":52.52,"lon":13.405})");
  put("member_line",
      R"({"actor":{"name":"Ann","user_id":"u1"},"event":"added","targets":[{"name":"Bob","user_id":"u2"}]})");
  put("mention_scope", R"("here")");
  put("mentions", R"(["u2","u3"])");
  put("out_of_office", R"([{"message":"Back Monday","until":"2026-03-03T08:00:00Z","user_id":"u3"}])");
  put("parent_id", R"("m0")");
  put("poll", R"({"anonymous":false,"closed":false,"closes_at":"2026-03-02T10:00:00Z","created_by":"u1","id":"p1",
      "multiple":true,"my_votes":[0,2],"my_votes_version":3,"options":[{"index":0,"text":"A","voters":["u1"],"votes":1},
      {"index":2,"text":"C","voters":[],"votes":0}],"question":"Lunch?","voters":1})");
  put("ptt", R"({"channel_id":"ch1","channel_name":"Floor","spoken_at":"2026-03-01T09:00:00Z"})");
  put("reactions", R"([{"count":2,"emoji":"👍","mine":true}])");
  put("reply_count", "3");
  put("sender_user_id", R"("u1")");
  put("starred", "true");
  put("system_kind", R"("member")");
  put("tasks", R"([{"created_at":"2026-03-01T10:02:00Z","created_by":"u1","external_ref":"OPS-7","id":"t1",
      "provider":"jira","title":"Fix","url":"https://j.example/OPS-7"}])");
  put("thread", R"({"following":true,"last_read_seq":8,"unread":2,"version":4})");
  put("urgent", "false");
  put("written_at", R"("2026-03-01T09:58:00Z")");
  return o;
}

QString errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DecodeError& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

}  // namespace

TEST(ChatRoomRecord, DecodesAndRejects) {
  struct Case {
    const char* name;
    QJsonObject json;
    const char* error;  // part of the error text; null when the room decodes
  };
  const Case cases[] = {
      {"the base room", roomJson(), nullptr},
      {"no version", without(roomJson(), "version"), "\"version\" is missing"},
      {"null version", with(roomJson(), "version", QJsonValue::Null), "\"version\" is missing"},
      {"no description", without(roomJson(), "description"), nullptr},
      {"text unread", with(roomJson(), "unread", QStringLiteral("4")), "\"unread\" is not a number"},
      {"null last message", with(roomJson(), "last_message", QJsonValue::Null), nullptr},
      {"empty last message", with(roomJson(), "last_message", QJsonObject()), "RoomLastMessage: \"at\" is missing"},
      {"numeric peer", with(roomJson(), "peer_user_id", 12), "\"peer_user_id\" is not text"},
      {"boolean as text", with(roomJson(), "can_post", QStringLiteral("true")), "\"can_post\" is not a boolean"},
      {"time not ISO", with(roomJson(), "created_at", QStringLiteral("yesterday")),
       "\"created_at\" is not an ISO 8601"},
      {"month 13", with(roomJson(), "created_at", QStringLiteral("2026-13-01T00:00:00Z")), "\"created_at\""},
      {"optional of the wrong kind", with(roomJson(), "my_pinned_at", 5), "\"my_pinned_at\" is not text"},
  };
  for (const Case& c : cases) {
    const QString error = errorOf([&] { ChatRoom::fromJson(c.json); });
    if (c.error) {
      EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
      EXPECT_TRUE(error.startsWith(QLatin1String("ChatRoom"))) << c.name;
    } else {
      EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
    }
  }
}

TEST(ChatRoomRecord, ReadsIntegersTruncatedAndKeepsAbsentValuesAbsent) {
  const ChatRoom room = ChatRoom::fromJson(with(without(roomJson(), "description"), "unread", 4.7));
  EXPECT_EQ(room.unread, 4);
  EXPECT_EQ(ChatRoom::fromJson(with(roomJson(), "unread", -2.9)).unread, -2);
  EXPECT_FALSE(room.description.has_value());
  EXPECT_FALSE(room.lastMessage.has_value());
  EXPECT_FALSE(ChatRoom::fromJson(with(roomJson(), "last_message", QJsonValue::Null)).lastMessage.has_value());
}

TEST(ChatRoomRecord, WritesEveryKeySortedWithNulls) {
  const QJsonObject out = ChatRoom::fromJson(without(roomJson(), "description")).toJson();
  EXPECT_EQ(out.size(), 44);
  EXPECT_EQ(out.keys().first(), QStringLiteral("active_call_id"));
  EXPECT_EQ(out.keys().last(), QStringLiteral("visibility"));
  EXPECT_TRUE(out.contains(QStringLiteral("description")));
  EXPECT_TRUE(out.value(QStringLiteral("description")).isNull());
  EXPECT_EQ(out.value(QStringLiteral("activity_at")).toString(), QStringLiteral("2026-03-01T10:00:00.000Z"));
  // Written and read back, the room is the same.
  const ChatRoom room = ChatRoom::fromJson(roomJson());
  EXPECT_EQ(ChatRoom::fromJson(room.toJson()), room);
}

TEST(ChatRoomRecord, ReadUpToAndCopies) {
  struct Case {
    qint64 seq, unread, readSeq;
  };
  const ChatRoom room = ChatRoom::fromJson(with(with(roomJson(), "my_mention_unread", 2), "my_thread_unread", 1));
  for (const Case& c : {Case{35, 5, 35}, Case{40, 0, 40}, Case{52, 0, 52}, Case{0, 40, 0}}) {
    const ChatRoom read = room.withReadUpTo(c.seq);
    EXPECT_EQ(read.unread, c.unread) << c.seq;
    EXPECT_EQ(read.myLastReadSeq, c.readSeq) << c.seq;
    EXPECT_EQ(read.myMentionUnread, 2);
    EXPECT_EQ(read.myThreadUnread, 1);
  }
  EXPECT_EQ(room.unread, 5);  // the original stays

  ChatRoomChange mute;
  mute.myMuted = true;
  mute.myMutedUntil = *ChatTime::parse(QStringLiteral("2026-03-02T00:00:00Z"));
  const ChatRoom muted = room.copyWith(mute);
  EXPECT_TRUE(muted.myMuted);
  ASSERT_TRUE(muted.myMutedUntil.has_value());
  ChatRoomChange clearing = mute;
  clearing.clearMyMutedUntil = true;
  EXPECT_FALSE(muted.copyWith(clearing).myMutedUntil.has_value());
  EXPECT_EQ(muted.copyWith({}).myMutedUntil, muted.myMutedUntil);  // nothing given keeps it
}

// Muting and archiving as the unread total counts them, at 2026-03-01 12:00 UTC.
TEST(ChatRoomRecord, MutedRoomsCountTheirMentionsAndArchivedOnesNothing) {
  const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);
  const auto room = [](qint64 unread, qint64 mentions, std::optional<bool> muted, const char* until = nullptr,
                       bool archived = false) {
    QJsonObject o = with(with(roomJson(), "unread", unread), "my_mention_unread", mentions);
    if (muted) o = with(o, "my_muted", *muted);
    if (until) o = with(o, "my_muted_until", QString::fromLatin1(until));
    if (archived) o = with(o, "my_archived_at", QStringLiteral("2026-02-01T00:00:00Z"));
    return ChatRoom::fromJson(o);
  };
  struct Case {
    const char* name;
    ChatRoom room;
    bool muted;
    qint64 counted;
  };
  const std::vector<Case> cases{
      {"not muted", room(40, 2, false), false, 40},
      {"muted with no end", room(40, 2, true), true, 2},
      {"muted until later", room(40, 2, true, "2026-03-01T13:00:00Z"), true, 2},
      {"muted until earlier", room(40, 2, true, "2026-03-01T11:00:00Z"), false, 40},
      {"an end but not muted", room(40, 2, false, "2026-03-01T13:00:00Z"), false, 40},
      {"archived", room(40, 2, false, nullptr, true), false, 0},
  };
  QList<ChatRoom> all;
  qint64 sum = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.room.isMutedAt(at), c.muted) << c.name;
    EXPECT_EQ(chatUnreadTotal({c.room}, at), c.counted) << c.name;
    all.append(c.room);
    sum += c.counted;
  }
  EXPECT_EQ(chatUnreadTotal(all, at), sum);
}

TEST(ChatRoomRecords, SmallRecords) {
  EXPECT_FALSE(errorOf([] { RoomPresence::fromJson(obj(R"({"viewing":["u1",2]})")); }).isEmpty());
  EXPECT_TRUE(
      errorOf([] { RoomPresence::fromJson(obj(R"({"viewing":["u1","u2"]})")); }).isEmpty());  // peer is optional
  const RoomPresence presence =
      RoomPresence::fromJson(obj(R"({"peer":{"online":true,"user_id":"u2"},"viewing":["u1"]})"));
  ASSERT_TRUE(presence.peer.has_value());
  EXPECT_TRUE(presence.peer->online);
  EXPECT_TRUE(presence.peer->toJson().value(QStringLiteral("last_seen_at")).isNull());

  EXPECT_EQ(SeqBody{12}.toJson(), obj(R"({"seq":12})"));
  EXPECT_EQ(ReadMark::fromJson(obj(R"({"last_read_seq":9.0})")).lastReadSeq, 9);
  EXPECT_FALSE(errorOf([] { DeliveredMark::fromJson(obj(R"({})")); }).isEmpty());

  const ChatRoomDetail detail = ChatRoomDetail::fromJson(
      QJsonObject{{QStringLiteral("room"), roomJson()},
                  {QStringLiteral("members"),
                   QJsonArray{obj(R"({"display_name":"Ann","joined_at":"2025-01-01T00:00:00Z","last_read_seq":3,
                      "role":"owner","user_id":"u1"})")}}});
  ASSERT_EQ(detail.members.size(), 1);
  EXPECT_EQ(detail.members[0].role, QStringLiteral("owner"));
  EXPECT_EQ(ChatRoomDetail::fromJson(detail.toJson()), detail);
  // A member that does not decode fails the detail.
  EXPECT_FALSE(errorOf([] {
                 ChatRoomDetail::fromJson(QJsonObject{{QStringLiteral("room"), roomJson()},
                                                      {QStringLiteral("members"), QJsonArray{obj(R"({"role":"x"})")}}});
               }).isEmpty());
}

TEST(ChatRoomPageRecord, AnEmptyCursorEndsTheWalk) {
  struct Case {
    QJsonValue cursor;
    std::optional<QString> expected;
  };
  const Case cases[] = {{QStringLiteral("c2"), QStringLiteral("c2")},
                        {QStringLiteral(""), std::nullopt},
                        {QJsonValue::Null, std::nullopt},
                        {QJsonValue::Undefined, std::nullopt}};
  for (const Case& c : cases) {
    QJsonObject o{{QStringLiteral("items"), QJsonArray{roomJson()}}};
    if (!c.cursor.isUndefined()) o.insert(QStringLiteral("next_cursor"), c.cursor);
    const ChatRoomPage page = ChatRoomPage::fromJson(o);
    EXPECT_EQ(page.rooms.size(), 1);
    EXPECT_EQ(page.nextCursor, c.expected);
  }
  EXPECT_FALSE(errorOf([] { ChatRoomPage::fromJson(obj(R"({"items":[],"next_cursor":3})")); }).isEmpty());
  EXPECT_FALSE(errorOf([] { ChatRoomPage::fromJson(obj(R"({"items":[{}]})")); }).isEmpty());
}

TEST(ChatMessageRecord, OnlyTheRequiredKeys) {
  const ChatMessage m = ChatMessage::fromJson(messageJson());
  EXPECT_EQ(m.id, QStringLiteral("m1"));
  EXPECT_FALSE(m.attachment || m.gif || m.tasks || m.editedAt || m.thread || m.senderUserId);
  const QJsonObject out = m.toJson();
  EXPECT_EQ(out.size(), 37);
  int nulls = 0;
  for (const QJsonValue& v : out) nulls += v.isNull() ? 1 : 0;
  EXPECT_EQ(nulls, 28);
}

TEST(ChatMessageRecord, DecodesAndRejects) {
  const QJsonObject card = fullMessageJson().value(QStringLiteral("card")).toObject();
  struct Case {
    const char* name;
    QJsonObject json;
    const char* error;  // part of the error text; null when the message decodes
  };
  const Case cases[] = {
      {"seq as text", with(messageJson(), "seq", QStringLiteral("5")), "ChatMessage: \"seq\" is not a number"},
      {"null gif", with(messageJson(), "gif", QJsonValue::Null), nullptr},
      {"gif as a list", with(messageJson(), "gif", QJsonArray()), "\"gif\" is not an object"},
      {"reaction without mine", with(messageJson(), "reactions", val(R"([{"count":1,"emoji":"x"}])")),
       "ChatReaction: \"mine\" is missing"},
      {"preview without site name",
       with(messageJson(), "link_preview",
            val(R"({"description":"d","has_image":true,"id":"l","site_name":null,"title":"t","url":"u"})")),
       "LinkPreview: \"site_name\" is missing"},
      {"card without buttons", with(messageJson(), "card", without(card, "buttons")),
       "ChatCard: \"buttons\" is missing"},
      {"card with no buttons", with(messageJson(), "card", with(card, "buttons", QJsonArray())), nullptr},
      {"null tasks", with(messageJson(), "tasks", QJsonValue::Null), nullptr},
      {"null mentions", with(messageJson(), "mentions", QJsonValue::Null), "\"mentions\" is missing"},
      {"mention not text", with(messageJson(), "mentions", val(R"(["u1",7])")), "holds an entry that is not text"},
      {"waveform of text", with(messageJson(), "attachment", val(R"({"content_type":"a","file_name":"f","id":"a",
          "size_bytes":1,"waveform":["x"]})")),
       "\"waveform\" holds an entry that is not a number"},
      {"bad time", with(messageJson(), "edited_at", QStringLiteral("10:00")), "\"edited_at\" is not an ISO 8601"},
      {"unknown keys", with(messageJson(), "future_key", QStringLiteral("x")), nullptr},
      {"every part", fullMessageJson(), nullptr},
  };
  for (const Case& c : cases) {
    const QString error = errorOf([&] { ChatMessage::fromJson(c.json); });
    if (c.error) {
      EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
    } else {
      EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
    }
  }
}

TEST(ChatMessageRecord, TruncatesNumbers) {
  EXPECT_EQ(ChatMessage::fromJson(with(messageJson(), "reply_count", 2.0)).replyCount, 2);
  const ChatMessage m = ChatMessage::fromJson(fullMessageJson());
  QJsonObject poll = fullMessageJson().value(QStringLiteral("poll")).toObject();
  QJsonArray options = poll.value(QStringLiteral("options")).toArray();
  options[0] = with(options[0].toObject(), "votes", 2.5);
  poll.insert(QStringLiteral("options"), options);
  EXPECT_EQ(ChatMessage::fromJson(with(messageJson(), "poll", poll)).poll->options[0].votes, 2);
  EXPECT_EQ(m.poll->myVotes, (QList<qint64>{0, 2}));
}

TEST(ChatMessageRecord, RoundTripsThroughItsJsonText) {
  const ChatMessage m = ChatMessage::fromJson(fullMessageJson());
  const QByteArray text = QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact);
  const ChatMessage back = ChatMessage::fromJson(QJsonDocument::fromJson(text).object());
  EXPECT_EQ(back, m);
  ASSERT_TRUE(back.card && back.attachment && back.poll && back.editedAt);
  EXPECT_EQ(back.card->fields[0].isInline, true);
  EXPECT_EQ(back.attachment->waveform, (QList<qint64>{1, 5, 9, 3}));
  EXPECT_EQ(back.editedAt->text(), QStringLiteral("2026-03-01T10:05:00.000001Z"));
  EXPECT_EQ(back.location->accuracyM, 12.5);
  // The text form names the record and hides nothing it should not: it is for logs of ids.
  EXPECT_TRUE(m.toString().startsWith(QLatin1String("ChatMessage(")));
}

TEST(ChatMessageRecord, OverlayReadsTheChangedFormBack) {
  const ChatMessage m = ChatMessage::fromJson(messageJson());
  const ChatMessage reacted =
      m.withOverlay(QJsonObject{{QStringLiteral("reactions"), val(R"([{"count":1,"emoji":"🎉","mine":true}])")}});
  EXPECT_EQ(reacted.reactions.size(), 1);
  EXPECT_EQ(m.reactions.size(), 0);
  EXPECT_THROW(m.withOverlay(QJsonObject{{QStringLiteral("seq"), QStringLiteral("x")}}), DecodeError);
}

TEST(ChatTimeValue, ParsesAndWrites) {
  struct Case {
    const char* text;
    const char* written;  // null: refused
  };
  const Case cases[] = {
      {"2026-03-01T10:00:00Z", "2026-03-01T10:00:00.000Z"},
      {"2026-03-01T10:00:00.5Z", "2026-03-01T10:00:00.500Z"},
      {"2026-03-01T10:00:00.123456Z", "2026-03-01T10:00:00.123456Z"},
      {"2026-03-01T10:00:00.1234567Z", "2026-03-01T10:00:00.123456Z"},
      {"2026-03-01T12:00:00+02:00", "2026-03-01T10:00:00.000Z"},
      {"2026-03-01T05:30:00-0430", "2026-03-01T10:00:00.000Z"},
      {"2026-03-01 10:00:00z", "2026-03-01T10:00:00.000Z"},
      {"1969-12-31T23:59:59.999999Z", "1969-12-31T23:59:59.999999Z"},
      {"2026-02-30T10:00:00Z", nullptr},
      {"2026-03-01T25:00:00Z", nullptr},
      {"2026-03-01T10:00:00+25:00", nullptr},
      {"not a time", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<ChatTime> t = ChatTime::parse(QString::fromUtf8(c.text));
    if (!c.written) {
      EXPECT_FALSE(t.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(t->text(), QString::fromUtf8(c.written)) << c.text;
    EXPECT_EQ(ChatTime::parse(t->text()), t) << c.text;
  }
  // A time without a zone is local time and is written without one.
  const std::optional<ChatTime> local = ChatTime::parse(QStringLiteral("2026-03-01T10:00:00"));
  ASSERT_TRUE(local.has_value());
  EXPECT_FALSE(local->isUtc());
  EXPECT_EQ(local->text(), QStringLiteral("2026-03-01T10:00:00.000"));
  EXPECT_EQ(local->dateTime(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
  // Microseconds order times that milliseconds cannot tell apart.
  EXPECT_LT(*ChatTime::parse(QStringLiteral("2026-03-01T10:00:00.000001Z")),
            *ChatTime::parse(QStringLiteral("2026-03-01T10:00:00.000002Z")));
}

TEST(ChatMessagePageRecord, OneBadMessageDoesNotLoseThePage) {
  QJsonArray items{messageJson(), with(with(messageJson(), "id", QStringLiteral("m2")), "seq", QStringLiteral("x")),
                   with(with(messageJson(), "id", QStringLiteral("m3")), "seq", 7), QStringLiteral("not an object")};
  const ChatMessagePage page =
      ChatMessagePage::fromJson(QJsonObject{{QStringLiteral("has_more"), true}, {QStringLiteral("items"), items}});
  EXPECT_TRUE(page.hasMore);
  ASSERT_EQ(page.items.size(), 2);
  EXPECT_EQ(page.items[0].id, QStringLiteral("m1"));
  EXPECT_EQ(page.items[1].id, QStringLiteral("m3"));
  EXPECT_EQ(page.skipped, 2);
  // The page itself is still read strictly.
  EXPECT_THROW(ChatMessagePage::fromJson(obj(R"({"items":[]})")), DecodeError);
  EXPECT_THROW(ChatMessagePage::fromJson(obj(R"({"has_more":false,"items":{}})")), DecodeError);
  EXPECT_THROW(ChatMessagePage::fromJson(obj(R"({"has_more":1,"items":[]})")), DecodeError);
  const QJsonObject written = page.toJson();
  EXPECT_EQ(written.keys(), (QStringList{QStringLiteral("has_more"), QStringLiteral("items")}));
}
