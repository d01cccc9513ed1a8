/*
 * Checks how a text and its optional reply are packed into one string and read back. A plain text
 * passes through unchanged, while a reply puts a marker and a JSON object in front of the reader.
 * The tests compare exact strings as well as round trips, so a changed key order fails here even
 * if both directions still agree.
 */
#include "app/chat/service/e2e_envelope.h"

#include <QtCore/QList>

#include <gtest/gtest.h>

using namespace tarn::chat;

namespace {
// The NUL is joined on as a QChar because a C string literal starting with it would convert to an
// empty QString.
const QString kMarker = QString(QChar(0)) + "velk-e2e\n";
}

TEST(E2eEnvelope, TextWithoutReplyIsItself) {
  EXPECT_EQ(wrapE2eText({"hello", std::nullopt}), "hello");
  EXPECT_EQ(unwrapE2eText("hello"), (E2eText{"hello", std::nullopt}));
}

TEST(E2eEnvelope, ReplyWrapsInTheFixedKeyOrder) {
  const E2eText content{"hi", E2eReplyRef{"m1", 7, std::nullopt, QString()}};
  EXPECT_EQ(wrapE2eText(content), kMarker + R"({"v":1,"text":"hi","reply":{"id":"m1","seq":7}})");
  const E2eText full{"a \"quote\"", E2eReplyRef{"m2", std::nullopt, QString("u9"), QString("earlier")}};
  const QString wire = wrapE2eText(full);
  EXPECT_EQ(wire, kMarker + R"({"v":1,"text":"a \"quote\"","reply":{"id":"m2","author":"u9","quote":"earlier"}})");
  EXPECT_EQ(unwrapE2eText(wire), full);
}

TEST(E2eEnvelope, MalformedEnvelopesReadAsTheirRest) {
  EXPECT_EQ(unwrapE2eText(kMarker + R"({"text":5})").text, R"({"text":5})");
  EXPECT_EQ(unwrapE2eText(kMarker + "not json").text, "not json");
  const E2eText noId = unwrapE2eText(kMarker + R"({"text":"t","reply":{"id":""}})");
  EXPECT_EQ(noId.text, "t");
  EXPECT_FALSE(noId.reply);
  // Each odd field is dropped alone: 1.5 is no whole number and 3 no string, yet the reply stays
  // because its id is usable.
  const E2eText oddFields = unwrapE2eText(kMarker + R"({"text":"t","reply":{"id":"x","seq":1.5,"author":3}})");
  ASSERT_TRUE(oddFields.reply);
  EXPECT_FALSE(oddFields.reply->seq);
  EXPECT_FALSE(oddFields.reply->author);
}

TEST(E2eEnvelope, LongQuotesAreShortenedByCodePoints) {
  auto quoteOf = [](const QString& q) {
    return unwrapE2eText(wrapE2eText({"t", E2eReplyRef{"m", std::nullopt, std::nullopt, q}})).reply->quote.value();
  };
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
  QString exact;
  for (int i = 0; i < 120; ++i) exact += emoji;
  EXPECT_EQ(quoteOf(exact), exact);
  // 121 code points become 119 plus the ellipsis, so the result is again 120.
  const QString shortened = quoteOf(exact + emoji);
  EXPECT_EQ(shortened.toUcs4().size(), 120);
  EXPECT_TRUE(shortened.endsWith(QChar(0x2026)));
  EXPECT_EQ(shortened.left(2 * 119), exact.left(2 * 119));
}
