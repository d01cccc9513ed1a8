// Voicemail playback against the stand-in server: the audio fetched through the account's
// client, prepared and played through GStreamer into a private PulseAudio null sink, from a
// private temporary folder that goes when playback ends; pause, seek, and the texts of files
// that cannot be played.
#include "app/voicemail/public/voicemail_playback.h"
#include "app/call/public/audio_playback.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/voicemail/public/voicemail.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace tarn::voicemail;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// 16-bit PCM at 8 kHz: a 440 Hz tone, `channels` interleaved.
QByteArray toneWav(int ms, int channels) {
  const int frames = ms * 8;
  QByteArray out(44 + 2 * channels * frames, '\0');
  auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, out.data() + at); };
  auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, out.data() + at); };
  out.replace(0, 4, "RIFF");
  put32(4, quint32(out.size() - 8));
  out.replace(8, 8, "WAVEfmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, quint16(channels));
  put32(24, 8000);
  put32(28, quint32(16000 * channels));
  put16(32, quint16(2 * channels));
  put16(34, 16);
  out.replace(36, 4, "data");
  put32(40, quint32(2 * channels * frames));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      put16(44 + 2 * (i * channels + c), quint16(qint16(std::lround(9000 * std::sin(2 * M_PI * 440 * i / 8000.0)))));
  return out;
}

class VoicemailPlaying : public tarn::test::SignedInServerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.isValid());
    ASSERT_TRUE(pulse.ready());
    // QTemporaryDir follows TMPDIR: the player's folder is looked for here.
    before = qgetenv("TMPDIR");
    qputenv("TMPDIR", scratch.path().toUtf8());
    SignedInServerTest::SetUp();
  }
  void TearDown() override {
    if (before.isEmpty())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", before);
  }
  void storeAudio(const QString& id, const QByteArray& bytes) {
    server.setState(
        QJsonObject{{QStringLiteral("vm.audio"), QJsonObject{{id, QString::fromLatin1(bytes.toBase64())}}}});
  }
  std::unique_ptr<VoicemailPlayback> playback() {
    std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
    return std::make_unique<VoicemailPlayback>(
        [api](QString id) -> QCoro::Task<QByteArray> {
          QCoro::Task<QByteArray> fetching = api->group<VoicemailApi>().getAudio(id);
          co_return co_await std::move(fetching);
        },
        [this] { return container.read(voicemailPlayerProvider); });
  }
  QFileInfoList playerFolders() const { return QDir(scratch.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot); }

  QTemporaryDir scratch;
  QByteArray before;
  tarn::test::PulseNullSink pulse;
};

}  // namespace

