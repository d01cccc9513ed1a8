#pragma once
// Cutting a text to a length without breaking a character: the cut falls on a grapheme
// boundary (never inside a surrogate pair or between a letter and its combining marks).

#include <QtCore/QString>

namespace tarn::core {

// The longest start of text of at most max UTF-16 units that ends on a grapheme boundary.
QString cutOnGraphemes(const QString& text, qsizetype max);

}  // namespace tarn::core
