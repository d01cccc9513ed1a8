/*
 * Loads the current video into a temporary file and drives a ChatVideoPlayer on it. play() starts
 * load() detached; state() is derived from the load flags, the file and the player. Player changes
 * travel through the viewer's changed signal and come back as this object's own. reset() drops the
 * page's file and makes a load still under way stale.
 */
#include "app/chat/media/viewer_video.h"

#include "app/chat/media/media_viewer.h"
#include "app/chat/public/video_player.h"
#include "app/platform/async/detach.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>

namespace tarn::chat::media {

ViewerVideo::ViewerVideo(MediaViewerState& viewer)
    : QObject(&viewer), viewer_(viewer), player_(std::make_unique<ChatVideoPlayer>()) {
  // The viewer says it changed with the player, and the page with the viewer.
  connect(player_.get(), &ChatVideoPlayer::changed, &viewer, &MediaViewerState::changed);
  connect(&viewer, &MediaViewerState::changed, this, &ViewerVideo::changed);
}

ViewerVideo::~ViewerVideo() {
  // Ended first, so a load that is still waiting finds its guard dead and touches nothing here.
  lifetime_.end();
  player_->close();
}

bool ViewerVideo::playing() const { return player_->playing(); }

QObject* ViewerVideo::frames() const { return player_->frames(); }

void ViewerVideo::reset() {
  // A load in flight carries the old number and gives up when it resumes. The player is closed
  // before its file is removed.
  ++generation_;
  player_->close();
  dir_.reset();  // the temporary video goes with its page
  file_.clear();
  loading_ = failed_ = false;
}

void ViewerVideo::play() {
  const GalleryItem* item = viewer_.current();
  if (!item || item->kind != u"video" || loading_ || player_->ready()) return;
  loading_ = true;
  failed_ = false;
  emit viewer_.changed();
  platform::detach(load(*item, generation_), QStringLiteral("chat viewer video"));
}

QCoro::Task<void> ViewerVideo::load(GalleryItem item, int generation) {
  platform::AliveGuard alive = lifetime_.guard();
  QByteArray bytes;
  // A larger video is not fetched at all: bytes stays empty and the load ends as failed. The real
  // size is tested again below.
  if (item.sizeBytes <= kMaxViewedVideoBytes) {
    QCoro::Task<QByteArray> fetching = viewedFileBytes(viewer_.container(), item.attachmentId);
    bytes = co_await std::move(fetching);
  }
  // A stale load leaves loading_ alone, as it may now belong to the next page's load.
  if (!alive || generation != generation_) co_return;
  loading_ = false;
  auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velk-view-XXXXXX"));
  const QString path = dir->isValid() ? dir->filePath(QStringLiteral("clip")) : QString();
  QFile file(path);
  const bool written = !bytes.isEmpty() && bytes.size() <= kMaxViewedVideoBytes && !path.isEmpty() &&
                       file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
  file.close();
  // On failure dir is still local, so the folder and its file are removed on return; only success
  // hands it to dir_.
  if (!written || !player_->open(path)) {
    failed_ = true;
    emit viewer_.changed();
    co_return;
  }
  dir_ = std::move(dir);
  file_ = path;
  player_->play();
  emit viewer_.changed();
}

QString ViewerVideo::state() const {
  if (viewer_.failed() || player_->failed()) return QStringLiteral("failed");
  // Once open() succeeds, loading_ is false but the preroll is still running; the set file_ keeps
  // the page at "loading".
  if (loading_ || (!file_.isEmpty() && !player_->ready())) return QStringLiteral("loading");
  if (player_->ready()) return QStringLiteral("ready");
  return QStringLiteral("idle");
}

void ViewerVideo::togglePlay() {
  if (!player_->ready()) return;
  if (player_->playing())
    player_->pause();
  else
    player_->play();
}

void ViewerVideo::seekFraction(double fraction) {
  if (!player_->ready() || player_->durationMs() <= 0) return;
  // 0.25 of 80000 ms seeks to 20000; fractions outside 0 to 1 go to the nearer end.
  player_->seek(qint64(std::clamp(fraction, 0.0, 1.0) * double(player_->durationMs())));
}

QString ViewerVideo::timeText() const {
  return formatClipDuration(player_->positionMs()) + QStringLiteral(" / ") + formatClipDuration(player_->durationMs());
}

double ViewerVideo::progress() const {
  // The length is 0 until the player knows it, so this also avoids dividing by zero.
  if (player_->durationMs() < 1) return 0;
  return std::clamp(double(player_->positionMs()) / double(player_->durationMs()), 0.0, 1.0);
}

}  // namespace tarn::chat::media
