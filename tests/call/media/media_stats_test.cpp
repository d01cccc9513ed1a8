/*
 * Checks how a list of WebRTC stats entries is reduced to one flat MediaStats value. Reports are
 * written by hand through entry() and given to MediaStats::fromReport, and the tests then compare
 * the resulting fields, the text of toString or the quality sample derived from it. Between them
 * they cover links from one entry to another by id, sums over several streams, a connection state
 * used in place of a transport, numbers that arrive as text and a selected pair that the report
 * does not hold. The tests share no state and can run in any order.
 */
#include "app/call/media/media_stats.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarn::call;
using tarn::platform::media::StatsEntry;
using tarn::platform::media::StatsReport;

namespace {
// Takes the type before the id, while StatsEntry is filled with the id first. Both are plain
// strings, so swapped arguments still compile and give entries that no type or id lookup finds.
StatsEntry entry(const char* type, const char* id, QVariantMap values) {
  return StatsEntry{QString::fromUtf8(id), QString::fromUtf8(type), 0, std::move(values)};
}
}  // namespace

// Two values are reached through ids: codecId "c1" leads to the codec entry, and
// selectedCandidatePairId "p1" leads to the candidate pair with the round trip time and the
// request counts.
TEST(MediaStats, AudioEntriesTransportAndSelectedPair) {
  const StatsReport report{
      entry("outbound-rtp", "o1", {{"kind", "audio"}, {"packetsSent", 120}}),
      entry("inbound-rtp", "i1",
            {{"kind", "audio"}, {"packetsReceived", 100}, {"packetsLost", 3}, {"jitter", 0.004}, {"codecId", "c1"}}),
      entry("codec", "c1", {{"mimeType", "audio/opus"}}),
      entry("remote-inbound-rtp", "r1", {{"mediaType", "audio"}, {"packetsLost", 2}, {"packetsReceived", 118}}),
      entry("candidate-pair", "p1",
            {{"nominated", true},
             {"state", "succeeded"},
             {"currentRoundTripTime", 0.012},
             {"requestsSent", 7},
             {"responsesReceived", 6}}),
      entry("transport", "t1",
            {{"iceState", "connected"}, {"dtlsState", "connected"}, {"selectedCandidatePairId", "p1"}}),
      entry("media-source", "m1", {{"kind", "audio"}, {"audioLevel", 0.25}}),
  };
  const MediaStats s = MediaStats::fromReport(report);
  EXPECT_EQ(s.packetsSent, 120);
  EXPECT_EQ(s.packetsReceived, 100);
  EXPECT_EQ(s.packetsLost, 3);
  EXPECT_EQ(s.jitter, 0.004);
  EXPECT_EQ(s.codec, QStringLiteral("audio/opus"));
  // r1 names its kind under mediaType instead of kind, and its counters must still be taken as
  // audio.
  EXPECT_EQ(s.remotePacketsLost, 2);
  EXPECT_EQ(s.remotePacketsReceived, 118);
  EXPECT_EQ(s.roundTripTime, 0.012);
  EXPECT_EQ(s.selectedPairId, QStringLiteral("p1"));
  EXPECT_EQ(s.requestsSent, 7);
  EXPECT_EQ(s.responsesReceived, 6);
  EXPECT_EQ(s.audioLevel, 0.25);
  EXPECT_EQ(s.iceState, QStringLiteral("connected"));
  // Without a video entry the frame fields stay empty instead of 0, so a reader can tell no video
  // from video with nothing decoded yet.
  EXPECT_FALSE(s.framesDecoded.has_value());
  // The whole text is compared, so this also holds that no video part is printed for an audio
  // call.
  EXPECT_EQ(s.toString(),
            QStringLiteral("MediaStats(sent=120 recv=100 lost=3 codec=audio/opus ice=connected dtls=connected)"));
  const auto q = s.toQualitySample();
  // The sample has its own field names: packetsSent becomes audioPacketsSent and the pair's
  // requestsSent becomes stunRequestsSent.
  EXPECT_EQ(q.audioPacketsSent, 120);
  EXPECT_EQ(q.stunRequestsSent, 7);
}

// Counters can be added over streams, but jitter and codec cannot, so those two come from one
// inbound stream: i1 with 380 packets, not i2 with 3.
TEST(MediaStats, SeveralAudioStreamsAddUpAndTheBusiestGivesJitterAndCodec) {
  // A second audio stream that carried a few packets must not hide the call's own counters.
  const StatsReport report{
      entry("outbound-rtp", "o1", {{"kind", "audio"}, {"packetsSent", 400}}),
      entry("outbound-rtp", "o2", {{"kind", "audio"}, {"packetsSent", 2}}),
      entry("outbound-rtp", "v1", {{"kind", "video"}, {"packetsSent", 900}}),
      entry("inbound-rtp", "i1",
            {{"kind", "audio"}, {"packetsReceived", 380}, {"packetsLost", 4}, {"jitter", 0.01}, {"codecId", "c1"}}),
      entry("inbound-rtp", "i2",
            {{"kind", "audio"}, {"packetsReceived", 3}, {"packetsLost", 1}, {"jitter", 0.2}, {"codecId", "c2"}}),
      entry("codec", "c1", {{"mimeType", "audio/opus"}}),
      entry("codec", "c2", {{"mimeType", "audio/PCMU"}}),
      entry("remote-inbound-rtp", "r1", {{"kind", "audio"}, {"packetsLost", 5}, {"packetsReceived", 390}}),
      entry("remote-inbound-rtp", "r2", {{"kind", "audio"}, {"packetsLost", 0}}),
  };
  const MediaStats s = MediaStats::fromReport(report);
  // 400 + 2 from the two audio streams; the 900 packets of the video stream stay out of the audio
  // count.
  EXPECT_EQ(s.packetsSent, 402);
  EXPECT_EQ(s.packetsReceived, 383);
  EXPECT_EQ(s.packetsLost, 5);
  EXPECT_EQ(s.jitter, 0.01);
  EXPECT_EQ(s.codec, QStringLiteral("audio/opus"));
  EXPECT_EQ(s.remotePacketsLost, 5);
  // r2 carries no packetsReceived, which adds nothing and leaves the 390 of r1 standing.
  EXPECT_EQ(s.remotePacketsReceived, 390);
}

