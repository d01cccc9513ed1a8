// The composer kit's rules: the kind of a file by its type or name, and the warning line as a
// text nears the message limit.
#include "app/chat/composer/composer_rules.h"

#include <gtest/gtest.h>

using namespace tarn::chat;

TEST(ComposerRules, AFileIsAnImageAVideoOrAnAttachmentByItsTypeElseItsName) {
  struct Case {
    const char* mime;
    const char* name;
    const char* kind;
  };
  const Case cases[] = {
      {"", "photo.HEIC", "image"},
      {"IMAGE/PNG", "scan", "image"},
      {"", "clip.MOV", "video"},
      {"video/quicktime", "clip", "video"},
      {"video/mp4", "", "video"},
      {"video/webm", "talk", "file-attachment"},
      {"", "talk.webm", "file-attachment"},
      {"application/pdf", "notes.pdf", "file-attachment"},
      {"", "archive.tar.gz", "file-attachment"},
      {"", "README", "file-attachment"},
      {"", "photo.", "file-attachment"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(attachmentKindOf(QString::fromUtf8(c.mime), QString::fromUtf8(c.name)), QString::fromUtf8(c.kind))
        << c.mime << " " << c.name;
}

TEST(ComposerRules, TheSizeLineShowsFromNinetyPercentOfTheLimitAndOnlyForLongTexts) {
  // Few characters never warn, whatever their bytes.
  EXPECT_FALSE(sizeNearLimitUsedKiB(QString(8191, QChar(0x20AC))).has_value());
  // 20,000 three-byte characters: 60,000 bytes, 59 KiB used.
  EXPECT_EQ(sizeNearLimitUsedKiB(QString(20000, QChar(0x20AC))), 59);
  // Just under 90 % of 64 KiB (58,982.4 bytes), then just over.
  EXPECT_FALSE(sizeNearLimitUsedKiB(QString(58982, u'a')).has_value());
  EXPECT_EQ(sizeNearLimitUsedKiB(QString(58983, u'a')), 58);
  EXPECT_EQ(sizeNearLimitUsedKiB(QString(65536, u'a')), 64);
  EXPECT_EQ(sizeNearLimitUsedKiB(QString(70000, u'a')), 69);
  EXPECT_FALSE(sizeNearLimitUsedKiB(QString()).has_value());
}
