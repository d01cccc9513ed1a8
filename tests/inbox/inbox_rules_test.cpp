// The team inbox's records read strictly, the composer's rules, the refresh merge of the list
// and the rows of a conversation.
#include "app/core/records/cursor_page.h"
#include "app/inbox/team/inbox_composer.h"
#include "app/inbox/team/inbox_conversation_state.h"
#include "app/inbox/team/inbox_notifier.h"
#include "app/inbox/team/inbox_records.h"
#include "app/inbox/team/inbox_sheets.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::inbox;

namespace {

// Malformed text gives an empty object with no error here, so a typo in a literal only shows up
// later, in the decoder or the comparison.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// The valid baseline that other cases copy and change. unread_count is written as 3.0, target_id
// is an explicit null and last_message is absent, so one decode covers all three.
QJsonObject conversationJson() {
  return json(R"({"id":"c1","ai_state":"off","channel_id":"ch","channel_kind":"telegram","contact_name":"Ann",
    "created_at":"2026-12-20T10:00:00Z","last_message_at":"2026-12-20T10:05:00.123456Z",
    "route":{"kind":"queue","target_id":null},"status":"open","unread_count":3.0,"version":4})");
}

QJsonObject messageJson(const QString& id, const QString& at, const QString& direction = "inbound") {
  return QJsonObject{{"id", id},         {"conversation_id", "c1"}, {"body", "hi " + id},
                     {"created_at", at}, {"direction", direction},  {"status", "received"}};
}

// Goes through the real decoder, so status and at must be values it accepts; otherwise the helper
// itself throws.
InboxConversation conv(const QString& id, const QString& status, const QString& at) {
  QJsonObject o = conversationJson();
  o["id"] = id;
  o["status"] = status;
  o["last_message_at"] = at;
  return InboxConversation::fromJson(o);
}

// Without a shortcut the key is left out altogether, not written as null.
QuickReply reply(const QString& id, const QString& kind, std::optional<QString> shortcut, const QString& body) {
  QJsonObject o{{"id", id},
                {"kind", kind},
                {"title", "T " + id},
                {"body", body},
                {"created_at", "2026-01-01T00:00:00Z"},
                {"updated_at", "2026-01-01T00:00:00Z"},
                {"version", 1}};
  if (shortcut) o["shortcut"] = *shortcut;
  return QuickReply::fromJson(o);
}

}  // namespace

TEST(InboxRecords, ReadStrictly) {
  const InboxConversation c = InboxConversation::fromJson(conversationJson());
  // A number with a zero fraction counts as whole: 3.0 reads as 3.
  EXPECT_EQ(c.unreadCount, 3);
  EXPECT_EQ(c.route.kind, "queue");
  EXPECT_FALSE(c.route.targetId.has_value());
  EXPECT_FALSE(c.lastMessage.has_value());
  // The cursor keeps the microseconds the server sent.
  EXPECT_EQ(cursorTime(c.lastMessageAt), "2026-12-20T10:05:00.123456Z");
  // The offset is taken off (12:05 at +02:00 is 10:05 UTC), and a half second is written with
  // three digits, not six.
  EXPECT_EQ(cursorTime(*core::records::ServerTime::parse("2026-12-20T12:05:00.5+02:00")), "2026-12-20T10:05:00.500Z");

  struct Bad {
    const char* name;
    const char* key;
    QJsonValue value;  // undefined: the key is removed
  };
  // Each case spoils one key of a valid conversation, so the throw can only come from that key.
  // 1e300 is a proper JSON number, but no 64-bit integer can hold it.
  const Bad bad[] = {{"no route", "route", QJsonValue::Undefined},
                     {"no unread count", "unread_count", QJsonValue::Undefined},
                     {"unread count as text", "unread_count", "3"},
                     {"unread count out of range", "unread_count", 1e300},
                     {"a time that does not parse", "created_at", "yesterday"}};
  for (const Bad& b : bad) {
    QJsonObject o = conversationJson();
    if (b.value.isUndefined())
      o.remove(b.key);
    else
      o[b.key] = b.value;
    EXPECT_THROW(InboxConversation::fromJson(o), core::DecodeError) << b.name;
  }

  // One message without a status rejects the whole page; a page without reconnect_channels too.
  QJsonObject broken = messageJson("m2", "2026-12-20T10:00:00Z");
  broken.remove("status");
  EXPECT_THROW(
      InboxMessagePage::fromJson(QJsonObject{{"items", QJsonArray{messageJson("m1", "2026-12-20T10:00:00Z"), broken}}}),
      core::DecodeError);
  // The items list is empty, so no item can be the cause of the throw.
  EXPECT_THROW(InboxConversationPage::fromJson(QJsonObject{{"items", QJsonArray{}}}), core::DecodeError);

  const MessageTemplate t = MessageTemplate::fromJson(json(R"({"name":"n","language":"en","category":"U",
    "status":"APPROVED","sendable":true,"parameter_count":1,"header_parameter":true,"header_format":"IMAGE",
    "button_parameter_indexes":[0,2.0]})"));
  EXPECT_EQ(t.buttonParameterIndexes, (QList<qint64>{0, 2}));
  // A header parameter with an IMAGE header is what asks for a file here.
  EXPECT_TRUE(t.needsFile());
}

