/*
 * Saves the viewer's current item in a detached coroutine and keeps the outcome as a notice key
 * and a path; the viewer's changed signal, passed on as this object's own, announces it.
 */
#include "app/chat/media/viewer_save.h"

#include "app/chat/media/media_viewer.h"
#include "app/platform/async/detach.h"

namespace tarn::chat::media {

ViewerSave::ViewerSave(MediaViewerState& viewer) : QObject(&viewer), viewer_(viewer) {
  connect(&viewer, &MediaViewerState::changed, this, &ViewerSave::changed);
}

// Emits nothing; the caller announces the change.
void ViewerSave::clear() {
  noticeKey_.clear();
  savedPath_.clear();
}

void ViewerSave::save() {
  if (const GalleryItem* item = viewer_.current()) platform::detach(run(*item), QStringLiteral("chat viewer save"));
}

QCoro::Task<void> ViewerSave::run(GalleryItem item) {
  // Taken before the wait and checked after it, since viewer_ and the members may be gone by then.
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<std::optional<QString>> saving =
      saveChatFile(viewer_.container(), item.attachmentId, item.fileName, item.sizeBytes, folder_);
  const std::optional<QString> path = co_await std::move(saving);
  if (!alive) co_return;
  noticeKey_ = path ? QStringLiteral("app.chat_media.saved") : QStringLiteral("app.chat_extras.download_failed");
  savedPath_ = path.value_or(QString());
  emit viewer_.changed();
}

}  // namespace tarn::chat::media
