/*
 * Runs the full-screen viewer: it filters a room's messages into pages, shows one at a time and
 * loads its photo in the background. openMessages fills the list and hands over to showIndex,
 * which resets the page and starts loadImage. Each reset raises generation_, and a load that
 * finishes under an older number drops its result. Downloads for showing and for saving both go
 * through the media cache, with size limits checked before and after the download.
 */
#include "app/chat/media/media_viewer.h"

#include "app/chat/media/viewer_save.h"
#include "app/chat/media/viewer_video.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_media.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/offline/media_cache.h"
#include "app/core/support/file_name.h"
#include "app/platform/async/detach.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtCore/QStandardPaths>
#include <QtGui/QImageReader>

#include <cmath>

namespace tarn::chat::media {

// Both limits are strict and hold in either direction: 120 px exactly does not close, -121 px
// does.
bool swipeCloses(double offset, double velocity) { return std::abs(offset) > 120 || std::abs(velocity) > 900; }

// 150 px gives 1 - 0.6 × 0.5 = 0.7; from 300 px on it stays at 0.4.
double swipeOpacity(double offset) { return 1.0 - 0.6 * std::min(std::abs(offset) / 300.0, 1.0); }

MediaViewerState::MediaViewerState(QObject* parent)
    : ViewModel(parent),
      items_(std::make_unique<platform::KeyedListModel<GalleryItem>>(
          [](const GalleryItem& i) { return i.messageId; },
          std::vector<platform::ListRole<GalleryItem>>{platform::listRole("messageId", &GalleryItem::messageId),
                                                       platform::listRole("attachmentId", &GalleryItem::attachmentId),
                                                       platform::listRole("kind", &GalleryItem::kind),
                                                       platform::listRole("fileName", &GalleryItem::fileName),
                                                       platform::listRole("caption", &GalleryItem::caption)})),
      video_(new ViewerVideo(*this)),
      saving_(new ViewerSave(*this)) {}

MediaViewerState::~MediaViewerState() {
  // Ended first, so that a download resuming later finds its guard false and leaves this object
  // alone.
  lifetime_.end();
  video_->reset();
}

bool MediaViewerState::openMessages(const QList<ChatMessage>& messages, const QString& messageId) {
  const QList<GalleryItem> items = galleryItems(messages);
  const int at = galleryIndexOf(items, messageId);
  // Checked before anything changes, so a message without a photo or video leaves an open viewer
  // as it was.
  if (at < 0) return false;
  try {
    items_->setItems(items);
  } catch (const platform::ListModelError& e) {
    qWarning().noquote() << "[chat viewer] items not shown:" << e.what();
    return false;
  }
  open_ = true;
  // showIndex ignores the page already shown and does nothing while closed. Without this reset and
  // open_ set above, reopening at the same index would load nothing.
  index_ = -1;
  showIndex(at);
  return true;
}

bool MediaViewerState::openFromRoom(QObject* roomScreen, const QString& messageId) {
  auto* screen = qobject_cast<ChatRoomScreen*>(roomScreen);
  if (!screen || !screen->room()) return false;
  return openMessages(screen->room()->messages(), messageId);
}

void MediaViewerState::close() {
  if (!open_) return;
  // Also outdates a photo still loading, which would otherwise appear in the closed viewer.
  resetPage();
  open_ = false;
  index_ = -1;
  items_->setItems({});
  emit changed();
  emit closed();
}

const GalleryItem* MediaViewerState::current() const {
  return index_ >= 0 && index_ < items_->size() ? &items_->at(index_) : nullptr;
}

QString MediaViewerState::kind() const { return current() ? current()->kind : QString(); }
QString MediaViewerState::attachmentId() const { return current() ? current()->attachmentId : QString(); }
QString MediaViewerState::fileName() const { return current() ? current()->fileName : QString(); }
QString MediaViewerState::caption() const { return current() ? current()->caption : QString(); }
bool MediaViewerState::failed() const { return failed_ || video_->loadFailed(); }

// Emits nothing itself; close and showIndex emit changed() once their new state is complete.
void MediaViewerState::resetPage() {
  ++generation_;
  video_->reset();
  imageSource_.clear();
  loading_ = failed_ = false;
  saving_->clear();
}

void MediaViewerState::showIndex(int index) {
  // Makes next() on the last page and previous() on the first do nothing.
  if (!open_ || index < 0 || index >= items_->size() || index == index_) return;
  resetPage();
  index_ = index;
  const GalleryItem item = items_->at(index);
  if (item.kind == u"image") {
    // Set before the task starts: a QCoro task runs at once up to its first wait, so a photo over
    // the limit has already cleared this when detach returns.
    loading_ = true;
    platform::detach(loadImage(item, generation_), QStringLiteral("chat viewer photo"));
  }
  emit changed();
}

// The container is used only before the wait. The shared pointers in the coroutine keep the cache
// and service alive during the download.
QCoro::Task<QByteArray> viewedFileBytes(platform::ProviderContainer& c, QString attachmentId) {
  std::shared_ptr<core::MediaCache> cache = c.read(chatMediaCacheProvider);
  std::shared_ptr<ChatRoomsService> service = c.read(roomServiceProvider);
  QCoro::Task<QByteArray> downloading = downloadChatFile(cache, service, attachmentId);
  co_return co_await std::move(downloading);
}

QCoro::Task<void> MediaViewerState::loadImage(GalleryItem item, int generation) {
  platform::AliveGuard alive = lifetime_.guard();
  QByteArray bytes;
  // A photo stated as too large is not downloaded; its bytes stay empty, which ends as failed
  // below.
  if (item.sizeBytes <= kMaxViewedImageBytes) {
    QCoro::Task<QByteArray> fetching = viewedFileBytes(container(), item.attachmentId);
    bytes = co_await std::move(fetching);
  }
  // alive comes first because generation_ may not be read once the viewer is gone. Example: a load
  // started as 3 finds 4 after paging and stops.
  if (!alive || generation != generation_) co_return;
  loading_ = false;
  imageSource_ = viewedImageSource(bytes);
  failed_ = imageSource_.isEmpty();
  emit changed();
}

QString viewedImageSource(const QByteArray& bytes) {
  // Measured again on the real bytes, as the size stated in the message may differ.
  if (bytes.isEmpty() || bytes.size() > kMaxViewedImageBytes) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);  // reads the header only; the view decodes off the event loop
  const QSize stated = reader.size();
  // A header without a size is refused too. 10,000 × 5,000 is exactly 50,000,000 pixels and
  // passes; 16,384 × 4,000 has fitting sides but 65,536,000 pixels and does not.
  if (!reader.canRead() || !stated.isValid() || stated.width() > kMaxViewedImageSide ||
      stated.height() > kMaxViewedImageSide || qint64(stated.width()) * stated.height() > kMaxViewedImagePixels)
    return {};
  const QByteArray format = reader.format().isEmpty() ? QByteArrayLiteral("jpeg") : reader.format();
  return QString::fromLatin1("data:image/" + format + ";base64," + bytes.toBase64());
}

QCoro::Task<std::optional<QString>> saveChatFile(platform::ProviderContainer& c, QString attachmentId, QString fileName,
                                                 qint64 sizeBytes, QString folder) {
  QByteArray bytes;
  // The stated size spares a useless download; the check after it covers a wrong statement. An
  // empty download ends in none as well.
  if (sizeBytes <= kMaxViewedVideoBytes) {
    std::shared_ptr<core::MediaCache> cache = c.read(chatMediaCacheProvider);
    std::shared_ptr<ChatRoomsService> service = c.read(roomServiceProvider);
    QCoro::Task<QByteArray> downloading = downloadChatFile(cache, service, attachmentId);
    bytes = co_await std::move(downloading);
  }
  if (bytes.isEmpty() || bytes.size() > kMaxViewedVideoBytes) co_return std::nullopt;
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  co_return core::writeNewFile(folder, fileName, bytes);
}

}  // namespace tarn::chat::media
