// Call audio on a sound system with two speakers (two PulseAudio null sinks): the far end's
// audio follows the speaker chosen during a call, the call's capture the microphone chosen
// during it (a sink's monitor), and the call tones and the ringtone sound on the chosen speaker
// with the state of the calls, by region. Everything is recorded from the sinks' monitors and
// measured.
#include "app/call/audio/audio_devices_state.h"
#include "app/call/audio/call_tones.h"
#include "app/call/media/audio_settings.h"
#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/media/media_engine.h"

#include "tests/call/audio/pulse_sinks.h"
#include "tests/call/audio/sink_recorder.h"
#include "tests/call/media/session_pair.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/tone_share.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tarn::call;
using tarn::test::PulseSinks;
using tarn::test::rms;
using tarn::test::SinkRecorder;
using tarn::test::toneShare;

namespace {

constexpr double kSilent = 0.003;

PulseSinks* pulse = nullptr;

class CallAudioOnTwoSinks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tarn::platform::media::ensureGstreamer();
    pulse = new PulseSinks;
  }
  static void TearDownTestSuite() {
    delete pulse;
    pulse = nullptr;
  }
  void SetUp() override {
    if (!pulse->ready()) GTEST_SKIP() << "no PulseAudio server for the test: " << pulse->why();
  }
};

// Whether a recording of `sink` holds every frequency of `hz` within a few tries.
// `absent`: frequencies that must not sound (another region's tone).
bool sounds(SinkRecorder& sink, const QList<double>& hz,
            std::chrono::milliseconds window = std::chrono::milliseconds(600), const QList<double>& absent = {}) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const QByteArray pcm = sink.record(window);
    bool all = rms(pcm) > 0.01;
    for (double f : absent) all = all && toneShare(pcm, f) < 0.02;
    // A tone that sounds for part of the window holds that part of the power.
    for (double f : hz) all = all && toneShare(pcm, f) > 0.25 / double(hz.size());
    if (all) return true;
    qDebug() << "recorded" << pcm.size() << "bytes, rms" << rms(pcm) << "shares"
             << (hz.isEmpty() ? 0.0 : toneShare(pcm, hz.first())) << (hz.size() > 1 ? toneShare(pcm, hz[1]) : 0.0);
  }
  return false;
}

bool silent(SinkRecorder& sink) {
  // A window may still hold the tail of the sink's buffer, or of a tone that is ending: the next
  // one is heard again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const QByteArray pcm = sink.record(std::chrono::milliseconds(400));
    if (pcm.size() > 10000 && rms(pcm) < kSilent) return true;
    qDebug() << "recorded" << pcm.size() << "bytes, rms" << rms(pcm);
  }
  return false;
}

}  // namespace

TEST_F(CallAudioOnTwoSinks, ChoosingTheOtherSpeakerDuringACallMovesTheFarEndsAudioToIt) {
  auto far = tarn::test::toneSource(440);
  auto near = tarn::test::toneSource(1000);
  near.devicePlayback = true;
  tarn::test::SessionPair pair(far, near);
  ASSERT_TRUE(pair.b->audio().setAudioOutput(QStringLiteral("one")));
  pair.call();
  ASSERT_TRUE(pair.connected());

  SinkRecorder one(QStringLiteral("one")), two(QStringLiteral("two"));
  EXPECT_TRUE(sounds(one, {440}));
  EXPECT_TRUE(silent(two));

  // The devices settings list the system's speakers and choose the second one.
  tarn::platform::FakeClock clock;
  auto keys = std::make_shared<tarn::core::MemoryKeyStore>();
  tarn::core::SecureStore secure(keys, clock);
  auto store = std::make_shared<AudioSettingsStore>(secure);
  AudioDevicesState::Deps deps;
  deps.store = store;
  deps.outputChosen = [](const QString& id) { SessionAudio::setAudioOutputOfOpenSessions(id); };
  AudioDevicesState devices(std::move(deps));
  devices.start();
  tarn::test::runTask(devices.openChooserFor(AudioDevicesState::Kind::speaker));
  ASSERT_TRUE(devices.chooserOpen());
  ASSERT_GE(devices.rows().indexOf(QStringLiteral("settings-audio-device-two")), 0);
  ASSERT_GE(devices.rows().indexOf(QStringLiteral("settings-audio-device-one")), 0);
  tarn::test::runTask(devices.chooseRow(QStringLiteral("settings-audio-device-two")));
  EXPECT_FALSE(devices.chooserOpen());
  EXPECT_EQ(devices.settings().outputId, QStringLiteral("two"));
  EXPECT_EQ(devices.speakerSubtitle(), QStringLiteral("Two"));
  EXPECT_EQ(tarn::test::runTask(store->load()).outputId, QStringLiteral("two"));

  EXPECT_TRUE(sounds(two, {440}));
  EXPECT_TRUE(silent(one));
}

