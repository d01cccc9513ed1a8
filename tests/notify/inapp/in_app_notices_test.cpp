// The notices' texts, previews, bursts and quiet rooms.
#include "app/notify/inapp/in_app_notices.h"
#include "tests/chat/hub/room_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

using namespace tarn::notify;
using tarn::chat::ChatMessage;
using tarn::chat::ChatRoom;
using tarn::chat::ChatRoomDetail;

// Goes through ChatMessage::fromJson, so a test states only the fields it cares about. Inserting
// into a QJsonObject replaces a key that is already there: an extra sender_user_id of u-bob takes
// the place of u-ann, while deleted_at is simply added.
ChatMessage message(const QString& body, const QJsonObject& extra = {}) {
  QJsonObject o{{"id", "m1"},
                {"room_id", "r1"},
                {"seq", 1},
                {"sender_user_id", "u-ann"},
                {"body", body},
                {"created_at", "2026-11-03T10:00:00Z"},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()},
                {"reply_count", 0},
                {"version", 0}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return ChatMessage::fromJson(o);
}

// The member list is fixed: u-ann, shown as Ann Lee, is the one member whatever the kind or name.
// Tests rely on that, since any other user id cannot be turned into a display name here. The
// fields pass through roomRecord and back to JSON because fromJson takes the room nested beside
// its members.
ChatRoomDetail room(const QString& kind, const QString& name, const QJsonObject& extra = {}) {
  QJsonObject fields{{"kind", kind}, {"name", name}};
  for (auto it = extra.begin(); it != extra.end(); ++it) fields.insert(it.key(), it.value());
  const QJsonObject r = tarn::chat::test::roomRecord(fields).toJson();
  const QJsonArray members{QJsonObject{{"user_id", "u-ann"},
                                       {"display_name", "Ann Lee"},
                                       {"joined_at", "2025-01-01T00:00:00Z"},
                                       {"last_read_seq", 0},
                                       {"role", "member"}}};
  return ChatRoomDetail::fromJson(QJsonObject{{"room", r}, {"members", members}});
}

QString shown(const NoticeText& t) {
  if (t.key.isEmpty()) return t.text;
  QStringList parts{t.key};
  for (auto it = t.args.begin(); it != t.args.end(); ++it) {
    const QVariantMap inner = it.value().toMap();
    // A plain value such as a count converts to an empty map and is printed as a string. A
    // non-empty map is a nested text, shown by its key if it has one and otherwise by its literal
    // text.
    const QString v = inner.isEmpty()
                          ? it.value().toString()
                          : (inner.contains("key") ? inner.value("key").toString() : inner.value("text").toString());
    parts << it.key() + "=" + v;
  }
  return parts.join(u' ');
}

// The cases pin the order of choice. Deleted and system messages give no preview even though they
// have a body, and an encrypted one gives a label in place of its body. A blank body falls back to
// the file name, then the location label, then the general attachment label, which also serves a
// message with nothing but blanks.
TEST(InAppPreview, ByKindOfMessage) {
  const QJsonObject file{
      {"id", "a1"}, {"file_name", "plan.pdf"}, {"content_type", "application/pdf"}, {"size_bytes", 10}};
  const QJsonObject noName{{"id", "a2"}, {"file_name", ""}, {"content_type", "image/png"}, {"size_bytes", 10}};
  struct Case {
    const char* what;
    ChatMessage message;
    std::optional<QString> preview;
  } cases[] = {
      {"first line, trimmed", message("  Hello there \nsecond line"), QString("Hello there")},
      {"deleted", message("gone", {{"deleted_at", "2026-11-03T10:01:00Z"}}), std::nullopt},
      {"system", message("joined", {{"system_kind", "member_joined"}}), std::nullopt},
      {"encrypted", message("ciphertext", {{"encrypted", true}}), QString("app.messages_preview.kind.encrypted")},
      {"file name", message("  ", {{"attachment", file}}), QString("plan.pdf")},
      {"place", message("", {{"location", QJsonObject{{"lat", 47.1}, {"lon", 8.5}}}}), QString("app.inapp.location")},
      {"only blanks", message(" \n "), QString("app.inapp.attachment")},
      {"attachment without a name", message("", {{"attachment", noName}}), QString("app.inapp.attachment")},
  };
  for (const Case& c : cases) {
    const std::optional<NoticeText> p = inAppMessagePreview(c.message);
    // Presence is compared first and stops the test on a mismatch, so the dereference of the
    // expected preview below is reached only when both sides have a value.
    ASSERT_EQ(p.has_value(), c.preview.has_value()) << c.what;
    if (p) {
      EXPECT_EQ(shown(*p), *c.preview) << c.what;
    }
  }
}

