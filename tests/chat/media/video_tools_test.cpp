// Picked videos before they are sent, on real files through GStreamer: the pictures of the
// trim bar and the tile's poster, the cut of a part into an MP4 (with and without sound), the
// trim editor's range, playback inside it and its line, its 10 s limit for a file without a
// length (on a fake clock), and the send step that cuts only trimmed videos and sends nothing
// when one cannot be cut.
#include "app/chat/media/video_tools.h"
#include "app/chat/media/trim_editor.h"
#include "app/chat/model/chat_limits_provider.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/media/video_frame_source.h"
#include "app/platform/state/provider.h"
#include "tests/chat/media/media_fixtures.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::media;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// Returns an empty string when the file cannot be opened or takes fewer bytes than given, so SetUp
// can check the path alone. The file is closed as the function returns, so whoever gets the path
// reads the full content. A file of the same name is overwritten.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
  return path;
}

// Times are in microseconds, as in the editor. Leaving all three at 0 stands for an item whose
// range was never chosen, which the send step passes on uncut.
tarn::chat::PickedMedia itemOf(const QString& path, qint64 start = 0, qint64 end = 0, qint64 total = 0) {
  return {QUrl::fromLocalFile(path), start, end, total};
}

// Gives each case two clips of about four seconds in a folder of its own, one silent and one with
// sound, and a container with fixed limits. Editors and send tools keep a pointer to that
// container; as locals of the test body they are gone before the fixture is.
class PickedVideos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The capitals in the ending matter to the send case, which expects the cut to be called
    // Holiday.mp4: the base name kept, the ending replaced.
    silent = writeFile(dir, QStringLiteral("Holiday.WEBM"), tarn::chat::test::webmClip(60));
    sounding = writeFile(dir, QStringLiteral("talk.webm"), tarn::chat::test::webmClip(60, true));
    ASSERT_FALSE(silent.isEmpty());
    ASSERT_FALSE(sounding.isEmpty());
    // An empty clip would still be written and give a valid path, since 0 bytes written equals 0
    // bytes asked for. Only the size shows that the clip could not be made.
    ASSERT_GT(QFileInfo(silent).size(), 0) << "GStreamer could not make the test video";
  }
  // An editor that goes at the end of a case hands its timers to deleteLater, and the program
  // would end before a turn of the event loop deletes them (the leak checker counts them).
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  QTemporaryDir dir;
  QString silent;
  QString sounding;
  static ChatLimitsSource limits() {
    ChatLimitsSource source;
    // The lambda captures nothing, so the coroutine it starts holds no reference into a closure
    // that may already be gone when it runs.
    source.limits = []() -> QCoro::Task<ChatLimits> {
      ChatLimits l;
      l.maxVideoMb = 100;
      l.maxVideoBytes = 100'000'000;
      co_return l;
    };
    source.controls = []() -> QCoro::Task<ChatControls> { co_return ChatControls{}; };
    return source;
  }
  platform::ProviderContainer container{{chatLimitsSourceProvider.overrideWithValue(limits())}};
};

TEST_F(PickedVideos, PicturesSpreadOverTheVideoFitTheirBoxAndNoVideoGivesNone) {
  const QList<QImage> strip = runTask(videoFrames(silent, 8, 160));
  ASSERT_EQ(strip.size(), 8);
  for (const QImage& picture : strip) {
    EXPECT_EQ(picture.width(), 160);
    EXPECT_EQ(picture.height(), 120);
  }
  // The ball moves: the first and the last picture differ.
  EXPECT_NE(strip.first(), strip.last());
  // The height follows from the clip's 4:3 shape: a box of 64 gives 64 x 48, as 160 gave 160 x 120
  // above.
  const QList<QImage> poster = runTask(videoFrames(sounding, 1, 64));
  ASSERT_EQ(poster.size(), 1);
  EXPECT_EQ(poster.first().size(), QSize(64, 48));

  // Unreadable content and a missing file both end in an empty list, not in null pictures or an
  // error thrown at the caller.
  const QString broken = writeFile(dir, QStringLiteral("broken.mp4"), QByteArray(4096, 'x'));
  EXPECT_TRUE(runTask(videoFrames(broken, 8, 160)).isEmpty());
  EXPECT_TRUE(runTask(videoFrames(dir.filePath(QStringLiteral("missing.mp4")), 8, 160)).isEmpty());
}

