#pragma once
// The composer's video notes: hold the note button to record from the camera (`holding`), or
// start hands free (`locked`, the keyboard and the accessibility action); sliding more than
// 80 px towards the leading edge arms cancelling. Lifting the finger, the send button or the
// length limit (checked every 100 ms) finishes the note: the recording is the camera's square
// H.264 clip, checked against the limits and sent with a poster through the room screen. Every
// failure ends idle with one toast, and the camera and the microphone are released before the
// phase is idle again, when the screen goes, and when the recorder goes.
// The recording lives in a private temporary folder (0700, a random name) that goes with it.
// Threading: event loop only.

#include "app/chat/model/chat_limits.h"
#include "app/chat/room/video_note.h"
#include "app/platform/camera/camera.h"
#include "app/platform/state/view_model.h"
#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

class QTemporaryDir;

namespace tarn::platform::camera {
class CameraRecorder;
}

namespace tarn::chat {
class ChatRoomScreen;
}

namespace tarn::chat::media {

using types::VideoNoteProblem;
using types::VideoNoteState;

// m:ss of a length in milliseconds.
QString formatNoteTime(qint64 ms);
// The preview's width / height as a portrait aspect (a landscape one inverted); 0.75 unknown.
double notePreviewAspect(QSize preview);
// Elapsed over the limit, clamped to 0..1; 0 when the limit is under 1 ms.
double noteProgress(qint64 elapsedMs, qint64 maxSeconds);
// Whether a slide of dx from the press arms cancelling: more than 80 px towards the start side.
bool noteCancelArmed(double dx, bool rightToLeft);
// The largest note: the limits' bytes when given, else their megabytes.
qint64 videoNoteMaxBytes(const ChatMediaLimits& limits);
// "app.msg3v.note_hold", ".note_too_large", ".note_failed".
QString videoNoteProblemKey(VideoNoteProblem problem);

class VideoNoteError : public std::runtime_error {
 public:
  explicit VideoNoteError(VideoNoteProblem problem);
  VideoNoteProblem problem;
};

// The finished recording at `path` (removed in every case) as a note: refused as tooShort under
// 1 s, tooLarge above the limit, failed when it cannot be read; the poster is its first picture
// (at most 320 px, JPEG; none when it cannot be made).
QCoro::Task<VideoNote> processVideoNote(QString path, ChatMediaLimits limits, qint64 elapsedMs, qint64 side);

class NoteRecorder : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY changed)
  // "idle", "opening", "holding", "locked", "sending".
  Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
  // The computer has a camera and the room takes files: the note button may be in video mode.
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
  // The composer's note button records video notes (else voice messages).
  Q_PROPERTY(bool videoMode READ videoMode NOTIFY changed)
  Q_PROPERTY(bool cancelArmed READ cancelArmed NOTIFY changed)
  Q_PROPERTY(QObject* preview READ preview NOTIFY changed)
  Q_PROPERTY(double previewAspect READ previewAspect NOTIFY ticked)
  Q_PROPERTY(double progress READ progress NOTIFY ticked)
  Q_PROPERTY(QString timeText READ timeText NOTIFY ticked)
  Q_PROPERTY(bool screenReader READ screenReader CONSTANT)

 public:
  static constexpr int kSide = 480;

  explicit NoteRecorder(QObject* parent = nullptr);
  ~NoteRecorder() override;

  QObject* screen() const;
  void setScreen(QObject* screen);
  VideoNoteState phase() const { return phase_; }
  QString phaseName() const;
  bool offered() const;
  bool videoMode() const { return videoMode_ && offered(); }
  bool cancelArmed() const { return cancelArmed_; }
  QObject* preview() const;
  double previewAspect() const;
  qint64 elapsedMs() const;
  double progress() const;
  QString timeText() const;
  bool screenReader() const;

  Q_INVOKABLE void start(bool locked = false);
  Q_INVOKABLE void finishAndSend();
  Q_INVOKABLE void cancel();
  // The finger moved dx from the press (only while holding).
  Q_INVOKABLE void dragTo(double dx, bool rightToLeft);
  Q_INVOKABLE void toggleMode();
  // The tap on the note button: the mode switch, or with a screen reader a locked start.
  Q_INVOKABLE void tap();
  void tick();

 signals:
  void changed();
  void ticked();
  void toast(const QString& key);

 private:
  void setPhase(VideoNoteState phase);
  void onOpened();
  void onFailed(bool denied);
  void onFinished(const QString& path);
  void disposeCamera();
  void fail(const QString& key);
  QCoro::Task<void> process(QString path, qint64 elapsed);
  ChatMediaLimits limits();

  QPointer<ChatRoomScreen> screen_;
  QMetaObject::Connection screenChanges_;
  VideoNoteState phase_ = VideoNoteState::idle;
  bool videoMode_ = false;
  bool cancelArmed_ = false;
  bool released_ = false;
  bool locked_ = false;
  std::optional<bool> hasCamera_;
  std::unique_ptr<platform::camera::CameraRecorder> camera_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::optional<QDateTime> startedAt_;
  QTimer ticks_;
  qint64 sendingElapsed_ = 0;
};

}  // namespace tarn::chat::media
