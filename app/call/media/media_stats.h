#pragma once
// MediaStats: one sample of a call's media path, read from the engine's statistics report of
// the current peer connection. Numbers sent as text are parsed; unparsable ones count as missing.

#include "app/platform/media/rtc_types.h"
#include "app/sip/quality/call_quality.h"

#include <QtCore/QString>

#include <optional>

namespace tarn::call {

struct MediaStats {
  qint64 packetsSent = 0;
  qint64 packetsReceived = 0;
  qint64 packetsLost = 0;
  std::optional<double> jitter;  // seconds
  std::optional<double> audioLevel;
  std::optional<QString> codec;
  std::optional<QString> iceState;
  std::optional<QString> dtlsState;
  qint64 remotePacketsLost = 0;
  std::optional<double> roundTripTime;  // seconds
  std::optional<qint64> remotePacketsReceived;
  std::optional<qint64> requestsSent;
  std::optional<qint64> responsesReceived;
  std::optional<QString> selectedPairId;
  std::optional<qint64> framesReceived;
  std::optional<qint64> framesDecoded;
  std::optional<qint64> videoPacketsReceived;
  std::optional<qint64> framesSent;
  std::optional<qint64> frameWidth;
  std::optional<qint64> frameHeight;
  std::optional<double> framesPerSecond;
  std::optional<qint64> pliCount;
  std::optional<qint64> nackCount;

  // iceConnectionState: the peer connection's own state, used when no transport entry has one
  // (e.g. "RTCIceConnectionState.connected" or "connected").
  static MediaStats fromReport(const platform::media::StatsReport& report,
                               const std::optional<QString>& iceConnectionState = std::nullopt);
  // The fields the quality grading and media health read.
  sip::MediaStats toQualitySample() const;
  QString toString() const;
  bool operator==(const MediaStats&) const = default;
};

// Level of the first audio media-source entry with a usable audioLevel, clamped to 0..1.
std::optional<double> localAudioLevel(const platform::media::StatsReport& report);

// A report value as a number: numbers as they are, text parsed; none otherwise.
std::optional<double> numberOf(const QVariant& v);

}  // namespace tarn::call