TEST_F(VoicemailPlaying, AWavPlaysPausesSeeksAndRunsToItsEnd) {
  storeAudio(QStringLiteral("vm-1"), toneWav(8000, 2));
  auto p = playback();
  QSignalSpy finished(p.get(), &VoicemailPlayback::finished);
  EXPECT_TRUE(runTask(p->toggle(QStringLiteral("vm-1"))));
  EXPECT_EQ(p->messageId(), QStringLiteral("vm-1"));
  ASSERT_TRUE(waitUntil([&] { return p->playing() && p->positionMs() > 300; }, std::chrono::seconds(10)));
  EXPECT_TRUE(p->isPlaying(QStringLiteral("vm-1")));
  EXPECT_FALSE(p->isPlaying(QStringLiteral("vm-2")));
  const std::optional<qint64> whole = p->durationMs();
  ASSERT_TRUE(whole.has_value());
  EXPECT_NEAR(double(*whole), 8000, 50);

  // The prepared file sits alone in a private folder of a random name.
  const QFileInfoList folders = playerFolders();
  ASSERT_EQ(folders.size(), 1);
  EXPECT_EQ(folders[0].permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
  const QStringList files = QDir(folders[0].filePath()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0].endsWith(QStringLiteral(".wav")));
  // Mixed down to one channel of 16-bit samples.
  QFile played(QDir(folders[0].filePath()).filePath(files[0]));
  ASSERT_TRUE(played.open(QIODevice::ReadOnly));
  EXPECT_EQ(qFromLittleEndian<quint16>(played.read(24).constData() + 22), 1);

  // A second toggle pauses: the position stays.
  EXPECT_FALSE(runTask(p->toggle(QStringLiteral("vm-1"))));
  EXPECT_FALSE(p->playing());
  EXPECT_EQ(p->messageId(), QStringLiteral("vm-1"));
  const qint64 at = p->positionMs();
  // Time itself is what is checked: a paused player's position stands while the audio clock runs.
  tarn::test::spin(std::chrono::milliseconds(400));
  EXPECT_NEAR(double(p->positionMs()), double(at), 40);

  // Seeking another message does nothing; this one moves.
  p->seek(QStringLiteral("vm-2"), 7000);
  EXPECT_NEAR(double(p->positionMs()), double(at), 40);
  // The target reads at once; the settled seek is told again, since a paused player has no tick.
  QSignalSpy changed(p.get(), &VoicemailPlayback::changed);
  p->seek(QStringLiteral("vm-1"), 7000);
  EXPECT_NEAR(double(p->positionMs()), 7000, 100);
  const qsizetype toldAtSeek = changed.count();
  ASSERT_TRUE(waitUntil([&] { return changed.count() > toldAtSeek; }, std::chrono::seconds(5)));
  EXPECT_NEAR(double(p->positionMs()), 7000, 100);

  // Resumed, it plays the last second to its end; the folder goes with it.
  EXPECT_FALSE(runTask(p->toggle(QStringLiteral("vm-1"))));
  EXPECT_TRUE(p->playing());
  ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("vm-1"));
  EXPECT_TRUE(p->failedId().isEmpty());
  EXPECT_TRUE(p->messageId().isEmpty());
  EXPECT_FALSE(p->playing());
  EXPECT_EQ(p->positionMs(), 0);
  EXPECT_TRUE(playerFolders().isEmpty());

  // Played again it starts from the beginning.
  EXPECT_TRUE(runTask(p->toggle(QStringLiteral("vm-1"))));
  ASSERT_TRUE(waitUntil([&] { return p->playing(); }, std::chrono::seconds(10)));
  p->stop();
  EXPECT_TRUE(playerFolders().isEmpty());

  // Another message replaces the held one: vm-3 has no stored audio, the server's tone of its
  // length plays.
  EXPECT_TRUE(runTask(p->toggle(QStringLiteral("vm-1"))));
  EXPECT_TRUE(runTask(p->toggle(QStringLiteral("vm-3"))));
  EXPECT_EQ(p->messageId(), QStringLiteral("vm-3"));
  // The length as the pipeline first tells it: asked again a moment later, a query may find the
  // pipeline between two states and have none.
  std::optional<qint64> length;
  ASSERT_TRUE(
      waitUntil([&] { return p->playing() && (length = p->durationMs()).has_value(); }, std::chrono::seconds(10)));
  EXPECT_NEAR(double(*length), 5000, 50);
  EXPECT_EQ(playerFolders().size(), 1);
  p.reset();
  EXPECT_TRUE(playerFolders().isEmpty());
}