namespace {

// A tone played into a null sink, so that its monitor is a microphone that hears it.
class SinkTone {
 public:
  SinkTone(const QString& sink, double hz) {
    const QByteArray line = QStringLiteral(
                                "audiotestsrc is-live=true wave=sine volume=0.5 freq=%1 ! audioconvert ! "
                                "pulsesink device=%2")
                                .arg(hz)
                                .arg(sink)
                                .toUtf8();
    pipeline_ = gst_parse_launch(line.constData(), nullptr);
    if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }
  ~SinkTone() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  bool playing() const { return pipeline_ != nullptr; }

 private:
  GstElement* pipeline_ = nullptr;
};

}  // namespace

// The microphone is the monitor of a null sink playing a tone: choosing the other sink's monitor
// in the devices settings during a call moves the call's capture, and the far end hears the other
// tone.
TEST_F(CallAudioOnTwoSinks, ChoosingTheOtherMicrophoneDuringACallSendsItsSound) {
  SinkTone low(QStringLiteral("one"), 440), high(QStringLiteral("two"), 880);
  ASSERT_TRUE(low.playing() && high.playing());
  tarn::platform::FakeClock clock;
  auto keys = std::make_shared<tarn::core::MemoryKeyStore>();
  tarn::core::SecureStore secure(keys, clock);
  auto store = std::make_shared<AudioSettingsStore>(secure);
  // Plain capture: noise suppression would take a steady tone for noise.
  AudioSettings plain;
  plain.processing = {false, false, false};
  // The monitors as the media engine lists them.
  QString monitorOne, monitorTwo;
  for (const auto& d : tarn::platform::media::MediaEngine::enumerateDevices()) {
    if (d.kind != u"audioinput") continue;
    if (d.deviceId.startsWith(u"one")) monitorOne = d.deviceId;
    if (d.deviceId.startsWith(u"two")) monitorTwo = d.deviceId;
  }
  ASSERT_FALSE(monitorOne.isEmpty() || monitorTwo.isEmpty());
  AudioSettings::Change first;
  first.inputId = monitorOne;
  tarn::test::runTask(store->save(plain.copyWith(first)));

  auto nearOptions = tarn::test::toneSource(1000);
  nearOptions.sources = tarn::platform::media::EngineOptions::Sources::devices;
  tarn::test::SessionPair pair(tarn::test::toneSource(660), nearOptions);
  pair.b->close();
  MediaSessionFactory nearFactory(store, nearOptions);
  pair.b = tarn::test::runTask(nearFactory.create({}));
  // The far end stays silent: what it sends would play here and come back through a monitor.
  pair.a->audio().setMuted(true);
  pair.call();
  ASSERT_TRUE(pair.connected()) << "the call's media did not connect";
  EXPECT_TRUE(tarn::test::hears(*pair.a, 440)) << "the far end does not hear the first microphone";

  AudioDevicesState::Deps deps;
  deps.store = store;
  deps.inputChosen = [](const QString& id) { SessionAudio::setAudioInputOfOpenSessions(id); };
  AudioDevicesState devices(std::move(deps));
  devices.start();
  tarn::test::runTask(devices.openChooserFor(AudioDevicesState::Kind::input));
  ASSERT_TRUE(devices.chooserOpen()) << "the microphone chooser did not open";
  const QString row = QStringLiteral("settings-audio-device-") + monitorTwo;
  ASSERT_GE(devices.rows().indexOf(row), 0) << "the chooser does not list " << row.toStdString();
  tarn::test::runTask(devices.chooseRow(row));
  EXPECT_EQ(devices.settings().inputId, monitorTwo);
  EXPECT_EQ(tarn::test::runTask(store->load()).inputId, monitorTwo);
  EXPECT_TRUE(tarn::test::hears(*pair.a, 880)) << "the far end does not hear the chosen microphone";
  EXPECT_EQ(pair.b->engine()->selectedAudioInput(), monitorTwo);
}

