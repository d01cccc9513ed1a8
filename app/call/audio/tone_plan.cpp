/*
 * Turns calls into tones and tones into samples. liveToneFor, endToneFor and ringtoneWanted judge
 * the calls; a region and a tone then make a path, toneCadence looks it up and synthesiseCadence
 * renders the segments as PCM. The path is the key between these steps, so one that differs from
 * the table's spelling gives an empty cadence, which TonePlayer treats as no tone. Apart from
 * constants built on first use, nothing is kept between calls.
 */
#include "app/call/audio/tone_plan.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QtEndian>

#include <cmath>

namespace tarn::call {

namespace {

// The comparison is case-sensitive, so the caller passes the code in upper case.
bool isNorthAmericanCountry(const QString& country) {
  static const QStringList na = {QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("MX"), QStringLiteral("PR"),
                                 QStringLiteral("GU"), QStringLiteral("VI"), QStringLiteral("DO")};
  return na.contains(country);
}

bool anyIn(const QList<CallInfo>& calls, std::initializer_list<CallState> states) {
  for (const CallInfo& c : calls)
    for (CallState s : states)
      if (c.state == s) return true;
  return false;
}

}  // namespace

ToneRegion toneRegionForLocale(const QString& localeTag) {
  const QStringList parts = QString(localeTag).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'));
  const QString language = parts.value(0).toLower();
  // The country is the first two-letter (or three-digit) part after the language; a script
  // ("zh-Hant-TW") comes before it.
  QString country;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString& p = parts[i];
    // front() is reached only for a part of three characters, so the empty part of a tag such as
    // "en-" does no harm.
    if (p.size() == 2 || (p.size() == 3 && p.front().isDigit())) {
      country = p.toUpper();
      break;
    }
  }
  // A country settles it whatever the language: "en-GB" gives eu although "en" alone gives na.
  if (!country.isEmpty()) return isNorthAmericanCountry(country) ? ToneRegion::na : ToneRegion::eu;
  return language == QLatin1String("en") || language == QLatin1String("es") ? ToneRegion::na : ToneRegion::eu;
}

ToneRegion systemToneRegion() { return toneRegionForLocale(QLocale::system().name()); }

QString toneAssetPath(ToneRegion region, CallTone tone) {
  return QStringLiteral("tones/") + types::memberName(region) + QLatin1Char('/') + types::memberName(tone) +
         QStringLiteral(".wav");
}

QString ringtoneAssetPath(ToneRegion region) {
  return QStringLiteral("tones/") + types::memberName(region) + QStringLiteral("/ring.wav");
}

// Waiting and ended play a single period. Busy and congestion loop although they are end tones, so
// they sound until the player is stopped.
bool toneLoops(CallTone tone) {
  return tone == CallTone::ringback || tone == CallTone::busy || tone == CallTone::congestion;
}

// Waiting comes first: one call under way while another rings in. Ringback needs an outgoing
// ringing call without early media, since early media already brings sound from the far end. An
// active call suppresses ringback; a held one does not.
std::optional<CallTone> liveToneFor(const QList<CallInfo>& calls) {
  if (anyIn(calls, {CallState::active, CallState::held, CallState::connecting}) && anyIn(calls, {CallState::incoming}))
    return CallTone::waiting;
  bool ringingOut = false;
  for (const CallInfo& c : calls)
    if (c.direction == CallDirection::outgoing && c.state == CallState::ringing && !c.earlyMedia) ringingOut = true;
  if (ringingOut && !anyIn(calls, {CallState::active})) return CallTone::ringback;
  return std::nullopt;
}

// For an outgoing call the SIP code decides before the end reason: 486 gives busy, 404 congestion,
// 487 nothing. A code below 400 falls through, so an answered call with code 200 that the other
// side hangs up still gets the ended tone.
std::optional<CallTone> endToneFor(const CallInfo& call) {
  const bool outgoing = call.direction == CallDirection::outgoing;
  if (outgoing && call.sipCode) {
    const int code = *call.sipCode;
    if (code == 408 || code == 487) return std::nullopt;
    // Has to come before the general test for 400 and above, which would make these congestion.
    if (code == 486 || code == 600 || code == 603) return CallTone::busy;
    if (code >= 400) return CallTone::congestion;
  }
  const auto reason = call.endReason;
  if (reason == CallEndReason::busy || reason == CallEndReason::declined) return CallTone::busy;
  const bool connected = call.connectedAt.has_value();
  if ((reason == CallEndReason::notFound || reason == CallEndReason::forbidden || reason == CallEndReason::failed ||
       reason == CallEndReason::serverUnreachable) &&
      outgoing && !connected)
    return CallTone::congestion;
  if ((reason == CallEndReason::remoteHangup || reason == CallEndReason::networkLost) && connected)
    return CallTone::ended;
  return std::nullopt;
}

bool ringtoneWanted(const QList<CallInfo>& calls) {
  bool ringingIn = false;
  for (const CallInfo& c : calls) {
    // Tested before isCallLive, so a second call ringing in does not count as a call under way and
    // silence the ringtone.
    if (c.direction == CallDirection::incoming && c.state == CallState::incoming)
      ringingIn = true;
    else if (isCallLive(c))
      return false;
  }
  return ringingIn;
}

