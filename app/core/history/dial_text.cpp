/*
 * Turns typed text, pasted text and dial links into strings that can be dialled, and names into
 * keypad digits. Typed text is filtered character by character, while pasted text and links are
 * taken apart in ordered steps and refused whole when the rest does not fit the final pattern.
 * Those steps share the cutting and percent-decoding helpers, and their order matters, since later
 * ones remove characters that earlier ones look for. The only shared state is the set of patterns,
 * each compiled on first use.
 */
#include "app/core/history/dial_text.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tarn::recents {

namespace {

// The object is never deleted, so call this only to initialise a static; a call per use would
// allocate a new pattern each time.
const QRegularExpression& re(const char* pattern, bool caseInsensitive = false) {
  // Callers keep the returned reference in a function-local static: compiled once, shared.
  auto* r =
      new QRegularExpression(QString::fromUtf8(pattern), caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                         : QRegularExpression::NoPatternOption);
  return *r;
}

const QRegularExpression& typedSeparators() {
  static const QRegularExpression& r = re(R"([\s().\-])");
  return r;
}
const QRegularExpression& typedNonDial() {
  static const QRegularExpression& r = re(R"([^0-9*#+])");
  return r;
}
const QRegularExpression& spaceLike() {
  static const QRegularExpression& r =
      re("[\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{202F}\\x{205F}\\x{3000}\\t\\r\\n]+");
  return r;
}
const QRegularExpression& invisible() {
  static const QRegularExpression& r = re(
      "[\\x{00AD}\\x{034F}\\x{061C}\\x{115F}\\x{1160}\\x{17B4}\\x{17B5}\\x{180E}\\x{200B}-\\x{200F}\\x{202A}-\\x{202E}"
      "\\x{2060}-\\x{206F}\\x{3164}\\x{FE00}-\\x{FE0F}\\x{FEFF}\\x{FFA0}]");
  return r;
}
const QRegularExpression& dashLike() {
  static const QRegularExpression& r = re("[\\x{2010}-\\x{2015}\\x{2212}\\x{FE58}\\x{FE63}\\x{FF0D}]");
  return r;
}
const QRegularExpression& uriScheme() {
  static const QRegularExpression& r =
      re("^(?:tel|sip|sips|callto|facetime|facetime-audio|sms|whatsapp):(?://)?", true);
  return r;
}
const QRegularExpression& extensionSuffix() {
  static const QRegularExpression& r = re(R"(\s*(?:ext\.?|extension|x)\s*\d+\s*$)", true);
  return r;
}
const QRegularExpression& trunkZero() {
  static const QRegularExpression& r = re(R"(\(\s*0\s*\))");
  return r;
}
const QRegularExpression& separators() {
  static const QRegularExpression& r = re(R"([\s().\-/\[\]{}])");
  return r;
}
// The lookahead asks for at least one digit, so "*#" alone is refused while "*21#" passes.
const QRegularExpression& dialable() {
  static const QRegularExpression& r = re(R"(^\+?(?=[0-9*#]*[0-9])[0-9*#]+$)");
  return r;
}
// Ends in \z because $ would also match before a final line break, which a decoded %0A can leave
// in a link's target.
const QRegularExpression& dialUriPattern() {
  static const QRegularExpression& r = re(R"(^\+?[0-9A-Za-z*#_]{1,32}\z)");
  return r;
}

QString cleanTyped(const QString& t) {
  QString c = t;
  c.remove(typedSeparators());
  c.remove(typedNonDial());
  return c;
}

// Percent-decoding as UTF-8 that leaves "+" alone; a malformed escape or invalid UTF-8 gives none.
std::optional<QString> percentDecode(const QString& text) {
  QByteArray out;
  const QByteArray in = text.toUtf8();
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.append(in[i]);
      continue;
    }
    if (i + 2 >= in.size()) return std::nullopt;
    if (!std::isxdigit(static_cast<unsigned char>(in[i + 1])) || !std::isxdigit(static_cast<unsigned char>(in[i + 2])))
      return std::nullopt;
    const int value = in.mid(i + 1, 2).toInt(nullptr, 16);
    out.append(static_cast<char>(value));
    i += 2;
  }
  const QString decoded = QString::fromUtf8(out);
  // fromUtf8 puts a replacement character where bytes are invalid, so encoding the result again
  // gives different bytes. That difference is how bad input is noticed.
  if (decoded.toUtf8() != out) return std::nullopt;
  return decoded;
}

