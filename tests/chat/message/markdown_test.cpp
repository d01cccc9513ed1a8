// The card Markdown against a table of inputs: the blocks and runs each gives, and the rich
// text they turn into (escaped, links only when accepted).
#include "app/chat/message/markdown.h"

#include <gtest/gtest.h>

namespace {

using tarn::chat::MdBlock;
using tarn::chat::MdKind;
using tarn::chat::MdRun;
using tarn::chat::MdSpan;

// A compact text form of blocks: p[..] code[..] quote[..] ul[..|..] ol3[..]; spans as text
// with marks: *b* for bold, /i/ for italic, `c` for code; links as <url|children>.
QString spans(const QList<MdSpan>& list) {
  QString out;
  for (const MdSpan& s : list) {
    // Each span prints its own marks, so neighbours are not merged: the row "**a `c` b**" gives
    // three bold spans, "*a *", "*`c`*" and "* b*", which join to "*a **`c`** b*".
    QString t = s.text;
    if (s.code) t = "`" + t + "`";
    if (s.italic) t = "/" + t + "/";
    if (s.bold) t = "*" + t + "*";
    out += t;
  }
  return out;
}
QString runs(const QList<MdRun>& list) {
  QString out;
  // A run is either a link with a url and children or a single span. isLink() decides which
  // optional is dereferenced, so a run that is not a link must hold a span.
  for (const MdRun& r : list) out += r.isLink() ? "<" + *r.url + "|" + spans(r.children) + ">" : spans({*r.span});
  return out;
}
QString form(const QList<MdBlock>& blocks) {
  QStringList out;
  for (const MdBlock& b : blocks) {
    // There is no default branch: a kind without a case here would add nothing to the form, and
    // the row would fail on the missing text.
    switch (b.kind) {
      case MdKind::p:
        out << "p[" + runs(b.runs) + "]";
        break;
      case MdKind::quote:
        out << "quote[" + runs(b.runs) + "]";
        break;
      case MdKind::code:
        // Code text is printed raw, not through spans(), so stars in it can only be literal ones.
        out << "code[" + b.code + "]";
        break;
      case MdKind::ul:
      case MdKind::ol: {
        QStringList items;
        for (const auto& item : b.items) items << runs(item);
        // Both list kinds share the item loop and differ in the prefix: ol carries the number of
        // its first item, so "3) a" followed by "7. b" reads "ol3[a|b]".
        out << (b.kind == MdKind::ul ? QString("ul") : QString("ol%1").arg(b.start)) + "[" + items.join("|") + "]";
        break;
      }
    }
  }
  // Blocks are parted by one space, while line feeds inside a block stay as they are. No blocks at
  // all give an empty string.
  return out.join(" ");
}

// One row of the table. The name reaches only the failure output; input and expected are read as
// UTF-8.
struct Case {
  const char* name;
  const char* input;
  const char* expected;
};

TEST(CardMarkdown, BlocksAndInlineMarksFollowTheTable) {
  // In the expected text a literal star looks the same as a bold mark. In "**bold***" the last two
  // stars close, so the bold text is "bold*" and prints as "*bold**". In "**a **b *c d*" the
  // double star finds no closer: the first star stays text and the second opens an italic that
  // ends at the last star.
  const Case cases[] = {
      {"empty", "", ""},
      {"blank lines only", "\n  \n\t\n", ""},
      {"crlf joins one paragraph", "one\r\ntwo", "p[one\ntwo]"},
      {"blank line ends a paragraph", "one\n\ntwo", "p[one] p[two]"},
      {"fence without close runs to the end", "a\n```js\nx = 1\n  y", "p[a] code[x = 1\n  y]"},
      {"fence keeps text verbatim", "```\n**not bold**\n```\nafter", "code[**not bold**] p[after]"},
      {"quote lines join", "> one\n>two\n>\nend", "quote[one\ntwo\n] p[end]"},
      {"quote ends a paragraph", "text\n> q", "p[text] quote[q]"},
      {"bullets", "- a\n* b\n+ c", "ul[a|b|c]"},
      {"numbered start and later numbers ignored", "3) a\n7. b", "ol3[a|b]"},
      {"ten-digit number is text", "1234567890. a", "p[1234567890. a]"},
      {"bullet after numbers starts a list", "1. a\n- b\nc", "ol1[a] ul[b] p[c]"},
      {"marker without space is text", "-a", "p[-a]"},
      {"four-space indent is text", "    - a", "p[    - a]"},
      {"quote text starting with a bullet", "> - a", "quote[- a]"},
      {"item starting with >", "- > a", "ul[> a]"},
      {"strong and emphasis", "**b** and *i* and _u_", "p[*b* and /i/ and /u/]"},
      {"snake case keeps underscores", "snake_case_name", "p[snake_case_name]"},
      {"asterisks between digits mark", "2*3*4", "p[2/3/4]"},
      {"opener followed by space", "x * not*", "p[x * not*]"},
      {"lone pair between spaces", "a ** b", "p[a ** b]"},
      {"three asterisks close bold", "**bold***", "p[*bold**]"},
      {"bold italic", "***x***", "p[*/x/*]"},
      {"code inside strong", "**a `c` b**", "p[*a **`c`** b*]"},
      {"two backticks stay", "a `` b", "p[a `` b]"},
      {"lone backtick stays", "a ` b", "p[a ` b]"},
      {"inline code", "run `make`", "p[run `make`]"},
      {"link", "see [docs](https://x.example/a)", "p[see <https://x.example/a|docs>]"},
      {"script link shows its label", "[click](javascript:alert(1))", "p[click]"},
      {"empty label shows the url", "[](https://x.example)", "p[<https://x.example|https://x.example>]"},
      {"balanced parentheses kept", "[w](https://x.example/a_(b))", "p[<https://x.example/a_(b)|w>]"},
      {"mailto", "[mail](mailto:ann@x.example)", "p[<mailto:ann@x.example|mail>]"},
      {"mailto without path", "[mail](mailto:)", "p[mail]"},
      {"label with line feed", "[a\nb](https://x.example)", "p[[a\nb](https://x.example)]"},
      {"label with bracket", "[a[b](https://x.example)", "p[[a<https://x.example|b>]"},
      {"emphasis never spans a link", "**[a](https://x.example)**", "p[**<https://x.example|a>**]"},
      {"unclosed paren is text", "[a](https://x.example", "p[[a](https://x.example]"},
      {"bold label", "[**b**](https://x.example)", "p[<https://x.example|*b*>]"},
      {"second link shares no bracket", "[a](https://x.example) [b](https://y.example)",
       "p[<https://x.example|a> <https://y.example|b>]"},
      {"brackets before a link", "[[[a](https://x.example)", "p[[[<https://x.example|a>]"},
      {"line break then a link", "[a\n[b](https://x.example) [c](d", "p[[a\n<https://x.example|b> [c](d]"},
      {"unclosed links then a link", "[](x [](y [c](https://x.example)", "p[[](x [](y <https://x.example|c>]"},
      {"unclosed openers then a closed one", "**a **b *c d*", "p[*/a **b *c d/]"},
  };
  // EXPECT rather than ASSERT lets the later rows run after a failure, and the streamed name tells
  // which row it was.
  for (const Case& c : cases)
    EXPECT_EQ(form(tarn::chat::parseMarkdown(QString::fromUtf8(c.input))), QString::fromUtf8(c.expected)) << c.name;
  // A missing text gives no blocks, the same as the empty string in the first row.
  EXPECT_TRUE(tarn::chat::parseMarkdown(std::nullopt).isEmpty());
}

TEST(CardMarkdown, LinkSafetyAcceptsOnlyWebAndMailLinks) {
  const QString long2048 = "https://x.example/" + QString(2048 - 18, 'a');
  const struct {
    QString url;
    bool accepted;
  } cases[] = {
      {"https://x.example", true},
      {"  http://x.example/p?q=1  ", true},
      {"HTTPS://x.example", true},
      {"mailto:ann@x.example", true},
      {"mailto:", false},
      {"https://", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"data:text/html,x", false},
      {"/relative/path", false},
      {"", false},
      {long2048, true},
      {long2048 + "a", false},
      {"velk://home", false},
      {"ftp://x.example", false},
  };
  for (const auto& c : cases) {
    const std::optional<QString> got = tarn::chat::safeLinkUrl(c.url);
    // Only the first 60 characters are printed, which keeps the two long urls from flooding the
    // failure output.
    EXPECT_EQ(got.has_value(), c.accepted) << c.url.left(60).toStdString();
    if (got) {
      EXPECT_EQ(*got, c.url.trimmed());
    }
  }
  EXPECT_FALSE(tarn::chat::safeLinkUrl(std::nullopt));
}

TEST(CardMarkdown, RichTextEscapesEverythingButItsOwnMarkup) {
  using tarn::chat::markdownRichText;
  using tarn::chat::parseMarkdown;
  // Tags typed by the sender come out as visible text; the paragraph tag is the only markup in the
  // result.
  EXPECT_EQ(markdownRichText(parseMarkdown(QStringLiteral("<b>x</b> & <img src=y>"))),
            "<p>&lt;b&gt;x&lt;/b&gt; &amp; &lt;img src=y&gt;</p>");
  // Escaping covers the attribute as well as the label: "&" in the url becomes "&amp;" inside
  // href, and the quote in the label becomes "&quot;".
  EXPECT_EQ(markdownRichText(parseMarkdown(QStringLiteral("[a\"b](https://x.example/?a=1&b=2)"))),
            "<p><a href=\"https://x.example/?a=1&amp;b=2\">a&quot;b</a></p>");
  // A url holding a quote and angle brackets is refused as a whole, so only its label is left and
  // no href is written.
  EXPECT_EQ(markdownRichText(parseMarkdown(QStringLiteral("[a](https://x.example/?q=\"><script>)"))), "<p>a</p>");
  EXPECT_EQ(markdownRichText(parseMarkdown(QStringLiteral("```\n<i>\n```"))), "<pre>&lt;i&gt;</pre>");
  EXPECT_EQ(markdownRichText(parseMarkdown(QStringLiteral("2. **a**\n3. `b`"))),
            "<ol start=\"2\"><li><b>a</b></li><li><code>b</code></li></ol>");
  // The two quote lines are one block joined by a line feed, which turns into a br tag.
  EXPECT_EQ(markdownRichText(parseMarkdown(QStringLiteral("> one\n> two"))), "<blockquote>one<br>two</blockquote>");
  EXPECT_EQ(markdownRichText(parseMarkdown(QStringLiteral("[x](javascript:alert(1))"))), "<p>x</p>");
}

TEST(CardMarkdown, CloserAndParenthesisScanners) {
  using tarn::chat::findMarkCloser;
  using tarn::chat::matchingParen;
  // The third argument is where the search begins, here just after the opener at index 1. The
  // result is the index of the closer, or -1 when there is none.
  EXPECT_EQ(findMarkCloser("a*b*", "*", 2), 3);
  EXPECT_EQ(findMarkCloser("a* b *", "*", 2), -1);  // the only candidate follows a space
  EXPECT_EQ(findMarkCloser("x_y_z", "_", 2), -1);   // a letter follows
  EXPECT_EQ(findMarkCloser("b****", "**", 1), 3);   // the last two of a run
  // The scan begins inside an already open parenthesis: the pair at 1 and 3 cancels out, so the
  // one at 5 is the match.
  EXPECT_EQ(matchingParen("a(b)c)", 0), 5);
  // A line feed ends the scan, so the parenthesis at index 3 is not reached.
  EXPECT_EQ(matchingParen("ab\n)", 0), -1);
  EXPECT_EQ(matchingParen("abc", 0), -1);
}

}  // namespace
