#include "app/chat/media/media_viewer.h"

#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_media.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/offline/media_cache.h"
#include "app/core/support/file_name.h"
#include "app/platform/async/detach.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>

#include <cmath>

namespace tarn::chat::media {

bool swipeCloses(double offset, double velocity) { return std::abs(offset) > 120 || std::abs(velocity) > 900; }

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
      player_(std::make_unique<ChatVideoPlayer>()) {
  connect(player_.get(), &ChatVideoPlayer::changed, this, &MediaViewerState::changed);
}

MediaViewerState::~MediaViewerState() {
  lifetime_.end();
  player_->close();
}

bool MediaViewerState::openMessages(const QList<ChatMessage>& messages, const QString& messageId) {
  const QList<GalleryItem> items = galleryItems(messages);
  const int at = galleryIndexOf(items, messageId);
  if (at < 0) return false;
  try {
    items_->setItems(items);
  } catch (const platform::ListModelError& e) {
    qWarning().noquote() << "[chat viewer] items not shown:" << e.what();
    return false;
  }
  open_ = true;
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
QObject* MediaViewerState::frames() const { return player_->frames(); }

void MediaViewerState::resetPage() {
  ++generation_;
  player_->close();
  videoDir_.reset();  // the temporary video goes with its page
  videoFile_.clear();
  imageSource_.clear();
  loading_ = failed_ = videoLoading_ = false;
  noticeKey_.clear();
  savedPath_.clear();
}

void MediaViewerState::showIndex(int index) {
  if (!open_ || index < 0 || index >= items_->size() || index == index_) return;
  resetPage();
  index_ = index;
  const GalleryItem item = items_->at(index);
  if (item.kind == u"image") {
    loading_ = true;
    platform::detach(loadImage(item, generation_), QStringLiteral("chat viewer photo"));
  }
  emit changed();
}

QCoro::Task<QByteArray> MediaViewerState::bytesOf(QString attachmentId) {
  platform::ProviderContainer& c = container();
  std::shared_ptr<core::MediaCache> cache = c.read(chatMediaCacheProvider);
  std::shared_ptr<ChatRoomsService> service = c.read(roomServiceProvider);
  QCoro::Task<QByteArray> downloading = downloadChatFile(cache, service, attachmentId);
  co_return co_await std::move(downloading);
}

QCoro::Task<void> MediaViewerState::loadImage(GalleryItem item, int generation) {
  platform::AliveGuard alive = lifetime_.guard();
  QByteArray bytes;
  if (item.sizeBytes <= kMaxViewedImageBytes) {
    QCoro::Task<QByteArray> fetching = bytesOf(item.attachmentId);
    bytes = co_await std::move(fetching);
  }
  if (!alive || generation != generation_) co_return;
  loading_ = false;
  imageSource_ = viewedImageSource(bytes);
  failed_ = imageSource_.isEmpty();
  emit changed();
}

QString viewedImageSource(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > kMaxViewedImageBytes) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);  // reads the header only; the view decodes off the event loop
  const QSize stated = reader.size();
  if (!reader.canRead() || !stated.isValid() || stated.width() > kMaxViewedImageSide ||
      stated.height() > kMaxViewedImageSide || qint64(stated.width()) * stated.height() > kMaxViewedImagePixels)
    return {};
  const QByteArray format = reader.format().isEmpty() ? QByteArrayLiteral("jpeg") : reader.format();
  return QString::fromLatin1("data:image/" + format + ";base64," + bytes.toBase64());
}

void MediaViewerState::playVideo() {
  const GalleryItem* item = current();
  if (!item || item->kind != u"video" || videoLoading_ || player_->ready()) return;
  videoLoading_ = true;
  failed_ = false;
  emit changed();
  platform::detach(loadVideo(*item, generation_), QStringLiteral("chat viewer video"));
}

QCoro::Task<void> MediaViewerState::loadVideo(GalleryItem item, int generation) {
  platform::AliveGuard alive = lifetime_.guard();
  QByteArray bytes;
  if (item.sizeBytes <= kMaxViewedVideoBytes) {
    QCoro::Task<QByteArray> fetching = bytesOf(item.attachmentId);
    bytes = co_await std::move(fetching);
  }
  if (!alive || generation != generation_) co_return;
  videoLoading_ = false;
  auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velk-view-XXXXXX"));
  const QString path = dir->isValid() ? dir->filePath(QStringLiteral("clip")) : QString();
  QFile file(path);
  const bool written = !bytes.isEmpty() && bytes.size() <= kMaxViewedVideoBytes && !path.isEmpty() &&
                       file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
  file.close();
  if (!written || !player_->open(path)) {
    failed_ = true;
    emit changed();
    co_return;
  }
  videoDir_ = std::move(dir);
  videoFile_ = path;
  player_->play();
  emit changed();
}

QString MediaViewerState::videoState() const {
  if (failed_ || player_->failed()) return QStringLiteral("failed");
  if (videoLoading_ || (!videoFile_.isEmpty() && !player_->ready())) return QStringLiteral("loading");
  if (player_->ready()) return QStringLiteral("ready");
  return QStringLiteral("idle");
}

void MediaViewerState::togglePlay() {
  if (!player_->ready()) return;
  if (player_->playing())
    player_->pause();
  else
    player_->play();
}

void MediaViewerState::seekFraction(double fraction) {
  if (!player_->ready() || player_->durationMs() <= 0) return;
  player_->seek(qint64(std::clamp(fraction, 0.0, 1.0) * double(player_->durationMs())));
}

QString MediaViewerState::timeText() const {
  return formatClipDuration(player_->positionMs()) + QStringLiteral(" / ") + formatClipDuration(player_->durationMs());
}

double MediaViewerState::progress() const {
  if (player_->durationMs() < 1) return 0;
  return std::clamp(double(player_->positionMs()) / double(player_->durationMs()), 0.0, 1.0);
}

void MediaViewerState::save() {
  if (const GalleryItem* item = current()) platform::detach(runSave(*item), QStringLiteral("chat viewer save"));
}

QCoro::Task<void> MediaViewerState::runSave(GalleryItem item) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<std::optional<QString>> saving =
      saveChatFile(container(), item.attachmentId, item.fileName, item.sizeBytes, saveFolder_);
  const std::optional<QString> path = co_await std::move(saving);
  if (!alive) co_return;
  noticeKey_ = path ? QStringLiteral("app.chat_media.saved") : QStringLiteral("app.chat_extras.download_failed");
  savedPath_ = path.value_or(QString());
  emit changed();
}

QCoro::Task<std::optional<QString>> saveChatFile(platform::ProviderContainer& c, QString attachmentId, QString fileName,
                                                 qint64 sizeBytes, QString folder) {
  QByteArray bytes;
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