// Two screens' playbacks share the container's one player: a play on the second stops the
// first, and neither's stop or end touches what the other plays.
TEST_F(VoicemailPlaying, APlayOnOneScreenStopsWhatAnotherWasPlaying) {
  storeAudio(QStringLiteral("vm-1"), toneWav(8000, 1));
  auto hub = playback();
  auto screen = playback();
  QSignalSpy hubFinished(hub.get(), &VoicemailPlayback::finished);
  EXPECT_TRUE(runTask(hub->toggle(QStringLiteral("vm-1"))));
  ASSERT_TRUE(waitUntil([&] { return hub->playing(); }, std::chrono::seconds(10)));

  // The same message started on the other screen is that screen's: the hub's row stops.
  EXPECT_TRUE(runTask(screen->toggle(QStringLiteral("vm-1"))));
  EXPECT_FALSE(hub->playing());
  EXPECT_TRUE(hub->messageId().isEmpty());
  EXPECT_EQ(hub->positionMs(), 0);
  ASSERT_EQ(hubFinished.count(), 1);
  EXPECT_EQ(hubFinished.at(0).at(0).toString(), QStringLiteral("vm-1"));
  EXPECT_TRUE(hub->failedId().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return screen->playing() && screen->positionMs() > 200; }, std::chrono::seconds(10)));
  // Only one file is held: the hub's went when the screen's was written.
  EXPECT_EQ(playerFolders().size(), 1);

  // The hub pausing or stopping what it no longer plays leaves the screen playing.
  hub->seek(QStringLiteral("vm-1"), 7000);
  hub->stop();
  hub.reset();
  EXPECT_TRUE(screen->playing());
  EXPECT_LT(screen->positionMs(), 7000);

  // Paused on one screen, a play on another ends it too.
  auto greetings = playback();
  EXPECT_FALSE(runTask(screen->toggle(QStringLiteral("vm-1"))));
  EXPECT_EQ(screen->messageId(), QStringLiteral("vm-1"));
  EXPECT_TRUE(runTask(greetings->toggle(QStringLiteral("vm-3"))));
  EXPECT_TRUE(screen->messageId().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return greetings->playing(); }, std::chrono::seconds(10)));
  // A toggle on the screen plays its message again from the start, and the greeting stops.
  EXPECT_TRUE(runTask(screen->toggle(QStringLiteral("vm-1"))));
  EXPECT_TRUE(greetings->messageId().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return screen->playing(); }, std::chrono::seconds(10)));
  screen.reset();
  EXPECT_TRUE(playerFolders().isEmpty());
}

TEST_F(VoicemailPlaying, FilesThatCannotBePlayedGiveTheirText) {
  QByteArray avi = toneWav(200, 1);
  avi.replace(8, 4, "AVI ");
  QByteArray cut = toneWav(200, 1).left(30);
  QByteArray nine = toneWav(200, 1);
  qToLittleEndian<quint16>(9, nine.data() + 22);
  struct Case {
    QByteArray bytes;
    QString text;
  };
  const QList<Case> cases = {
      {"<html>not a recording</html>", "app.playback.err_not_audio"},
      {QByteArray(), "app.playback.err_empty"},
      {cut, "app.playback.err_truncated"},
      {nine, "app.playback.err_truncated"},
      {avi, "app.playback.err_codec format=RIFF"},
  };
  const tarn::call::PlaybackText text = [](const QString& key, const QVariantMap& args) {
    QString out = key;
    for (auto it = args.begin(); it != args.end(); ++it) out += u' ' + it.key() + u'=' + it.value().toString();
    return out;
  };
  auto p = playback();
  for (const Case& c : cases) {
    storeAudio(QStringLiteral("vm-2"), c.bytes);
    std::exception_ptr error;
    try {
      runTask(p->toggle(QStringLiteral("vm-2")));
    } catch (...) {
      error = std::current_exception();
    }
    ASSERT_TRUE(error) << c.text.toStdString();
    EXPECT_EQ(tarn::call::playbackErrorText(text, error), c.text);
    EXPECT_TRUE(p->messageId().isEmpty());
    EXPECT_TRUE(playerFolders().isEmpty());
  }
  // A message the server does not know is the REST client's failure, which has no playback text.
  std::exception_ptr error;
  try {
    runTask(p->toggle(QStringLiteral("vm-none")));
  } catch (...) {
    error = std::current_exception();
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(tarn::call::playbackErrorText(text, error), std::nullopt);
}
