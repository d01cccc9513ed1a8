/*
 * Estimates how many segments a text is sent in and builds the parts of the info line from that.
 * countSmsSegments looks up every character with gsmSeptets and leaves the septet count at the
 * first one that GSM cannot express. smsInfoLine then combines the segments with the counter.
 */
#include "app/inbox/sms/sms_segments.h"

#include <QtCore/QStringView>

#include <array>

namespace tarn::inbox {

namespace {

// The GSM 7-bit default alphabet by position (3GPP TS 23.038, 6.2.1); 0x1B, the escape to the
// extension table, is no character of its own.
constexpr std::array<char32_t, 128> kGsmDefault = {
    U'@', U'£',  U'$', U'¥', U'è', U'é', U'ù', U'ì', U'ò', U'Ç', U'\n', U'Ø', U'ø', U'\r', U'Å', U'å', U'Δ', U'_', U'Φ',
    U'Γ', U'Λ',  U'Ω', U'Π', U'Ψ', U'Σ', U'Θ', U'Ξ', 0,    U'Æ', U'æ',  U'ß', U'É', U' ',  U'!', U'"', U'#', U'¤', U'%',
    U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/', U'0',  U'1', U'2', U'3',  U'4', U'5', U'6', U'7', U'8',
    U'9', U':',  U';', U'<', U'=', U'>', U'?', U'¡', U'A', U'B', U'C',  U'D', U'E', U'F',  U'G', U'H', U'I', U'J', U'K',
    U'L', U'M',  U'N', U'O', U'P', U'Q', U'R', U'S', U'T', U'U', U'V',  U'W', U'X', U'Y',  U'Z', U'Ä', U'Ö', U'Ñ', U'Ü',
    U'§', U'¿',  U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i',  U'j', U'k', U'l',  U'm', U'n', U'o', U'p', U'q',
    U'r', U's',  U't', U'u', U'v', U'w', U'x', U'y', U'z', U'ä', U'ö',  U'ñ', U'ü', U'à',
};

// The characters of the basic extension table (6.2.1.1): form feed and ^ { } \ [ ~ ] | €.
constexpr std::array<char32_t, 10> kGsmExtension = {U'\f', U'^', U'{', U'}', U'\\', U'[', U'~', U']', U'|', U'€'};

}  // namespace

int gsmSeptets(char32_t c) {
  // The default table holds 0 in the place of the escape code, so without this test U+0000 would
  // match it and count as one septet.
  if (c == 0) return 0;
  for (char32_t g : kGsmDefault)
    if (g == c) return 1;
  for (char32_t g : kGsmExtension)
    if (g == c) return 2;
  return 0;
}

int countSmsSegments(const QString& text) {
  if (text.isEmpty()) return 0;
  qsizetype septets = 0;
  // Reads whole code points, so a surrogate pair is looked up as one character.
  for (char32_t c : QStringView(text).toUcs4()) {
    const int n = gsmSeptets(c);
    if (n == 0) {
      // Here the length is in UTF-16 units, so an emoji outside the BMP counts two. The division
      // rounds up: 70 units give 1, 71 give 137 / 67 = 2, and 135 give 201 / 67 = 3.
      const qsizetype units = text.size();
      return units <= 70 ? 1 : int((units + 66) / 67);
    }
    septets += n;
  }
  // Rounds up as well: 161 septets give 313 / 153 = 2, and 307 give 459 / 153 = 3.
  return septets <= 160 ? 1 : int((septets + 152) / 153);
}

std::optional<CounterText> smsCounterText(qsizetype codePoints) {
  if (codePoints < kSmsCounterFrom) return std::nullopt;
  return CounterText{QStringLiteral("app.sms.counter"), codePoints, 1600};
}

QList<SmsInfoPart> smsInfoLine(const QString& body) {
  QList<SmsInfoPart> parts;
  const int segments = countSmsSegments(body);
  if (segments > 1) parts.append({QStringLiteral("app.convo.sms_segments"), segments, 0});
  if (const std::optional<CounterText> c = smsCounterText(codePointCount(body)))
    parts.append({c->key, c->count, c->max});
  return parts;
}

}  // namespace tarn::inbox