QString cutBefore(const QString& text, const QString& chars) {
  qsizetype cut = text.size();
  for (QChar c : chars) {
    const qsizetype at = text.indexOf(c);
    if (at >= 0 && at < cut) cut = at;
  }
  return text.left(cut);
}

}  // namespace

FieldValue dialStringFormat(const FieldValue&, const FieldValue& newValue) {
  const QString& t = newValue.text;
  const QString c = cleanTyped(t);
  if (c == t) return newValue;
  int caret;
  if (newValue.selectionStart < 0 || newValue.selectionEnd < 0) {
    caret = static_cast<int>(c.size());
  } else {
    const int extent = std::clamp(newValue.selectionEnd, 0, static_cast<int>(t.size()));
    // Cleaning works on single characters, so the cleaned text left of the caret is a prefix of
    // the cleaned whole and its length is the new caret. With "12 34" and the caret at 4, "12 3"
    // becomes "123" and the caret lands at 3.
    caret = static_cast<int>(cleanTyped(t.left(extent)).size());
  }
  caret = std::clamp(caret, 0, static_cast<int>(c.size()));
  return FieldValue{c, caret, caret, false};
}

FieldValue onboardingCodeFormat(const FieldValue&, const FieldValue& newValue, const QString& tokenPrefix) {
  if (newValue.text.contains(u':')) return newValue;
  if (!tokenPrefix.isEmpty() && newValue.text.toLower().contains(tokenPrefix)) return newValue;
  const QString upper = newValue.text.toUpper();
  if (upper == newValue.text) return newValue;
  FieldValue out = newValue;
  out.text = upper;
  return out;
}

int countNonBlankLines(const QString& text) {
  static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
  int n = 0;
  for (const QString& piece : text.split(lineBreaks))
    if (!piece.trimmed().isEmpty()) ++n;
  return n;
}

QString foldDialDigits(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Walks whole code points, so a character outside the basic plane is copied intact instead of as
  // two halves.
  for (char32_t cp : text.toUcs4()) {
    if (cp >= 0xFF10 && cp <= 0xFF19)
      cp = U'0' + (cp - 0xFF10);
    else if (cp >= 0x0660 && cp <= 0x0669)
      cp = U'0' + (cp - 0x0660);
    else if (cp >= 0x06F0 && cp <= 0x06F9)
      cp = U'0' + (cp - 0x06F0);
    else if (cp == 0xFF03)
      cp = U'#';
    else if (cp == 0xFF08)
      cp = U'(';
    else if (cp == 0xFF09)
      cp = U')';
    else if (cp == 0xFF0A)
      cp = U'*';
    else if (cp == 0xFF0B)
      cp = U'+';
    out += QString::fromUcs4(&cp, 1);
  }
  return out;
}

