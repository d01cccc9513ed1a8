// What a bubble shows beyond its text, from messages as the server writes them.
#include "app/chat/message/message_bubble.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QVariantList>

#include <gtest/gtest.h>

namespace {

using namespace tarn::chat;

// Builds a message through the same JSON parse that server data takes. The sender is u-ann while
// context() is u-me, so by default the message is someone else's.
ChatMessage message(const QJsonObject& extra) {
  QJsonObject o{{"id", "m1"},
                {"room_id", "r1"},
                {"body", "text"},
                {"created_at", "2026-01-01T10:00:00Z"},
                {"seq", 1},
                {"version", 1},
                {"reply_count", 0},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()},
                {"sender_user_id", "u-ann"}};
  // insert() replaces a key that is already there, so a test can override a default: "id" set to
  // "pending:7" takes the place of "m1".
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return ChatMessage::fromJson(o);
}

// The clock is fixed at the moment the default message was created, so durations and open or
// closed states do not depend on when the test runs.
BubbleContext context() {
  BubbleContext c;
  c.myUserId = QStringLiteral("u-me");
  c.now = QDateTime::fromString("2026-01-01T10:00:00Z", Qt::ISODate);
  return c;
}

// A view without "decorations" yields an empty list here, because an invalid QVariant converts to
// one. An empty result therefore means none or no such key.
QStringList kinds(const QVariantMap& view) {
  QStringList out;
  for (const QVariant& d : view.value("decorations").toList()) out << d.toMap().value("kind").toString();
  return out;
}