TEST_F(PickedVideos, ACutIsAnMp4OfThePartWithItsSound) {
  struct Case {
    const char* name;
    bool sound;
    // The cut takes milliseconds, unlike the editor and the picked items, which count in
    // microseconds.
    qint64 startMs;
    qint64 endMs;
  };
  for (const Case& c : {Case{"silent middle", false, 1000, 3000}, Case{"sound from the start", true, 0, 1500},
                        Case{"sound to the end", true, 2500, 4000}}) {
    SCOPED_TRACE(c.name);
    // The three starts differ, so each case gets a target of its own and cannot pass on a file
    // left by an earlier one.
    const QString target = dir.filePath(QStringLiteral("cut-%1.mp4").arg(c.startMs));
    const std::optional<QString> cut =
        runTask(trimVideo(c.sound ? sounding : silent, target, c.startMs, c.endMs), std::chrono::seconds(60));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(*cut, target);
    const tarn::chat::test::ClipFacts facts = tarn::chat::test::clipFacts(target);
    EXPECT_EQ(facts.container, QStringLiteral("mp4"));
    EXPECT_EQ(facts.sound, c.sound);
    // A cut need not hit the wanted times exactly: for 1000 to 3000 a length between 1800 and 2200
    // ms passes.
    EXPECT_NEAR(double(facts.durationMs), double(c.endMs - c.startMs), 200.0);
  }
}

