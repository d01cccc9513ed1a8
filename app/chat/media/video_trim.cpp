/*
 * Works out how far a trim handle may move, what a cut will roughly weigh and what it is called,
 * without any shared state. Ranges are in microseconds, the summary's length in milliseconds.
 */
#include "app/chat/media/video_trim.h"

#include <algorithm>
#include <cmath>

namespace tarn::chat::media {
namespace {

constexpr qint64 kSecond = 1'000'000;

}  // namespace

qint64 TrimRange::minimumSpan() const { return std::min(kSecond, total); }

// With the end at 5 s, a start dragged to 4.6 s stops at 4 s.
TrimRange TrimRange::withStart(qint64 to) const {
  TrimRange r = *this;
  r.start = std::clamp<qint64>(std::min(to, end - minimumSpan()), 0, total);
  r.end = std::clamp<qint64>(end, 0, total);
  return r;
}

TrimRange TrimRange::withEnd(qint64 to) const {
  TrimRange r = *this;
  r.end = std::clamp<qint64>(std::max(to, start + minimumSpan()), 0, total);
  r.start = std::clamp<qint64>(start, 0, total);
  return r;
}

// Assumes an even bit rate: 30 s of a 60 s, 100 MB video counts as 50 MB. Under a 25 MB limit that
// is too large, and lengthMs becomes 15000.
TrimSummary trimSummary(qint64 sizeBytes, const TrimRange& range, qint64 limitBytes) {
  TrimSummary s;
  s.estimatedBytes = range.total <= 0
                         ? sizeBytes
                         : std::llround(double(sizeBytes) * double(range.end - range.start) / double(range.total));
  s.tooLarge = s.estimatedBytes > limitBytes;
  if (s.tooLarge) {
    const qint64 fits =
        sizeBytes <= 0 ? range.total : qint64(std::floor(double(limitBytes) * double(range.total) / double(sizeBytes)));
    s.lengthMs = std::clamp<qint64>(fits, 0, range.total) / 1000;
  } else {
    s.lengthMs = (range.end - range.start) / 1000;
  }
  return s;
}

QString trimmedVideoName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".mp4");
}

}  // namespace tarn::chat::media