// The smallest card the tests start from, with its lists empty; extra replaces or adds keys as in
// message().
QJsonObject card(const QJsonObject& extra) {
  QJsonObject o{{"version", 1},
                {"buttons", QJsonArray()},
                {"fields", QJsonArray()},
                {"files", QJsonArray()},
                {"images", QJsonArray()}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return o;
}

TEST(MessageBubbleView, DecorationsComeInTheirOrderAndNotForDeletedMessages) {
  // One message that gives a reason for each decoration taken from the message itself. QJsonObject
  // keeps its keys sorted, so the order written here cannot be what decides the order in the view.
  const QJsonObject all{
      {"starred", true},
      {"link_preview", QJsonObject{{"id", "lp-1"},
                                   {"url", "https://x.example"},
                                   {"title", "T"},
                                   {"site_name", "S"},
                                   {"description", ""},
                                   {"has_image", false}}},
      {"call", QJsonObject{{"id", "c1"},
                           {"conference", false},
                           {"dial", "*1"},
                           {"participants", QJsonArray()},
                           {"room_id", "r1"},
                           {"started_at", "2026-01-01T09:59:55Z"},
                           {"video", true}}},
      {"tasks", QJsonArray{QJsonObject{{"id", "t1"},
                                       {"provider", "jira"},
                                       {"external_ref", "OPS-1"},
                                       {"title", "x"},
                                       {"created_at", "2026-01-01T10:00:00Z"},
                                       {"url", "javascript:alert(1)"}}}},
      {"reply_count", 3},
      {"thread", QJsonObject{{"following", true}, {"last_read_seq", 0}, {"unread", 2}, {"version", 1}}}};
  BubbleContext c = context();
  // The failed send is known to the context and not to the message; it adds "retry" at the end.
  c.sendFailed = true;
  const QVariantMap view = messageBubbleView(message(all), c);
  EXPECT_EQ(kinds(view), (QStringList{"tags", "preview", "call", "tasks", "thread", "retry"}));
  const QVariantList decorations = view.value("decorations").toList();
  // The call started at 09:59:55 and the context's clock stands at 10:00:00, which gives 0:05.
  EXPECT_EQ(decorations[2].toMap().value("text").toMap().value("args").toMap().value("duration"), "0:05");
  EXPECT_EQ(decorations[3].toMap().value("tasks").toList()[0].toMap().value("url"), "");  // refused link: plain
  EXPECT_EQ(decorations[3].toMap().value("tasks").toList()[0].toMap().value("system"), "app.chat_collab.task_jira");
  EXPECT_EQ(decorations[4].toMap().value("unread"), 2);

  // The copy keeps the preview, call, tasks and thread, so the empty list below shows that
  // deletion overrides them all, not that there was nothing to show.
  QJsonObject deleted = all;
  deleted.insert("deleted_at", "2026-01-01T10:01:00Z");
  deleted.insert("deleted_by_moderator", true);
  const QVariantMap gone = messageBubbleView(message(deleted), context());
  EXPECT_TRUE(kinds(gone).isEmpty());
  EXPECT_EQ(gone.value("noticeKey"), "app.chat_x.deleted_by_moderator");

  // A fresh context drops the failed send. Inside a thread the "thread" decoration is left out
  // even though the message has three replies.
  c = context();
  c.inThread = true;
  EXPECT_FALSE(kinds(messageBubbleView(message({{"reply_count", 3}}), c)).contains("thread"));
  EXPECT_TRUE(messageBubbleView(message({}), context()).isEmpty());  // plain text: the row's roles suffice
  // The id alone makes the difference: the same message as "m1" gave an empty view just above,
  // while the "pending:" id marks it as an outbox message.
  EXPECT_EQ(messageBubbleView(message({{"id", "pending:7"}}), context()).value("outbox"), true);
}

TEST(MessageBubbleView, TagsStickersBotsAndHiddenBodies) {
  // The forwarded name holds only spaces, which counts as no name, so the chip uses the plain key
  // without a name argument.
  const QVariantMap tags = messageBubbleView(
      message(
          {{"forwarded", true}, {"forwarded_from", QJsonObject{{"name", "  "}}}, {"urgent", true}, {"starred", true}}),
      context());
  const QVariantList chips = tags.value("decorations").toList()[0].toMap().value("chips").toList();
  // ASSERT stops the test here if a chip is missing, since the lines below index up to 2. The
  // chips come as forwarded, urgent, starred.
  ASSERT_EQ(chips.size(), 3);
  EXPECT_EQ(chips[0].toMap().value("text").toMap().value("key"), "app.chat_collab.forwarded");
  EXPECT_EQ(chips[1].toMap().value("strong"), true);
  EXPECT_EQ(chips[2].toMap().value("id"), "chat-starred-m1");
  // With a real name the outer spaces are trimmed, and " Bea " is passed on as the "name" argument
  // of the chip text.
  const QVariantMap named =
      messageBubbleView(message({{"forwarded", true}, {"forwarded_from", QJsonObject{{"name", " Bea "}}}}), context());
  EXPECT_EQ(named.value("decorations")
                .toList()[0]
                .toMap()
                .value("chips")
                .toList()[0]
                .toMap()
                .value("text")
                .toMap()
                .value("args")
                .toMap()
                .value("name"),
            "Bea");

  const QJsonObject sticker{{"id", "g"},  {"provider", "velk"}, {"sticker", true},
                            {"url", "u"}, {"width", 1},         {"height", 1}};
  // A sticker from a person is shown bare. The same sticker from a bot is not, and there the view
  // carries the bot's initial, taken from the name and put in upper case.
  EXPECT_EQ(messageBubbleView(message({{"gif", sticker}}), context()).value("bare"), true);
  const QVariantMap botSticker =
      messageBubbleView(message({{"gif", sticker}, {"bot", QJsonObject{{"name", "deploy"}}}}), context());
  // toBool() also gives false for a missing key, so this holds whether "bare" is absent or set to
  // false.
  EXPECT_FALSE(botSticker.value("bare").toBool());
  EXPECT_EQ(botSticker.value("botInitial"), "D");
  EXPECT_EQ(botSticker.value("hideBody"), true);
  BubbleContext later = context();
  // When the message does not start a run, the bot header is switched off, though the message
  // still comes from a bot.
  later.runStarts = false;
  EXPECT_EQ(messageBubbleView(message({{"bot", QJsonObject{{"name", "deploy"}}}}), later).value("botHeader"), false);
}

TEST(MessageBubbleView, CardsKeepOnlyAcceptedLinksAndPreviewSmallImages) {
  // The card pairs accepted and refused input: two bad links beside a good one, and two images one
  // byte apart. 8388608 bytes, 8 times 1024 times 1024, is still previewed; 8388609 is not.
  const QJsonObject c = card({
      {"color", "#12ab3C"},
      {"title", "Build 42"},
      {"title_url", "javascript:alert(1)"},
      {"text", "**green** <script>"},
      {"buttons", QJsonArray{QJsonObject{{"label", "Open"}, {"style", "Primary"}, {"url", "ftp://x.example"}},
                             QJsonObject{{"label", "Logs"}, {"style", "danger"}, {"url", "https://ci.example/42"}}}},
      {"images",
       QJsonArray{
           QJsonObject{{"alt", ""}, {"attachment_id", "a/1"}, {"content_type", "image/png"}, {"size_bytes", 8388608}},
           QJsonObject{
               {"alt", "big"}, {"attachment_id", "a2"}, {"content_type", "image/jpeg"}, {"size_bytes", 8388609}}}},
      {"footer", QJsonObject{{"text", ""}}},
  });
  BubbleContext ctx = context();
  // Loaded pictures are looked up by attachment id, and the slash in "a/1" is kept as it is. Only
  // the first image has its data here.
  ctx.images.insert("a/1", "data:image/png;base64,AA==");
  const QVariantMap view = messageBubbleView(message({{"card", c}}), ctx);
  EXPECT_EQ(view.value("hideBody"), true);
  const QVariantMap shown = view.value("card").toMap();
  EXPECT_EQ(shown.value("accent"), "#12ab3c");
  // A refused title link becomes an empty string, while the card itself is still shown.
  EXPECT_EQ(shown.value("titleLink"), "");
  // The card text goes through the Markdown rich text: the stars become a b tag and the script tag
  // is escaped.
  EXPECT_EQ(shown.value("html"), "<p><b>green</b> &lt;script&gt;</p>");
  const QVariantList buttons = shown.value("buttons").toList();
  // The button with the ftp link is dropped rather than shown without its link, so "Logs" moves up
  // to index 0.
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0].toMap().value("variant"), "danger");
  const QVariantList images = shown.value("images").toList();
  // The alt text is empty, so the file name is made up from the content type: image/png gives
  // "image.png".
  EXPECT_EQ(images[0].toMap().value("fileName"), "image.png");
  EXPECT_EQ(images[0].toMap().value("failed"), false);
  EXPECT_EQ(images[1].toMap().value("failed"), true);  // too big: its file tile
  // The ids to fetch follow the same size limit as the view, so the oversized a2 is not asked for.
  EXPECT_EQ(cardPreviewIds(ChatCard::fromJson(c)), (QList<QString>{"a/1"}));
  EXPECT_EQ(shown.value("footer"), "");
}

