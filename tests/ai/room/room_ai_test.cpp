// The room's AI pieces: the transcript the device's model would read, who a line is from, the
// prompt, the language tag of the requests, and the reply record read strictly.
#include "app/ai/room/room_ai.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::ai;
using tarn::chat::ChatMessage;

namespace {

// Fields not set here keep their defaults, so the result is a live text message with no attachment
// or bot until a test changes it.
ChatMessage message(qint64 seq, const QString& sender, const QString& body) {
  ChatMessage m;
  m.id = QStringLiteral("m%1").arg(seq);
  m.seq = seq;
  m.senderUserId = sender;
  m.body = body;
  return m;
}

TEST(RoomAi, TheTranscriptKeepsWordsAndFilesAndTheLastOnesOnly) {
  QList<ChatMessage> messages;
  // The double space and the newline are deliberate: the transcript must fold each run of
  // whitespace into one space, or a body would spread over several lines and upset the split
  // below.
  for (int i = 1; i <= 25; ++i) messages.append(message(i, "u-ann", QStringLiteral("line  %1\n ok").arg(i)));
  ChatMessage deleted = message(26, "u-ann", "gone");
  deleted.deletedAt = tarn::chat::ChatTime::parse("2026-01-01T10:00:00Z");
  ChatMessage system = message(27, "u-ann", "joined");
  system.systemKind = "member_joined";
  ChatMessage blank = message(28, "u-ann", "   \n ");
  // An empty body alone would drop this message like the blank one; the attachment set below is
  // what earns it a line.
  ChatMessage photo = message(29, "u-me", "");
  tarn::chat::ChatAttachment file;
  file.fileName = "plan.png";
  photo.attachment = file;
  ChatMessage bot = message(30, "u-bot", "Build passed");
  tarn::chat::ChatBotSender sender;
  sender.name = "CI";
  bot.bot = sender;
  messages << deleted << system << blank << photo << bot;
  const QHash<QString, QString> names{{"u-ann", "Ann"}, {"u-me", "Me Myself"}};
  const auto author = [&](const ChatMessage& m) { return transcriptAuthor(m, "u-me", "you", names); };
  const QStringList lines = recentTranscript(messages, author).split('\n');
  ASSERT_EQ(lines.size(), 20);
  EXPECT_EQ(lines.first(), "Ann: line 8 ok");
  EXPECT_EQ(lines.at(18), "you: [file plan.png]");  // own, also when the name is known
  EXPECT_EQ(lines.last(), "CI: Build passed");
  // With a threshold: only what came after it.
  EXPECT_EQ(chatTranscript(messages, 24, author), "Ann: line 25 ok\nyou: [file plan.png]\nCI: Build passed");
  // No seq is above 99, yet the final argument still brings back the last two usable lines.
  EXPECT_EQ(chatTranscript(messages, 99, author, 2), "you: [file plan.png]\nCI: Build passed");
  EXPECT_EQ(transcriptAuthor(message(1, "u-zed", "x"), "u-me", "you", names), "u-zed");
  // Two empty ids are equal, but a message without a sender must not count as one's own.
  EXPECT_FALSE(isOwnMessage(message(1, "", "x"), ""));
}

TEST(RoomAi, PromptLanguageAndRequests) {
  struct Case {
    const char* locale;
    const char* tag;
  };
  // The region is usually dropped, but Spanish, Portuguese and Chinese each get one fixed tag
  // whatever the region, and the old code "iw" becomes "he".
  const Case cases[] = {{"de_CH", "de"}, {"es_ES", "es-MX"}, {"pt_PT", "pt-BR"}, {"zh_CN", "zh-Hans"}, {"he_IL", "he"},
                        {"en_GB", "en"}, {"en", "en"},       {"iw", "he"},       {"zh_TW", "zh-Hans"}};
  for (const Case& c : cases) EXPECT_EQ(captionLanguageTag(c.locale), c.tag) << c.locale;
  EXPECT_EQ(promptLanguageName("de_CH"), "German");
  AiDraftRequest draft;
  draft.language = "en";
  // Unset fields are sent as null, not left out. QJsonObject keeps its keys sorted, so comparing
  // the text is stable.
  EXPECT_EQ(QJsonDocument(draft.toJson()).toJson(QJsonDocument::Compact),
            R"({"instruction":null,"language":"en","message_id":null})");
  const AiText text = AiText::fromJson(
      QJsonDocument::fromJson(R"({"ai_generated":true,"message_count":3,"model":"m","text":"t"})").object());
  EXPECT_EQ(text.messageCount, 3);
  // The same record without message_count must throw, not read as a count of 0.
  EXPECT_THROW(AiText::fromJson(QJsonDocument::fromJson(R"({"ai_generated":true,"model":"m","text":"t"})").object()),
               std::exception);
}

}  // namespace
