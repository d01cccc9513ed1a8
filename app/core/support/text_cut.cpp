#include "app/core/support/text_cut.h"

#include <QtCore/QTextBoundaryFinder>

namespace tarn::core {

QString cutOnGraphemes(const QString& text, qsizetype max) {
  if (text.size() <= max) return text;
  if (max <= 0) return QString();
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  graphemes.setPosition(max);
  qsizetype cut = max;
  if (!graphemes.isAtBoundary()) {
    const qsizetype previous = graphemes.toPreviousBoundary();
    cut = previous >= 0 ? previous : 0;
  }
  if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut);
}

}  // namespace tarn::core
