/*
 * Works out a phone's vendor, model, version and MAC from the texts it gives away: agent strings,
 * HTTP headers, page titles, SIP replies and ARP entries. detectFromHttp() and parseSipReply()
 * first try the strict parseAgentString(), then fall back to a keyword search with
 * vendorFromText() and modelToken(). MAC readers all end in isValidMac(), so the rest of the code
 * sees a single form of twelve lower-case hex digits. Nothing here keeps state, and whatever does
 * not fit gives an empty optional instead of an error.
 */
#include "app/settings/deskphones/phone_identity.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tarn::settings {

namespace {

using V = PhoneVendor;

// One row type serves three tables. The text must be lower-case, since it is compared with
// lower-cased input; a capital letter would never match.
struct PrefixRow {
  const char* prefix;
  V vendor;
};

const PrefixRow kMacPrefixes[] = {
    {"001565", V::yealink},   {"805ec0", V::yealink},     {"805e0c", V::yealink},     {"249ad8", V::yealink},
    {"44dbd2", V::yealink},   {"000b82", V::grandstream}, {"c074ad", V::grandstream}, {"ec74d7", V::grandstream},
    {"0c383e", V::fanvil},    {"00a859", V::fanvil},      {"000413", V::snom},        {"0004f2", V::poly},
    {"64167f", V::poly},      {"00e0db", V::poly},        {"00000c", V::cisco},       {"000e08", V::cisco},
    {"001fc1", V::htek},      {"0001e3", V::gigaset},     {"7c2f80", V::gigaset},     {"080023", V::panasonic},
    {"0080f0", V::panasonic}, {"bcc342", V::panasonic},
};
// A row added or lost by accident stops the build until this number is changed too.
static_assert(std::size(kMacPrefixes) == 22);

// Searched in this order as substrings of the lower-cased text.
const PrefixRow kKeywords[] = {
    {"yealink", V::yealink}, {"grandstream", V::grandstream},
    {"fanvil", V::fanvil},   {"snom", V::snom},
    {"polycom", V::poly},    {"poly ", V::poly},
    {"poly/", V::poly},      {"vvx", V::poly},
    {"cisco", V::cisco},     {"htek", V::htek},
    {"gigaset", V::gigaset}, {"panasonic", V::panasonic},
};

// Tried in this order as prefixes of the lower-cased agent string.
const PrefixRow kAgentPrefixes[] = {
    {"yealink", V::yealink}, {"fanvil", V::fanvil},   {"snom", V::snom},           {"grandstream", V::grandstream},
    {"htek", V::htek},       {"gigaset", V::gigaset}, {"panasonic", V::panasonic}, {"poly", V::poly},
};

// ASCII only, unlike QChar::isDigit(), which also accepts the digits of other scripts.
bool isHex(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

std::optional<QString> startsWithDigit(std::optional<QString> version) {
  // front() needs a non-empty string. cleanField() guarantees that, as it turns empty text into no
  // value.
  if (version && !(version->front() >= u'0' && version->front() <= u'9')) return std::nullopt;
  return version;
}

// The model of "model/version words…" (snom's and cisco's forms).
void splitSlashForm(const QString& rest, const QRegularExpression& wordSep, AgentParts& out) {
  const qsizetype slash = rest.indexOf(u'/');
  // Without a slash the whole rest is the model and no version is set. With "AB12/3.4 x" the model
  // is "AB12" and the version "3.4".
  if (slash < 0) {
    out.model = cleanField(rest);
    return;
  }
  out.model = cleanField(rest.left(slash));
  out.version = cleanField(rest.mid(slash + 1).split(wordSep).value(0));
}

}  // namespace

QString vendorLabel(PhoneVendor vendor) {
  switch (vendor) {
    case V::yealink:
      return QStringLiteral("Yealink");
    case V::grandstream:
      return QStringLiteral("Grandstream");
    case V::fanvil:
      return QStringLiteral("Fanvil");
    case V::snom:
      return QStringLiteral("Snom");
    case V::poly:
      return QStringLiteral("Poly");
    case V::cisco:
      return QStringLiteral("Cisco");
    case V::htek:
      return QStringLiteral("Htek");
    case V::gigaset:
      return QStringLiteral("Gigaset");
    case V::panasonic:
      return QStringLiteral("Panasonic");
  }
  return {};
}

// Two vendors are recognised and have a label but no wire name. For them provisioningVendorOf()
// gives none, and vendorFromWire() never returns them, even when given their exact names.
std::optional<QString> vendorWire(PhoneVendor vendor) {
  if (vendor == V::gigaset || vendor == V::panasonic) return std::nullopt;
  return types::memberName(vendor);
}

std::optional<types::ProvisioningVendor> provisioningVendorOf(PhoneVendor vendor) {
  const std::optional<QString> wire = vendorWire(vendor);
  if (!wire) return std::nullopt;
  // The two enums are matched by name, not by number, so their order may differ but their member
  // names must agree.
  const types::ProvisioningVendor v = types::fromWire<types::ProvisioningVendor>(*wire);
  if (v == types::ProvisioningVendor::unknownValue) return std::nullopt;
  return v;
}

std::optional<PhoneVendor> vendorFromWire(const QString& text) {
  const QString wanted = text.trimmed().toLower();
  for (PhoneVendor v : types::allMembers<PhoneVendor>())
    if (vendorWire(v) == wanted) return v;
  return std::nullopt;
}

std::optional<QString> cleanField(const QString& text) {
  const QString t = text.trimmed();
  // The length counts after trimming: 64 characters pass, 65 are refused rather than cut.
  if (t.isEmpty() || t.size() > 64) return std::nullopt;
  return t;
}

// Accepts only the canonical form, so capitals and separators are refused here and callers must
// strip them first. The last check reads the first byte: "01" has its lowest bit set and is
// refused, "00" passes.
bool isValidMac(const QString& text) {
  if (text.size() != 12) return false;
  for (QChar c : text)
    if (!isHex(c) || (c >= u'A' && c <= u'F')) return false;
  if (text.startsWith(QLatin1String("000000")) || text == QLatin1String("ffffffffffff")) return false;
  // The group bit: a multicast address names no phone.
  return (QStringView(text).left(2).toInt(nullptr, 16) & 1) == 0;
}

std::optional<QString> strictMac(const QString& text) {
  const QString t = text.trimmed();
  // Twelve digits and five separators make 17. Where the separators stand is not checked, so
  // "00-04-13-AA-BB-CC" and "0004.13aa.bbcc" both give "000413aabbcc".
  if (t.size() > 17) return std::nullopt;
  QString digits;
  for (QChar c : t) {
    if (c == u':' || c == u'-' || c == u'.') continue;
    if (!isHex(c)) return std::nullopt;
    digits.append(c.toLower());
  }
  if (!isValidMac(digits)) return std::nullopt;
  return digits;
}

std::optional<QString> macInText(const QString& text) {
  if (text.isEmpty() || text.size() > 256) return std::nullopt;
  // The whole text goes first because strictMac() also takes the dotted form, which the pattern
  // below does not know.
  if (std::optional<QString> whole = strictMac(text)) return whole;
  static const QRegularExpression kMacLike(
      QStringLiteral("(?<![0-9A-Fa-f])((?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}|[0-9A-Fa-f]{12})(?![:-]?[0-9A-Fa-f])"));
  // The pattern's look-around keeps it from cutting twelve digits out of a longer unbroken run of
  // hex. A match that strictMac() refuses, such as a multicast address, does not end the search.
  for (auto it = kMacLike.globalMatch(text); it.hasNext();)
    if (std::optional<QString> mac = strictMac(it.next().captured(1))) return mac;
  return std::nullopt;
}

// Takes addresses whose bytes may lack the leading zero: "0:4:13:a:b:c" becomes "0004130a0b0c".
// There must be exactly six parts, and an all-zero address, as the kernel lists for an unresolved
// entry, is refused by isValidMac().
std::optional<QString> normaliseArpMac(const QString& text) {
  static const QRegularExpression kSep(QStringLiteral("[:-]"));
  const QStringList parts = text.trimmed().split(kSep);
  if (parts.size() != 6) return std::nullopt;
  QString out;
  for (const QString& part : parts) {
    if (part.isEmpty() || part.size() > 2) return std::nullopt;
    for (QChar c : part)
      if (!isHex(c)) return std::nullopt;
    out += part.rightJustified(2, u'0').toLower();
  }
  if (!isValidMac(out)) return std::nullopt;
  return out;
}

// Expects the canonical form; separators or capital letters would find no row.
std::optional<PhoneVendor> vendorFromMac(const std::optional<QString>& mac) {
  if (!mac || mac->size() != 12) return std::nullopt;
  const QStringView prefix = QStringView(*mac).left(6);
  for (const PrefixRow& row : kMacPrefixes)
    if (prefix == QLatin1String(row.prefix)) return row.vendor;
  return std::nullopt;
}

// Does not validate, it only groups: "000413aabbcc" becomes "00:04:13:AA:BB:CC".
QString formatMac(const QString& mac) {
  QStringList pairs;
  const QString upper = mac.toUpper();
  for (qsizetype i = 0; i < upper.size(); i += 2) pairs << upper.mid(i, 2);
  return pairs.join(u':');
}

// Finds the word anywhere in the text, and the table's order decides when two vendors are named.
// The short "poly" needs a blank or slash after it, so that a word like "polygon" does not match.
std::optional<PhoneVendor> vendorFromText(const QString& text) {
  const QString lower = text.toLower();
  for (const PrefixRow& row : kKeywords)
    if (lower.contains(QLatin1String(row.prefix))) return row.vendor;
  return std::nullopt;
}

AgentParts parseAgentString(const QString& text) {
  AgentParts out;
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > 256) return out;
  const QString lower = t.toLower();
  static const QRegularExpression kPolycom(QStringLiteral("^polycom[a-z]*-([a-z0-9_]+)-ua/(\\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kOneBlank(QStringLiteral(" "));
  static const QRegularExpression kOneSpace(QStringLiteral("\\s"));
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  static const QRegularExpression kCiscoSep(QStringLiteral("^[-/ ]"));
  // The most specific form is tried first, since the table below would also match its beginning by
  // the short "poly". Underscores in the model become blanks, so "AB_12" reads "AB 12".
  if (const QRegularExpressionMatch m = kPolycom.match(t); m.hasMatch()) {
    out.vendor = V::poly;
    out.model = cleanField(m.captured(1).replace(u'_', u' '));
    out.version = cleanField(m.captured(2));
  } else if (lower.startsWith(QLatin1String("cisco"))) {
    out.vendor = V::cisco;
    // The five letters of the name are cut off, then a single separator: the pattern is anchored,
    // so later dashes stay in the model.
    splitSlashForm(t.mid(5).remove(kCiscoSep), kOneBlank, out);
  } else {
    for (const PrefixRow& row : kAgentPrefixes) {
      const QLatin1String prefix(row.prefix);
      if (!lower.startsWith(prefix)) continue;
      out.vendor = row.vendor;
      const QString rest = t.mid(prefix.size()).trimmed();
      if (row.vendor == V::snom && rest.contains(u'/')) {
        splitSlashForm(rest, kOneSpace, out);
      } else {
        // "AB12 3.4" gives model and version. A missing second word reads as empty, which
        // cleanField() turns into no version.
        const QStringList words = rest.split(kSpaces);
        out.model = cleanField(words.value(0));
        out.version = cleanField(words.value(1));
      }
      break;
    }
  }
  // Applies to every form above: a second word such as "phone" is not a version and is dropped,
  // while the model stays.
  out.version = startsWithDigit(out.version);
  return out;
}

std::optional<QString> modelToken(const QString& text, PhoneVendor vendor) {
  static const QRegularExpression kSep(QStringLiteral("[\\s/,;()\\-]+"));
  static const QRegularExpression kModel(QStringLiteral("^[A-Za-z]{0,6}[0-9][A-Za-z0-9_.]*$"));
  const QStringList words = text.split(kSep, Qt::SkipEmptyParts);
  qsizetype from = 0;
  for (qsizetype i = 0; i < words.size(); ++i) {
    // The blank lets "poly" match as a single word, because the keyword table wants a character
    // after it. The search then starts behind the vendor's word, or at the first word if none
    // names the vendor.
    if (vendorFromText(words[i] + u' ') == vendor || words[i].toLower() == types::memberName(vendor)) {
      from = i + 1;
      break;
    }
  }
  // A model has up to six letters, then a digit, and 3 to 24 characters in all: "AB12" fits,
  // "login" has no digit and "v2" is too short.
  for (qsizetype i = from; i < words.size(); ++i)
    if (words[i].size() >= 3 && words[i].size() <= 24 && kModel.match(words[i]).hasMatch()) return words[i];
  return std::nullopt;
}

std::optional<QString> htmlTitle(const QString& body) {
  static const QRegularExpression kTitle(QStringLiteral("<title[^>]*>([^<]{1,512})</title>"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
  // Only the first 16384 characters are searched, which bounds the work on a large page. A title
  // that contains a tag or exceeds 512 characters does not match.
  const QRegularExpressionMatch m = kTitle.match(body.left(16384));
  if (!m.hasMatch()) return std::nullopt;
  QString title = m.captured(1).replace(kSpaces, QStringLiteral(" ")).trimmed();
  if (title.isEmpty()) return std::nullopt;
  return title.left(128);
}

std::optional<DetectedIdentity> detectFromHttp(const QHash<QString, QString>& headers, const QString& body) {
  // The header names must come in lower case, since the hash lookup is exact. An absent header
  // reads as empty and matches no vendor.
  const QString server = headers.value(QStringLiteral("server"));
  if (const AgentParts agent = parseAgentString(server); agent.vendor)
    return DetectedIdentity{*agent.vendor, agent.model, agent.version};
  QStringList candidates{server};
  static const QRegularExpression kRealm(QStringLiteral("realm=\"([^\"]{1,128})\""),
                                         QRegularExpression::CaseInsensitiveOption);
  if (const QRegularExpressionMatch m = kRealm.match(headers.value(QStringLiteral("www-authenticate")).left(4096));
      m.hasMatch())
    candidates << m.captured(1);
  if (std::optional<QString> title = htmlTitle(body)) candidates << *title;
  // The order is the server header, the realm, then the title, and the first that names a vendor
  // wins. The version stays empty, as free text gives no reliable place for it.
  for (const QString& candidate : candidates)
    if (std::optional<PhoneVendor> v = vendorFromText(candidate))
      return DetectedIdentity{*v, modelToken(candidate, *v), std::nullopt};
  return std::nullopt;
}

std::optional<DetectedIdentity> parseSipReply(const QString& text) {
  // Only replies start this way; a request begins with its method and is refused.
  if (text.size() > 8192 || !text.startsWith(QLatin1String("SIP/2.0 "))) return std::nullopt;
  static const QRegularExpression kLines(QStringLiteral("\r?\n"));
  const QStringList lines = text.split(kLines);
  for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 64); ++i) {
    const QString& line = lines[i];
    const qsizetype colon = line.indexOf(u':');
    // Skips lines without a header name, among them a status line like "SIP/2.0 200 OK".
    if (colon < 1) continue;
    const QString name = line.left(colon).trimmed().toLower();
    if (name != u"user-agent" && name != u"server") continue;
    const QString value = line.mid(colon + 1).trimmed();
    // A header that names no known vendor does not end the loop, so a later one can still decide.
    if (const AgentParts agent = parseAgentString(value); agent.vendor)
      return DetectedIdentity{*agent.vendor, agent.model, agent.version};
    if (std::optional<PhoneVendor> v = vendorFromText(value))
      return DetectedIdentity{*v, modelToken(value, *v), std::nullopt};
  }
  return std::nullopt;
}

}  // namespace tarn::settings
