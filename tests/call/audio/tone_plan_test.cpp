/*
 * Checks the rules that pick a call's sounds and the PCM built for them. A locale gives a region,
 * the region and a tone give an asset path, the path is parsed into timed segments, and those are
 * synthesised to samples whose length and frequency content are measured. The remaining tests feed
 * hand-built calls to the choosers for a running call, an ended call and the ringtone. No test
 * opens an audio device or shares state with another, so their order does not matter.
 */
#include "app/call/audio/tone_plan.h"

#include "tests/support/tone_share.h"

#include <gtest/gtest.h>

using namespace tarn::call;

namespace {

// Lists with two calls pass "c2" for the second one, since the default id would give both the
// same.
CallInfo call(CallDirection direction, CallState state, QString id = QStringLiteral("c1")) {
  CallInfo c;
  c.id = std::move(id);
  c.direction = direction;
  c.state = state;
  return c;
}

// Whether the call was ever answered is expressed only by connectedAt being set; the cases do not
// depend on which time it holds.
CallInfo ended(CallDirection direction, std::optional<int> sip, std::optional<CallEndReason> reason, bool connected) {
  CallInfo c = call(direction, CallState::ended);
  c.sipCode = sip;
  c.endReason = reason;
  if (connected) c.connectedAt = QDateTime::fromSecsSinceEpoch(1000);
  return c;
}

}  // namespace

TEST(ToneRegion, CountryFirstThenLanguage) {
  // A country outranks the language: plain "es" is na, yet "es-ES" is eu. The tags also cover an
  // underscore separator, a lower-case country and a script part before the country.
  const std::pair<const char*, ToneRegion> cases[] = {
      {"en", ToneRegion::na},    {"es", ToneRegion::na},         {"de-DE", ToneRegion::eu}, {"es-MX", ToneRegion::na},
      {"en_GB", ToneRegion::eu}, {"fr-CA", ToneRegion::na},      {"es-ES", ToneRegion::eu}, {"en-pr", ToneRegion::na},
      {"fr", ToneRegion::eu},    {"zh-Hant-TW", ToneRegion::eu}, {"", ToneRegion::eu},      {"es-419", ToneRegion::eu},
  };
  for (const auto& [tag, region] : cases) EXPECT_EQ(toneRegionForLocale(QLatin1String(tag)), region) << tag;
}

TEST(ToneAssets, PathsLoopsAndEveryCadenceSoundsItsFrequencies) {
  EXPECT_EQ(toneAssetPath(ToneRegion::eu, CallTone::busy), QStringLiteral("tones/eu/busy.wav"));
  EXPECT_EQ(ringtoneAssetPath(ToneRegion::na), QStringLiteral("tones/na/ring.wav"));
  // Tones outside these three must report false, so a new looping tone has to be added to this
  // condition.
  for (CallTone t : tarn::types::allMembers<CallTone>())
    EXPECT_EQ(toneLoops(t), t == CallTone::ringback || t == CallTone::busy || t == CallTone::congestion);
  // Built from the enum members, so a new tone or region is checked too and needs a cadence for
  // each combination.
  QStringList paths;
  for (ToneRegion r : tarn::types::allMembers<ToneRegion>()) {
    for (CallTone t : tarn::types::allMembers<CallTone>()) paths << toneAssetPath(r, t);
    paths << ringtoneAssetPath(r);
  }
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    const QList<ToneSegment> cadence = toneCadence(path);
    // Has to stop the test here, because first() below must not be called on an empty list.
    ASSERT_FALSE(cadence.isEmpty());
    const QByteArray pcm = synthesiseCadence(cadence);
    int ms = 0;
    for (const ToneSegment& s : cadence) ms += s.ms;
    // 48 samples per millisecond at two bytes each: a cadence of 1000 ms must give 96000 bytes.
    EXPECT_EQ(pcm.size(), qsizetype(ms) * 48 * 2);
    // The first segment sounds; each of its frequencies holds its share of the power.
    const QByteArray first = pcm.left(qsizetype(cadence.first().ms) * 48 * 2);
    // The limit is split between the frequencies: above 0.8 for a single one, above 0.4 each for a
    // pair.
    for (double hz : cadence.first().hz) EXPECT_GT(tarn::test::toneShare(first, hz), 0.8 / cadence.first().hz.size());
    // A probe away from the expected frequencies: noise or distortion spread over the band would
    // show up here.
    EXPECT_LT(tarn::test::toneShare(first, 1900), 0.01);
  }
  // An unknown name is reported as an empty cadence.
  EXPECT_TRUE(toneCadence(QStringLiteral("tones/eu/other.wav")).isEmpty());
}

