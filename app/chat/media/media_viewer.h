#pragma once
// MediaViewerState: the full-screen viewer over the photos and videos of a room, opened at one
// of them, paged through them. Photos come through the account's media cache ("chat-file-<id>")
// as bytes our HTTP client fetched, up to 16 MiB (larger ones show "no preview"). Its parts: the
// video page (viewer_video.h) and Save (viewer_save.h).
// Threading: event loop only.

#include "app/chat/media/media_types.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::core {
class MediaCache;
}

namespace tarn::chat::media {

class ViewerSave;
class ViewerVideo;

using chat::chatMediaCacheProvider;

// A vertical swipe closes the viewer beyond 120 px or faster than 900 px/s.
bool swipeCloses(double offset, double velocity);
// The pager's opacity while swiped: 1 − 0.6 × min(|offset| / 300, 1).
double swipeOpacity(double offset);
// The viewer's data URL of a picture; "" when it is not one, or its file or its header's
// stated size is over the viewer's limits (kMaxViewedImageBytes, ...Side, ...Pixels).
QString viewedImageSource(const QByteArray& bytes);
// Downloads an attachment (through the media cache, at most 16 MiB) and writes it into a new
// file in `folder` (the user's Downloads folder when empty) under its name made safe and cut,
// a number added while that name is taken, never replacing a file (core::writeNewFile): the
// path written, or none.
QCoro::Task<std::optional<QString>> saveChatFile(platform::ProviderContainer& container, QString attachmentId,
                                                 QString fileName, qint64 sizeBytes, QString folder);
// An attachment's bytes as the viewer shows them, through the account's media cache.
QCoro::Task<QByteArray> viewedFileBytes(platform::ProviderContainer& container, QString attachmentId);

class MediaViewerState : public platform::ViewModel {
  Q_OBJECT
  Q_MOC_INCLUDE("app/chat/media/viewer_save.h")
  Q_MOC_INCLUDE("app/chat/media/viewer_video.h")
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
  // The page's photo or video could not be shown.
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(tarn::chat::media::ViewerVideo* video READ video CONSTANT)
  Q_PROPERTY(tarn::chat::media::ViewerSave* saving READ saving CONSTANT)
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
  Q_INVOKABLE bool swipeEnds(double offset, double velocity) const { return swipeCloses(offset, velocity); }
  Q_INVOKABLE double opacityAt(double offset) const { return swipeOpacity(offset); }

  bool isOpen() const { return open_; }
  QObject* itemsObject() { return items_.get(); }
  int count() const { return items_->size(); }
  int index() const { return index_; }
  // The page shown; none while closed.
  const GalleryItem* current() const;
  QString kind() const;
  QString attachmentId() const;
  QString fileName() const;
  QString caption() const;
  QString imageSource() const { return imageSource_; }
  bool loading() const { return loading_; }
  bool failed() const;
  ViewerVideo* video() const { return video_; }
  ViewerSave* saving() const { return saving_; }

 signals:
  void changed();
  void closed();

 private:
  void resetPage();
  QCoro::Task<void> loadImage(GalleryItem item, int generation);

  std::unique_ptr<platform::KeyedListModel<GalleryItem>> items_;
  ViewerVideo* video_;
  ViewerSave* saving_;
  QString imageSource_;
  bool open_ = false;
  bool loading_ = false;
  bool failed_ = false;  // the photo
  int index_ = -1;
  int generation_ = 0;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat::media