TEST(MessageBubbleView, ContactsPollsAndSystemLines) {
  // Wraps a contact in a card and the card in a message, so the contact is read by the same path
  // as any other card.
  const auto contact = [](const QJsonObject& who) { return message({{"card", card({{"contact", who}})}}); };
  QVariantMap v =
      messageBubbleView(
          contact({{"name", "Bea"}, {"extension", "204"}, {"phone", "+41 44"}, {"email", ""}, {"user_id", "u-bea"}}),
          context())
          .value("contact")
          .toMap();
  // The extension is dialled in preference to the phone number. The details list both and skip the
  // empty email.
  EXPECT_EQ(v.value("dial"), "204");
  EXPECT_EQ(v.value("details").toStringList(), (QStringList{"204", "+41 44"}));
  EXPECT_EQ(v.value("canMessage"), true);
  // A contact with neither extension nor phone has nothing to dial, and one whose user id is my
  // own cannot be messaged.
  v = messageBubbleView(contact({{"name", "Me"}, {"user_id", "u-me"}}), context()).value("contact").toMap();
  EXPECT_EQ(v.value("dial"), "");
  EXPECT_EQ(v.value("canMessage"), false);

  const QJsonObject poll{
      {"anonymous", true},
      {"closed", false},
      {"id", "p1"},
      {"multiple", true},
      {"my_votes", QJsonArray{0, 1}},
      {"my_votes_version", 1},
      {"question", "Lunch?"},
      {"voters", 2},
      {"created_by", "u-me"},
      {"options", QJsonArray{QJsonObject{{"index", 0}, {"text", "A"}, {"votes", 1}, {"voters", QJsonArray()}},
                             QJsonObject{{"index", 1}, {"text", "B"}, {"votes", 2}, {"voters", QJsonArray()}}}}};
  const QVariantMap view = messageBubbleView(message({{"poll", poll}}), context());
  EXPECT_EQ(view.value("hideBody"), true);
  const QVariantMap p = view.value("decorations").toList()[0].toMap();
  EXPECT_EQ(p.value("canWho"), false);   // anonymous
  EXPECT_EQ(p.value("canClose"), true);  // mine and open
  // The share is taken of the votes, not of the voters: 2 of 1 + 2 votes is 66.7, rounded to 67.
  // Two voters may cast three votes because the poll allows several choices.
  EXPECT_EQ(p.value("options").toList()[1].toMap().value("percent"), 67);
  EXPECT_EQ(p.value("options").toList()[0].toMap().value("voted"), true);
  EXPECT_EQ(p.value("kindLine").toList().size(), 3);
  QJsonObject closed = poll;
  closed.insert("closed", true);
  // The closing time lies a year after the context's clock, so it is the closed flag alone that
  // ends the poll.
  closed.insert("closes_at", "2027-01-01T00:00:00Z");
  const QVariantMap c = pollView(ChatPoll::fromJson(closed), context());
  EXPECT_EQ(c.value("open"), false);
  // The poll is still mine, but a closed one cannot be closed again.
  EXPECT_EQ(c.value("canClose"), false);
  EXPECT_EQ(c.value("state").toMap().value("key"), "app.chat_collab.poll_closed");

  // The target's id is the context's own user, which selects the "added_you" text.
  const QJsonObject line{{"actor", QJsonObject{{"name", "Ann"}, {"user_id", "u-ann"}}},
                         {"event", "added"},
                         {"targets", QJsonArray{QJsonObject{{"name", "Me"}, {"user_id", "u-me"}}}}};
  const QVariantMap member = messageBubbleView(message({{"system_kind", "member"}, {"member_line", line}}), context());
  EXPECT_EQ(member.value("kind"), "member");
  EXPECT_EQ(member.value("text").toMap().value("key"), "app.chat_member.added_you");
  // Without a member line the view falls back to the body as the server wrote it.
  EXPECT_EQ(messageBubbleView(message({{"system_kind", "member"}, {"body", "Ann joined"}}), context()).value("plain"),
            "Ann joined");
  // A retention line takes its title from the card and its text from the message body.
  const QVariantMap retention = messageBubbleView(
      message({{"system_kind", "retention"}, {"body", "Kept 30 days"}, {"card", card({{"title", "Retention"}})}}),
      context());
  EXPECT_EQ(retention.value("kind"), "retention");
  EXPECT_EQ(retention.value("title"), "Retention");
  EXPECT_EQ(retention.value("text"), "Kept 30 days");
}

}  // namespace
