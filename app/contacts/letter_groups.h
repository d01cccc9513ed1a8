#pragma once
// Letter groups of a contact list: names sort Latin first, then Greek, then Cyrillic, then the
// rest, each by its letters with their accents taken off; each group is headed by the folded
// first letter ("#" for names that start with a digit, a sign or another script).
// Threading: any (pure functions).

#include <QtCore/QString>

namespace tarn::contacts {

enum class NameScript { latin, greek, cyrillic, other };

// The script of a text's first code point (other for the empty text).
NameScript scriptOf(const QString& text);
// One code point upper-cased (its first code point when that gives more than one) and without
// its accent ("Ё" becomes "Е", "ß" becomes "S").
char32_t foldLetter(char32_t c);
// The group of a name: its folded first letter, "#" when blank or not in a sorted script.
QString letterOf(const QString& name);
// The trimmed name with every code point folded.
QString foldedName(const QString& name);
// The list order of two names (script, then the folded names, then the names lower-cased).
bool namesInLetterOrder(const QString& a, const QString& b);

}  // namespace tarn::contacts
