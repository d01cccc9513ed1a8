#pragma once
// Text from a sender laid out on the event loop: its cost must follow what is shown, not what
// was sent. A run without a break opportunity makes the text layout search the whole run for
// every line (a 1 MiB word took 24 s), so long runs get zero-width spaces to wrap at; a preview
// holds a bounded head, and the whole text goes to the screen in pieces a list lays out only
// when they scroll into view. Pure functions.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::platform::text {

inline constexpr qsizetype kPreviewLength = 4000;  // UTF-16 units: a dozen screens of a bubble
inline constexpr qsizetype kLongRun = 64;          // units without a space before breaks go in
inline constexpr qsizetype kBreakEvery = 8;        // short enough for lines to fill their width
inline constexpr qsizetype kPieceLength = 4096;

// The text with U+200B after every kBreakEvery units of a run of more than kLongRun units that
// has no white space (never inside a surrogate pair or before a combining mark).
QString breakLongRuns(const QString& text);

struct Preview {
  QString text;  // with its long runs broken
  bool cut = false;
};
// The head of the text, at most `limit` units (cut at a character boundary), long runs broken.
Preview previewOf(const QString& text, qsizetype limit = kPreviewLength);

// The text in pieces of about `length` units (at a line break when one is near, else at a
// character boundary), each with its long runs broken. None for empty text.
QStringList piecesOf(const QString& text, qsizetype length = kPieceLength);

}  // namespace tarn::platform::text