TEST(InboxRecords, RequestBodies) {
  InboxSendRequest text;
  text.body = "hello";
  // The unused half must be an explicit null: QJsonObject ignores key order when comparing, but a
  // missing key does not equal a null one.
  EXPECT_EQ(text.toJson(), json(R"({"body":"hello","template":null})"));
  TemplateSendRequest t;
  t.name = "order";
  t.language = "en";
  t.parameters = {"Ann"};
  t.headerFile = TemplateHeaderFile{"a.png", "PNG"};
  t.buttonParameters = {{1, "x"}};
  InboxSendRequest templ;
  templ.templ = t;
  // The bytes "PNG" become "UE5H" in base64. The picture travels in header_file, so header_image
  // stays null, as does the content type nobody set.
  EXPECT_EQ(templ.toJson(), json(R"({"body":null,"template":{"button_parameters":[{"index":1,"value":"x"}],
    "header_document":null,"header_file":{"content_type":null,"data_base64":"UE5H","file_name":"a.png"},
    "header_image":null,"header_text":null,"header_video":null,"language":"en","name":"order","parameters":["Ann"]}})"));
  EXPECT_EQ(transferRequest({"queue", "q1"}), json(R"({"route":{"kind":"queue","target_id":"q1"}})"));
  // Unlike the records above, this result tolerates a wrong type: text in masked does not throw
  // but leaves the default.
  EXPECT_EQ(DeliveryCallResult::fromJson(json(R"({"masked":"yes","pin":""})")), DeliveryCallResult{});
}

TEST(InboxComposer, LimitsAndCounter) {
  struct Case {
    const char* channel;
    qsizetype length;
    const char* key;  // "" for no counter
    qsizetype count;
  };
  // Telegram's counter appears past nine tenths of the limit: 4096 * 0.9 is 3686.4, so 3687 is the
  // first length to show it. WhatsApp counts parts of 4096, rounded up: 4097 gives 2, and 65537,
  // one over 16 * 4096, gives 17 even though it exceeds the channel limit.
  const Case cases[] = {{"telegram", 3686, "", 0},
                        {"telegram", 3687, "app.convo.chars_of", 3687},
                        {"telegram", 4096, "app.convo.chars_of", 4096},
                        {"whatsapp", 4096, "", 0},
                        {"whatsapp", 4097, "app.convo.wa_split", 2},
                        {"whatsapp", 65537, "app.convo.wa_split", 17}};
  for (const Case& c : cases) {
    const std::optional<CounterText> t = counterText(c.channel, c.length);
    // A null QString equals an empty one, so a missing counter matches the "" key.
    EXPECT_EQ(t ? t->key : QString(), QString(c.key)) << c.channel << " " << c.length;
    if (t) {
      EXPECT_EQ(t->count, c.count);
    }
  }
  EXPECT_EQ(channelLimit("telegram"), 4096);
  EXPECT_EQ(channelLimit("whatsapp"), 65536);
  // A character outside the basic plane counts once.
  EXPECT_EQ(codePointCount(QString::fromUtf8("a😀b")), 3);
}

