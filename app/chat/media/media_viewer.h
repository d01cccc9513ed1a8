#pragma once
// MediaViewerState: the full-screen viewer over the photos and videos of a room, opened at one
// of them. Photos come through the account's media cache ("chat-file-<id>") as bytes our HTTP
// client fetched; a video is fetched the same way (or taken from the cache), written into the
// viewer's private temporary folder (0700, a random name, never the server's id or file name)
// and played from there, so the account's token never reaches the player. The folder goes
// when the page changes or the viewer closes. Downloads are bounded: photos and videos up to
// 16 MiB (larger ones show "no preview" or "unavailable"). Save writes the current file into the
// user's Downloads folder under its own name made safe.
// Threading: event loop only.

#include "app/chat/media/media_types.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/public/video_player.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

class QTemporaryDir;

namespace tarn::core {
class MediaCache;
}

namespace tarn::chat::media {

using chat::chatMediaCacheProvider;

// A vertical swipe closes the viewer beyond 120 px or faster than 900 px/s.
bool swipeCloses(double offset, double velocity);
// The pager's opacity while swiped: 1 − 0.6 × min(|offset| / 300, 1).
double swipeOpacity(double offset);
// Downloads an attachment (through the media cache, at most 16 MiB) and writes it into a new
// file in `folder` (the user's Downloads folder when empty) under its name made safe and cut,
// a number added while that name is taken, never replacing a file (core::writeNewFile): the
// path written, or none.
// The viewer's data URL of a picture; "" when it is not one, or its file or its header's
// stated size is over the viewer's limits (kMaxViewedImageBytes, ...Side, ...Pixels).
QString viewedImageSource(const QByteArray& bytes);
QCoro::Task<std::optional<QString>> saveChatFile(platform::ProviderContainer& container, QString attachmentId,
                                                 QString fileName, qint64 sizeBytes, QString folder);

class MediaViewerState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool open READ isOpen NOTIFY changed)
  Q_PROPERTY(QObject* items READ itemsObject CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(int index READ index NOTIFY changed)
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString attachmentId READ attachmentId NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  Q_PROPERTY(QString caption READ caption NOTIFY changed)
  // Photo page: its source while shown, loading, or "no preview".
  Q_PROPERTY(QString imageSource READ imageSource NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  // Video page: "idle" (play button), "loading", "ready" (the player shows), "failed".
  Q_PROPERTY(QString videoState READ videoState NOTIFY changed)
  Q_PROPERTY(bool videoPlaying READ videoPlaying NOTIFY changed)
  Q_PROPERTY(QObject* frames READ frames CONSTANT)
  Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)
  Q_PROPERTY(QString savedPath READ savedPath NOTIFY changed)
 public:
  explicit MediaViewerState(QObject* parent = nullptr);
  ~MediaViewerState() override;

  // Opens over the photos and videos of the messages at the message; false when it is none of
  // them (nothing opens).
  bool openMessages(const QList<ChatMessage>& messages, const QString& messageId);
  // The room screen's loaded messages (a ChatRoomScreen).
  Q_INVOKABLE bool openFromRoom(QObject* roomScreen, const QString& messageId);
  Q_INVOKABLE void close();
  Q_INVOKABLE void showIndex(int index);
  Q_INVOKABLE void next() { showIndex(index_ + 1); }
  Q_INVOKABLE void previous() { showIndex(index_ - 1); }
  Q_INVOKABLE void playVideo();
  Q_INVOKABLE void togglePlay();
  Q_INVOKABLE void seekFraction(double fraction);
  Q_INVOKABLE void save();
  Q_INVOKABLE bool swipeEnds(double offset, double velocity) const { return swipeCloses(offset, velocity); }
  Q_INVOKABLE double opacityAt(double offset) const { return swipeOpacity(offset); }
  // Where Save writes (the user's Downloads folder unless set).
  void setSaveFolder(const QString& folder) { saveFolder_ = folder; }

  bool isOpen() const { return open_; }
  QObject* itemsObject() { return items_.get(); }
  int count() const { return items_->size(); }
  int index() const { return index_; }
  QString kind() const;
  QString attachmentId() const;
  QString fileName() const;
  QString caption() const;
  QString imageSource() const { return imageSource_; }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  QString videoState() const;
  bool videoPlaying() const { return player_->playing(); }
  QObject* frames() const;
  QString timeText() const;
  double progress() const;
  QString noticeKey() const { return noticeKey_; }
  QString savedPath() const { return savedPath_; }
  ChatVideoPlayer& player() { return *player_; }
  // The temporary video file of the page ("" when none).
  QString videoFile() const { return videoFile_; }

 signals:
  void changed();
  void closed();

 private:
  const GalleryItem* current() const;
  void resetPage();
  QCoro::Task<void> loadImage(GalleryItem item, int generation);
  QCoro::Task<void> loadVideo(GalleryItem item, int generation);
  QCoro::Task<void> runSave(GalleryItem item);
  QCoro::Task<QByteArray> bytesOf(QString attachmentId);

  std::unique_ptr<platform::KeyedListModel<GalleryItem>> items_;
  std::unique_ptr<ChatVideoPlayer> player_;
  std::unique_ptr<QTemporaryDir> videoDir_;
  QString videoFile_;
  QString imageSource_;
  QString noticeKey_;
  QString savedPath_;
  QString saveFolder_;
  bool open_ = false;
  bool loading_ = false;
  bool failed_ = false;
  bool videoLoading_ = false;
  int index_ = -1;
  int generation_ = 0;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::media
