#pragma once
// The small Markdown of bot and webhook cards: fenced code, quotes, bulleted and numbered
// lists, paragraphs, inline code, strong and emphasis with "*" or "_", and links whose target
// passes safeLinkUrl. Blocks do not nest. Indexes count UTF-16 code units, one unit at a time
// (a character outside the BMP never counts as a letter or digit).
// markdownRichText turns the blocks into the rich text a QML Text shows: every piece of the
// source is escaped, so no markup of the sender's passes through; the only links are the
// accepted ones.
// Pure functions.

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

enum class MdKind { p, code, quote, ul, ol };

struct MdSpan {
  QString text;
  bool bold = false;
  bool italic = false;
  bool code = false;
  bool operator==(const MdSpan&) const = default;
};

// A plain run holds one span and no URL; a link run its URL and child spans.
struct MdRun {
  std::optional<MdSpan> span;
  std::optional<QString> url;
  QList<MdSpan> children;
  bool isLink() const { return url.has_value(); }
  bool operator==(const MdRun&) const = default;
};

struct MdBlock {
  MdKind kind = MdKind::p;
  QList<MdRun> runs;          // p, quote
  QString code;               // code
  QList<QList<MdRun>> items;  // ul, ol
  int start = 1;              // ol: the first item's number
  bool operator==(const MdBlock&) const = default;
};

QList<MdBlock> parseMarkdown(const std::optional<QString>& text);
QList<MdRun> parseInlineLinks(const QString& text);
void parseInlineMarks(const QString& text, bool bold, bool italic, QList<MdSpan>& out);
// Index of the accepted closing marker ("*", "_", "**" or "__") at or after `start`, or -1.
int findMarkCloser(const QString& text, const QString& marker, int start);
// Index of the ")" that closes the parenthesis opened just before `start`, or -1.
int matchingParen(const QString& text, int start);
// The trimmed URL when it is 1..2048 units, parses, and is http(s) with a host or mailto with
// a path; none otherwise.
std::optional<QString> safeLinkUrl(const std::optional<QString>& url);

QString markdownRichText(const QList<MdBlock>& blocks);
// The runs of one block as rich text (no block element around them).
QString runsRichText(const QList<MdRun>& runs);

}  // namespace tarn::chat