TEST(InboxComposer, SlashShortcutsAndPlaceholders) {
  // The longer shortcut is stored first, so taking the first prefix match would pick reply 1 and
  // fail the checks below.
  const QList<QuickReply> saved = {
      reply("1", "quick_reply", "thanksall", "all"), reply("2", "quick_reply", "thanks", "one"),
      reply("3", "quick_reply", std::nullopt, "none"), reply("4", "template", "thanksx", "t")};
  // The exact shortcut wins over longer ones, in any case; no match sends the text as typed.
  EXPECT_EQ(resolveSlash(saved, "/thanks")->id, "2");
  EXPECT_EQ(resolveSlash(saved, "/THANKS")->id, "2");
  EXPECT_EQ(resolveSlash(saved, "/than")->id, "2");
  EXPECT_FALSE(resolveSlash(saved, "/nothing").has_value());
  // The slash has to open the text; one further in is ordinary writing.
  EXPECT_FALSE(resolveSlash(saved, "hello /thanks").has_value());
  const QList<QuickReply> all = slashSuggestions(saved, "");
  ASSERT_EQ(all.size(), 2);  // no reply without a shortcut, no template
  // The shorter "thanks" comes before "thanksall", although it was saved after it.
  EXPECT_EQ(all.first().id, "2");

  // The agent's name is passed before the contact's. Spaces inside the braces are allowed, but the
  // case of the name must match, as the next check shows.
  EXPECT_EQ(fillPlaceholders("Hi {{contact}}, {{ agent }} here", "Bo", "Ann"), "Hi Ann, Bo here");
  EXPECT_EQ(fillPlaceholders("Hi {{Contact}}", "Bo", "Ann"), "Hi {{Contact}}");
  // Each leftover is listed once, in order of first appearance.
  EXPECT_EQ(unfilledPlaceholders("{{Contact}} {{x}} {{Contact}}"), (QStringList{"{{Contact}}", "{{x}}"}));
  // Trailing blanks of the draft are dropped and the reply goes on a new line; a draft that is a
  // slash shortcut is replaced instead.
  EXPECT_EQ(appliedReplyText("Hello  \n", "Thanks"), "Hello\nThanks");
  EXPECT_EQ(appliedReplyText("/tha", "Thanks"), "Thanks");
}

TEST(InboxComposer, MediaPlansAndKinds) {
  InboxMediaCapabilities caps{"messenger", true, {"photo"}};
  // The upper-case extension is still recognised. Its kind is not among the accepted ones, so the
  // link fallback decides between link and refuse.
  EXPECT_EQ(mediaPlan(caps, mediaKindOfFileName("a.PDF")), InboxMediaPlan::link);
  caps.linkFallback = false;
  EXPECT_EQ(mediaPlan(caps, "document"), InboxMediaPlan::refuse);
  // With no capabilities known, the file is sent as a file.
  EXPECT_EQ(mediaPlan(std::nullopt, "document"), InboxMediaPlan::file);
  EXPECT_FALSE(canAttachMedia(InboxMediaCapabilities{"x", false, {}}));

  auto att = [](std::optional<QString> type, std::optional<QString> name, const QString& kind, qint64 size) {
    return std::optional(InboxAttachment{type, name, kind, size});
  };
  // 5242880 bytes is 5 MiB, the largest picture shown in place; one byte more makes it a document.
  EXPECT_EQ(messageMediaOf(att("image/png", "a.png", "photo", 5242880)), MessageMedia::image);
  EXPECT_EQ(messageMediaOf(att("image/png", "a.png", "photo", 5242881)), MessageMedia::document);
  // With no MIME type the name's extension decides, even against the kind "file".
  EXPECT_EQ(messageMediaOf(att(std::nullopt, "clip.mov", "file", 16777216)), MessageMedia::video);
  EXPECT_EQ(messageMediaOf(att("audio/mp4", "x", "file", 10)), MessageMedia::audio);
  EXPECT_EQ(audioMimeTypeOf(*att(std::nullopt, "v.OPUS", "voice", 1)), "audio/ogg");
  EXPECT_EQ(deliveryOf("seen"), "read");
  EXPECT_EQ(deliveryOf("undelivered"), "failed");
  EXPECT_EQ(deliveryOf("received"), "");
}

