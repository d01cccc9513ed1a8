/*
 * Sorts and groups names by folding each code point to a plain capital. letterOf and foldedName
 * both rest on foldLetter, so a name's heading agrees with its place in the list, and
 * namesInLetterOrder compares scripts before letters.
 */
#include "app/contacts/letter_groups.h"

#include <QtCore/QHash>
#include <QtCore/QList>

namespace tarn::contacts {

namespace {

// For Latin and Greek only plain capitals count, so a letter has to be folded first: "a" or "É" as
// it stands gives other.
NameScript scriptOfCodePoint(char32_t c) {
  if (c >= 65 && c <= 90) return NameScript::latin;
  if (c >= 913 && c <= 937) return NameScript::greek;
  if (c >= 1024 && c <= 1279) return NameScript::cyrillic;
  return NameScript::other;
}

// Accented capitals and their base letters.
const QHash<char32_t, char32_t>& baseLetters() {
  static const QHash<char32_t, char32_t> table = [] {
    QHash<char32_t, char32_t> t;
    const auto add = [&t](const char16_t* letters, char32_t base) {
      for (const char32_t c : QString::fromUtf16(letters).toUcs4()) t.insert(c, base);
    };
    add(u"ÀÁÂÃÄÅĀĂĄÆ", U'A');
    add(u"ÇĆČĈĊ", U'C');
    add(u"ĎĐÐ", U'D');
    add(u"ÈÉÊËĒĔĖĘĚ", U'E');
    add(u"ĜĞĠĢ", U'G');
    add(u"ĤĦ", U'H');
    add(u"ÌÍÎÏĨĪĮİ", U'I');
    add(u"Ĵ", U'J');
    add(u"Ķ", U'K');
    add(u"ĹĻĽŁ", U'L');
    add(u"ÑŃŅŇ", U'N');
    add(u"ÒÓÔÕÖØŌŐŒ", U'O');
    add(u"ŔŘ", U'R');
    add(u"ŚŞŠŜß", U'S');
    add(u"ŢŤÞ", U'T');
    add(u"ÙÚÛÜŨŪŮŰŲ", U'U');
    add(u"Ŵ", U'W');
    add(u"ÝŸŶ", U'Y');
    add(u"ŹŻŽ", U'Z');
    // By code point "Ё" comes before "А"; folded, it sorts along with "Е".
    t.insert(U'Ё', U'Е');
    return t;
  }();
  return table;
}

QString fromCodePoint(char32_t c) { return QString::fromUcs4(&c, 1); }

}  // namespace

NameScript scriptOf(const QString& text) {
  const QList<uint> points = text.toUcs4();
  return points.isEmpty() ? NameScript::other : scriptOfCodePoint(points.first());
}

char32_t foldLetter(char32_t c) {
  const QList<uint> upper = fromCodePoint(c).toUpper().toUcs4();
  const char32_t first = upper.isEmpty() ? c : upper.first();
  return baseLetters().value(first, first);
}

QString letterOf(const QString& name) {
  const QList<uint> points = name.trimmed().toUcs4();
  if (points.isEmpty()) return QStringLiteral("#");
  const char32_t letter = foldLetter(points.first());
  return scriptOfCodePoint(letter) == NameScript::other ? QStringLiteral("#") : fromCodePoint(letter);
}

QString foldedName(const QString& name) {
  QList<uint> points = name.trimmed().toUcs4();
  for (uint& c : points) c = foldLetter(c);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

// Scripts rank by their order in NameScript. "Émile" and "Emile" both fold to "EMILE", so the
// lower-cased names decide and "Emile" comes first. Equal names give false both ways, as a sort
// requires.
bool namesInLetterOrder(const QString& a, const QString& b) {
  const auto script = [](const QString& name) {
    const QString letter = letterOf(name);
    return scriptOf(letter == u"#" ? QString() : letter);
  };
  const NameScript sa = script(a);
  const NameScript sb = script(b);
  if (sa != sb) return sa < sb;
  const int folded = QString::compare(foldedName(a), foldedName(b), Qt::CaseSensitive);
  if (folded != 0) return folded < 0;
  return QString::compare(a.toLower(), b.toLower(), Qt::CaseSensitive) < 0;
}

}  // namespace tarn::contacts
