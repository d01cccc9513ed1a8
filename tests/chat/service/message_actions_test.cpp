// The rules behind the message and room-list actions: who may delete for everyone, the order
// of the "seen by" rows, poll taps, reminder times, mute ends and a task's first title.
#include "app/chat/service/message_actions.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/room_list_actions.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::chat;
using tarn::types::RemindChoice;

namespace {

// Fixed and in UTC, so that message ages and mute ends don't depend on when or where the tests
// run.
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Builds the message through the JSON parser, with its age counted back from kNow: an age of 10
// gives a created_at of 11:59:50.
ChatMessage message(const QString& sender, qint64 ageSeconds, bool bot = false, bool deleted = false) {
  QJsonObject o{{"id", "m1"},
                {"room_id", "r"},
                {"seq", 1},
                {"body", "hello"},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()},
                {"reply_count", 0},
                {"version", 0},
                {"sender_user_id", sender},
                {"created_at", kNow.addSecs(-ageSeconds).toString(Qt::ISODateWithMs)}};
  if (bot) o.insert("bot", QJsonObject{{"name", "CI"}});
  if (deleted) o.insert("deleted_at", kNow.toString(Qt::ISODateWithMs));
  return ChatMessage::fromJson(o);
}

}  // namespace

// Being a moderator lifts both the age limit and the authorship rule, but not the refusal for a
// message already deleted. A bot's message doesn't count as the user's own even when the sender id
// matches.
TEST(MessageActionRules, DeleteForEveryone) {
  struct Case {
    const char* name;
    ChatMessage m;
    bool moderator;
    bool expected;
  };
  // 172800 seconds, written out here while the call below passes kDefaultDeleteWindowHours. The
  // two cases at the edge, one allowed and one a second later refused, therefore also pin that
  // default to 48 hours.
  const qint64 window = 48 * 3600;
  const Case cases[] = {
      {"own, exactly at the window", message("me", window), false, true},
      {"own, a second past it", message("me", window + 1), false, false},
      {"own, past it, moderator", message("me", window + 1), true, true},
      {"someone else's", message("ann", 10), false, false},
      {"someone else's, moderator", message("ann", 10), true, true},
      {"a bot's under my name", message("me", 10, true), false, false},
      {"a bot's, moderator", message("me", 10, true), true, true},
      {"already deleted, moderator", message("me", 10, false, true), true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(canDeleteForEveryone(c.m, "me", c.moderator, kNow, kDefaultDeleteWindowHours), c.expected) << c.name;
}

// The input order is none, me, deliv, hid, read; the rows come back with the two readers first,
// then the delivered one, then the one not reached, and without the user's own.
TEST(MessageActionRules, ReceiptRowsLeaveMeOutAndRankReadFirst) {
  auto receipt = [](const char* user, bool read, std::optional<bool> delivered, std::optional<bool> hidden,
                    bool withTime) {
    ReadReceipt r;
    r.userId = user;
    r.displayName = QString(user).toUpper();
    r.read = read;
    r.delivered = delivered;
    r.hidden = hidden;
    // The conditional picks the field itself, so the time lands in readAt for a reader and in
    // deliveredAt for the others.
    if (withTime) (read ? r.readAt : r.deliveredAt) = ChatTime::fromDateTime(kNow);
    return r;
  };
  const QList<ReceiptRow> rows =
      receiptRows({receipt("none", false, std::nullopt, std::nullopt, false),
                   receipt("me", true, true, std::nullopt, true), receipt("deliv", false, true, std::nullopt, true),
                   receipt("hid", true, true, true, true), receipt("read", true, true, std::nullopt, false)},
                  "me");
  QStringList got;
  // The "@" marks a row that carries a time. The hidden reader was given one but must show none,
  // and the reader without a time gets the plain key instead of one ending in "_at".
  for (const ReceiptRow& r : rows) got.append(r.userId + "=" + r.lineKey + (r.at ? "@" : ""));
  EXPECT_EQ(got,
            (QStringList{"hid=app.chat_collab.receipts_off", "read=app.chat_extras.receipt_read",
                         "deliv=app.chat_extras.receipt_delivered_at@", "none=app.chat_extras.receipt_not_delivered"}));
}

// In a single-choice poll a tap on the chosen option withdraws the vote and a tap on another
// replaces it. In a multiple-choice poll a tap toggles one option and leaves the rest, and the
// result is sorted: votes 3 and 1 with a tap on 2 give 1, 2, 3.
TEST(MessageActionRules, PollTaps) {
  ChatPoll poll;
  poll.multiple = false;
  poll.myVotes = {2};
  EXPECT_EQ(pollVoteAfterTap(poll, 2), QList<qint64>{});
  EXPECT_EQ(pollVoteAfterTap(poll, 0), QList<qint64>{0});
  poll.multiple = true;
  poll.myVotes = {3, 1};
  EXPECT_EQ(pollVoteAfterTap(poll, 2), (QList<qint64>{1, 2, 3}));
  EXPECT_EQ(pollVoteAfterTap(poll, 1), QList<qint64>{3});
}

// The short choices give a number of minutes and no point in time; the others give a point in
// time. "Tomorrow" goes by the calendar day, at 9:00: two minutes apart across midnight, the
// reminders are a whole day apart. A custom time that is missing or already past gives no
// reminder.
TEST(MessageActionRules, ReminderTimes) {
  // Local times, unlike kNow, because nine in the morning is meant on the user's own clock.
  const QDateTime lateEvening(QDate(2026, 3, 1), QTime(23, 59));
  const QDateTime pastMidnight(QDate(2026, 3, 2), QTime(0, 1));
  EXPECT_EQ(reminderTime(RemindChoice::minutes20, lateEvening, {}), (ReminderTime{std::nullopt, 20}));
  EXPECT_EQ(reminderTime(RemindChoice::hour1, lateEvening, {}), (ReminderTime{std::nullopt, 60}));
  EXPECT_EQ(reminderTime(RemindChoice::tomorrow, lateEvening, {})->at, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
  EXPECT_EQ(reminderTime(RemindChoice::tomorrow, pastMidnight, {})->at, QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
  EXPECT_FALSE(reminderTime(RemindChoice::custom, lateEvening, lateEvening.addSecs(-1)));
  EXPECT_FALSE(reminderTime(RemindChoice::custom, lateEvening, std::nullopt));
  EXPECT_EQ(reminderTime(RemindChoice::custom, lateEvening, lateEvening.addSecs(60))->at, lateEvening.addSecs(60));
}

TEST(MessageActionRules, TaskTitleNeverCarriesAnEncryptedText) {
  ChatMessage m = message("me", 1);
  m.body = QString(200, u'x');
  // The limit counts UTF-16 units, as QString::size does, so 200 letters are cut to 120.
  EXPECT_EQ(taskDefaultTitle(m).size(), 120);
  // An emoji across the 120th unit is left out whole, not cut in half.
  m.body = QString(119, u'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
  EXPECT_EQ(taskDefaultTitle(m), QString(119, u'x'));
  m.encrypted = true;
  // The body of an encrypted message is ciphertext here, so the title is left empty rather than
  // filled with it.
  m.body = QStringLiteral("b64ciphertext");
  EXPECT_EQ(taskDefaultTitle(m), QString());
}

// "Always" has no end, so its empty result is told apart by the duration text. "Until" is the
// reverse: it has an end, the chosen one passed through, and no duration text.
TEST(RoomListActionRules, MuteEnds) {
  using tarn::types::MuteChoice;
  const QDateTime chosen = kNow.addDays(3);
  EXPECT_EQ(muteEnd(MuteChoice::hours8, kNow, {}), kNow.addSecs(8 * 3600));
  EXPECT_EQ(muteEnd(MuteChoice::week, kNow, {}), kNow.addDays(7));
  EXPECT_EQ(muteEnd(MuteChoice::always, kNow, {}), std::nullopt);
  EXPECT_EQ(muteEnd(MuteChoice::until, kNow, chosen), chosen);
  EXPECT_EQ(muteDurationText(MuteChoice::until), std::nullopt);
  EXPECT_EQ(muteDurationText(MuteChoice::always), QStringLiteral("always"));
}

// The heart is U+2764 followed by the variation selector U+FE0F, which asks for the emoji form.
// The size of two units catches a selector lost in an edit, which is hard to see in source text.
TEST(MessageActionRules, QuickReactionsKeepTheHeartsSelector) {
  ASSERT_EQ(quickReactions().size(), 6);
  EXPECT_EQ(quickReactions().at(1), QString::fromUtf8("\u2764\uFE0F"));
  EXPECT_EQ(quickReactions().at(1).size(), 2);
}

TEST(ChatImageRules, GifsOnlyFromTheProvidersHostsOverHttps) {
  const QSet<QString> hosts{QStringLiteral("media.giphy.com")};
  auto gif = [](const char* provider, const char* url) {
    ChatGif g;
    g.provider = provider;
    g.url = url;
    return g;
  };
  struct Case {
    const char* url;
    bool loads;
  };
  // The host must match as a whole: the allowed name as the front of a longer host, or inside the
  // path, isn't enough. User info, an explicit port and schemes other than https are refused too,
  // even when the host is right.
  const Case cases[] = {
      {"https://media.giphy.com/media/abc/giphy.gif", true},
      {"http://media.giphy.com/media/abc/giphy.gif", false},
      {"https://media.giphy.com.evil.example/a.gif", false},
      {"https://evil.example/media.giphy.com/a.gif", false},
      {"https://user@media.giphy.com/a.gif", false},
      {"https://media.giphy.com:8443/a.gif", false},
      {"file:///etc/passwd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(gifImageUrl(gif("giphy", c.url), hosts).has_value(), c.loads) << c.url;
  // The provider counts as well as the address: the same host that loads for "giphy" is refused
  // here.
  EXPECT_FALSE(gifImageUrl(gif("velk", "https://media.giphy.com/a.gif"), hosts));
  EXPECT_TRUE(isServerSticker(gif("velk", "")));
}

TEST(ChatImageRules, PlayableKinds) {
  auto attachment = [](std::optional<QString> kind, const char* type) {
    ChatAttachment a;
    a.mediaKind = kind;
    a.contentType = type;
    return a;
  };
  // A stated media kind wins over the content type, so a video sent as "file" isn't playable.
  // Without a kind the content type decides, whatever its letter case.
  EXPECT_EQ(playableKind(attachment(QStringLiteral("voice"), "audio/mp4")), QStringLiteral("voice"));
  EXPECT_EQ(playableKind(attachment(QStringLiteral("file"), "video/mp4")), std::nullopt);
  EXPECT_EQ(playableKind(attachment(std::nullopt, "VIDEO/QUICKTIME")), QStringLiteral("video"));
  EXPECT_EQ(playableKind(attachment(std::nullopt, "image/png")), std::nullopt);
}
