#include "app/sip/quality/call_quality.h"

#include <algorithm>
#include <cmath>

namespace tarn::sip {

using types::CallQuality;
using types::MediaWeakSide;

const QualityThresholds QualityThresholds::defaults{};

namespace {
constexpr qint64 kMinLossPackets = 20;
}

std::optional<double> lossFraction(qint64 received, qint64 lost, qint64 sent, qint64 remoteLost) {
  std::optional<double> inbound;
  if (received + lost >= kMinLossPackets) inbound = static_cast<double>(lost) / static_cast<double>(received + lost);
  if (sent + remoteLost < kMinLossPackets) return inbound;
  const double outbound = static_cast<double>(remoteLost) / static_cast<double>(sent + remoteLost);
  return inbound ? std::max(*inbound, outbound) : outbound;
}

CallQuality gradeCallQuality(std::optional<double> jitter, qint64 lost, qint64 received, std::optional<double> rtt,
                             qint64 sent, qint64 remoteLost, const QualityThresholds& t) {
  const std::optional<double> loss = lossFraction(received, lost, sent, remoteLost);
  if (!loss && !jitter && !rtt) return CallQuality::unknown;
  const double l = loss.value_or(0), j = jitter.value_or(0), r = rtt.value_or(0);
  if (l >= t.lossPoor || j >= t.jitterPoor || r >= t.rttPoor) return CallQuality::poor;
  if (l >= t.lossWarn || j >= t.jitterWarn || r >= t.rttWarn) return CallQuality::fair;
  return CallQuality::good;
}

double estimateMos(std::optional<double> jitter, std::optional<double> rtt, double loss) {
  const double d = (rtt.value_or(0) / 2 + 2 * jitter.value_or(0)) * 1000 + 20;
  double id = 0.024 * d;
  if (d > 177.3) id += 0.11 * (d - 177.3);
  const double e = std::clamp(loss, 0.0, 1.0);
  const double ie = 30 * std::log(1 + 15 * e);
  const double r = std::clamp(93.2 - id - ie, 0.0, 100.0);
  return std::clamp(1 + 0.035 * r + 0.000007 * r * (r - 60) * (100 - r), 1.0, 4.5);
}

QString MediaHealth::toString() const {
  auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("MediaHealth(stalled=") + flag(stalled) + QStringLiteral(" weak=") + types::memberName(weak) +
         QStringLiteral(" restart=") + flag(restart) + QStringLiteral(" refresh=") + flag(refresh) +
         QStringLiteral(" path=") + flag(path) + u')';
}

void MediaHealthMonitor::reset() {
  previous_.reset();
  stallSince_.reset();
  restartRequested_ = false;
  refreshRequested_ = false;
}

MediaHealth MediaHealthMonitor::evaluate(qint64 now, const MediaStats& sample, bool reset) {
  const std::optional<MediaStats> prev = previous_;
  previous_ = sample;
  if (reset || !prev || sample.audioPacketsReceived < prev->audioPacketsReceived ||
      sample.audioPacketsSent < prev->audioPacketsSent) {
    lastInbound_ = lastOutbound_ = lastRemote_ = lastConsent_ = now;
    requestsAtConsent_ = sample.stunRequestsSent;
    stallSince_.reset();
    restartRequested_ = refreshRequested_ = false;
    MediaHealth baseline;
    baseline.baseline = true;
    return baseline;
  }
  const bool sending = sample.audioPacketsSent > prev->audioPacketsSent;
  if (sample.audioPacketsReceived > prev->audioPacketsReceived) lastInbound_ = now;
  if (sending) lastOutbound_ = now;
  if (!sample.remotePacketsReceived || !prev->remotePacketsReceived ||
      *sample.remotePacketsReceived > *prev->remotePacketsReceived || !sending)
    lastRemote_ = now;
  if (!sample.stunResponsesReceived || !prev->stunResponsesReceived ||
      *sample.stunResponsesReceived > *prev->stunResponsesReceived) {
    lastConsent_ = now;
    requestsAtConsent_ = sample.stunRequestsSent;
  }
  const bool consentStalled =
      sample.stunRequestsSent.value_or(0) - requestsAtConsent_.value_or(0) >= limits_.consentMinUnanswered &&
      now - lastConsent_ >= limits_.consentStallMs;
  const bool remoteStalled = now - lastRemote_ >= limits_.stallMs;
  const bool outboundStalled = now - lastOutbound_ >= limits_.stallMs;
  const bool opus = sample.inboundAudioCodec.value_or(QStringLiteral("audio/opus")).toLower().contains(u"opus");
  const bool inboundSilent =
      now - lastInbound_ >= (opus ? limits_.inboundSilenceOpusMs : limits_.inboundSilenceOtherMs);
  const bool ownSideStalled = consentStalled || remoteStalled || outboundStalled;
  const bool stalled = ownSideStalled || inboundSilent;

  MediaHealth verdict;
  verdict.path = prev->selectedPairId && sample.selectedPairId && *prev->selectedPairId != *sample.selectedPairId;
  if (!stalled) {
    stallSince_.reset();
    restartRequested_ = refreshRequested_ = false;
    return verdict;
  }
  verdict.stalled = true;
  if (ownSideStalled)
    verdict.weak = MediaWeakSide::local;
  else if (!sample.stunResponsesReceived || now - lastConsent_ >= limits_.consentStallMs)
    verdict.weak = MediaWeakSide::unknown;
  else
    verdict.weak = MediaWeakSide::remote;
  const bool ours = ownSideStalled || verdict.weak == MediaWeakSide::unknown;
  if (ours) {
    if (!stallSince_) stallSince_ = now;
  } else {
    stallSince_.reset();
  }
  verdict.restart = ours && !restartRequested_ && stallSince_ && now - *stallSince_ >= limits_.restartDelayMs &&
                    (consentStalled || remoteStalled || inboundSilent);
  if (verdict.restart) restartRequested_ = true;
  verdict.refresh = outboundStalled && !refreshRequested_;
  if (verdict.refresh) refreshRequested_ = true;
  return verdict;
}

}  // namespace tarn::sip