// With a count of 1 the title is the room's label, which for a nameless direct room is the other
// member's name. From 2 on the title carries the count, while the body still shows the latest
// text. Only group rooms put the sender in front of it, as a direct room's title already names
// them.
TEST(InAppChatNotice, TitlesBodiesAndAvatarsOfDirectAndGroupRooms) {
  const NoticeText hi = NoticeText::literal("Hi");
  struct Case {
    const char* what;
    ChatRoomDetail detail;
    QString eventSender;
    int count;
    QString title, body, avatar;
  } cases[] = {
      {"direct, one", room("direct", ""), "u-ann", 1, "Ann Lee", "Hi", "Ann Lee"},
      {"direct, three", room("direct", ""), "u-ann", 3, "app.inapp.burst_direct count=3 name=Ann Lee room=Ann Lee",
       "Hi", "Ann Lee"},
      {"group, one", room("group", "Ops"), "u-ann", 1, "Ops", "app.inapp.group_line name=Ann Lee text=Hi", "Ops"},
      {"group, two", room("group", "Ops"), "u-ann", 2, "app.inapp.burst_group count=2 name=Ann Lee room=Ops",
       "app.inapp.group_line name=Ann Lee text=Hi", "Ops"},
  };
  for (const Case& c : cases) {
    const InAppNotice n = chatNotice(c.detail, message("Hi"), c.eventSender, hi, c.count);
    // The key depends on the room alone, not on the count, so the notices for one and for three
    // messages share it.
    EXPECT_EQ(n.key, "chat:r1") << c.what;
    EXPECT_EQ(n.roomId, "r1") << c.what;
    EXPECT_EQ(shown(n.title), c.title) << c.what;
    EXPECT_EQ(shown(n.body), c.body) << c.what;
    EXPECT_EQ(shown(n.avatar), c.avatar) << c.what;
  }
}

TEST(InAppChatNotice, TheSenderIsTheMessagesThenTheEventsThenTheRoomsNameThenSomeone) {
  const NoticeText hi = NoticeText::literal("Hi");
  // u-bob is not in the member list that room() builds, so this message's own sender never
  // resolves and each line below has to use the next fallback.
  const ChatMessage fromBob = message("Hi", {{"sender_user_id", "u-bob"}});
  // The message's sender is not a member; the event's is.
  EXPECT_EQ(shown(chatNotice(room("direct", ""), fromBob, "u-ann", hi, 1).title), "Ann Lee");
  // Now the event's sender is unknown too, which leaves the room's name; in the line after, that
  // is empty as well and the general label is used.
  EXPECT_EQ(shown(chatNotice(room("direct", "Bob"), fromBob, "u-bob", hi, 1).title), "Bob");
  EXPECT_EQ(shown(chatNotice(room("direct", ""), fromBob, "u-bob", hi, 1).title), "app.inapp.someone");
  // A group without a name is labelled by its sender.
  EXPECT_EQ(shown(chatNotice(room("group", ""), message("Hi"), "u-ann", hi, 1).title), "Ann Lee");
}

