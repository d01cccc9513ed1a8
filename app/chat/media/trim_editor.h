#pragma once
// Before picked photos and videos go: the trim editor of one picked video (its player, the
// chosen range with its two handles, the strip of pictures and the line under it) and the send
// step of the picked items (trimmed videos cut into new MP4 files, posters of the video tiles).
// The picked files are the user's own local files; cut files live in a private temporary
// folder (0700, a random name) until they were handed to the room, and go with it.
// Threading: event loop only (GStreamer's work comes back to it, video_tools.h).

#include "app/chat/media/video_trim.h"
#include "app/chat/public/video_player.h"
#include "app/chat/room/media_send.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>

class QTemporaryDir;

namespace tarn::chat::media {

// The largest video the server takes: `maxVideoBytes` when given, else `maxVideoMb` × 1,000,000.
qint64 videoLimitBytes(platform::ProviderContainer& container);
// A picked file's kept part as a range: none when it has none (a video not yet shown, a bad range).
std::optional<TrimRange> trimRangeOf(const PickedMedia& item);
// Some trimmed video is still larger than the limit after its cut.
bool anyTrimTooLarge(const QList<PickedMedia>& items, qint64 limitBytes);

class TrimEditorState : public platform::ViewModel {
  Q_OBJECT
  // "idle" before load, "loading", "ready", "failed" (the unavailable-video symbol).
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(double start READ start NOTIFY changed)
  Q_PROPERTY(double end READ end NOTIFY changed)
  Q_PROPERTY(double total READ total NOTIFY changed)
  Q_PROPERTY(double position READ position NOTIFY changed)
  Q_PROPERTY(QStringList frames READ frames NOTIFY changed)
  Q_PROPERTY(double aspect READ aspect NOTIFY changed)
  // The line under the trim bar: the length (the longest that fits when too large) and the
  // estimated size, formatted.
  Q_PROPERTY(QString summaryLength READ summaryLength NOTIFY changed)
  Q_PROPERTY(QString summarySize READ summarySize NOTIFY changed)
  Q_PROPERTY(bool tooLarge READ tooLarge NOTIFY changed)
  Q_PROPERTY(QObject* video READ video CONSTANT)
 public:
  explicit TrimEditorState(QObject* parent = nullptr);
  ~TrimEditorState() override;

  // Opens the video (once per editor); `start`/`end` give a range chosen before (microseconds,
  // both 0 for none).
  Q_INVOKABLE void load(const QUrl& file, double start = 0, double end = 0);
  Q_INVOKABLE void togglePlay();
  // Moves a handle (microseconds), clamped as TrimRange does; the player shows the moved edge.
  Q_INVOKABLE void moveStart(double to);
  Q_INVOKABLE void moveEnd(double to);
  // A keyboard step of a handle: one step is 1/40 of the video, at least 100 ms.
  Q_INVOKABLE void stepStart(int steps) { moveStart(range_.start + steps * step()); }
  Q_INVOKABLE void stepEnd(int steps) { moveEnd(range_.end + steps * step()); }

  QString state() const { return state_; }
  bool playing() const { return player_->playing(); }
  double start() const { return double(range_.start); }
  double end() const { return double(range_.end); }
  double total() const { return double(range_.total); }
  double position() const { return double(player_->positionMs()) * 1000; }
  QStringList frames() const { return frames_; }
  double aspect() const { return aspect_; }
  QString summaryLength() const;
  QString summarySize() const;
  bool tooLarge() const;
  QObject* video() const;
  const TrimRange& range() const { return range_; }
  void setLimitBytes(qint64 bytes) { limitBytes_ = bytes; }

 signals:
  void changed();
  // The item's range, first the whole video once it is known, then after every move.
  void rangeChosen(double start, double end, double total);

 private:
  void open(const QString& path);
  void becomeReady();
  QCoro::Task<void> loadFrames(QString path);
  void onPlayer();
  qint64 step() const;
  void setRange(const TrimRange& r);

  std::unique_ptr<ChatVideoPlayer> player_;
  TrimRange range_;
  QStringList frames_;
  QString state_ = QStringLiteral("idle");
  QString path_;
  qint64 sizeBytes_ = 0;
  qint64 askedStart_ = 0;
  qint64 askedEnd_ = 0;
  qint64 limitBytes_ = -1;
  double aspect_ = 16.0 / 9.0;
  platform::Timer loadLimit_;  // a video that does not get ready in time fails
  platform::Lifetime lifetime_;
};

class MediaSendTools : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // url string → poster picture (a data URL) of the picked videos asked for.
  Q_PROPERTY(QVariantMap posters READ posters NOTIFY changed)
  // The pick these tools cut and send; tooLarge follows it.
  Q_PROPERTY(tarn::chat::MediaSendState* media READ media WRITE setMedia NOTIFY mediaChanged)
  Q_PROPERTY(bool tooLarge READ tooLarge NOTIFY mediaChanged)
 public:
  explicit MediaSendTools(QObject* parent = nullptr);
  ~MediaSendTools() override;

  bool busy() const { return busy_; }
  QVariantMap posters() const { return posters_; }
  MediaSendState* media() const { return media_; }
  void setMedia(MediaSendState* media);
  Q_INVOKABLE void loadPoster(const QUrl& file);
  bool tooLarge();
  // Sends the pick (above).
  Q_INVOKABLE void sendPicked();
  // Cuts every trimmed video of the items (in order) and then emits ready with the files to
  // send, or failed when one cannot be cut (nothing is sent).
  void send(const QList<PickedMedia>& items);
  // The room has read the files of ready: the cut files go.
  Q_INVOKABLE void release();

 signals:
  void changed();
  void mediaChanged();
  void ready(const QList<QUrl>& files);
  void failed();

 private:
  QCoro::Task<void> runSend(QList<PickedMedia> items);
  QCoro::Task<void> runPoster(QUrl file);

  std::unique_ptr<QTemporaryDir> cutDir_;
  QPointer<MediaSendState> media_;
  QMetaObject::Connection mediaWatch_;
  QVariantMap posters_;
  bool busy_ = false;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::media
