// Video notes: the recorder's small rules (time, aspect, progress, slide to cancel, the size
// limit), the player's file name and ring, and the finished recording made into a note: too
// short, too large or unreadable refused with its text, a real clip from the test camera taken
// with its poster; the recording is gone afterwards in every case.
#include "app/chat/media/note_recorder.h"
#include "app/chat/media/video_note_player.h"
#include "app/platform/camera/camera_recorder.h"
#include "app/platform/media/video_frame_source.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::media;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

TEST(NoteRules, TimeAspectAndProgress) {
  EXPECT_EQ(formatNoteTime(0), "0:00");
  EXPECT_EQ(formatNoteTime(59'999), "0:59");
  EXPECT_EQ(formatNoteTime(61'000), "1:01");
  EXPECT_EQ(formatNoteTime(-5), "0:00");
  EXPECT_DOUBLE_EQ(notePreviewAspect(QSize(1920, 1080)), 0.5625);
  EXPECT_DOUBLE_EQ(notePreviewAspect(QSize(480, 640)), 0.75);
  EXPECT_DOUBLE_EQ(notePreviewAspect(QSize()), 0.75);
  EXPECT_DOUBLE_EQ(noteProgress(30'000, 60), 0.5);
  EXPECT_DOUBLE_EQ(noteProgress(90'000, 60), 1.0);
  // A limit of 0 s gives no progress at all.
  EXPECT_DOUBLE_EQ(noteProgress(5'000, 0), 0.0);
}

TEST(NoteRules, SlidingTowardsTheStartArmsCancelMirroredRightToLeft) {
  const struct {
    double dx;
    bool rightToLeft;
    bool armed;
  } cases[] = {{-81, false, true}, {-79, false, false}, {-80, false, false}, {81, false, false},
               {81, true, true},   {79, true, false},   {-81, true, false}};
  for (const auto& c : cases) EXPECT_EQ(noteCancelArmed(c.dx, c.rightToLeft), c.armed) << c.dx << " " << c.rightToLeft;
}

TEST(NoteRules, SizeLimitAndTexts) {
  ChatMediaLimits limits;
  EXPECT_EQ(videoNoteMaxBytes(limits), 20'000'000);
  limits.videoNoteMaxMb = 5;
  EXPECT_EQ(videoNoteMaxBytes(limits), 5'000'000);
  limits.videoNoteMaxBytes = 1234;
  EXPECT_EQ(videoNoteMaxBytes(limits), 1234);
  EXPECT_EQ(videoNoteProblemKey(VideoNoteProblem::tooShort), "app.msg3v.note_hold");
  EXPECT_EQ(videoNoteProblemKey(VideoNoteProblem::tooLarge), "app.msg3v.note_too_large");
  EXPECT_EQ(videoNoteProblemKey(VideoNoteProblem::failed), "app.msg3v.note_failed");
}

TEST(NotePlayerRules, FileNameAndRing) {
  EXPECT_EQ(videoNoteFileName(QStringLiteral("att-12")), "velk-note-att-12.mp4");
  // An id never reaches outside the player's folder.
  EXPECT_EQ(videoNoteFileName(QStringLiteral("../x/y")), "velk-note-___x_y.mp4");
  EXPECT_DOUBLE_EQ(videoNoteProgress(500, 1000), 0.5);
  EXPECT_DOUBLE_EQ(videoNoteProgress(1500, 1000), 1.0);
  EXPECT_DOUBLE_EQ(videoNoteProgress(500, 0), 0.0);
}

// A second of the test camera, recorded as the note recorder records it.
QString recordClip(const QTemporaryDir& dir) {
  const auto camera = tarn::platform::camera::describedCamera(QStringLiteral("Test"),
                                                              QStringLiteral("videotestsrc is-live=true pattern=ball"),
                                                              QStringLiteral("audiotestsrc is-live=true"));
  tarn::platform::camera::CameraRecorder recorder(camera);
  QSignalSpy finished(&recorder, &tarn::platform::camera::CameraRecorder::finished);
  const QString path = dir.filePath(QStringLiteral("clip.mp4"));
  if (!recorder.open(camera->cameras().first(), path, NoteRecorder::kSide)) return {};
  if (!waitUntil([&] { return recorder.preview() && recorder.preview()->frames() >= 30; })) return {};
  recorder.stop();
  if (!waitUntil([&] { return finished.count() == 1; })) return {};
  return finished.first().first().toString();
}

TEST(ProcessVideoNote, ARecordedClipBecomesANoteWithItsPoster) {
  QTemporaryDir dir;
  const QString clip = recordClip(dir);
  ASSERT_FALSE(clip.isEmpty());
  const qint64 size = QFileInfo(clip).size();
  ChatMediaLimits limits;
  limits.videoNoteMaxSeconds = 2;
  const VideoNote note = runTask(processVideoNote(clip, limits, 2'500, NoteRecorder::kSide));
  EXPECT_EQ(note.bytes.size(), size);
  EXPECT_EQ(note.side, 480);
  // The length is the time held, at most the limit.
  EXPECT_EQ(note.durationMs, 2'000);
  const QImage poster = QImage::fromData(note.poster, "JPEG");
  ASSERT_FALSE(poster.isNull());
  EXPECT_EQ(poster.size(), QSize(320, 320));  // the clip is square
  EXPECT_FALSE(QFile::exists(clip));
}

TEST(ProcessVideoNote, RefusalsSayWhyAndLeaveNoFile) {
  QTemporaryDir dir;
  const struct {
    const char* what;
    QByteArray bytes;  // empty: no file at all
    qint64 elapsedMs;
    std::optional<qint64> maxBytes;
    VideoNoteProblem problem;
  } cases[] = {
      {"under a second", "0123456789", 999, std::nullopt, VideoNoteProblem::tooShort},
      {"above the limit", QByteArray(2000, 'x'), 5'000, 1999, VideoNoteProblem::tooLarge},
      {"no file", {}, 5'000, std::nullopt, VideoNoteProblem::failed},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".mp4"));
    if (!c.bytes.isEmpty()) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    ChatMediaLimits limits;
    limits.videoNoteMaxBytes = c.maxBytes;
    try {
      runTask(processVideoNote(path, limits, c.elapsedMs, 480));
      ADD_FAILURE() << c.what << ": taken";
    } catch (const VideoNoteError& e) {
      EXPECT_EQ(e.problem, c.problem) << c.what;
    }
    EXPECT_FALSE(QFile::exists(path)) << c.what;
  }
}

}  // namespace
