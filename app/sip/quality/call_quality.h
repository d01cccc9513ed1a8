#pragma once
// Call quality and media health: pure judgements over consecutive statistics samples of a
// call's media session. The call samples every 5 s for the grade and every 1 s for health.

#include <QtCore/QString>

#include <optional>

#include "app/types/enums/platform_call_enums.h"

namespace tarn::sip {

struct QualityThresholds {
  double lossPoor = 0.08;
  double lossWarn = 0.02;
  double jitterPoor = 0.06;  // seconds
  double jitterWarn = 0.03;
  double rttPoor = 0.4;  // seconds
  double rttWarn = 0.2;
  int minPackets = 20;

  static const QualityThresholds defaults;
  bool operator==(const QualityThresholds&) const = default;
};

// The fields of a statistics sample that the judgements read.
struct MediaStats {
  qint64 audioPacketsSent = 0;
  qint64 audioPacketsReceived = 0;
  qint64 audioPacketsLost = 0;
  std::optional<double> audioJitter;  // seconds
  qint64 remotePacketsLost = 0;
  std::optional<qint64> remotePacketsReceived;
  std::optional<double> roundTripTime;       // seconds, selected candidate pair
  std::optional<QString> inboundAudioCodec;  // MIME type
  std::optional<QString> selectedPairId;
  std::optional<qint64> stunRequestsSent;
  std::optional<qint64> stunResponsesReceived;
};

std::optional<double> lossFraction(qint64 received, qint64 lost, qint64 sent, qint64 remoteLost);
types::CallQuality gradeCallQuality(std::optional<double> jitter, qint64 lost, qint64 received,
                                    std::optional<double> rtt, qint64 sent, qint64 remoteLost,
                                    const QualityThresholds& thresholds);
// Simplified E-model: MOS in [1, 4.5].
double estimateMos(std::optional<double> jitter, std::optional<double> rtt, double loss);

struct MediaHealth {
  bool baseline = false;
  bool stalled = false;
  types::MediaWeakSide weak = types::MediaWeakSide::unknown;
  bool restart = false;
  bool refresh = false;
  bool path = false;

  QString toString() const;
  bool operator==(const MediaHealth&) const = default;
};

struct MediaHealthLimits {
  qint64 inboundSilenceOpusMs = 2500;
  qint64 inboundSilenceOtherMs = 8000;
  qint64 stallMs = 3000;  // outbound and remote-receive
  qint64 consentStallMs = 4000;
  qint64 consentMinUnanswered = 2;
  qint64 restartDelayMs = 3000;
};

// One per call. Times are milliseconds on any monotonic clock the caller uses.
class MediaHealthMonitor {
 public:
  explicit MediaHealthMonitor(MediaHealthLimits limits = {}) : limits_(limits) {}
  MediaHealth evaluate(qint64 nowMs, const MediaStats& sample, bool reset);
  void reset();

 private:
  MediaHealthLimits limits_;
  std::optional<MediaStats> previous_;
  qint64 lastInbound_ = 0;
  qint64 lastOutbound_ = 0;
  qint64 lastRemote_ = 0;
  qint64 lastConsent_ = 0;
  std::optional<qint64> requestsAtConsent_;
  std::optional<qint64> stallSince_;
  bool restartRequested_ = false;
  bool refreshRequested_ = false;
};

}  // namespace tarn::sip