// The time is measured from the room's previous message, not from the first of the burst. The last
// call comes 50 s after the first message but exactly 30 s after the one at 20 s, and that already
// starts a new count: the limit itself is outside the window.
TEST(InAppBursts, MessagesOfARoomWithinThirtySecondsCountTogether) {
  QMap<QString, NoticeBurst> bursts;
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  EXPECT_EQ(countChatBurst(bursts, "chat:a", t0), 1);
  EXPECT_EQ(countChatBurst(bursts, "chat:a", t0.addSecs(10)), 2);
  // Another key has its own count and does not interrupt the first: chat:a goes on to 3
  // afterwards.
  EXPECT_EQ(countChatBurst(bursts, "chat:b", t0.addSecs(15)), 1);
  EXPECT_EQ(countChatBurst(bursts, "chat:a", t0.addSecs(20)), 3);
  // 30 s after the last one starts again.
  EXPECT_EQ(countChatBurst(bursts, "chat:a", t0.addSecs(50)), 1);
}

// Unlike the chat bursts, a gap of exactly 30 s still belongs to the run. The gaps here are 20, 30
// and 40 s, giving counts of 2, 3 and then 1 again.
TEST(InAppMissedCalls, TheCountStartsAgainAfterMoreThanThirtySeconds) {
  NoticeBurst missed;
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  EXPECT_EQ(countMissedCall(missed, t0), 1);
  EXPECT_EQ(countMissedCall(missed, t0.addSecs(20)), 2);
  EXPECT_EQ(countMissedCall(missed, t0.addSecs(50)), 3);  // exactly 30 s still counts
  EXPECT_EQ(countMissedCall(missed, t0.addSecs(90)), 1);

  tarn::call::CallInfo call;
  call.direction = tarn::call::CallDirection::incoming;
  call.endReason = tarn::call::CallEndReason::missed;
  call.remoteNumber = "0441234567";
  EXPECT_TRUE(isMissedIncoming(call));
  // A single missed call has the caller as its title, by number as long as no name is known. From
  // the second call on the title holds the count and the latest caller moves to the body.
  InAppNotice one = missedCallNotice(call, 1);
  EXPECT_EQ(one.key, "calls:missed");
  EXPECT_EQ(shown(one.title), "0441234567");
  EXPECT_EQ(shown(one.body), "app.inapp.missed_call");
  call.remoteName = QStringLiteral("Eve Stone");
  InAppNotice two = missedCallNotice(call, 2);
  EXPECT_EQ(shown(two.title), "app.inapp.missed_calls count=2");
  EXPECT_EQ(shown(two.body), "Eve Stone");
  EXPECT_EQ(shown(two.avatar), "Eve Stone");

  // Each copy changes one field of a call that does count as missed, so the direction and the end
  // reason are each shown to be required.
  tarn::call::CallInfo placed = call;
  placed.direction = tarn::call::CallDirection::outgoing;
  tarn::call::CallInfo answered = call;
  answered.endReason = tarn::call::CallEndReason::remoteHangup;
  EXPECT_FALSE(isMissedIncoming(placed));
  EXPECT_FALSE(isMissedIncoming(answered));
}

// Being archived is enough by itself. A mute without an end time holds indefinitely; one with an
// end time holds only while that lies ahead of the given moment: at 12:00 an end of 13:00 is quiet
// and one of 11:00 is not.
TEST(InAppQuietRooms, ArchivedOrMutedWithoutAnEndOrUntilLater) {
  const QDateTime now = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate);
  struct Case {
    QJsonObject fields;
    bool quiet;
  } cases[] = {
      {{}, false},
      {{{"my_archived_at", "2026-05-01T00:00:00Z"}}, true},
      {{{"my_muted", true}}, true},
      {{{"my_muted", true}, {"my_muted_until", "2026-06-01T13:00:00Z"}}, true},
      {{{"my_muted", true}, {"my_muted_until", "2026-06-01T11:00:00Z"}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(roomIsQuiet(room("group", "Ops", c.fields).room, now), c.quiet)
        << QJsonDocument(c.fields).toJson().toStdString();
}

}  // namespace
