#pragma once
// The part of a video to send, before it is sent: a range (microseconds) of at least 1 s, or
// the whole video when it is shorter; handles that stop 1 s short of each other; the line under
// the trim bar (the length and estimated size, or the longest length that still fits the
// server's limit); and the name a cut video is sent under.

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace tarn::chat::media {

struct TrimRange {
  qint64 start = 0;
  qint64 end = 0;
  qint64 total = 0;
  static TrimRange whole(qint64 total) { return {0, total, total}; }
  qint64 minimumSpan() const;
  TrimRange withStart(qint64 start) const;
  TrimRange withEnd(qint64 end) const;
  // Covers the whole video: sent as it is.
  bool isWhole() const { return start == 0 && end == total; }
  bool operator==(const TrimRange&) const = default;
};

struct TrimSummary {
  bool tooLarge = false;
  qint64 lengthMs = 0;  // the range's length, or the longest that fits when too large
  qint64 estimatedBytes = 0;
  bool operator==(const TrimSummary&) const = default;
};
// `limitBytes`: the server's largest video.
TrimSummary trimSummary(qint64 sizeBytes, const TrimRange& range, qint64 limitBytes);

// The name without its extension (when its last "." is not its first character), then ".mp4".
QString trimmedVideoName(const QString& name);

}  // namespace tarn::chat::media
