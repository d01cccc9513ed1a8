/*
 * Feeds literal session descriptions to the functions that rewrite or inspect SDP and compares
 * what comes back, often as whole strings, so payload order, attribute position and line ends are
 * all under test. One bundled offer serves the audio ranking, the video ranking and the full local
 * chain; the other tests build the smallest text that shows their rule. Rewriting functions return
 * new text, while the inspecting ones answer with flags, sets of mids or a map from mid to
 * participant.
 */
#include "app/sip/sdp/sdp_rewrite.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

using namespace tarn::sip;

namespace {

// Joins with CRLF and adds one more at the end, so the last line is terminated like the others.
// Tests that need LF, mixed ends or a missing final line end write their text out by hand.
QString crlf(std::initializer_list<const char*> lines) {
  QStringList l;
  for (const char* s : lines) l << QString::fromUtf8(s);
  return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// An offer as webrtcbin writes it: audio and video bundled, RTX for both video codecs.
const QString kWebrtcOffer = crlf({
    "v=0",
    "o=- 4611731400430051336 0 IN IP4 0.0.0.0",
    "s=-",
    "t=0 0",
    "a=ice-options:trickle",
    "a=group:BUNDLE audio0 video1",
    "m=audio 9 UDP/TLS/RTP/SAVPF 0 8 111 9 126",
    "c=IN IP4 0.0.0.0",
    "a=mid:audio0",
    "a=sendrecv",
    "a=rtpmap:111 OPUS/48000/2",
    "a=rtcp-fb:111 nack",
    "a=rtpmap:126 telephone-event/8000",
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97 98 99 100",
    "c=IN IP4 0.0.0.0",
    "a=mid:video1",
    "a=sendrecv",
    "a=rtpmap:96 VP9/90000",
    "a=rtpmap:97 rtx/90000",
    "a=fmtp:97 apt=96",
    "a=rtpmap:98 VP8/90000",
    "a=rtpmap:99 rtx/90000",
    "a=fmtp:99 apt=98",
    "a=rtpmap:100 H264/90000",
});

}  // namespace

TEST(SdpRewrite, AudioCodecsRankOpusFirstAndOpusGetsItsParameters) {
  const QString out = preferAudioCodecs(kWebrtcOffer);
  // The offer lists 0 8 111 9 126. Payloads 0, 8 and 9 have no rtpmap line there, so the ranking
  // has to know them by their static numbers.
  EXPECT_TRUE(out.contains("m=audio 9 UDP/TLS/RTP/SAVPF 111 9 0 8 126\r\n"));
  // The new fmtp line goes straight after the rtpmap line and ahead of the rtcp-fb line. The codec
  // name is written OPUS here and opus in other tests, so the match must ignore case.
  EXPECT_TRUE(
      out.contains("a=rtpmap:111 OPUS/48000/2\r\n"
                   "a=fmtp:111 minptime=10;useinbandfec=1;stereo=0;sprop-stereo=0;usedtx=1;maxaveragebitrate=32000\r\n"
                   "a=rtcp-fb:111 nack\r\n"));
  // The text after the audio section keeps its final line end, and splitting at that end must not
  // produce an extra blank line.
  EXPECT_TRUE(out.endsWith("a=rtpmap:100 H264/90000\r\n"));
  EXPECT_FALSE(out.contains("\r\n\r\n"));
}

TEST(SdpRewrite, ExistingOpusParametersKeepTheirPlace) {
  // A known parameter is overwritten where it stands (useinbandfec 0 becomes 1 in first place), an
  // unknown one is kept, and the missing ones are appended in a fixed order. The space after the
  // semicolon is trimmed.
  EXPECT_EQ(opusParameters("useinbandfec=0; foo=bar"),
            "useinbandfec=1;foo=bar;minptime=10;stereo=0;sprop-stereo=0;usedtx=1;maxaveragebitrate=32000");
  // The empty item between the two semicolons disappears, while a parameter without a value stays
  // as a bare word.
  EXPECT_EQ(opusParameters("minptime=10;useinbandfec=1;;flag"),
            "minptime=10;useinbandfec=1;flag;stereo=0;sprop-stereo=0;usedtx=1;maxaveragebitrate=32000");
  // With an fmtp line already present, that line is edited in place; a second one for payload 111
  // would be wrong.
  const QString sdp = "m=audio 9 RTP/AVP 111\na=rtpmap:111 opus/48000/2\na=fmtp:111 useinbandfec=0;foo=bar\n";
  EXPECT_EQ(preferAudioCodecs(sdp),
            "m=audio 9 RTP/AVP 111\na=rtpmap:111 opus/48000/2\n"
            "a=fmtp:111 useinbandfec=1;foo=bar;minptime=10;stereo=0;sprop-stereo=0;usedtx=1;maxaveragebitrate=32000\n");
}

TEST(SdpRewrite, VideoCodecsRankVp8ThenH264WithTheirRtx) {
  // Each RTX payload follows the codec its apt names: VP8 gives 98 99, H264 gives 100 alone
  // because it has no RTX here, and VP9 with 96 97 comes last.
  EXPECT_TRUE(preferVideoCodecs(kWebrtcOffer).contains("m=video 9 UDP/TLS/RTP/SAVPF 98 99 100 96 97\r\n"));
}

TEST(SdpRewrite, LineEndsAreKept) {
  // The last line has no line end, and the result must not gain one.
  const QString lf = "v=0\nm=audio 9 RTP/AVP 8 0\na=rtpmap:8 PCMA/8000";
  EXPECT_EQ(preferAudioCodecs(lf), "v=0\nm=audio 9 RTP/AVP 0 8\na=rtpmap:8 PCMA/8000");
  // One CRLF anywhere decides for the whole text, so the lone LF at the end turns into CRLF.
  EXPECT_EQ(preferAudioCodecs("v=0\r\nm=audio 9 RTP/AVP 8 0\n"), "v=0\r\nm=audio 9 RTP/AVP 0 8\r\n");
  // markSlides differs: it writes CRLF even for LF input, and even when there is no video section
  // to mark.
  EXPECT_EQ(markSlides("v=0\nm=audio 9 RTP/AVP 0\n", false), "v=0\r\nm=audio 9 RTP/AVP 0\r\n");
}

TEST(SdpRewrite, SlidesMarkOneLinePerVideoSectionOnlyWhileSharing) {
  // The first video section already carries the slides line and the second does not, so adding and
  // not duplicating are checked in one call.
  const QString two = crlf({"v=0", "m=audio 9 RTP/AVP 0", "a=mid:0", "m=video 9 RTP/AVP 96", "a=mid:1",
                            "a=content:slides", "m=video 9 RTP/AVP 96", "a=mid:2"});
  EXPECT_EQ(markSlides(two, true), crlf({"v=0", "m=audio 9 RTP/AVP 0", "a=mid:0", "m=video 9 RTP/AVP 96", "a=mid:1",
                                         "a=content:slides", "m=video 9 RTP/AVP 96", "a=mid:2", "a=content:slides"}));
  // With sharing off, the line is taken out of the section that had it.
  EXPECT_EQ(markSlides(two, false), crlf({"v=0", "m=audio 9 RTP/AVP 0", "a=mid:0", "m=video 9 RTP/AVP 96", "a=mid:1",
                                          "m=video 9 RTP/AVP 96", "a=mid:2"}));
  // A slides line in an audio section is none of markSlides' business and survives.
  const QString audioSlides = crlf({"m=audio 9 RTP/AVP 0", "a=content:slides"});
  EXPECT_EQ(markSlides(audioSlides, false), audioSlides);
}

TEST(SdpRewrite, OrphanRtxIsDroppedWithItsAttributes) {
  // Payload 97 repairs 96, which is offered, so it stays. Payload 99 names 98, which is missing
  // from the m-line, so 99 goes together with its rtpmap, fmtp and rtcp-fb lines.
  const QString sdp = crlf({"v=0", "m=video 9 RTP/AVP 96 97 99", "a=rtpmap:96 VP8/90000", "a=rtpmap:97 rtx/90000",
                            "a=fmtp:97 apt=96", "a=rtpmap:99 rtx/90000", "a=fmtp:99 apt=98", "a=rtcp-fb:99 nack"});
  EXPECT_EQ(dropOrphanRtx(sdp), crlf({"v=0", "m=video 9 RTP/AVP 96 97", "a=rtpmap:96 VP8/90000",
                                      "a=rtpmap:97 rtx/90000", "a=fmtp:97 apt=96"}));
  // Nothing to drop: the very same text, odd line ends included.
  const QString mixed = "v=0\r\nm=video 9 RTP/AVP 96\na=rtpmap:96 VP8/90000";
  EXPECT_EQ(dropOrphanRtx(mixed), mixed);
}

TEST(SdpRewrite, BundleCollisionsOfAuxiliaryPayloadsAreDroppedFromBothSections) {
  // Payload 126 means telephone-event at 8000 Hz in one bundled section and at 48000 Hz in the
  // other, so it is removed from both. Payload 111 means the same in both and stays.
  const QString sdp =
      crlf({"v=0", "a=group:BUNDLE a b", "m=audio 9 RTP/AVP 111 126", "a=mid:a", "a=rtpmap:111 opus/48000/2",
            "a=rtpmap:126 telephone-event/8000", "m=audio 9 RTP/AVP 111 126", "a=mid:b", "a=rtpmap:111 opus/48000/2",
            "a=rtpmap:126 telephone-event/48000", "a=fmtp:126 0-15"});
  EXPECT_EQ(dropBundleCollisions(sdp),
            crlf({"v=0", "a=group:BUNDLE a b", "m=audio 9 RTP/AVP 111", "a=mid:a", "a=rtpmap:111 opus/48000/2",
                  "m=audio 9 RTP/AVP 111", "a=mid:b", "a=rtpmap:111 opus/48000/2"}));
  // Payload 96 clashes here too, but between the main codecs Opus and VP8. Dropping it would leave
  // both sections without a format, so the text comes back unchanged.
  const QString primary = crlf({"a=group:BUNDLE a b", "m=audio 9 RTP/AVP 96", "a=mid:a", "a=rtpmap:96 opus/48000/2",
                                "m=video 9 RTP/AVP 96", "a=mid:b", "a=rtpmap:96 VP8/90000"});
  EXPECT_EQ(dropBundleCollisions(primary), primary);
  const QString noBundle = crlf({"m=audio 9 RTP/AVP 126", "a=rtpmap:126 telephone-event/8000"});
  EXPECT_EQ(dropBundleCollisions(noBundle), noBundle);
}

TEST(SdpRewrite, RejectedSectionsAreReadyButNeverBundledOrActive) {
  // Port 0 marks a rejected section, which needs no candidates. A section in use is ready once it
  // has a candidate or is bundle-only; a bare mid is not enough.
  EXPECT_TRUE(isSectionReady("m=video 0 RTP/AVP 96\r\na=mid:1\r\n"));
  EXPECT_TRUE(isSectionReady("m=audio 9 RTP/AVP 0\r\na=candidate:1 1 UDP 2 127.0.0.1 5000 typ host\r\n"));
  EXPECT_TRUE(isSectionReady("m=audio 9 RTP/AVP 0\r\na=bundle-only\r\n"));
  EXPECT_FALSE(isSectionReady("m=audio 9 RTP/AVP 0\r\na=mid:0\r\n"));
  // The group names both mids and 126 has two clock rates, yet nothing is dropped: the section
  // with port 0 takes no part in the bundle.
  const QString rejected =
      crlf({"a=group:BUNDLE 0 1", "m=audio 9 RTP/AVP 126", "a=mid:0", "a=rtpmap:126 telephone-event/8000",
            "m=video 0 RTP/AVP 126", "a=mid:1", "a=rtpmap:126 telephone-event/90000"});
  EXPECT_EQ(dropBundleCollisions(rejected), rejected);
  // Port 0 outweighs the direction line, so even sendrecv sends nothing.
  EXPECT_FALSE(sendsVideo(QStringLiteral("m=video 0 RTP/AVP 96\na=mid:1\na=sendrecv\n")));
  EXPECT_TRUE(activeVideoMids(QStringLiteral("m=video 0 RTP/AVP 96\na=mid:1\n")).isEmpty());
}

TEST(SdpInspect, HoldVideoAndSlides) {
  // Hold is judged by the audio: sendonly from the remote means it no longer takes ours. The next
  // case shows that inactive video beside sendrecv audio is no hold.
  const QString held = crlf({"v=0", "m=audio 9 RTP/AVP 0", "a=sendonly", "m=video 9 RTP/AVP 96", "a=inactive"});
  EXPECT_TRUE(isHeldByRemote(held));
  const QString videoOnly = crlf({"v=0", "m=audio 9 RTP/AVP 0", "a=sendrecv", "m=video 9 RTP/AVP 96", "a=inactive"});
  EXPECT_FALSE(isHeldByRemote(videoOnly));
  EXPECT_FALSE(sendsVideo(videoOnly));
  EXPECT_TRUE(sendsVideo(crlf({"a=inactive", "m=video 9 RTP/AVP 96", "a=mid:v"})));  // session-level line has no effect
  EXPECT_TRUE(sendsVideo(crlf({"m=video 9 RTP/AVP 96", "a=sendonly"})));
  EXPECT_FALSE(sendsVideo(crlf({"m=video 9 RTP/AVP 96", "a=recvonly"})));
  EXPECT_FALSE(sendsVideo(std::nullopt));
  EXPECT_FALSE(hasSlidesVideo(crlf({"m=audio 9 RTP/AVP 0", "a=content:slides"})));
  EXPECT_TRUE(hasSlidesVideo(crlf({"m=video 9 RTP/AVP 96", "a=content:slides"})));
}

TEST(SdpInspect, ConferenceVideoFacts) {
  // Traps in this text: a participant line in the audio section, one ahead of the mid line, two in
  // the same section, and a last video section that only receives.
  const QString sdp =
      crlf({"v=0", "m=audio 9 RTP/AVP 0", "a=mid:0", "a=x-velk-participant:ignored", "m=video 9 RTP/AVP 96",
            "a=x-velk-participant:early", "a=mid:1", "a=x-velk-participant:alice", "a=x-velk-participant:alice2",
            "m=video 9 RTP/AVP 96", "a=mid:2", "a=sendonly", "a=content:slides", "a=x-velk-participant:bob",
            "m=video 9 RTP/AVP 96", "a=mid:3", "a=recvonly"});
  // Mid 1 has no direction line and so counts as sendrecv; mid 3 is recvonly and is left out.
  EXPECT_EQ(activeVideoMids(sdp), (QSet<QString>{"1", "2"}));
  EXPECT_EQ(slidesVideoMids(sdp), (QSet<QString>{"2"}));
  // The last participant line of a section wins, so alice2 replaces both early and alice. Mid 3
  // names nobody and gets no entry.
  const QMap<QString, QString> want{{"1", "alice2"}, {"2", "bob"}};
  EXPECT_EQ(videoParticipants(sdp), want);
  // The remaining lines come back with LF although the input used CRLF.
  EXPECT_EQ(withoutVideoSections(sdp), "v=0\nm=audio 9 RTP/AVP 0\na=mid:0\na=x-velk-participant:ignored\n");
}

TEST(SdpRewrite, MungeAppliesTheChainAndKeepsTheType) {
  const SessionDescription out = mungeLocalDescription({kWebrtcOffer, "offer"}, true);
  EXPECT_EQ(out.type, "offer");
  EXPECT_TRUE(out.sdp.contains("m=audio 9 UDP/TLS/RTP/SAVPF 111 9 0 8 126\r\n"));
  EXPECT_TRUE(out.sdp.contains("m=video 9 UDP/TLS/RTP/SAVPF 98 99 100 96 97\r\n"));
  EXPECT_TRUE(out.sdp.endsWith("a=rtpmap:100 H264/90000\r\na=content:slides\r\n"));
  // Nothing to clean in this offer: both RTX payloads have their codec and the two sections share
  // no payload number, so the text must come back identical.
  EXPECT_EQ(sanitizeRemoteDescription(kWebrtcOffer), kWebrtcOffer);
}

namespace {

// Usable: an audio section in use that offers Opus or PCMU (by its static number or by name).
TEST(SdpInspect, AnOfferIsUsableOnlyWithAnAudioFormatTheEngineHas) {
  // Only an audio section in use without a known format makes an offer unusable; refused audio or
  // no audio at all passes. A format counts only if the m-line lists it, so an rtpmap for 111 does
  // not help an m-line that offers 96.
  const struct {
    const char* name;
    QString sdp;
    bool usable;
  } cases[] = {
      {"codec2 alone", crlf({"v=0", "m=audio 4000 RTP/AVP 96", "a=rtpmap:96 CODEC2/8000"}), false},
      {"codec2 and keys",
       crlf({"m=audio 4000 RTP/AVP 96 101", "a=rtpmap:96 CODEC2/8000", "a=rtpmap:101 telephone-event/8000"}), false},
      {"static pcmu", crlf({"m=audio 4000 RTP/AVP 0"}), true},
      {"pcmu by name", crlf({"m=audio 4000 RTP/AVP 97", "a=rtpmap:97 pcmu/8000"}), true},
      {"opus", crlf({"m=audio 9 UDP/TLS/RTP/SAVPF 111", "a=rtpmap:111 opus/48000/2"}), true},
      {"opus named for another payload", crlf({"m=audio 4000 RTP/AVP 96", "a=rtpmap:111 opus/48000/2"}), false},
      {"refused audio, codec2 only", crlf({"m=audio 0 RTP/AVP 96", "a=rtpmap:96 CODEC2/8000"}), true},
      {"no audio", crlf({"m=video 4000 RTP/AVP 96", "a=rtpmap:96 VP8/90000"}), true},
      {"second audio section usable",
       crlf({"m=audio 4000 RTP/AVP 96", "a=rtpmap:96 CODEC2/8000", "m=audio 4002 RTP/AVP 8 0"}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(offersUsableAudio(c.sdp), c.usable) << c.name;
}

}  // namespace
