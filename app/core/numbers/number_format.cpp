/*
 * Turns raw numbers into readable ones, with the parser module when it loads and by plain digit
 * grouping when it does not. formatPhoneNumber sorts out extensions first, then checks the shape,
 * asks the parser and at last groups the digits itself. formatDialString builds on it through
 * parserGroupedDial, which accepts the result only if the typed digits survive, and otherwise uses
 * groupDialDigits. The loaded parser is shared by all calls, while the home region is looked up
 * anew for each number.
 */
#include "app/core/numbers/number_format.h"

#include "app/core/l10n/locales.h"
#include "app/core/l10n/localizer.h"
#include "app/core/numbers/phone_number_module.h"
#include "app/platform/modules/own_module.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <string>

namespace tarn::recents {

namespace {

const QChar kPlaceholder(core::kExtensionPlaceholder);

// The parser, from its module on first use; without the module numbers keep their digit grouping.
const phone_numbers::Parser* parser() {
  using Entry = const phone_numbers::Parser* (*)();
  // Runs once per process, and a failed load is remembered as well: the module is not tried again.
  static const phone_numbers::Parser* const loaded = [] {
    // The cast is unchecked, so Entry has to match the signature of the function the module
    // exports.
    const auto entry =
        reinterpret_cast<Entry>(platform::ownModuleEntry(phone_numbers::kModuleFile, phone_numbers::kParser));
    return entry ? entry() : nullptr;
  }();
  return loaded;
}

// A plus and 7 to 15 digits, the first not 0; separators must be removed before matching.
const QRegularExpression& e164Pattern() {
  static const QRegularExpression p(QStringLiteral("^\\+[1-9][0-9]{6,14}$"));
  return p;
}

// Without the module no region is known, so homeRegion gives none either.
bool knownRegion(const QString& code) {
  const phone_numbers::Parser* p = parser();
  return p && p->knownRegion(code.toStdString());
}

QString stripped(QString t) {
  static const QRegularExpression p(QStringLiteral("[ ().\\-]"));
  return t.remove(p);
}

QString digitsOf(const QString& t) {
  QString d;
  for (const QChar c : t)
    if (c >= u'0' && c <= u'9') d.append(c);
  return d;
}

// The parser's form of a valid number: national for the home region, else "+cc national".
std::optional<QString> parsedForm(const QString& t, const std::optional<QString>& region) {
  const phone_numbers::Parser* p = parser();
  const bool plus = t.startsWith(u'+');
  if (!p || (!plus && !region)) return std::nullopt;
  const std::string input = (plus ? stripped(t) : t).toStdString();
  const std::string defaultRegion = plus ? std::string("ZZ") : region->toStdString();
  phone_numbers::Parsed number;
  if (!p->parse(input, defaultRegion, &number)) return std::nullopt;
  // The international form is "+<cc> <grouped national significant number>".
  const QString prefix = u'+' + QString::number(number.countryCode) + u' ';
  QString grouped = QString::fromStdString(number.international);
  if (!grouped.startsWith(prefix)) return std::nullopt;
  grouped = grouped.mid(prefix.size());
  // Regions are compared, not country codes: with home US, a Canadian number keeps its "+1". The
  // home form is the international grouping without the country code, and no leading 0 is added:
  // with home GB, "+442079460018" becomes "20 7946 0018".
  if (region && QString::fromStdString(number.region) == *region) return grouped;
  return u'+' + QString::number(number.countryCode) + u' ' + grouped;
}
}  // namespace

std::optional<QString> regionByCode(const std::optional<QString>& code) {
  if (!code) return std::nullopt;
  const QString upper = code->toUpper();
  return knownRegion(upper) ? std::optional<QString>(upper) : std::nullopt;
}

std::optional<QString> homeRegion() {
  if (std::optional<QString> r = regionByCode(core::regionCode())) return r;
  const QString name = QLocale::system().name();  // "de_DE"
  // A locale name without a territory, such as "C", leaves this empty, and the result is then
  // none.
  QString code = name.section(u'_', 1, 1).left(2).toUpper();
  static const QHash<QString, QString> aliases{
      {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
      {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
      {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")}};
  code = aliases.value(code, code);
  return regionByCode(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
}

// Emergency numbers have the length of an extension but must not be labelled as one, so "112" is
// refused while "113" passes.
bool isExtensionNumber(const QString& text) {
  static const QRegularExpression p(QStringLiteral("^[0-9]{2,5}$"));
  static const QStringList emergency{QStringLiteral("911"), QStringLiteral("112"), QStringLiteral("999"),
                                     QStringLiteral("000"), QStringLiteral("110"), QStringLiteral("119")};
  const QString t = text.trimmed();
  return p.match(t).hasMatch() && !emergency.contains(t);
}

QString formatPhoneNumber(const QString& text) {
  const QString t = text.trimmed();
  if (isExtensionNumber(t)) {
    QString out = core::extensionLabelTemplate();
    return out.replace(out.indexOf(kPlaceholder), 1, t);
  }
  const std::optional<QString> region = homeRegion();
  const bool plus = t.startsWith(u'+');
  if (!plus) {
    // At least seven characters, separators included, starting with a digit. Anything else, such
    // as "*21#" or a name, goes back exactly as it came, blanks at the ends included.
    static const QRegularExpression national(QStringLiteral("^[0-9][0-9 ().\\-]{6,}$"));
    if (!national.match(t).hasMatch()) return text;
  } else if (!e164Pattern().match(stripped(t)).hasMatch()) {
    return text;
  }
  if (std::optional<QString> parsed = parsedForm(t, region)) return *parsed;
  // Without a plus the country is unknown, so the digits are not regrouped by guesswork.
  if (!plus) return text;
  const QString d = digitsOf(t);
  QStringList groups{d.right(4)};
  QString rest = d.left(d.size() - 4);
  // Groups of three are cut from the right, in front of the last four digits: "+123456789012"
  // becomes "+12 345 678 9012". The country code is not recognised here, so the first group may
  // mix it with other digits.
  while (!rest.isEmpty()) {
    const int n = std::min<int>(3, rest.size());
    groups.prepend(rest.right(n));
    rest.chop(n);
  }
  return u'+' + groups.join(u' ');
}

std::optional<QString> parserGroupedDial(const QString& text) {
  if (text.size() < 7 || text.contains(u'*') || text.contains(u'#')) return std::nullopt;
  QString g = formatPhoneNumber(text);
  static const QRegularExpression punct(QStringLiteral("[().\\-]"));
  static const QRegularExpression blanks(QStringLiteral(" +"));
  g.replace(punct, QStringLiteral(" "));
  g.replace(blanks, QStringLiteral(" "));
  g = g.trimmed();
  static const QRegularExpression shape(QStringLiteral("^\\+?[0-9 ]+$"));
  // An unchanged text counts as no result, which lets groupDialDigits have its turn. The shape
  // test drops results with anything but digits, blanks and a leading plus.
  if (g == text || !shape.match(g).hasMatch()) return std::nullopt;
  // Only the plus is removed here, so a text that already has blanks cannot match and yields none.
  const QString a = QString(text).remove(u'+');
  const QString b = QString(g).remove(u' ').remove(u'+');
  // The home form has lost its country code; it is put back from the typed digits. With home US,
  // "+16502530000" comes back as "650 253 0000" and leaves as "+1 650 253 0000".
  if (text.startsWith(u'+') && !g.startsWith(u'+')) {
    if (b.size() < a.size() && a.endsWith(b)) return u'+' + a.left(a.size() - b.size()) + u' ' + g;
    return std::nullopt;
  }
  // Refuses a form that lost typed digits: with home GB, "02079460018" is formatted without its
  // leading 0, so the entry falls back to plain grouping.
  return a == b ? std::optional<QString>(g) : std::nullopt;
}

// May return more than the digits typed so far, as 3 for "35", so a caller has to clamp it.
int countryCodeLength(const QString& digits) {
  if (digits.isEmpty()) return 0;
  if (digits[0] == u'1' || digits[0] == u'7') return 1;
  if (digits.size() == 1) return 2;
  static const QStringList three{"21", "22", "23", "24", "25", "26", "28", "29", "35", "37", "38", "42",
                                 "50", "59", "67", "68", "69", "80", "85", "87", "88", "96", "97", "99"};
  return three.contains(digits.left(2)) ? 3 : 2;
}

// firstDigit is the first digit of the country code, not of these digits. After "1", "6502530000"
// splits into 650 253 0000; otherwise "1234567890" splits into 123 45 67 890.
QStringList groupSubscriberDigits(QChar firstDigit, const QString& digits) {
  QStringList groups;
  QString rest = digits;
  if (firstDigit == u'1') {
    while (rest.size() > 4 && groups.size() < 2) {
      groups.append(rest.left(3));
      rest.remove(0, 3);
    }
    if (!rest.isEmpty()) groups.append(rest);
    return groups;
  }
  if (rest.size() >= 4) {
    groups.append(rest.left(3));
    rest.remove(0, 3);
  }
  while (rest.size() > 3) {
    groups.append(rest.left(2));
    rest.remove(0, 2);
  }
  if (!rest.isEmpty()) groups.append(rest);
  return groups;
}

QString groupDialDigits(const QString& text) {
  if (text.isEmpty() || text.contains(u'*') || text.contains(u'#')) return text;
  if (text.startsWith(u'+')) {
    const QString r = text.mid(1);
    if (r.isEmpty() || r.contains(u'+')) return text;
    const int n = std::min<int>(countryCodeLength(r), r.size());
    QStringList groups{r.left(n)};
    if (n < r.size()) groups += groupSubscriberDigits(r[0], r.mid(n));
    return u'+' + groups.join(u' ');
  }
  if (text.contains(u'+') || text.size() < 7) return text;
  QStringList groups;
  QString rest = text;
  // Stops while four digits remain, so seven digits become "123 4567" and ten become "123 456
  // 7890".
  while (rest.size() >= 5 && groups.size() < 2) {
    groups.append(rest.left(3));
    rest.remove(0, 3);
  }
  if (!rest.isEmpty()) groups.append(rest);
  return groups.join(u' ');
}

QString formatDialString(const QString& text) {
  if (std::optional<QString> g = parserGroupedDial(text)) return *g;
  return groupDialDigits(text);
}

// Counts the non-blank characters before the caret and stops right after the same count in the new
// text: caret 4 in "1234567" becomes 5 in "123 4567". If the new text has fewer of them, the caret
// goes to its end.
int mapCaretIgnoringBlanks(const QString& oldText, int caret, const QString& newText) {
  const int limit = std::clamp<int>(caret, 0, oldText.size());
  int count = 0;
  for (int i = 0; i < limit; ++i)
    if (oldText[i] != u' ') ++count;
  if (count == 0) return 0;
  int seen = 0;
  for (int i = 0; i < newText.size(); ++i) {
    if (newText[i] != u' ' && ++seen == count) return i + 1;
  }
  return newText.size();
}

}  // namespace tarn::recents
