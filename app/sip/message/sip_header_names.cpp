// The header names the stack knows: their flags and wire forms, the compact forms and the shared methods.
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_parts.h"

#include <cstring>

namespace tarn::sip {

namespace detail {

// A row's position is the index that a field stores as its known number. The lower-case name must
// be what a lower-cased header yields and may not exceed kLongestKnown, because the length table
// below is indexed by its size without a check.
std::vector<KnownName> buildKnownNames() {
  return [] {
    struct Row {
      const char* lower;
      const char* canonical;
      unsigned flags;
    };
    const Row table[] = {
        {"via", "Via", kList | kVia},
        {"from", "From", kFrom},
        {"to", "To", kTo},
        {"call-id", "Call-ID", kCallId},
        {"cseq", "CSeq", kCSeq},
        {"contact", "Contact", kContact},
        {"max-forwards", "Max-Forwards", 0},
        {"content-length", "Content-Length", kContentLength},
        {"content-type", "Content-Type", 0},
        {"user-agent", "User-Agent", 0},
        {"allow", "Allow", kList},
        {"supported", "Supported", kList},
        {"expires", "Expires", 0},
        {"route", "Route", kList},
        {"record-route", "Record-Route", kList},
        {"require", "Require", kList},
        {"authorization", "Authorization", 0},
        {"www-authenticate", "WWW-Authenticate", 0},
        {"proxy-authenticate", "Proxy-Authenticate", 0},
        {"proxy-authorization", "Proxy-Authorization", 0},
        {"server", "Server", 0},
        {"accept", "Accept", 0},
        {"min-expires", "Min-Expires", 0},
        {"retry-after", "Retry-After", 0},
        {"flow-timer", "Flow-Timer", 0},
        {"date", "Date", 0},
        {"subject", "Subject", 0},
        {"event", "Event", 0},
        {"allow-events", "Allow-Events", 0},
        {"refer-to", "Refer-To", 0},
        {"content-encoding", "Content-Encoding", 0},
        {"sip-etag", "SIP-ETag", 0},
        {"sip-if-match", "SIP-If-Match", 0},
        {"path", "Path", 0},
        {"p-asserted-identity", "P-Asserted-Identity", 0},
        {"privacy", "Privacy", 0},
        {"reason", "Reason", 0},
        {"session-expires", "Session-Expires", 0},
        {"content-disposition", "Content-Disposition", 0},
    };
    std::vector<KnownName> out;
    for (const auto& row : table)
      out.push_back({QString::fromLatin1(row.lower), QString::fromLatin1(row.canonical), row.flags});
    return out;
  }();
}

// Must stay above the two lookup tables that are built from it: objects in one source file are
// initialised in the order of their definition.
const std::vector<KnownName> kKnownNames = buildKnownNames();

constexpr qsizetype kLongestKnown = 24;
// Indices of the known names grouped by length, so a lookup compares only names as long as its
// own. The extra slot makes length 24 itself a valid index.
const std::array<std::vector<int>, kLongestKnown + 1> kKnownByLength = [] {
  std::array<std::vector<int>, kLongestKnown + 1> out;
  for (int i = 0; i < int(kKnownNames.size()); ++i) out[kKnownNames[i].lower.size()].push_back(i);
  return out;
}();

// Expects lower-case text, since the comparison is of raw UTF-16 units. "via" is compared with the
// names of length 3 only; an empty name finds an empty group and gives -1.
int knownIndex(QStringView lower) {
  if (lower.size() > kLongestKnown) return -1;
  for (int i : kKnownByLength[lower.size()])
    if (std::memcmp(kKnownNames[i].lower.utf16(), lower.utf16(), size_t(lower.size()) * sizeof(char16_t)) == 0)
      return i;
  return -1;
}

// Lower-cases into a buffer on the stack, so a lookup allocates nothing. The length test has to
// come first, as the buffer holds just kLongestKnown units.
int knownIndexAnyCase(QStringView name) {
  if (name.size() > kLongestKnown) return -1;
  std::array<char16_t, kLongestKnown> buf;
  for (qsizetype i = 0; i < name.size(); ++i) buf[i] = lowerAscii(name[i].unicode());
  return knownIndex(QStringView(buf.data(), name.size()));
}

// Takes the lower-case letter only; a null result means that the letter has no long form here.
const char* compactFull(char16_t c) {
  switch (c) {
    case 'v':
      return "via";
    case 'f':
      return "from";
    case 't':
      return "to";
    case 'i':
      return "call-id";
    case 'm':
      return "contact";
    case 'l':
      return "content-length";
    case 'c':
      return "content-type";
    case 'k':
      return "supported";
    case 's':
      return "subject";
    case 'e':
      return "content-encoding";
    case 'o':
      return "event";
    case 'u':
      return "allow-events";
    case 'r':
      return "refer-to";
    default:
      return nullptr;
  }
}

// Known index for each letter from a to z, or -1 where there is no compact form. The letter v is
// slot 21 and holds 0, the row of "via". It calls knownIndex while being built, so it must come
// after the length table.
const std::array<int, 26> kCompactKnown = [] {
  std::array<int, 26> out;
  for (int i = 0; i < 26; ++i) {
    const char* full = compactFull(char16_t('a' + i));
    out[i] = full ? knownIndex(QString::fromLatin1(full)) : -1;
  }
  return out;
}();

// Methods, shared so that parsing allocates none for them (methods are case-sensitive: no other
// spelling is one of these).
const std::vector<QString> kCommonTokens = [] {
  std::vector<QString> out;
  for (const char* t : {"INVITE", "ACK", "CANCEL", "BYE", "OPTIONS", "INFO", "UPDATE", "NOTIFY", "REFER", "MESSAGE",
                        "SUBSCRIBE", "PRACK", "PUBLISH", "REGISTER"})
    out.push_back(QString::fromLatin1(t));
  return out;
}();

// Returning a listed token shares its characters instead of allocating. The longest of them,
// SUBSCRIBE, has nine letters, so the length test drops none; "invite" differs in case and gets a
// copy of its own.
QString sharedOrCopy(QStringView v) {
  if (v.size() <= 11)
    for (const QString& t : kCommonTokens)
      if (t.size() == v.size() && std::memcmp(t.utf16(), v.utf16(), size_t(v.size()) * sizeof(char16_t)) == 0) return t;
  return v.toString();
}

}  // namespace detail

using namespace detail;

QString canonicalHeaderName(QStringView lowerName) {
  const QString lower = lowerName.toString();
  // The wire form is as long as the lower-case one, because the table's two spellings differ only
  // in case, so the result can be sized up front and filled in place. A name outside the table
  // passes -1 as its index.
  QString out(lower.size(), Qt::Uninitialized);
  writeCanonical(reinterpret_cast<char16_t*>(out.data()), lower, knownIndex(lower));
  return out;
}

// Only a single lower-case letter is expanded, so the caller must lower-case first: "V" comes back
// unchanged, as does a letter without a long form.
QString expandCompactName(const QString& lowerName) {
  if (lowerName.size() == 1)
    if (const char* full = compactFull(lowerName[0].unicode())) return QString::fromLatin1(full);
  return lowerName;
}

}  // namespace tarn::sip
