#include "app/platform/text/shown_text.h"

namespace tarn::platform::text {

namespace {

constexpr QChar kZeroWidthSpace(0x200B);

// Whether a cut before `at` splits no character: not inside a surrogate pair, not before a mark.
bool boundaryAt(const QString& text, qsizetype at) {
  if (at <= 0 || at >= text.size()) return true;
  if (text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate()) return false;
  const QChar::Category c = text.at(at).category();
  return c != QChar::Mark_NonSpacing && c != QChar::Mark_SpacingCombining && c != QChar::Mark_Enclosing &&
         text.at(at).unicode() != 0x200D;  // nor after a zero-width joiner
}

qsizetype boundaryAtOrBefore(const QString& text, qsizetype at) {
  while (at > 0 && !boundaryAt(text, at)) --at;
  return at;
}

}  // namespace

QString breakLongRuns(const QString& text) {
  auto breaks = [](QChar c) { return c.isSpace() || c == kZeroWidthSpace; };
  QString out;
  qsizetype copied = 0;  // text before this is in out
  for (qsizetype from = 0; from < text.size();) {
    if (breaks(text.at(from))) {
      ++from;
      continue;
    }
    qsizetype to = from;
    while (to < text.size() && !breaks(text.at(to))) ++to;
    if (to - from > kLongRun) {
      if (out.isEmpty()) out.reserve(text.size() + text.size() / kBreakEvery + 1);
      out += QStringView(text).mid(copied, from - copied);
      qsizetype piece = from;
      for (qsizetype at = from + kBreakEvery; at < to; ++at) {
        if (at - piece < kBreakEvery || !boundaryAt(text, at)) continue;
        out += QStringView(text).mid(piece, at - piece);
        out += kZeroWidthSpace;
        piece = at;
      }
      out += QStringView(text).mid(piece, to - piece);
      copied = to;
    }
    from = to;
  }
  if (copied == 0) return text;  // the common case: nothing added
  out += QStringView(text).mid(copied);
  return out;
}

Preview previewOf(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return Preview{breakLongRuns(text), false};
  return Preview{breakLongRuns(text.left(boundaryAtOrBefore(text, limit))), true};
}

QStringList piecesOf(const QString& text, qsizetype length) {
  QStringList pieces;
  qsizetype from = 0;
  while (from < text.size()) {
    qsizetype to = std::min(text.size(), from + length);
    if (to < text.size()) {
      // A line break in the last quarter keeps lines whole; else any character boundary.
      const qsizetype newline = text.lastIndexOf(u'\n', to - 1);
      to = newline >= from + length * 3 / 4 ? newline + 1 : boundaryAtOrBefore(text, to);
      if (to <= from) to = std::min(text.size(), from + length);
    }
    pieces.append(breakLongRuns(text.mid(from, to - from)));
    from = to;
  }
  return pieces;
}

}  // namespace tarn::platform::text
