#pragma once
// Which call-progress tone sounds for a phone state, and what each tone sounds like. The tones
// are synthesised from the cadence table below (one period, looped by the player when the tone
// repeats), so the asset paths name table entries, not files on disk.

#include "app/call/media/call_info.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::call {

using types::CallTone;
using types::ToneRegion;

// From a locale tag ("de-DE", "es_MX", "en"): by country when there is one, else by language.
ToneRegion toneRegionForLocale(const QString& localeTag);
// The region of the system's locale.
ToneRegion systemToneRegion();

QString toneAssetPath(ToneRegion region, CallTone tone);  // "tones/eu/busy.wav"
QString ringtoneAssetPath(ToneRegion region);             // "tones/eu/ring.wav"
bool toneLoops(CallTone tone);

// The tone the live calls ask for (waiting, ringback or none).
std::optional<CallTone> liveToneFor(const QList<CallInfo>& calls);
// The tone for a call that has just ended.
std::optional<CallTone> endToneFor(const CallInfo& call);
// The ringtone sounds while a call rings in and no other call is under way (another call in
// progress gets the waiting tone instead).
bool ringtoneWanted(const QList<CallInfo>& calls);

// One stretch of a cadence: the frequencies sounding together (none: silence).
struct ToneSegment {
  int ms = 0;
  QList<double> hz;
  bool operator==(const ToneSegment&) const = default;
};

inline constexpr int kToneSampleRate = 48000;

// A keypad key's local tone: both frequencies together for `ms` ("tones/key/697+1209/120").
QString keypadToneAsset(int lowHz, int highHz, int ms);

// The cadence of an asset path (the table's, or a keypad tone's); empty for any other path.
QList<ToneSegment> toneCadence(const QString& assetPath);
// One period of the cadence as 48 kHz mono S16LE samples.
QByteArray synthesiseCadence(const QList<ToneSegment>& cadence);

}  // namespace tarn::call