TEST(InboxList, RefreshMergeKeepsOlderPagesOnlyWhileThePageIsFull) {
  QList<InboxConversation> fetched;
  for (int i = 0; i < 100; ++i) fetched.append(conv(QString("n%1").arg(i), "open", "2026-12-20T10:00:00Z"));
  QList<InboxConversation> current = fetched;
  for (int i = 0; i < 30; ++i) current.append(conv(QString("old%1").arg(i), "open", "2026-12-01T10:00:00Z"));
  // All 100 fetched rows plus the 30 older ones stay, because "open" still has more pages.
  EXPECT_EQ(mergeRefresh(current, fetched, {"open"}).size(), 130);
  EXPECT_EQ(mergeMoreStatuses(current, {}, fetched, {"open"}), QSet<QString>{});  // loaded to the end
  fetched.removeLast();
  // With 99 rows and no status having more, the fetched list is complete: the 30 older rows go,
  // and so does n99.
  EXPECT_EQ(mergeRefresh(current, fetched, {}).size(), 99);
}

TEST(InboxConversation, MergeOrderAndRows) {
  // Mind the names: variable a holds id "b" and variable b holds id "a".
  const InboxMessage a = InboxMessage::fromJson(messageJson("b", "2026-12-20T10:00:00.000002Z"));
  const InboxMessage b = InboxMessage::fromJson(messageJson("a", "2026-12-20T10:00:00.000002Z"));
  // This is 10:00:00.0000015 UTC. Rounded up to 2 microseconds it would tie with the others and
  // sort last by id, but it must come first.
  const InboxMessage c = InboxMessage::fromJson(messageJson("c", "2026-12-20T11:00:00.0000015+01:00"));
  InboxMessage changed = a;
  changed.status = "failed";
  // changed shares its id with a, so it replaces that message instead of adding a fourth.
  const QList<InboxMessage> merged = mergeMessages({a, c}, {b, changed});
  ASSERT_EQ(merged.size(), 3);
  // Equal milliseconds are told apart by the microseconds, then by id.
  EXPECT_EQ(merged.at(0).id, "c");
  EXPECT_EQ(merged.at(1).id, "a");
  EXPECT_EQ(merged.at(2).status, "failed");

  QList<InboxMessage> many;
  for (int i = 0; i < 21; ++i)
    many.append(InboxMessage::fromJson(messageJson(QString("m%1").arg(i, 2, 10, QChar('0')), "2026-12-20T10:00:00Z")));
  // With 21 messages the anchor is the oldest, leaving twenty after it; with 20 there is none.
  EXPECT_EQ(pollAnchor(many)->id, "m00");
  many.removeFirst();
  EXPECT_FALSE(pollAnchor(many).has_value());

  // With older pages to come the oldest row starts no day; without, it does.
  const QDate today(2026, 12, 20);
  // Rows run newest first, the reverse of merged, so last() is the oldest message.
  EXPECT_FALSE(inboxRows(merged, true, today).last().newDay);
  EXPECT_TRUE(inboxRows(merged, false, today).last().newDay);
  EXPECT_EQ(inboxRows(merged, false, today).first().id, "b");
}

TEST(InboxTemplates, PreviewAndSendable) {
  // An empty value leaves its placeholder exactly as typed, inner spaces included.
  EXPECT_EQ(templatePreview("Hi {{1}}, order {{ 2 }}", {"Ann", ""}), "Hi Ann, order {{ 2 }}");
  const MessageTemplate t = MessageTemplate::fromJson(json(R"({"name":"n","language":"en","category":"U",
    "status":"A","sendable":true,"parameter_count":2,"header_parameter":true,"header_format":"IMAGE",
    "button_parameter_indexes":[1]})"));
  EXPECT_FALSE(templateSendable(t, {"Ann", ""}, "http://x", false, {"b"}));
  EXPECT_FALSE(templateSendable(t, {"Ann", "5"}, "", false, {"b"}));
  // Differs from the call above only in the file flag, so a chosen file makes up for the empty
  // header text.
  EXPECT_TRUE(templateSendable(t, {"Ann", "5"}, "", true, {"b"}));
  EXPECT_FALSE(templateSendable(t, {"Ann", "5"}, "x", false, {" "}));
}
