#pragma once
// The rules of a voice message's player: the bars drawn for its waveform at a given width, its
// time text and the speed text. Threading: any.

#include <QtCore/QList>
#include <QtCore/QString>

namespace tarn::chat {

inline constexpr int kMinVoiceBars = 12;
inline constexpr int kMaxVoiceBars = 48;

// The number of bars a waveform `width` wide holds: one per 5 px, from 12 to 48.
int voiceBarCount(double width);
// The bars resampled to `count`: each the peak of its bucket of the source (a shorter source
// repeats its bars); no bars give the placeholder pattern 40, 52, 64, 46, 58, …
QList<int> resampleBars(const QList<int>& bars, int count);
// "m:ss", rounded to the nearest second; below zero counts as zero.
QString formatPlayerTime(qint64 ms);
// "1×", "1.5×", "1.25×": the speed in its shortest decimal form.
QString speedLabel(double speed);
// Where a press at `x` of a waveform `width` wide seeks to (0..1); from the right in a
// right-to-left layout.
double voiceSeekFraction(double x, double width, bool rightToLeft);

}  // namespace tarn::chat
