#pragma once
// The latest decoded (or captured) frame of one video stream, handed from GStreamer's appsink
// to the event loop; a renderer item shows it. Counts frames and keeps the size and rate.

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <atomic>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;

namespace tarn::platform {
class Clock;
}

namespace tarn::platform::media {

struct Relay;

class VideoFrameSource : public QObject {
  Q_OBJECT
 public:
  // clock: nullptr for the system clock; the frame rate is measured on its monotonic time.
  explicit VideoFrameSource(QObject* parent = nullptr, Clock* clock = nullptr);
  ~VideoFrameSource() override;

  QImage frame() const { return frame_; }
  QSize size() const { return frame_.size(); }
  qint64 frames() const { return frames_->load(); }
  // Frames per second over the last second of frames.
  double framesPerSecond() const { return fps_; }

  // An appsink (RGBx) that feeds this source; the caller adds it to its pipeline.
  GstElement* makeSink(const QString& name);
  void detach();

  Q_INVOKABLE void deliverFrame(const QImage& image);

 signals:
  void frameChanged();

 private:
  QImage frame_;
  std::shared_ptr<std::atomic<qint64>> frames_ = std::make_shared<std::atomic<qint64>>(0);
  std::shared_ptr<Relay> relay_;
  Clock& clock_;
  std::optional<qint64> windowStart_;
  int windowFrames_ = 0;
  double fps_ = 0;
};

}  // namespace tarn::platform::media
