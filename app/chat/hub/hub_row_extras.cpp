/*
 * Supplies what a row needs but the room list lacks: group pictures, colleagues' photos, kept
 * texts of encrypted last messages and the user's own id. A lookup answers at once from a map and,
 * on a miss, starts a fetch in the background. When something arrives it is stored and arrived()
 * is emitted, so that the rows can be built again and find it.
 */
#include "app/chat/hub/hub_row_extras.h"

#include "app/chat/hub/messages_hub_state.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/directory/photo_cache.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QBuffer>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>

namespace tarn::chat::hub {

HubRowExtras::HubRowExtras(MessagesHubState& hub) : QObject(&hub), hub_(hub) {}

void HubRowExtras::watchMe() {
  if (watchingMe_) return;
  watchingMe_ = true;
  // An unchanged id is ignored, which spares a rebuild. A new one matters to previews and typing
  // lines, which treat the user's own id differently.
  hub_.watch(hubCurrentUserIdProvider, [this](const QString& id) {
    if (id == myUserId_) return;
    myUserId_ = id;
    emit arrived();
  });
}

QString HubRowExtras::pictureOf(const QString& roomId, const QString& key) {
  if (const auto it = pictures_.constFind(key); it != pictures_.cend()) return *it;
  fetchPicture(roomId, key);
  return {};
}

// The picture is asked for once per version; any failure shows the initials.
void HubRowExtras::fetchPicture(const QString& roomId, const QString& key) {
  // The empty entry goes in before the fetch starts, so rebuilds during the wait find it and do
  // not ask again.
  pictures_.insert(key, QString());
  std::shared_ptr<ChatRoomsService> service = hub_.container().read(roomServiceProvider);
  QPointer<HubRowExtras> self(this);
  platform::detach(
      [](std::shared_ptr<ChatRoomsService> service, QString roomId, QString key,
         QPointer<HubRowExtras> self) -> QCoro::Task<void> {
        QByteArray bytes;
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          QCoro::Task<QByteArray> fetching = service->admin().roomAvatar(roomId);
          bytes = co_await std::move(fetching);
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        if (!ran) {
          platform::noteHandledFailure("chat.hub", "a room's picture was not read; its initials show", ran.failure());
        }
        // The object may be gone after the wait, so self is tested before any member is used. An
        // empty answer leaves the empty entry as it is.
        if (!self || bytes.isEmpty()) co_return;
        QBuffer buffer(&bytes);
        // The format is read from the bytes themselves: PNG data gives "data:image/png;base64,…".
        // Bytes that Qt does not recognise as an image are dropped.
        const QByteArray format = buffer.open(QIODevice::ReadOnly) ? QImageReader::imageFormat(&buffer) : QByteArray();
        if (format.isEmpty()) co_return;
        self->pictures_.insert(key, QStringLiteral("data:image/") + QString::fromLatin1(format) +
                                        QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64()));
        self->rebuildForPictures();
      }(std::move(service), roomId, key, self),
      QStringLiteral("[chat] room picture"));
}

void HubRowExtras::forgetMissingTexts() {
  // Removes only the entries without a text, so the next keptTextOf looks those messages up again;
  // texts already found stay.
  keptTexts_.removeIf([](const auto& entry) { return !entry.value(); });
}

std::optional<QString> HubRowExtras::keptTextOf(const QString& roomId, const QString& messageId) {
  // The line break keeps the two ids apart: without it "ab" with "c" and "a" with "bc" would share
  // a key.
  const QString key = roomId + u'\n' + messageId;
  if (const auto it = keptTexts_.constFind(key); it != keptTexts_.cend()) return *it;
  // Marks the message as asked. If nothing is found the mark stays, and no further lookup runs
  // until forgetMissingTexts.
  keptTexts_.insert(key, std::nullopt);
  QPointer<HubRowExtras> self(this);
  platform::detach(
      [](KeptPlaintext kept, QString roomId, QString messageId, QString key,
         QPointer<HubRowExtras> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> looking = kept(roomId, messageId);
        const std::optional<QString> text = co_await std::move(looking);
        if (!self || !text) co_return;
        self->keptTexts_.insert(key, text);
        self->rebuildForPictures();
      }(hub_.container().read(keptPlaintextProvider), roomId, messageId, key, self),
      QStringLiteral("[chat] kept text of a last message"));
  return std::nullopt;
}

// The photos are followed once a row asks for one (a list without direct rooms reads none).
void HubRowExtras::ensurePhoto(const QString& userId) {
  if (!hub_.started() || userId.isEmpty()) return;
  if (!watchingPhotos_) {
    watchingPhotos_ = true;
    hub_.watch(contacts::profilePhotoCacheProvider, [this](const QHash<QString, contacts::CachedPhoto>& photos) {
      QHash<QString, QString> urls;
      for (auto it = photos.constBegin(); it != photos.constEnd(); ++it)
        if (!it->url.isEmpty()) urls.insert(it.key(), it->url);
      // Entries without an address are left out before comparing, so a photo that is merely being
      // loaded causes no rebuild.
      if (urls == peerPhotos_) return;
      peerPhotos_ = std::move(urls);
      rebuildForPictures();
    });
  }
  // Asked after the watch is in place, so that the photo's arrival is noticed.
  hub_.container().readNotifier(contacts::profilePhotoCacheProvider).ensure(userId);
}

// Pictures of many groups (and the kept texts of their last messages) arrive together after a
// list load: one rebuild takes them all.
void HubRowExtras::rebuildForPictures() {
  if (pictureRebuildQueued_) return;
  pictureRebuildQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is cleared before the signal, so anything that arrives while listeners rebuild
        // can queue another round. The queued call is tied to this object and is dropped if the
        // object is destroyed first.
        pictureRebuildQueued_ = false;
        emit arrived();
      },
      Qt::QueuedConnection);
}

}  // namespace tarn::chat::hub