std::optional<QString> cleanPastedNumber(const std::optional<QString>& input) {
  // Must come before line breaks are turned into blanks, or two numbers on two lines would run
  // together into one.
  if (!input || countNonBlankLines(*input) >= 2) return std::nullopt;
  QString t = *input;
  t.replace(spaceLike(), QStringLiteral(" "));
  t.remove(invisible());
  t.replace(dashLike(), QStringLiteral("-"));
  t = t.trimmed();
  if (t.isEmpty() || t.size() > 200) return std::nullopt;
  // Folding comes before the pattern steps, so that a full-width plus sign or bracket is
  // recognised by the trunk-zero rule below.
  t = foldDialDigits(t);
  const QRegularExpressionMatch scheme = uriScheme().match(t);
  if (scheme.hasMatch()) {
    // Cuts before decoding, so an escaped %3B or %40 counts as content and not as a delimiter.
    // "tel:+49-30-1234;ext=5" leaves "+49-30-1234".
    t = cutBefore(t.mid(scheme.capturedLength()), QStringLiteral(";?"));
    t = cutBefore(t, QStringLiteral("@"));
    const std::optional<QString> decoded = percentDecode(t);
    if (!decoded) return std::nullopt;
    t = *decoded;
    // Escapes can bring in new invisible characters and blanks, so these steps run a second time.
    t.remove(invisible());
    t.replace(spaceLike(), QStringLiteral(" "));
    t = t.trimmed();
  }
  const QRegularExpressionMatch ext = extensionSuffix().match(t);
  if (ext.hasMatch()) t.remove(ext.capturedStart(), ext.capturedLength());
  // Needs the brackets, so it runs before the separators go: "+49 (0)30 1234" becomes "+49301234".
  // Without a leading plus the zero is kept, because it may be part of the number as dialled.
  if (t.startsWith(u'+')) t.remove(trunkZero());
  t.remove(separators());
  if (t.size() > 32 || !dialable().match(t).hasMatch()) return std::nullopt;
  return t;
}

std::optional<QString> parseDialUri(const QString& uri) {
  const qsizetype colon = uri.indexOf(u':');
  if (colon <= 0) return std::nullopt;
  const QString scheme = uri.left(colon).toLower();
  if (scheme != u"tel" && scheme != u"sip" && scheme != u"sips" && scheme != u"callto") return std::nullopt;
  QString rest = uri.mid(colon + 1);
  qsizetype slashes = 0;
  while (slashes < rest.size() && rest[slashes] == u'/') ++slashes;
  rest = cutBefore(rest.mid(slashes), QStringLiteral("?;"));
  const std::optional<QString> decoded = percentDecode(rest);
  if (!decoded) return std::nullopt;
  // Cutting at "@" first and then at ":" keeps just the user part: "bob:x@host:5060" gives
  // "bob:x", then "bob". Without "@", the second cut drops a port.
  QString target = cutBefore(cutBefore(*decoded, QStringLiteral("@")), QStringLiteral(":"));
  for (QChar c : {u' ', u'(', u')', u'.', u'-'}) target.remove(c);
  if (!dialUriPattern().match(target).hasMatch()) return std::nullopt;
  return target;
}

QString foldAccents(const QString& word) {
  static const QString from = QStringLiteral("àáâãäåçèéêëìíîïñòóôõöùúûüýÿ");
  static const QString to = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyy");
  QString out = word.toLower();
  for (QChar& c : out) {
    // The two tables are paired by position, so they must keep the same length and order. Only
    // lower-case letters are listed, hence the toLower above.
    const qsizetype at = from.indexOf(c);
    if (at >= 0) c = to[at];
  }
  return out;
}

QString t9Digits(const QString& word) {
  static const char* const keys[] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
  QString out;
  for (QChar c : foldAccents(word)) {
    if (c >= u'0' && c <= u'9') {
      out += c;
      continue;
    }
    for (int k = 0; k < 8; ++k) {
      // The range check precedes the narrowing cast, which could otherwise turn another character
      // into a letter. The zero check is needed because strchr also finds the terminator, so a NUL
      // would count as key 2.
      if (c.unicode() < 128 && std::strchr(keys[k], static_cast<char>(c.unicode())) && c != QChar(0)) {
        // Index 0 is key 2, so "pqrs" at index 5 gives 7. Characters on no key add nothing:
        // "Zoë-2" becomes 9632.
        out += QChar(u'2' + k);
        break;
      }
    }
  }
  return out;
}

}  // namespace tarn::recents
