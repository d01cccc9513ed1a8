#pragma once
// Plays one video file through GStreamer (playbin): frames go to a VideoFrameSource that a
// VideoRenderer item shows, sound to the system's output. Reports ready, playing, position,
// duration, completed and failed; plays, pauses and seeks. The file is the caller's (the viewer
// writes it into its private temporary folder); no network address ever reaches the player.
// Threading: event loop; GStreamer's bus messages are posted back to it.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <memory>

typedef struct _GstElement GstElement;

namespace tarn::platform::media {
struct Relay;
class VideoFrameSource;
}  // namespace tarn::platform::media

namespace tarn::chat::media {

class ChatVideoPlayer : public QObject {
  Q_OBJECT
 public:
  explicit ChatVideoPlayer(QObject* parent = nullptr);
  ~ChatVideoPlayer() override;

  // Starts paused on the file; false when no pipeline could be made.
  bool open(const QString& path);
  void play();
  void pause();
  void seek(qint64 ms);
  void close();

  bool ready() const { return ready_; }
  bool playing() const { return playing_; }
  bool failed() const { return failed_; }
  bool completed() const { return completed_; }
  qint64 positionMs() const { return positionMs_; }
  qint64 durationMs() const { return durationMs_; }
  platform::media::VideoFrameSource* frames() const { return frames_.get(); }

 signals:
  void changed();

 private:
  void onBus(int type, const QString& text);
  void poll();

  std::unique_ptr<platform::media::VideoFrameSource> frames_;
  std::shared_ptr<platform::media::Relay> relay_;
  GstElement* pipeline_ = nullptr;
  QTimer poll_;
  bool ready_ = false;
  bool playing_ = false;
  bool failed_ = false;
  bool completed_ = false;
  qint64 positionMs_ = 0;
  qint64 durationMs_ = 0;
};

}  // namespace tarn::chat::media