TEST(MediaStats, WithoutTransportTheConnectionStateIsUsed) {
  // The report is empty, so the state given as the second argument is used, cut down to the part
  // after the dot.
  const MediaStats s = MediaStats::fromReport({}, QStringLiteral("RTCIceConnectionState.connected"));
  EXPECT_EQ(s.iceState, QStringLiteral("connected"));
  EXPECT_FALSE(s.dtlsState.has_value());
  // Audio counters start at 0 when nothing was reported, unlike the codec and the DTLS state,
  // which stay empty and print as null.
  EXPECT_EQ(s.packetsSent, 0);
  EXPECT_EQ(s.remotePacketsLost, 0);
  EXPECT_EQ(s.toString(), QStringLiteral("MediaStats(sent=0 recv=0 lost=0 codec=null ice=connected dtls=null)"));
}

// Frames and packets are added over both inbound streams, while a size or a frame rate has no
// useful sum and is taken from the later entry, v2.
TEST(MediaStats, ConferenceVideoSumsFramesAndKeepsTheLastSize) {
  const StatsReport report{
      entry("inbound-rtp", "v1",
            {{"kind", "video"},
             {"framesReceived", 10},
             {"framesDecoded", 9},
             {"packetsReceived", 50},
             {"frameWidth", 640},
             {"frameHeight", 360},
             {"framesPerSecond", 15.0},
             {"pliCount", 1}}),
      entry("inbound-rtp", "v2",
            {{"kind", "video"},
             {"framesReceived", 20},
             {"framesDecoded", 19},
             {"packetsReceived", 70},
             {"frameWidth", 1280},
             {"frameHeight", 720},
             {"framesPerSecond", 30.0},
             {"nackCount", 4}}),
      entry("outbound-rtp", "vo", {{"kind", "video"}, {"framesEncoded", 33}}),
  };
  const MediaStats s = MediaStats::fromReport(report);
  // 10 + 20 received; likewise 9 + 19 = 28 decoded and 50 + 70 = 120 packets.
  EXPECT_EQ(s.framesReceived, 30);
  EXPECT_EQ(s.framesDecoded, 28);
  EXPECT_EQ(s.videoPacketsReceived, 120);
  EXPECT_EQ(s.frameWidth, 1280);
  EXPECT_EQ(s.frameHeight, 720);
  EXPECT_EQ(s.framesPerSecond, 30.0);
  // Only v1 reports pliCount and only v2 nackCount; a counter missing from one stream must not
  // clear the value of the other.
  EXPECT_EQ(s.pliCount, 1);
  EXPECT_EQ(s.nackCount, 4);
  // The sent frames are read from framesEncoded of the outbound entry.
  EXPECT_EQ(s.framesSent, 33);
  EXPECT_TRUE(s.toString().contains(
      QStringLiteral(" video: pkts=120 recv=30 decoded=28 sent=33 1280x720 fps=30 pli=1 nack=4")));
}

TEST(MediaStats, NumbersAsTextAreParsedAndOthersMissing) {
  const StatsReport report{
      entry("inbound-rtp", "i", {{"kind", "audio"}, {"packetsReceived", "12"}, {"jitter", "n/a"}}),
      entry("media-source", "m0", {{"kind", "audio"}, {"audioLevel", std::nan("")}}),
      entry("media-source", "m1", {{"kind", "audio"}, {"audioLevel", "1.7"}}),
  };
  const MediaStats s = MediaStats::fromReport(report);
  EXPECT_EQ(s.packetsReceived, 12);
  // Text that is no number leaves the field empty; a 0 here would read as a perfect connection.
  EXPECT_FALSE(s.jitter.has_value());
  EXPECT_EQ(s.audioLevel, 1.0);  // the NaN entry is skipped, 1.7 clamped
  // No media source at all gives no level, which differs from a source that is silent.
  EXPECT_FALSE(localAudioLevel({}).has_value());
}

TEST(MediaStats, SelectedPairMustExistInTheReport) {
  const StatsReport report{
      entry("transport", "t", {{"selectedCandidatePairId", "gone"}}),
      entry("candidate-pair", "p", {{"nominated", true}, {"state", "in-progress"}, {"currentRoundTripTime", 0.3}}),
  };
  const MediaStats s = MediaStats::fromReport(report);
  // The transport names "gone", and no entry has that id, so the name is dropped instead of being
  // passed on as a pair nobody can look up.
  EXPECT_FALSE(s.selectedPairId.has_value());
  EXPECT_FALSE(s.roundTripTime.has_value());  // not succeeded
}
