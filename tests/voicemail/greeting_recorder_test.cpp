// Greetings recorded from a private PulseAudio null source fed a 440 Hz tone: the file is 16 kHz
// mono WAV with a header that matches its samples and a length that matches the recording, the
// levels are measured, the private folder goes when the recording ends, and a recording under
// 300 ms is refused. The WAV reader refuses a file whose sizes do not match.
#include "app/voicemail/public/greeting_recorder.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace tarn::voicemail;
using tarn::test::waitUntil;

namespace {

std::optional<QByteArray> finishedWav(QSignalSpy& spy) {
  return spy.first().first().value<std::optional<QByteArray>>();
}

}  // namespace

TEST(GreetingRecording, TheToneBecomesSixteenKilohertzMonoWavOfItsLength) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  ASSERT_TRUE(pulse.playTone());
  GreetingRecorder recorder;
  QList<double> levels;
  QObject::connect(&recorder, &GreetingRecorder::level, [&](double v) { levels.append(v); });
  QSignalSpy done(&recorder, &GreetingRecorder::finished);
  // The monitor of the null sink is the default source.
  ASSERT_EQ(recorder.start(QStringLiteral("pulsesrc device=null.monitor")), GreetingRecordStart::started);
  const QString folder = recorder.folder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
  QElapsedTimer total, heard;
  total.start();
  // From the first level on the source delivers; a second of loud input after that.
  ASSERT_TRUE(waitUntil([&] { return !levels.isEmpty(); }, std::chrono::seconds(20)));
  heard.start();
  ASSERT_TRUE(waitUntil([&] { return levels.size() >= 10 && heard.elapsed() >= 1000 && levels.last() > 0.6; },
                        std::chrono::seconds(20)));
  // Each level stands for 100 ms of samples that reached the file.
  const qint64 recordedAtLeast = (levels.size() - 1) * 100;
  recorder.stop();
  ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, std::chrono::seconds(20)));
  const qint64 recordedAtMost = total.elapsed();
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(recorder.recording());
  const std::optional<QByteArray> wav = finishedWav(done);
  ASSERT_TRUE(wav.has_value());

  // The header: RIFF/WAVE, PCM, one channel, 16 kHz, 16 bits, and both sizes right.
  const char* d = wav->constData();
  EXPECT_EQ(wav->left(4), QByteArray("RIFF"));
  EXPECT_EQ(qFromLittleEndian<quint32>(d + 4), quint32(wav->size() - 8));
  EXPECT_EQ(wav->mid(8, 8), QByteArray("WAVEfmt "));
  EXPECT_EQ(qFromLittleEndian<quint32>(d + 16), 16u);
  EXPECT_EQ(qFromLittleEndian<quint16>(d + 20), 1u);
  EXPECT_EQ(qFromLittleEndian<quint16>(d + 22), 1u);
  EXPECT_EQ(qFromLittleEndian<quint32>(d + 24), 16000u);
  EXPECT_EQ(qFromLittleEndian<quint32>(d + 28), 32000u);
  EXPECT_EQ(qFromLittleEndian<quint16>(d + 32), 2u);
  EXPECT_EQ(qFromLittleEndian<quint16>(d + 34), 16u);
  EXPECT_EQ(wav->mid(36, 4), QByteArray("data"));
  EXPECT_EQ(qFromLittleEndian<quint32>(d + 40), quint32(wav->size() - 44));
  // Its length is what the levels counted, and no more than the time it ran.
  const std::optional<qint64> ms = wavDurationMs(*wav);
  ASSERT_TRUE(ms.has_value());
  EXPECT_LE(*ms, recordedAtMost + 100);
  EXPECT_GE(*ms, recordedAtLeast);

  // The samples carry the tone: loud, and about 440 zero crossings up a second.
  const qsizetype n = (wav->size() - 44) / 2;
  const auto sample = [&](qsizetype i) { return qFromLittleEndian<qint16>(d + 44 + 2 * i); };
  const qsizetype from = n / 2, count = std::min<qsizetype>(16000 / 2, n - n / 2);
  double sum = 0;
  int upward = 0;
  for (qsizetype i = from; i < from + count; ++i) {
    sum += double(sample(i)) * sample(i);
    if (i > from && sample(i - 1) < 0 && sample(i) >= 0) ++upward;
  }
  const double rms = std::sqrt(sum / double(count));
  EXPECT_GT(rms, 3000.0);
  const double hz = upward * 16000.0 / double(count);
  EXPECT_NEAR(hz, 440.0, 20.0);
}

TEST(GreetingRecording, UnderThreeHundredMillisecondsIsRefusedAndACancelKeepsNothing) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  GreetingRecorder recorder;
  QSignalSpy done(&recorder, &GreetingRecorder::finished);
  ASSERT_EQ(recorder.start(QStringLiteral("pulsesrc device=null.monitor")), GreetingRecordStart::started);
  recorder.stop();
  ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, std::chrono::seconds(20)));
  EXPECT_FALSE(finishedWav(done).has_value());
  EXPECT_TRUE(recorder.tooShort());

  ASSERT_EQ(recorder.start(QStringLiteral("pulsesrc device=null.monitor")), GreetingRecordStart::started);
  const QString folder = recorder.folder();
  recorder.cancel();
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(recorder.recording());
  // A source that does not exist fails to start, with nothing left behind.
  EXPECT_THROW(recorder.start(QStringLiteral("nosuchsource")), std::runtime_error);
  EXPECT_FALSE(recorder.recording());
}

TEST(GreetingWav, TheReaderTakesOnlyAFileWhoseSizesMatch) {
  const QByteArray good = wavFromPcm(QByteArray(32000, '\1'), 16000, 1);
  EXPECT_EQ(wavDurationMs(good), 1000);
  QByteArray cut = good;
  cut.chop(2);  // the header says more than the file holds
  QByteArray notRiff = good;
  notRiff.replace(0, 4, "RIFX");
  struct Case {
    const char* name;
    QByteArray bytes;
  } refused[] = {{"cut", cut}, {"not RIFF", notRiff}, {"header only", good.left(43)}, {"empty", {}}};
  for (const Case& c : refused) EXPECT_FALSE(wavDurationMs(c.bytes).has_value()) << c.name;
}
