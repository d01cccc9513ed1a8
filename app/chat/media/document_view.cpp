#include "app/chat/media/document_view.h"

#include "app/chat/media/media_viewer.h"
#include "app/chat/service/chat_media.h"
#include "app/chat/service/chat_rooms_service.h"
#include "app/core/offline/media_cache.h"
#include "app/platform/async/detach.h"

namespace tarn::chat::media {

bool opensAsText(const QString& fileName, const QString& contentType, qint64 sizeBytes) {
  return sizeBytes <= kMaxInAppTextBytes && fileKindOf(fileName, contentType) == FileKind::text;
}

DocumentViewState::DocumentViewState(QObject* parent) : ViewModel(parent) {}

DocumentViewState::~DocumentViewState() { lifetime_.end(); }

void DocumentViewState::open(const QString& attachmentId, const QString& fileName, const QString& contentType,
                             qint64 sizeBytes) {
  if (state_ == u"loading" || attachmentId.isEmpty()) return;
  fileName_ = fileName;
  text_.clear();
  savedPath_.clear();
  state_ = QStringLiteral("loading");
  emit changed();
  platform::detach(run(attachmentId, sizeBytes, opensAsText(fileName, contentType, sizeBytes)),
                   QStringLiteral("chat document open"));
}

QCoro::Task<void> DocumentViewState::run(QString attachmentId, qint64 sizeBytes, bool asText) {
  platform::AliveGuard alive = lifetime_.guard();
  if (asText) {
    std::shared_ptr<core::MediaCache> cache = container().read(chatMediaCacheProvider);
    std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
    QCoro::Task<QByteArray> downloading = downloadChatFile(cache, service, attachmentId);
    const QByteArray bytes = co_await std::move(downloading);
    if (!alive) co_return;
    // The size the server gave is checked again on what came.
    if (bytes.isEmpty() || bytes.size() > kMaxInAppTextBytes) {
      state_ = QStringLiteral("failed");
    } else {
      text_ = QString::fromUtf8(bytes);
      state_ = QStringLiteral("text");
    }
    emit changed();
    co_return;
  }
  QCoro::Task<std::optional<QString>> saving =
      saveChatFile(container(), attachmentId, fileName_, sizeBytes, saveFolder_);
  const std::optional<QString> path = co_await std::move(saving);
  if (!alive) co_return;
  savedPath_ = path.value_or(QString());
  state_ = path ? QStringLiteral("saved") : QStringLiteral("failed");
  emit changed();
}

}  // namespace tarn::chat::media