// keypadToneCadence parses this path back, so the two shapes must change together. Values outside
// its limits make a path without a cadence.
QString keypadToneAsset(int lowHz, int highHz, int ms) {
  return QStringLiteral("tones/key/%1+%2/%3").arg(lowHz).arg(highHz).arg(ms);
}

namespace {

// Audible frequencies and at most 5 s, so a bad path never asks for a huge buffer.
QList<ToneSegment> keypadToneCadence(const QString& assetPath) {
  // At most four digits are captured, so toInt cannot overflow.
  static const QRegularExpression shape(QStringLiteral("^tones/key/([0-9]{2,4})\\+([0-9]{2,4})/([0-9]{1,4})$"));
  const QRegularExpressionMatch m = shape.match(assetPath);
  if (!m.hasMatch()) return {};
  const int low = m.captured(1).toInt(), high = m.captured(2).toInt(), ms = m.captured(3).toInt();
  const auto audible = [](int hz) { return hz >= 100 && hz <= 4000; };
  if (!audible(low) || !audible(high) || ms < 1 || ms > 5000) return {};
  return {ToneSegment{ms, {double(low), double(high)}}};
}

}  // namespace

QList<ToneSegment> toneCadence(const QString& assetPath) {
  // The usual national signals: North America (precise tone plan) and the CEPT 425 Hz plan.
  using S = ToneSegment;
  // The silence at the end of a looping entry is part of its period: without it, busy would run
  // its 500 ms bursts together. Waiting and ended, which play once, end on sound.
  static const QHash<QString, QList<ToneSegment>> table = {
      {QStringLiteral("tones/na/ringback.wav"), {S{2000, {440, 480}}, S{4000, {}}}},
      {QStringLiteral("tones/na/busy.wav"), {S{500, {480, 620}}, S{500, {}}}},
      {QStringLiteral("tones/na/congestion.wav"), {S{250, {480, 620}}, S{250, {}}}},
      {QStringLiteral("tones/na/waiting.wav"), {S{300, {440}}}},
      {QStringLiteral("tones/na/ended.wav"), {S{200, {620}}, S{200, {}}, S{200, {620}}, S{200, {}}, S{200, {620}}}},
      {QStringLiteral("tones/na/ring.wav"), {S{1000, {1000, 1250}}, S{2000, {}}}},
      {QStringLiteral("tones/eu/ringback.wav"), {S{1000, {425}}, S{4000, {}}}},
      {QStringLiteral("tones/eu/busy.wav"), {S{500, {425}}, S{500, {}}}},
      {QStringLiteral("tones/eu/congestion.wav"), {S{250, {425}}, S{250, {}}}},
      {QStringLiteral("tones/eu/waiting.wav"), {S{200, {425}}, S{200, {}}, S{200, {425}}}},
      {QStringLiteral("tones/eu/ended.wav"), {S{200, {425}}, S{200, {}}, S{200, {425}}, S{200, {}}, S{200, {425}}}},
      {QStringLiteral("tones/eu/ring.wav"), {S{400, {660, 880}}, S{200, {}}, S{400, {660, 880}}, S{2000, {}}}},
  };
  if (const auto it = table.constFind(assetPath); it != table.cend()) return *it;
  return keypadToneCadence(assetPath);
}

// A segment of 120 ms gives 120 * 48000 / 1000 = 5760 samples, or 11520 bytes.
QByteArray synthesiseCadence(const QList<ToneSegment>& cadence) {
  qsizetype total = 0;
  for (const ToneSegment& s : cadence) total += qsizetype(s.ms) * kToneSampleRate / 1000;
  // The bytes start uninitialised, so the count in the loop below must round exactly as this total
  // does, or samples would be left unset or written past the end.
  QByteArray pcm(total * 2, Qt::Uninitialized);
  auto* out = reinterpret_cast<uchar*>(pcm.data());
  qsizetype n = 0;
  // About -12 dBFS for the sum, with 5 ms ramps so that segment edges do not click.
  constexpr double kPeak = 0.25 * 32767;
  // 48000 / 200 = 240 samples, which is 5 ms.
  const int ramp = kToneSampleRate / 200;
  for (const ToneSegment& s : cadence) {
    const qsizetype count = qsizetype(s.ms) * kToneSampleRate / 1000;
    for (qsizetype i = 0; i < count; ++i, ++n) {
      double v = 0;
      if (!s.hz.isEmpty()) {
        for (double hz : s.hz) v += std::sin(2 * M_PI * hz * double(i) / kToneSampleRate);
        // Dividing by the number of frequencies keeps a dual tone under the same peak as a single
        // one, well inside the 16-bit range.
        v = v / double(s.hz.size()) * kPeak;
        // Distance to the nearer end of the segment: sample 0 is silent, sample 120 has half the
        // level and sample 240 the full one. A segment under 10 ms never reaches full level.
        const qsizetype edge = std::min(i, count - 1 - i);
        if (edge < ramp) v *= double(edge) / ramp;
      }
      // Written as little-endian on any host, to match the S16LE caps that TonePlayer declares.
      qToLittleEndian<qint16>(qint16(std::lround(v)), out + 2 * n);
    }
  }
  return pcm;
}

}  // namespace tarn::call