namespace {

CallInfo call(QString id, CallDirection direction, CallState state) {
  CallInfo c;
  c.id = std::move(id);
  c.direction = direction;
  c.state = state;
  c.startedAt = QDateTime::currentDateTimeUtc();
  return c;
}

struct RegionSounds {
  ToneRegion region;
  QList<double> ringback, busy, waiting, ring;
  QList<double> otherRingback;
};

}  // namespace

TEST_F(CallAudioOnTwoSinks, TonesAndRingtoneFollowTheCallsOnTheChosenSpeakerByRegion) {
  const RegionSounds regions[] = {
      {ToneRegion::na, {440, 480}, {480, 620}, {440}, {1000, 1250}, {425}},
      {ToneRegion::eu, {425}, {425}, {425}, {660, 880}, {440, 480}},
  };
  for (const RegionSounds& r : regions) {
    SCOPED_TRACE(tarn::types::memberName(r.region).toStdString());
    tarn::platform::FakeClock clock;
    auto tonesPlayer = std::make_shared<TonePlayer>(QStringLiteral("test-tones"), [] { return QStringLiteral("one"); });
    auto ringerPlayer =
        std::make_shared<TonePlayer>(QStringLiteral("test-ringer"), [] { return QStringLiteral("one"); });
    TonePlayer& tones = *tonesPlayer;
    TonePlayer& ringer = *ringerPlayer;
    CallToneService service(tonesPlayer, ringerPlayer, r.region, clock);
    SinkRecorder one(QStringLiteral("one")), two(QStringLiteral("two"));

    PhoneState s0;
    service.onPhoneState(nullptr, s0);
    EXPECT_TRUE(silent(one));

    // An outgoing call rings without early media: ringback.
    PhoneState s1 = s0.withCall(call(QStringLiteral("a"), CallDirection::outgoing, CallState::ringing));
    service.onPhoneState(&s0, s1);
    EXPECT_EQ(service.liveTone(), CallTone::ringback);
    EXPECT_TRUE(sounds(one, r.ringback, std::chrono::milliseconds(600), r.otherRingback));
    EXPECT_TRUE(silent(two));

    // Answered: the ringback stops.
    CallInfo answered = s1.calls.first();
    answered.state = CallState::active;
    answered.connectedAt = QDateTime::currentDateTimeUtc();
    PhoneState s2 = s1.withCall(answered);
    service.onPhoneState(&s1, s2);
    EXPECT_FALSE(tones.isPlaying());
    EXPECT_TRUE(silent(one));

    // A second call comes in during the first: the waiting tone, and no ringtone.
    PhoneState s3 = s2.withCall(call(QStringLiteral("b"), CallDirection::incoming, CallState::incoming));
    service.onPhoneState(&s2, s3);
    EXPECT_EQ(service.liveTone(), CallTone::waiting);
    EXPECT_FALSE(ringer.isPlaying());
    EXPECT_TRUE(sounds(one, r.waiting));
    PhoneState s4 = s3.withCall(s3.calls.last().copyWith({.state = CallState::ended}));
    service.onPhoneState(&s3, s4);

    // The far end is busy on a new call: the busy tone, cut after four seconds.
    PhoneState s5;
    CallInfo refused = call(QStringLiteral("c"), CallDirection::outgoing, CallState::ended);
    refused.sipCode = 486;
    refused.endReason = CallEndReason::busy;
    s5.lastEndedCall = refused;
    service.onPhoneState(&s4, s5);
    EXPECT_TRUE(tones.looping());
    EXPECT_TRUE(sounds(one, r.busy));
    clock.advance(std::chrono::milliseconds(kEndToneMs));
    EXPECT_FALSE(tones.isPlaying());
    EXPECT_TRUE(silent(one));

    // A call rings in alone: the ringtone, until it is answered.
    PhoneState s6 = s5.withCall(call(QStringLiteral("d"), CallDirection::incoming, CallState::incoming));
    service.onPhoneState(&s5, s6);
    EXPECT_TRUE(ringer.isPlaying());
    EXPECT_TRUE(sounds(one, r.ring, std::chrono::milliseconds(350)));
    PhoneState s7 = s6.withCall(s6.calls.first().copyWith({.state = CallState::connecting}));
    service.onPhoneState(&s6, s7);
    EXPECT_FALSE(ringer.isPlaying());
    EXPECT_TRUE(silent(one));
    service.dispose();
  }
}

