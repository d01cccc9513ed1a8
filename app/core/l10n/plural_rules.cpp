/*
 * Picks the CLDR category name a translated text is chosen by. Both category functions take the
 * language from the tag, reduce the number to its absolute value and integer part, and then go
 * through one branch per language. A language without its own branch gets "other" as an ordinal
 * but the singular/plural rule of the last line as a cardinal. Nothing is kept between calls.
 */
#include "app/core/l10n/plural_rules.h"

#include <cmath>

namespace tarn::core {
namespace {

struct Operands {
  double abs = 0;
  double i = 0;  // integer part, kept as double so huge values do not overflow
  bool integral = true;
};

Operands operandsOf(double n) {
  Operands o;
  o.abs = std::fabs(n);
  o.i = std::floor(o.abs);
  o.integral = o.abs == o.i;
  return o;
}

// The remainder is taken before the cast, so the int only has to hold a value below m, however
// large the number is.
int mod(double i, int m) { return static_cast<int>(std::fmod(i, m)); }

// Zero is excluded by hand, because its remainder is 0 too: 2000000 passes, 0 and 1500000 do not.
bool manyMillions(const Operands& o) { return o.integral && o.i != 0 && std::fmod(o.i, 1000000.0) == 0; }

}  // namespace

QString pluralLanguageOf(const QString& tag) {
  qsizetype cut = tag.size();
  for (qsizetype k = 0; k < tag.size(); ++k) {
    if (tag[k] == u'-' || tag[k] == u'_') {
      cut = k;
      break;
    }
  }
  return tag.left(cut).toLower();
}

namespace {
// The tag's language compared in place: this runs for every plural rendered.
QStringView languageView(const QString& tag) {
  // The result points into the tag's own characters, so it must not outlive that string.
  for (qsizetype k = 0; k < tag.size(); ++k) {
    if (tag[k] == u'-' || tag[k] == u'_') return QStringView(tag).left(k);
  }
  return QStringView(tag);
}
bool is(QStringView lang, const char16_t* code) { return lang.compare(QStringView(code), Qt::CaseInsensitive) == 0; }
}  // namespace

QString ordinalCategory(const QString& tag, double n) {
  const QStringView lang = languageView(tag);
  const Operands o = operandsOf(n);
  if (is(lang, u"en")) {
    const int m10 = mod(o.i, 10), m100 = mod(o.i, 100);
    // The last two digits rule out the teens: 21 is "one", but 11 and 111 are "other".
    if (m10 == 1 && m100 != 11) return QStringLiteral("one");
    if (m10 == 2 && m100 != 12) return QStringLiteral("two");
    if (m10 == 3 && m100 != 13) return QStringLiteral("few");
    return QStringLiteral("other");
  }
  if (is(lang, u"fr")) return o.i == 1 ? QStringLiteral("one") : QStringLiteral("other");
  if (is(lang, u"it")) {
    if (o.i == 8 || o.i == 11 || o.i == 80 || o.i == 800) return QStringLiteral("many");
    return QStringLiteral("other");
  }
  return QStringLiteral("other");
}

QString cardinalCategory(const QString& tag, double n) {
  const QStringView lang = languageView(tag);
  const Operands o = operandsOf(n);
  if (is(lang, u"ja") || is(lang, u"zh")) return QStringLiteral("other");
  if (is(lang, u"fr") || is(lang, u"pt")) {
    // Looks at the integer part only, so 0.5 and 1.9 are "one" as well.
    if (o.i == 0 || o.i == 1) return QStringLiteral("one");
    if (manyMillions(o)) return QStringLiteral("many");
    return QStringLiteral("other");
  }
  if (is(lang, u"es") || is(lang, u"it")) {
    // Unlike the branch above, a fraction matters here: 1.5 is "other".
    if (o.integral && o.i == 1) return QStringLiteral("one");
    if (manyMillions(o)) return QStringLiteral("many");
    return QStringLiteral("other");
  }
  if (is(lang, u"ru")) {
    if (!o.integral) return QStringLiteral("other");
    const int m10 = mod(o.i, 10), m100 = mod(o.i, 100);
    if (m10 == 1 && m100 != 11) return QStringLiteral("one");
    // 5 and 20 end outside 2 to 4, and 11 arrives here after failing the test for "one"; 12 to 14
    // need their own check. So 12 is "many" while 22 is "few".
    if (m10 < 2 || m10 > 4 || (m100 >= 12 && m100 <= 14)) return QStringLiteral("many");
    return QStringLiteral("few");
  }
  return o.integral && o.i == 1 ? QStringLiteral("one") : QStringLiteral("other");
}

}  // namespace tarn::core
