// Voice messages: the stored waveform of the level samples, and a recording from the
// microphone (a private PulseAudio server's null sink carrying a tone) into Opus in an MP4 file,
// played back through GStreamer.
#include "app/chat/public/voice_recorder.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>

namespace {

using namespace tarn::chat;
using tarn::test::waitUntil;

TEST(VoiceWaveform, BarsFromLevels) {
  struct Case {
    QList<double> levels;
    QList<qint64> bars;
  };
  const QList<Case> cases = {
      {{}, {}},
      {{0.2, 0.4}, {128, 255}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0.1, 0.5, 1.0, 0.25}, {26, 128, 255, 64}},
  };
  for (const Case& c : cases) EXPECT_EQ(voiceWaveform(c.levels), c.bars);
  // 640 samples give 64 bars, each the loudest of its 10.
  QList<double> many;
  for (int i = 0; i < 640; ++i) many.append(i % 10 == 3 ? 0.5 + i / 2000.0 : 0.1);
  const QList<qint64> bars = voiceWaveform(many);
  ASSERT_EQ(bars.size(), 64);
  EXPECT_EQ(bars.last(), 255);
  EXPECT_EQ(bars.first(), qint64(std::llround(0.5015 / (0.5 + 633 / 2000.0) * 255)));
  EXPECT_EQ(levelOfDb(-60), 0.0);
  EXPECT_EQ(levelOfDb(-25), 0.5);
  EXPECT_EQ(levelOfDb(3), 1.0);
}

TEST(VoiceControls, TheSpeedGoesRoundAndASeekStaysWithinTheLength) {
  // Three presses from the start: 1.5, 2, 1; a speed from elsewhere starts again at 1.
  double speed = 1.0;
  QList<double> pressed;
  for (int i = 0; i < 3; ++i) pressed.append(speed = nextVoiceSpeed(speed));
  EXPECT_EQ(pressed, (QList<double>{1.5, 2.0, 1.0}));
  EXPECT_EQ(nextVoiceSpeed(1.25), 1.0);
  EXPECT_EQ(nextVoiceSpeed(0.5), 1.0);

  struct Case {
    std::optional<qint64> length;
    double fraction;
    std::optional<qint64> to;
  };
  const QList<Case> cases = {
      {10'000, 0.25, 2'500},
      {10'000, 1.3, 10'000},
      {10'000, -0.2, 0},
      {10'000, 1.0, 10'000},
      {std::nullopt, 0.5, std::nullopt},
      {0, 0.5, std::nullopt},
      {10'000, std::nan(""), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(voiceSeekMs(c.length, c.fraction), c.to) << c.fraction;
}

TEST(VoiceRecording, MicrophoneToOpusInMp4AndBack) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  ASSERT_TRUE(pulse.playTone());
  VoiceRecorder recorder;
  QSignalSpy done(&recorder, &VoiceRecorder::finished);
  ASSERT_TRUE(recorder.start());
  ASSERT_TRUE(waitUntil([&] { return recorder.levels().size() >= 12; }, std::chrono::seconds(10)));
  recorder.finish();
  ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, std::chrono::seconds(10)));
  const auto clip = done.at(0).at(0).value<std::optional<VoiceClip>>();
  ASSERT_TRUE(clip.has_value()) << recorder.lastError().toStdString();
  EXPECT_EQ(clip->bytes.mid(4, 4), "ftyp");
  EXPECT_TRUE(clip->bytes.contains("Opus"));  // the sample entry of an Opus track
  EXPECT_GE(clip->durationMs, 1000);
  ASSERT_FALSE(clip->waveform.isEmpty());
  EXPECT_LE(clip->waveform.size(), 64);
  EXPECT_EQ(*std::max_element(clip->waveform.begin(), clip->waveform.end()), 255);
  EXPECT_GT(*std::max_element(recorder.levels().begin(), recorder.levels().end()), 0.5);  // the tone was heard
  pulse.stopTone();

  VoicePlayer player;
  ASSERT_TRUE(player.play(QStringLiteral("m1"), clip->bytes));
  EXPECT_EQ(player.playing(), "m1");
  EXPECT_TRUE(waitUntil([&] { return player.playing().isEmpty(); }, std::chrono::seconds(10)));  // played to its end

  // Paused, the speed changes the message held; the next message keeps it.
  QSignalSpy seeked(&player, &VoicePlayer::seeked);
  ASSERT_TRUE(player.play(QStringLiteral("m2"), clip->bytes));
  ASSERT_TRUE(player.pause());
  player.setRate(2.0);
  ASSERT_TRUE(waitUntil([&] { return seeked.count() >= 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(player.segmentRate(), 2.0);
  ASSERT_TRUE(player.resume());
  EXPECT_TRUE(waitUntil([&] { return player.playing().isEmpty(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(player.play(QStringLiteral("m3"), clip->bytes));
  ASSERT_TRUE(player.pause());
  ASSERT_TRUE(waitUntil([&] { return seeked.count() >= 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(player.segmentRate(), 2.0);
  player.stop();

  // Shorter than 0.7 s: nothing to send.
  QSignalSpy again(&recorder, &VoiceRecorder::finished);
  ASSERT_TRUE(recorder.start());
  recorder.finish();
  ASSERT_TRUE(waitUntil([&] { return again.count() == 1; }, std::chrono::seconds(10)));
  EXPECT_FALSE(again.at(0).at(0).value<std::optional<VoiceClip>>().has_value());
  EXPECT_EQ(recorder.lastError(), "app.chat_x.voice_too_short");
}

// A microphone that has given nothing yet (a busy sound server takes seconds to start one): the
// clock shows nothing heard, and a press on send, however long after, sends no note, never a
// file without sound in it that no player opens.
TEST(VoiceRecording, NothingHeardYetIsNoNoteHoweverLongTheButtonWasHeld) {
  VoiceRecorder recorder;
  QSignalSpy done(&recorder, &VoiceRecorder::finished);
  ASSERT_TRUE(recorder.start(QStringLiteral(
      "appsrc is-live=true format=time caps=audio/x-raw,format=S16LE,rate=24000,channels=1,layout=interleaved")));
  // Held longer than the shortest note: the time passing is what the case is about.
  QElapsedTimer held;
  held.start();
  ASSERT_TRUE(waitUntil([&] { return held.elapsed() >= 1000; }));
  EXPECT_EQ(recorder.elapsedMs(), 0);
  recorder.finish();
  ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, std::chrono::seconds(10)));
  const auto clip = done.at(0).at(0).value<std::optional<VoiceClip>>();
  EXPECT_FALSE(clip.has_value()) << clip->bytes.size() << " bytes";
  EXPECT_EQ(recorder.lastError(), "app.chat_x.voice_too_short");
  EXPECT_FALSE(recorder.recording());
}

}  // namespace