// A speaker kept from an earlier run: the tones sound on it from their first tone (the devices
// are matched only then, so the media framework does not start with the app), unless another
// speaker was chosen since.
TEST_F(CallAudioOnTwoSinks, TheStoredSpeakerTakesTheFirstToneUnlessAnotherWasChosenSince) {
  struct Case {
    const char* name;
    std::optional<QString> chosenBeforeTheTone;
    QString sounding, quiet;
  };
  const Case cases[] = {
      {"stored", std::nullopt, QStringLiteral("two"), QStringLiteral("one")},
      {"chosen since", QStringLiteral("one"), QStringLiteral("one"), QStringLiteral("two")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tarn::core::SecureStore secure(std::make_shared<tarn::core::MemoryKeyStore>());
    auto settings = std::make_shared<AudioSettingsStore>(secure);
    AudioSettings::Change stored;
    stored.outputId = QStringLiteral("two");
    tarn::test::runTask(settings->save(AudioSettings{}.copyWith(stored)));
    PhoneController::Parts parts;
    parts.listenToSignIn = false;
    tarn::platform::ProviderContainer container(std::vector<tarn::platform::Override>{
        phoneControllerProvider.overrideWith([parts] { return std::make_unique<PhoneController>(parts); }),
        audioSettingsStoreProvider.overrideWithValue(settings), toneRegionProvider.overrideWithValue(ToneRegion::na)});
    (void)container.read(callToneServiceProvider);
    // The tones read the stored settings as they start: a read of ours after theirs ends after it.
    (void)tarn::test::runTask(settings->load());
    tarn::test::drainEvents();
    if (c.chosenBeforeTheTone)
      container.readNotifier(toneOutputDeviceProvider).setStateIfChanged(*c.chosenBeforeTheTone);
    SinkRecorder sounding(c.sounding), quiet(c.quiet);

    const PhoneState idle = container.read(phoneControllerProvider);
    container.readNotifier(phoneControllerProvider)
        .setState(idle.withCall(call(QStringLiteral("a"), CallDirection::outgoing, CallState::ringing)));
    EXPECT_TRUE(sounds(sounding, {440, 480}));
    EXPECT_TRUE(silent(quiet));
    container.readNotifier(phoneControllerProvider).setState(idle);
  }
}

namespace {

// Whether a stretch of recording holds every frequency of `hz` and none of `absent`.
bool holdsTones(const QByteArray& part, const QList<double>& hz, const QList<double>& absent) {
  bool all = rms(part) > 0.01;
  for (double f : absent) all = all && toneShare(part, f) < 0.02;
  for (double f : hz) all = all && toneShare(part, f) > 0.25 / double(hz.size());
  return all;
}

}  // namespace

TEST_F(CallAudioOnTwoSinks, AKeypadKeysToneSoundsOnTheTonesSpeakerForItsLength) {
  tarn::platform::ProviderContainer container;
  container.readNotifier(toneOutputDeviceProvider).setState(QStringLiteral("one"));
  SinkRecorder one(QStringLiteral("one")), two(QStringLiteral("two"));
  EXPECT_TRUE(silent(one));
  two.drain();
  // "9" held: 852 Hz and 1477 Hz together for a second, on that speaker only. Both speakers are
  // recorded from before the key until a stretch of silence after its tone, so a tone that starts
  // late, or is looked at late, on a busy machine is still in the recording.
  constexpr qsizetype kWindow = 400 * 48 * 2, kStep = 100 * 48 * 2;  // 400 ms looked at, 100 ms apart
  QByteArray played;
  qsizetype looked = 0;
  bool heard = false;
  playKeypadTone(container.read(keypadTonePlayerProvider), true, QStringLiteral("9"), 1000);
  const bool ended = tarn::test::waitUntil(
      [&] {
        played += one.take();
        for (; !heard && looked + kWindow <= played.size(); looked += kStep)
          heard = holdsTones(played.mid(looked, kWindow), {852, 1477}, {697, 1209});
        return heard && played.size() > looked + 2 * kWindow && rms(played.right(kWindow)) < kSilent;
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(heard) << "recorded " << played.size() << " bytes";
  // Its second over, it falls silent.
  EXPECT_TRUE(ended) << "no silence after the tone";
  const QByteArray other = two.take();
  EXPECT_GT(other.size(), 10000);
  EXPECT_LT(rms(other), kSilent) << "the other speaker played";
}
