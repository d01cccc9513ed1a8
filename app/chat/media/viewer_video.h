#pragma once
// ViewerVideo: the video page of the media viewer (viewer.video in QML). Played on demand: the
// video is fetched through the account's media cache (at most 16 MiB), written into the
// viewer's private temporary folder (0700, a random name, never the server's id or file name)
// and played from there, so the account's token never reaches the player. The folder goes when
// the page changes or the viewer closes.
// Threading: event loop only; a video that lands after its page is gone changes nothing.

#include "app/chat/media/media_types.h"
#include "app/platform/async/alive.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

class QTemporaryDir;

namespace tarn::chat::media {

class ChatVideoPlayer;
class MediaViewerState;

class ViewerVideo : public QObject {
  Q_OBJECT
  // "idle" (play button), "loading", "ready" (the player shows), "failed".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(QObject* frames READ frames CONSTANT)
  Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)

 public:
  explicit ViewerVideo(MediaViewerState& viewer);
  ~ViewerVideo() override;

  QString state() const;
  bool playing() const;
  QObject* frames() const;
  QString timeText() const;
  double progress() const;
  ChatVideoPlayer& player() { return *player_; }
  // The temporary video file of the page ("" when none).
  QString file() const { return file_; }
  // The page's video could not be fetched, written or opened.
  bool loadFailed() const { return failed_; }

  Q_INVOKABLE void play();
  Q_INVOKABLE void togglePlay();
  Q_INVOKABLE void seekFraction(double fraction);

  // The page changed or the viewer closed: the player stops and the temporary video goes.
  void reset();

 signals:
  void changed();

 private:
  QCoro::Task<void> load(GalleryItem item, int generation);

  MediaViewerState& viewer_;
  std::unique_ptr<ChatVideoPlayer> player_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString file_;
  bool loading_ = false;
  bool failed_ = false;
  int generation_ = 0;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::media
