/*
 * Records a video note while a button is held, or hands-free when locked, and passes it to the
 * room's uploads. The phase goes from idle through opening to holding or locked, then sending, and
 * back to idle; cancel() and fail() return to idle from wherever it stands. Camera signals and a
 * 100 ms timer drive the steps, and each handler first checks the phase, so a late signal does
 * nothing. The file lives in a temporary folder that is dropped when the note is read, cancelled
 * or failed.
 */
#include "app/chat/media/note_recorder.h"

#include "app/chat/media/video_tools.h"
#include "app/chat/model/chat_limits_provider.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/camera/camera_recorder.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>

#include <algorithm>

namespace tarn::chat::media {

namespace {

constexpr double kCancelPx = 80;
constexpr qint64 kShortestMs = 1000;

// An empty result means no picture, and the note then goes without a poster.
QByteArray jpegOf(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", 85)) return {};
  return bytes;
}

}  // namespace

QString formatNoteTime(qint64 ms) {
  // Cuts to whole seconds, where formatClipDuration rounds: 1999 ms shows "0:01", as fits a
  // running clock.
  const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Width over height, turned upright: 640 × 480 gives 1.33 and so 0.75, the same value as when no
// size is known yet.
double notePreviewAspect(QSize preview) {
  if (preview.width() <= 0 || preview.height() <= 0) return 0.75;
  const double aspect = double(preview.width()) / double(preview.height());
  return aspect > 1 ? 1 / aspect : aspect;
}

double noteProgress(qint64 elapsedMs, qint64 maxSeconds) {
  const qint64 limit = maxSeconds * 1000;
  // Guards the division when the limit is zero or negative. With a limit of 60 s, 15,000 ms gives
  // 0.25.
  if (limit < 1) return 0;
  return std::clamp(double(elapsedMs) / double(limit), 0.0, 1.0);
}

// The drag goes left, or right in a right-to-left layout. It must pass 80 px: dx = -80 does not
// arm, -81 does.
bool noteCancelArmed(double dx, bool rightToLeft) { return (rightToLeft ? dx : -dx) > kCancelPx; }

qint64 videoNoteMaxBytes(const ChatMediaLimits& limits) {
  // An exact byte limit wins over the one in megabytes, which are decimal: 12 gives 12,000,000
  // bytes.
  return limits.videoNoteMaxBytes.value_or(limits.videoNoteMaxMb * 1'000'000);
}

QString videoNoteProblemKey(VideoNoteProblem problem) {
  switch (problem) {
    case VideoNoteProblem::tooShort:
      return QStringLiteral("app.msg3v.note_hold");
    case VideoNoteProblem::tooLarge:
      return QStringLiteral("app.msg3v.note_too_large");
    case VideoNoteProblem::failed:
      break;
  }
  return QStringLiteral("app.msg3v.note_failed");
}

VideoNoteError::VideoNoteError(VideoNoteProblem p) : std::runtime_error("video note refused"), problem(p) {}

// Turns the recorded file into a note with its bytes, length and poster. Each refusal removes the
// file before it throws, and a file of exactly the limit is accepted.
QCoro::Task<VideoNote> processVideoNote(QString path, ChatMediaLimits limits, qint64 elapsedMs, qint64 side) {
  if (elapsedMs < kShortestMs) {
    QFile::remove(path);
    throw VideoNoteError(VideoNoteProblem::tooShort);
  }
  QFile file(path);
  const qint64 limit = videoNoteMaxBytes(limits);
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
    QFile::remove(path);
    throw VideoNoteError(VideoNoteProblem::failed);
  }
  if (file.size() > limit) {
    QFile::remove(path);
    throw VideoNoteError(VideoNoteProblem::tooLarge);
  }
  VideoNote note;
  note.bytes = file.readAll();
  file.close();
  note.side = side;
  // The timer notices the end up to a tick or more late, so 60,040 ms under a limit of 60 s is
  // stated as 60,000.
  note.durationMs = std::clamp<qint64>(elapsedMs, 0, limits.videoNoteMaxSeconds * 1000);
  QCoro::Task<QList<QImage>> framing = videoFrames(path, 1, 320);
  const QList<QImage> frames = co_await std::move(framing);
  // Only now, since videoFrames reads the poster from the path; the video itself is already in
  // note.bytes.
  QFile::remove(path);
  if (!frames.isEmpty()) note.poster = jpegOf(frames.first());
  co_return note;
}

NoteRecorder::NoteRecorder(QObject* parent) : ViewModel(parent) {
  ticks_.setInterval(100);
  connect(&ticks_, &QTimer::timeout, this, &NoteRecorder::tick);
}

NoteRecorder::~NoteRecorder() = default;

QObject* NoteRecorder::screen() const { return screen_.data(); }

void NoteRecorder::setScreen(QObject* screen) {
  auto* s = qobject_cast<ChatRoomScreen*>(screen);
  // Setting the same screen again must not end a running recording.
  if (s == screen_) return;
  disconnect(screenChanges_);
  // A recording belongs to its room: a new room (or none) ends it.
  cancel();
  screen_ = s;
  if (s) screenChanges_ = connect(s, &ChatRoomScreen::changed, this, &NoteRecorder::changed);
  emit changed();
}

QString NoteRecorder::phaseName() const { return types::memberName(phase_); }

// The room is checked before the camera, so the camera backend is not asked until a room could
// take notes. The answer is then kept in hasCamera_, so a camera plugged in later is not noticed
// by this recorder.
bool NoteRecorder::offered() const {
  // Uploads are not encrypted: only a room known to be plain takes notes.
  if (!screen_ || !screen_->standing()->mayPost() || !screen_->room() || screen_->room()->e2eEnabled() != false)
    return false;
  if (!hasCamera_) {
    // Asked once per recorder; the device monitor answers at once.
    auto* self = const_cast<NoteRecorder*>(this);
    std::shared_ptr<platform::camera::CameraBackend> backend =
        self->container().read(platform::camera::cameraBackendProvider);
    self->hasCamera_ = backend && !backend->cameras().isEmpty();
  }
  return *hasCamera_;
}

QObject* NoteRecorder::preview() const { return camera_ ? camera_->preview() : nullptr; }

double NoteRecorder::previewAspect() const { return notePreviewAspect(camera_ ? camera_->previewSize() : QSize()); }

qint64 NoteRecorder::elapsedMs() const {
  if (!startedAt_) return 0;
  // The clock may be set back during a recording; the time then shows 0, not a negative value.
  return std::max<qint64>(0, startedAt_->msecsTo(core::nowFor(*this)));
}

double NoteRecorder::progress() const {
  return noteProgress(elapsedMs(), const_cast<NoteRecorder*>(this)->limits().videoNoteMaxSeconds);
}

QString NoteRecorder::timeText() const { return formatNoteTime(elapsedMs()); }

bool NoteRecorder::screenReader() const { return QAccessible::isActive(); }

ChatMediaLimits NoteRecorder::limits() { return readChatLimits(container()); }

void NoteRecorder::setPhase(VideoNoteState phase) {
  if (phase_ == phase) return;
  phase_ = phase;
  emit changed();
  // The time and progress change with the phase too, and the timer does not run in idle, so their
  // listeners are told here.
  emit ticked();
}

void NoteRecorder::toggleMode() {
  if (!offered()) return;
  videoMode_ = !videoMode_;
  emit changed();
  emit toast(videoMode_ ? QStringLiteral("app.msg3v.mode_video") : QStringLiteral("app.msg3v.mode_voice"));
}

void NoteRecorder::tap() {
  // With a screen reader a tap in video mode starts a locked recording, which needs no finger held
  // down; otherwise a tap switches between voice and video.
  if (screenReader() && videoMode()) {
    start(true);
    return;
  }
  toggleMode();
}

// Works only from idle. The phase moves to opening before the camera is looked for, so the fail()
// calls below have a phase to return from and their change is signalled.
void NoteRecorder::start(bool locked) {
  if (phase_ != VideoNoteState::idle || !offered()) return;
  cancelArmed_ = false;
  released_ = false;
  locked_ = locked;
  setPhase(VideoNoteState::opening);
  std::shared_ptr<platform::camera::CameraBackend> backend = container().read(platform::camera::cameraBackendProvider);
  const std::optional<platform::camera::CameraInfo> chosen =
      backend ? platform::camera::chooseNoteCamera(backend->cameras()) : std::nullopt;
  if (!chosen) {
    fail(QStringLiteral("app.msg3v.camera_denied"));
    return;
  }
  // QTemporaryDir deletes its folder when destroyed, so resetting dir_ also removes an unfinished
  // file.
  dir_ = std::make_unique<QTemporaryDir>();
  if (!dir_->isValid()) {
    fail(QStringLiteral("app.msg3v.note_failed"));
    return;
  }
  camera_ = std::make_unique<platform::camera::CameraRecorder>(backend);
  connect(camera_.get(), &platform::camera::CameraRecorder::opened, this, &NoteRecorder::onOpened);
  // Queued: a start can fail inside open(), which must not lose its camera under it.
  connect(
      camera_.get(), &platform::camera::CameraRecorder::failed, camera_.get(),
      [this, from = camera_.get()](platform::camera::CameraProblem problem, const QString&) {
        // A queued call can still arrive after disposeCamera has disconnected the camera. The
        // comparison keeps an old camera's failure from ending a newer recording.
        if (camera_.get() == from) onFailed(problem == platform::camera::CameraProblem::denied);
      },
      Qt::QueuedConnection);
  connect(camera_.get(), &platform::camera::CameraRecorder::finished, this, &NoteRecorder::onFinished);
  const QString path = dir_->filePath(QStringLiteral("velk-note-%1.mp4").arg(core::nowFor(*this).toMSecsSinceEpoch()));
  // A failed open has already said so through failed().
  camera_->open(*chosen, path, kSide);
  // preview() has a camera to show from here on.
  emit changed();
}

void NoteRecorder::onOpened() {
  if (phase_ != VideoNoteState::opening) return;
  // finishAndSend has set released_ without doing more, as the phase was still opening. A locked
  // recording goes on, since nobody holds it.
  if (released_ && !locked_) {
    // The finger was lifted while the camera opened.
    fail(QStringLiteral("app.msg3v.note_hold"));
    return;
  }
  // The clock starts here, not at the press, so the time the camera takes to open does not count.
  startedAt_ = core::nowFor(*this);
  ticks_.start();
  setPhase(locked_ ? VideoNoteState::locked : VideoNoteState::holding);
}

void NoteRecorder::onFailed(bool denied) {
  if (phase_ == VideoNoteState::idle) return;
  fail(denied ? QStringLiteral("app.msg3v.camera_denied") : QStringLiteral("app.msg3v.note_failed"));
}

// The one way to end with a message: it frees the camera and folder and goes to idle before the
// toast, so a listener finds the recorder ready for a new start.
void NoteRecorder::fail(const QString& key) {
  ticks_.stop();
  disposeCamera();
  dir_.reset();
  cancelArmed_ = false;
  setPhase(VideoNoteState::idle);
  emit toast(key);
}

void NoteRecorder::disposeCamera() {
  // elapsedMs() is 0 from here on, which is why finishAndSend stores the time in sendingElapsed_
  // beforehand.
  startedAt_.reset();
  if (!camera_) return;
  // Before close(), so that signals sent while closing do not reach the recorder.
  camera_->disconnect();
  camera_->close();
  // Later: this may run inside one of the camera's own signals.
  camera_.release()->deleteLater();
  emit changed();
}

void NoteRecorder::tick() {
  if (phase_ != VideoNoteState::holding && phase_ != VideoNoteState::locked) return;
  // With a limit of 60 s, 59,900 ms only updates the display; from 60,000 ms the note is sent by
  // itself, or cancelled if the drag is armed at that moment.
  if (elapsedMs() < limits().videoNoteMaxSeconds * 1000) {
    emit ticked();
    return;
  }
  finishAndSend();
}

void NoteRecorder::dragTo(double dx, bool rightToLeft) {
  // A locked recording has no finger to drag. While holding, moving back within the limit disarms
  // the cancel again.
  if (phase_ != VideoNoteState::holding) return;
  const bool armed = noteCancelArmed(dx, rightToLeft);
  if (armed == cancelArmed_) return;
  cancelArmed_ = armed;
  emit changed();
}

void NoteRecorder::finishAndSend() {
  // Set before the phase check, so that lifting the finger while the camera opens is remembered
  // for onOpened.
  released_ = true;
  if (phase_ != VideoNoteState::holding && phase_ != VideoNoteState::locked) return;
  if (cancelArmed_) {
    cancel();
    return;
  }
  ticks_.stop();
  sendingElapsed_ = elapsedMs();
  // Must come before stop(), because onFinished ignores a file that arrives in another phase.
  setPhase(VideoNoteState::sending);
  if (!camera_ || !camera_->recording()) {
    fail(QStringLiteral("app.msg3v.note_failed"));
    return;
  }
  // finished() follows once the file is complete (the camera is released by then).
  camera_->stop();
}

void NoteRecorder::onFinished(const QString& path) {
  if (phase_ != VideoNoteState::sending) return;
  // The camera is let go before the file is read, so it is not held during that work.
  disposeCamera();
  if (path.isEmpty()) {
    fail(QStringLiteral("app.msg3v.note_failed"));
    return;
  }
  platform::detach(process(path, sendingElapsed_), QStringLiteral("video note"));
}

QCoro::Task<void> NoteRecorder::process(QString path, qint64 elapsed) {
  // The recorder may be destroyed during the wait. After it, members are reached through self
  // only, and limits() was copied before.
  QPointer<NoteRecorder> self(this);
  const ChatMediaLimits current = limits();
  VideoNote note;
  try {
    QCoro::Task<VideoNote> processing = processVideoNote(path, current, elapsed, kSide);
    note = co_await std::move(processing);
  } catch (const VideoNoteError& e) {
    if (self) self->fail(videoNoteProblemKey(e.problem));
    co_return;
  }
  // Cancelled (or gone) while it was being read: nothing is sent.
  if (!self || self->phase_ != VideoNoteState::sending) co_return;
  self->dir_.reset();
  self->setPhase(VideoNoteState::idle);
  // The note goes after the phase is idle, so another can start while it uploads.
  if (self->screen_) self->screen_->uploads()->sendVideoNote(note);
}

// Ends without a message, unlike fail(). During sending it sets the phase to idle, which makes
// process() drop the note once its file has been read. When already idle it emits nothing.
void NoteRecorder::cancel() {
  released_ = true;
  ticks_.stop();
  if (phase_ == VideoNoteState::idle) return;
  disposeCamera();
  dir_.reset();
  cancelArmed_ = false;
  setPhase(VideoNoteState::idle);
}

}  // namespace tarn::chat::media
