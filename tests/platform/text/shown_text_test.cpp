// What bounds the layout of a sender's text: long runs get break opportunities (and only long
// runs, never splitting a character), previews hold a bounded head, and the pieces of a whole
// text give back the text once the breaks are taken out.
#include "app/platform/text/shown_text.h"

#include <gtest/gtest.h>

using namespace tarn::platform::text;

namespace {

const QChar kZwsp(0x200B);

QString withoutBreaks(QString s) { return s.remove(kZwsp); }

// The longest run of the text without white space or a zero-width space.
qsizetype longestRun(const QString& s) {
  qsizetype longest = 0, run = 0;
  for (QChar c : s) {
    run = (c.isSpace() || c == kZwsp) ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace

TEST(ShownText, LongRunsGetBreaksAndNothingElseChanges) {
  const QString emoji = QString::fromUtf8("\U0001F600");
  const QString accented = QStringLiteral("e\u0301");
  struct Case {
    const char* name;
    QString text;
    bool changed;
  };
  const Case cases[] = {
      {"prose", QStringLiteral("Order 42: two pizzas, one salad.\nThanks!"), false},
      {"a run just at the limit", QString(kLongRun, u'a') + u' ' + QString(kLongRun, u'b'), false},
      {"one long word", QString(1024 * 1024, u'a'), true},
      {"a long link in prose", QStringLiteral("see https://example.com/") + QString(300, u'x') + QStringLiteral(" ok"),
       true},
      {"emoji only", emoji.repeated(200), true},
      {"combining marks", accented.repeated(200), true},
      {"empty", QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = breakLongRuns(c.text);
    EXPECT_EQ(withoutBreaks(out), c.text);
    EXPECT_EQ(out != c.text, c.changed);
    EXPECT_LE(longestRun(out), kLongRun);
    for (qsizetype i = 0; i < out.size(); ++i) {
      if (out.at(i) != kZwsp || i + 1 >= out.size()) continue;
      EXPECT_FALSE(out.at(i + 1).isLowSurrogate()) << "inside a pair at " << i;
      EXPECT_NE(out.at(i + 1).category(), QChar::Mark_NonSpacing) << "before a mark at " << i;
    }
  }
}

TEST(ShownText, APreviewIsABoundedHeadCutAtACharacter) {
  const QString emoji = QString::fromUtf8("\U0001F600");
  struct Case {
    const char* name;
    QString text;
    bool cut;
  };
  const Case cases[] = {
      {"short", QStringLiteral("hello"), false},
      {"at the limit", QString(kPreviewLength, u'a'), false},
      {"one over", QString(kPreviewLength + 1, u'a'), true},
      {"a pair across the limit", QString(kPreviewLength - 1, u'a') + emoji + QStringLiteral("tail"), true},
      {"a megabyte", QStringLiteral("word ").repeated(200000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Preview p = previewOf(c.text);
    EXPECT_EQ(p.cut, c.cut);
    const QString head = withoutBreaks(p.text);
    EXPECT_LE(head.size(), kPreviewLength);
    EXPECT_TRUE(c.text.startsWith(head));
    if (!c.cut) {
      EXPECT_EQ(head, c.text);
    }
    if (!head.isEmpty()) {
      EXPECT_FALSE(head.back().isHighSurrogate());
    }
  }
}

TEST(ShownText, PiecesGiveBackTheWholeTextInBoundedParts) {
  const QString emoji = QString::fromUtf8("\U0001F600");
  const QString lines = QStringLiteral("a line of a log file that goes on for a while\n").repeated(2000);
  const QString texts[] = {QString(1024 * 1024, u'a'), lines, emoji.repeated(5000), QStringLiteral("short")};
  for (const QString& text : texts) {
    const QStringList pieces = piecesOf(text);
    QString joined;
    for (const QString& p : pieces) {
      const QString plain = withoutBreaks(p);
      EXPECT_LE(plain.size(), kPieceLength);
      EXPECT_FALSE(plain.isEmpty());
      EXPECT_FALSE(plain.back().isHighSurrogate());
      joined += plain;
    }
    EXPECT_EQ(joined, text);
  }
  // Lines stay whole where a line break is near the cut.
  for (const QString& p : piecesOf(lines)) EXPECT_TRUE(p.endsWith(u'\n'));
  EXPECT_TRUE(piecesOf(QString()).isEmpty());
}
