// The camera layer on GStreamer's test sources: a preview that shows frames, a square MP4
// recorded from the first frame, a still picture as a camera, and the failures: a source that
// cannot be made or errs is reported, never a preview without frames; closing releases all.
#include "app/platform/camera/camera.h"
#include "app/platform/camera/camera_recorder.h"
#include "app/platform/media/video_frame_source.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::platform::camera;
using tarn::test::waitUntil;

namespace {

// The picture is 640x360, not square, so the preview's size shows whether the square cut has
// touched it. With is-live the GStreamer sources deliver at the pace of the clock, as a device
// does, and tests have to wait for frames.
std::shared_ptr<CameraBackend> testPattern() {
  return describedCamera(QStringLiteral("Test"),
                         QStringLiteral("videotestsrc is-live=true ! video/x-raw,width=640,height=360"),
                         QStringLiteral("audiotestsrc is-live=true"));
}

TEST(CameraChoice, TheFirstFacingTheUserElseTheFirst) {
  const CameraInfo back{QStringLiteral("0"), QStringLiteral("Back"), false};
  const CameraInfo front{QStringLiteral("1"), QStringLiteral("Front"), true};
  // The third field marks a camera that faces the user; it wins here although it comes second in
  // the list.
  EXPECT_EQ(chooseNoteCamera({back, front}), front);
  EXPECT_EQ(chooseNoteCamera({back}), back);
  EXPECT_EQ(chooseNoteCamera({}), std::nullopt);
  EXPECT_TRUE(noCameras()->cameras().isEmpty());
}

TEST(CameraChoice, RefusalsAreToldFromOtherErrors) {
  // The decision rests on the message text alone and ignores case, as the second entry shows. A
  // device that merely fails to open is not a refusal.
  const struct {
    const char* text;
    bool refusal;
  } cases[] = {{"Permission denied", true},
               {"Access RESTRICTED by policy", true},
               {"Not authorized to open", true},
               {"Could not open device", false},
               {"Internal data stream error", false}};
  for (const auto& c : cases) EXPECT_EQ(isCameraRefusal(QString::fromLatin1(c.text)), c.refusal) << c.text;
}

TEST(CameraRecorder, RecordsASquareMp4FromTheFirstFrame) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("note.mp4"));
  CameraRecorder recorder(testPattern());
  // The spies are attached before open() so that a signal sent during that call is counted too.
  QSignalSpy opened(&recorder, &CameraRecorder::opened);
  QSignalSpy finished(&recorder, &CameraRecorder::finished);
  const std::shared_ptr<CameraBackend> backend = testPattern();
  // The camera description comes from a second backend built in the same way, so it must hold for
  // the recorder's own backend as well. A true result means only that the start is under way;
  // opened follows later.
  ASSERT_TRUE(recorder.open(backend->cameras().first(), path, 480));
  ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
  EXPECT_TRUE(recorder.recording());
  // The preview is the camera's own picture; the recording is cut square.
  EXPECT_EQ(recorder.previewSize(), QSize(640, 360));
  ASSERT_TRUE(waitUntil([&] { return recorder.preview()->frames() >= 25; }));
  recorder.stop();
  // The file is finished asynchronously after stop(). It may be read only once finished has
  // arrived with its path.
  ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
  EXPECT_EQ(finished.first().first().toString(), path);
  EXPECT_EQ(recorder.phase(), CameraRecorder::Phase::closed);
  EXPECT_EQ(recorder.preview(), nullptr);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // An MP4 begins with a box whose first four bytes are its length and whose next four are its
  // type, so the type stands in bytes 4 to 7.
  const QByteArray head = file.read(12);
  EXPECT_EQ(head.mid(4, 4), "ftyp");
  EXPECT_GT(file.size(), 2000);
}