TEST(ToneAssets, KeypadTonesSoundBothFrequenciesForTheirLengthAndNothingElseParses) {
  EXPECT_EQ(keypadToneAsset(941, 1336, 1000), QStringLiteral("tones/key/941+1336/1000"));
  // Goes through the built path, so the writer and the parser of the format must agree.
  const QList<ToneSegment> cadence = toneCadence(keypadToneAsset(770, 1477, 120));
  ASSERT_EQ(cadence, (QList<ToneSegment>{ToneSegment{120, {770, 1477}}}));
  const QByteArray pcm = synthesiseCadence(cadence);
  EXPECT_EQ(pcm.size(), 120 * 48 * 2);
  EXPECT_GT(tarn::test::toneShare(pcm, 770), 0.4);
  EXPECT_GT(tarn::test::toneShare(pcm, 1477), 0.4);
  // Each entry departs from the valid form in one respect: length, frequency, separator, extra
  // part, missing number or prefix. The values lie well outside the range, so the exact limits are
  // not pinned here.
  for (const char* bad :
       {"tones/key/770+1477/0", "tones/key/770+1477/9000", "tones/key/20+1477/120", "tones/key/770+9999/120",
        "tones/key/770-1477/120", "tones/key/770+1477/120/x", "tones/key/+1477/120", "xtones/key/770+1477/120"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(toneCadence(QString::fromLatin1(bad)).isEmpty());
  }
}

TEST(LiveTone, WaitingRingbackOrNone) {
  using D = CallDirection;
  using S = CallState;
  CallInfo early = call(D::outgoing, S::ringing);
  early.earlyMedia = true;
  // The state of the other call decides: ringing out beside an active call is silent, beside a
  // held one it gives ringback. An incoming call gives the waiting tone in both situations, but
  // nothing when it is alone.
  const struct {
    const char* name;
    QList<CallInfo> calls;
    std::optional<CallTone> tone;
  } cases[] = {
      {"idle", {}, std::nullopt},
      {"outgoing ringing", {call(D::outgoing, S::ringing)}, CallTone::ringback},
      {"early media", {early}, std::nullopt},
      {"outgoing calling", {call(D::outgoing, S::calling)}, std::nullopt},
      {"incoming ringing alone", {call(D::incoming, S::incoming)}, std::nullopt},
      {"incoming during active",
       {call(D::outgoing, S::active), call(D::incoming, S::incoming, "c2")},
       CallTone::waiting},
      {"incoming during held", {call(D::outgoing, S::held), call(D::incoming, S::incoming, "c2")}, CallTone::waiting},
      {"incoming during connecting",
       {call(D::incoming, S::connecting), call(D::incoming, S::incoming, "c2")},
       CallTone::waiting},
      {"ringing out while another is active",
       {call(D::outgoing, S::active), call(D::outgoing, S::ringing, "c2")},
       std::nullopt},
      {"ringing out while another is held",
       {call(D::outgoing, S::held), call(D::outgoing, S::ringing, "c2")},
       CallTone::ringback},
  };
  for (const auto& c : cases) EXPECT_EQ(liveToneFor(c.calls), c.tone) << c.name;
}

TEST(EndTone, FirstRuleThatApplies) {
  using D = CallDirection;
  using R = CallEndReason;
  // For an outgoing call a code from 400 up settles the result, even when that is silence: 408
  // with "failed" gives none, while "failed" without a code gives congestion. A 200 is passed over
  // and the reason decides. An incoming call's code is ignored, so 486 gives no busy tone there.
  const struct {
    const char* name;
    CallInfo call;
    std::optional<CallTone> tone;
  } cases[] = {
      {"486", ended(D::outgoing, 486, R::busy, false), CallTone::busy},
      {"600", ended(D::outgoing, 600, std::nullopt, false), CallTone::busy},
      {"603", ended(D::outgoing, 603, R::rejected, false), CallTone::busy},
      {"404", ended(D::outgoing, 404, R::notFound, false), CallTone::congestion},
      {"503", ended(D::outgoing, 503, std::nullopt, false), CallTone::congestion},
      {"487 cancelled", ended(D::outgoing, 487, R::busy, false), std::nullopt},
      {"408 timeout", ended(D::outgoing, 408, R::failed, false), std::nullopt},
      {"code below 400 falls through", ended(D::outgoing, 200, R::remoteHangup, true), CallTone::ended},
      {"incoming with a code uses the reason", ended(D::incoming, 486, R::remoteHangup, false), std::nullopt},
      {"declined", ended(D::incoming, std::nullopt, R::declined, false), CallTone::busy},
      {"failed before connecting", ended(D::outgoing, std::nullopt, R::failed, false), CallTone::congestion},
      {"server unreachable", ended(D::outgoing, std::nullopt, R::serverUnreachable, false), CallTone::congestion},
      {"failed after connecting", ended(D::outgoing, std::nullopt, R::failed, true), std::nullopt},
      {"failed incoming", ended(D::incoming, std::nullopt, R::forbidden, false), std::nullopt},
      {"remote hang-up connected", ended(D::incoming, std::nullopt, R::remoteHangup, true), CallTone::ended},
      {"network lost connected", ended(D::outgoing, std::nullopt, R::networkLost, true), CallTone::ended},
      {"remote hang-up never connected", ended(D::outgoing, std::nullopt, R::remoteHangup, false), std::nullopt},
      {"local hang-up", ended(D::outgoing, std::nullopt, R::localHangup, true), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(endToneFor(c.call), c.tone) << c.name;
}

TEST(Ringtone, RingsOnlyWhileACallComesInAlone) {
  using D = CallDirection;
  using S = CallState;
  EXPECT_FALSE(ringtoneWanted({}));
  EXPECT_TRUE(ringtoneWanted({call(D::incoming, S::incoming)}));
  // Alone means that no call is in another state; several incoming calls still ring.
  EXPECT_TRUE(ringtoneWanted({call(D::incoming, S::incoming), call(D::incoming, S::incoming, "c2")}));
  // Once the call is being connected the ringing must stop, before it becomes active.
  EXPECT_FALSE(ringtoneWanted({call(D::incoming, S::connecting)}));
  // The same pair yields the waiting tone in the LiveTone cases, so the two sounds do not overlap.
  EXPECT_FALSE(ringtoneWanted({call(D::outgoing, S::active), call(D::incoming, S::incoming, "c2")}));
  EXPECT_FALSE(ringtoneWanted({call(D::outgoing, S::ringing)}));
}