TEST_F(PickedVideos, ACutThatCannotBeMadeLeavesNoFile) {
  const QString broken = writeFile(dir, QStringLiteral("broken.mov"), QByteArray(4096, 'x'));
  const QString target = dir.filePath(QStringLiteral("out.mp4"));
  EXPECT_FALSE(runTask(trimVideo(broken, target, 0, 1000)).has_value());
  EXPECT_FALSE(QFileInfo::exists(target));
  // The source is readable here, so it is the empty part, 2000 to 2000, that gets refused.
  EXPECT_FALSE(runTask(trimVideo(silent, target, 2000, 2000)).has_value());
  EXPECT_FALSE(runTask(trimVideo(dir.filePath(QStringLiteral("none.mp4")), target, 0, 1000)).has_value());
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(PickedVideos, TheEditorReportsTheWholeVideoThenClampedMovesAndPlaysOnlyInsideThePart) {
  TrimEditorState editor;
  editor.setContainer(&container);
  QList<QList<double>> chosen;
  // Connected before load(), because the editor reports the whole video by itself once it knows
  // the length, and that first report is checked below.
  QObject::connect(&editor, &TrimEditorState::rangeChosen, [&](double start, double end, double total) {
    chosen.append({start, end, total});
  });
  editor.load(QUrl::fromLocalFile(silent));
  // The length and the eight pictures of the bar may arrive in either order, so both are awaited
  // before anything is checked.
  ASSERT_TRUE(waitUntil([&] { return editor.state() != u"loading" && editor.frames().size() == 8; }));
  ASSERT_EQ(editor.state(), QStringLiteral("ready"));
  EXPECT_NEAR(editor.total(), 4'000'000, 100'000);
  ASSERT_GE(chosen.size(), 1);
  EXPECT_EQ(chosen.first().at(0), 0);
  EXPECT_EQ(chosen.first().at(1), editor.total());
  EXPECT_NEAR(editor.aspect(), 160.0 / 120.0, 0.01);
  EXPECT_FALSE(editor.tooLarge());
  EXPECT_EQ(editor.summaryLength(), QStringLiteral("0:04"));

  // The start stops 1 s before the end, the end 1 s after the start.
  editor.moveEnd(2'000'000);
  // With the end at 2.0 s the latest start is 1.0 s, so the 1.9 s asked for is clamped to it.
  editor.moveStart(1'900'000);
  EXPECT_EQ(editor.start(), 1'000'000);
  EXPECT_EQ(editor.end(), 2'000'000);
  // An end of 0 lies before the start and is clamped to 1.0 s + 1 s, which is where it already
  // was.
  editor.moveEnd(0);
  EXPECT_EQ(editor.end(), 2'000'000);
  editor.stepEnd(1);  // a step is 1/40 of four seconds
  EXPECT_EQ(editor.end(), 2'100'000);
  EXPECT_EQ(chosen.last().at(1), 2'100'000);
  EXPECT_EQ(editor.summaryLength(), QStringLiteral("0:01"));

  // Play starts at the range's start and stops at its end, waiting at the start again.
  editor.togglePlay();
  EXPECT_TRUE(editor.playing());
  ASSERT_TRUE(waitUntil([&] { return !editor.playing(); }, std::chrono::seconds(10)));
  // The part runs from 1.0 to 2.1 s. A player left standing at the end would be near 2.1 s and
  // fail here; the 0.1 s below the start allows for an inexact seek.
  EXPECT_LT(editor.position(), 1'500'000);
  EXPECT_GE(editor.position(), 900'000);
}

TEST_F(PickedVideos, TheEditorWarnsWhileThePartIsStillTooLargeAndNamesTheLongestThatFits) {
  TrimEditorState editor;
  editor.setContainer(&container);
  const qint64 size = QFileInfo(silent).size();
  // The size of a part is estimated from its share of the length, so a limit of half the file lets
  // about 2 of the 4 seconds through.
  editor.setLimitBytes(size / 2);
  editor.load(QUrl::fromLocalFile(silent));
  ASSERT_TRUE(waitUntil([&] { return editor.state() == u"ready"; }));
  EXPECT_TRUE(editor.tooLarge());
  // While the part is too large this gives the longest length that fits, not the 4 seconds chosen.
  EXPECT_EQ(editor.summaryLength(), QStringLiteral("0:02"));
  // About 1.9 of 4 seconds is 47.5 % of the file, just under the limit of half.
  editor.moveEnd(editor.total() / 2 - 100'000);
  EXPECT_FALSE(editor.tooLarge());
  // A video it cannot read shows the unavailable symbol.
  TrimEditorState broken;
  broken.setContainer(&container);
  broken.load(QUrl::fromLocalFile(writeFile(dir, QStringLiteral("broken.mp4"), QByteArray(2048, 'y'))));
  ASSERT_TRUE(waitUntil([&] { return broken.state() != u"loading"; }, std::chrono::seconds(15)));
  EXPECT_EQ(broken.state(), QStringLiteral("failed"));
}

// A still picture shows its frame but never gets a length: the editor gives up after 10 s.
TEST_F(PickedVideos, TheEditorGivesUpOnAFileWithoutALengthAfterTenSeconds) {
  platform::FakeClock clock;
  // Declared after the clock and before the editor, so that the editor goes first, then the
  // container, then the clock they use.
  platform::ProviderContainer timed{
      {chatLimitsSourceProvider.overrideWithValue(limits()), core::timersProvider.overrideWithValue(&clock)}};
  TrimEditorState editor;
  editor.setContainer(&timed);
  editor.load(QUrl::fromLocalFile(writeFile(dir, QStringLiteral("still.png"), tarn::chat::test::pngPicture())));
  auto* frame = qobject_cast<platform::media::VideoFrameSource*>(editor.video());
  ASSERT_NE(frame, nullptr);
  // Waiting for the picture proves that the file opened, so the failure below comes from the
  // missing length alone. Fake time stands still meanwhile, leaving the full 10 s to run.
  ASSERT_TRUE(waitUntil([&] { return !frame->size().isEmpty(); }));
  clock.advance(platform::Millis(9999));
  EXPECT_EQ(editor.state(), QStringLiteral("loading"));
  clock.advance(platform::Millis(1));
  EXPECT_EQ(editor.state(), QStringLiteral("failed"));
}

TEST_F(PickedVideos, SendingCutsOnlyTrimmedVideosUnderTheirNamesAndSendsNothingWhenACutFails) {
  const QString photo = writeFile(dir, QStringLiteral("p.png"), tarn::chat::test::pngPicture());
  const qint64 total = 4'000'000;
  MediaSendTools tools;
  tools.setContainer(&container);
  QList<QList<QUrl>> ready;
  int failed = 0;
  QObject::connect(&tools, &MediaSendTools::ready, [&](const QList<QUrl>& files) { ready.append(files); });
  QObject::connect(&tools, &MediaSendTools::failed, [&] { ++failed; });
  // One of each kind: a picture, a part from 1.0 to 2.5 s, a range covering the whole video, and a
  // video without a range. Only the second needs a cut.
  tools.send({itemOf(photo), itemOf(silent, 1'000'000, 2'500'000, total), itemOf(sounding, 0, total, total),
              itemOf(sounding)});
  EXPECT_TRUE(tools.busy());
  // Also ends on a failure, which then shows at once in the check below instead of after a minute.
  ASSERT_TRUE(waitUntil([&] { return !ready.isEmpty() || failed > 0; }, std::chrono::seconds(60)));
  ASSERT_EQ(ready.size(), 1);
  EXPECT_FALSE(tools.busy());
  const QList<QUrl> files = ready.first();
  ASSERT_EQ(files.size(), 4);
  EXPECT_EQ(files.at(0).toLocalFile(), photo);
  EXPECT_EQ(files.at(1).fileName(), QStringLiteral("Holiday.mp4"));
  // The cut is not written beside the picked file. The next check wants it in a folder below the
  // temporary one, not directly in it.
  EXPECT_NE(QFileInfo(files.at(1).toLocalFile()).absolutePath(), dir.path());
  EXPECT_EQ(QFileInfo(QFileInfo(files.at(1).toLocalFile()).absolutePath()).dir().path().startsWith(QDir::tempPath()),
            true);
  EXPECT_NEAR(double(tarn::chat::test::clipFacts(files.at(1).toLocalFile()).durationMs), 1500.0, 200.0);
  // The whole video and a video never shown go as they are.
  EXPECT_EQ(files.at(2).toLocalFile(), sounding);
  EXPECT_EQ(files.at(3).toLocalFile(), sounding);
  const QString cutFile = files.at(1).toLocalFile();
  // The cut files stay until release(), so whoever uploads them must be done by then.
  tools.release();
  EXPECT_FALSE(QFileInfo::exists(cutFile));

  // With two trimmed videos, the second failing: nothing is sent.
  const QString broken = writeFile(dir, QStringLiteral("broken.mp4"), QByteArray(4096, 'x'));
  // The first video can be cut, so this shows that one failure holds back the whole batch. The
  // count of ready stays at the 1 from the send before.
  tools.send({itemOf(silent, 0, 2'000'000, total), itemOf(broken, 0, 1'000'000, total)});
  ASSERT_TRUE(waitUntil([&] { return failed > 0; }, std::chrono::seconds(60)));
  EXPECT_EQ(ready.size(), 1);
  EXPECT_FALSE(tools.busy());
}

// The estimate is the file size times the part's share of the total: 1000 bytes x 501 / 1000 =
// 501, one over a limit of 500. Filler bytes will do as files, since nothing is decoded.
TEST(TrimmedItems, TooLargeOnlyForATrimmedVideoWhoseEstimateExceedsTheLimit) {
  QTemporaryDir dir;
  const QString video = writeFile(dir, QStringLiteral("v.mp4"), QByteArray(1000, 'v'));
  const QString photo = writeFile(dir, QStringLiteral("p.jpg"), QByteArray(5000, 'p'));
  struct Case {
    const char* name;
    QList<tarn::chat::PickedMedia> items;
    qint64 limit;
    bool tooLarge;
  };
  // Where the answer is no in spite of a limit of 10, the file itself is far larger, so it is the
  // missing or reversed range, or being a picture, that keeps the item out of the count.
  const Case cases[] = {
      {"no range yet never blocks", {itemOf(video)}, 10, false},
      {"half of 1000 bytes fits 500", {itemOf(video, 0, 500, 1000)}, 500, false},
      {"one byte over", {itemOf(video, 0, 501, 1000)}, 500, true},
      {"pictures never count", {itemOf(photo, 0, 1000, 1000)}, 10, false},
      {"a bad range is no range", {itemOf(video, 600, 500, 1000)}, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(anyTrimTooLarge(c.items, c.limit), c.tooLarge);
  }
}

}  // namespace