TEST(CameraRecorder, AStillPictureIsACameraWithoutRecording) {
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("label.png"));
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));
  const std::shared_ptr<CameraBackend> still = stillPictureCamera(picture);
  ASSERT_EQ(still->cameras().size(), 1);
  CameraRecorder recorder(still);
  QSignalSpy finished(&recorder, &CameraRecorder::finished);
  // Without a path the camera opens for preview only.
  ASSERT_TRUE(recorder.open(still->cameras().first()));
  // The preview can still be null at first, so it is tested before use. Reaching three frames
  // shows that the one picture is delivered repeatedly.
  ASSERT_TRUE(waitUntil([&] { return recorder.preview() && recorder.preview()->frames() >= 3; }));
  EXPECT_FALSE(recorder.recording());
  EXPECT_EQ(recorder.previewSize(), QSize(200, 120));
  // The point (100, 60) is the middle of the 200x120 picture, and the colour must come through
  // exactly.
  EXPECT_EQ(QColor(recorder.preview()->frame().pixel(100, 60)), QColor(Qt::red));
  // Stopping a camera that records nothing releases it and hands back no file.
  recorder.stop();
  // With no file to complete, finished arrives within stop() itself, so there is no wait here. The
  // count is asserted because the next line reads the first entry.
  ASSERT_EQ(finished.count(), 1);
  EXPECT_TRUE(finished.first().first().toString().isEmpty());
  EXPECT_EQ(recorder.preview(), nullptr);
}

TEST(CameraRecorder, AFailedStartIsReportedAndNeverOpens) {
  QTemporaryDir dir;
  // The backends fail at different depths: the first names an element that cannot be created, the
  // second can be described but has no file to read, and the third has no camera to offer.
  const struct {
    const char* what;
    std::shared_ptr<CameraBackend> backend;
  } cases[] = {
      {"no such element", describedCamera(QStringLiteral("x"), QStringLiteral("nosuchcamerasrc"), {})},
      {"a source that errs",
       describedCamera(QStringLiteral("x"), QStringLiteral("filesrc location=/nonexistent/camera ! decodebin"), {})},
      {"no cameras", noCameras()},
  };
  for (const auto& c : cases) {
    CameraRecorder recorder(c.backend);
    QSignalSpy opened(&recorder, &CameraRecorder::opened);
    QSignalSpy failed(&recorder, &CameraRecorder::failed);
    // The description is made by hand because a backend without cameras has none to give.
    const CameraInfo camera{QStringLiteral("0"), QStringLiteral("x"), true};
    // Refused at once, or by the running pipeline: either way one failure.
    recorder.open(camera, dir.filePath(QStringLiteral("none.mp4")));
    ASSERT_TRUE(waitUntil([&] { return failed.count() >= 1; })) << c.what;
    // The wait above ends at the first failure; this extra turn gives a second one the chance to
    // show before the exact count is checked.
    tarn::test::spin();
    EXPECT_EQ(failed.count(), 1) << c.what;
    EXPECT_EQ(failed.first().first().value<CameraProblem>(), CameraProblem::failed) << c.what;
    EXPECT_EQ(opened.count(), 0) << c.what;
    EXPECT_EQ(recorder.phase(), CameraRecorder::Phase::closed) << c.what;
    // A failed start must not leave an empty recording behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.mp4")))) << c.what;
  }
}

TEST(CameraRecorder, ClosingReleasesTheCameraAndSaysNothing) {
  const std::shared_ptr<CameraBackend> backend = testPattern();
  CameraRecorder recorder(backend);
  QSignalSpy finished(&recorder, &CameraRecorder::finished);
  QSignalSpy failed(&recorder, &CameraRecorder::failed);
  QTemporaryDir dir;
  ASSERT_TRUE(recorder.open(backend->cameras().first(), dir.filePath(QStringLiteral("a.mp4"))));
  ASSERT_TRUE(waitUntil([&] { return recorder.recording(); }));
  // Unlike stop(), close() hands back no file even though a recording is running, and the phase
  // and preview are already reset when it returns.
  recorder.close();
  EXPECT_EQ(recorder.phase(), CameraRecorder::Phase::closed);
  EXPECT_EQ(recorder.preview(), nullptr);
  // Queued signals would be delivered in this turn, so the zero counts below cover them as well.
  tarn::test::spin();
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(failed.count(), 0);
}

}  // namespace
