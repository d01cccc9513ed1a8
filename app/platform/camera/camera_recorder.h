#pragma once
// One open camera: its live picture (a VideoFrameSource a renderer item shows) and, when given a
// file, a recording of it from the first frame on, cropped to a centred square of `side` pixels
// and written as MP4 (H.264, with AAC sound from the backend's microphone). Without a file it
// only shows the picture (a code scanner reads its frames).
// The camera counts as open on its first frame: a source that errs or gives no picture within
// 10 s fails, so nobody looks at a black preview. close() (or the end of the object) releases
// the camera and the microphone at once.
// Threading: event loop only; GStreamer's messages and frames come back through relays.

#include "app/platform/camera/camera.h"

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <memory>

typedef struct _GstElement GstElement;

namespace tarn::platform::media {
class VideoFrameSource;
struct Relay;
}  // namespace tarn::platform::media

namespace tarn::platform::camera {

enum class CameraProblem { denied, failed };

class CameraRecorder : public QObject {
  Q_OBJECT
 public:
  enum class Phase { closed, opening, open, finishing };

  explicit CameraRecorder(std::shared_ptr<CameraBackend> backend, QObject* parent = nullptr);
  ~CameraRecorder() override;

  // Opens `camera`; false (and failed()) when its pipeline cannot be made. `recordTo` empty:
  // the picture only.
  bool open(const CameraInfo& camera, const QString& recordTo = {}, int side = 480);
  // Ends the recording: finished() with the file once it is complete, or with an empty path
  // when nothing was recorded. The camera is released before finished() comes.
  void stop();
  // Releases the camera and the microphone; no signal follows.
  void close();

  Phase phase() const { return phase_; }
  bool recording() const { return phase_ == Phase::open && !path_.isEmpty(); }
  // The camera's live picture; nullptr while closed.
  media::VideoFrameSource* preview() const { return frames_.get(); }
  // The size of the camera's picture (before the square crop); empty before the first frame.
  QSize previewSize() const;

  // How long to wait for the first frame.
  static constexpr int kFirstFrameMs = 10000;

 signals:
  void opened();
  void failed(tarn::platform::camera::CameraProblem problem, const QString& reason);
  void finished(const QString& path);
  void frameChanged();

 private:
  void onError(const QString& text, bool denied);
  void onEos();
  void onFirstFrame();
  void release();

  std::shared_ptr<CameraBackend> backend_;
  std::shared_ptr<media::Relay> relay_;
  std::unique_ptr<media::VideoFrameSource> frames_;
  GstElement* pipeline_ = nullptr;
  Phase phase_ = Phase::closed;
  int generation_ = 0;
  QString path_;
  QTimer firstFrame_;
};

// Whether a GStreamer error text or a device's refusal means the user or the system refused
// the camera ("denied", "restricted", "not authorized", "permission").
bool isCameraRefusal(const QString& text);

}  // namespace tarn::platform::camera
