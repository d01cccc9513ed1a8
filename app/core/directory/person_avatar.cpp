/*
 * Keeps an avatar's image in step with its inputs, the directory index and the photo cache. A new
 * user id, address or index runs resolve, which finds the key, asks the cache for it and ends in
 * show; a new picture or cache content runs show alone. Until start is called no provider is read
 * and setters only store their value.
 */
#include "app/core/directory/person_avatar.h"

#include "app/core/directory/directory_index.h"
#include "app/core/directory/photo_cache.h"

namespace tarn::contacts {

QString personPhotoKey(const DirectoryIndex& index, const QString& userId, const QString& address) {
  if (!userId.isEmpty()) return userId;
  const QString extension = normaliseAddress(address);
  return extension.isEmpty() ? QString() : index.byNumber.value(extension);
}

PersonAvatarState::PersonAvatarState(QObject* parent) : platform::ViewModel(parent) {}

PersonAvatarState::~PersonAvatarState() = default;

void PersonAvatarState::setUserId(const QString& id) {
  if (id == userId_) return;
  userId_ = id;
  emit inputChanged();
  resolve();
}

void PersonAvatarState::setAddress(const QString& address) {
  if (address == address_) return;
  address_ = address;
  emit inputChanged();
  resolve();
}

void PersonAvatarState::setPicture(const QString& picture) {
  if (picture == picture_) return;
  picture_ = picture;
  emit inputChanged();
  show();
}

void PersonAvatarState::start() {
  if (started_) return;
  // Set before the call to resolve, which returns at once while this is false.
  started_ = true;
  platform::ProviderContainer& c = container();
  index_ = c.listen(directoryIndexProvider, [this](const DirectoryIndex&) { resolve(); });
  photos_ = c.listen(profilePhotoCacheProvider, [this](const QHash<QString, CachedPhoto>&) { show(); });
  resolve();
}

void PersonAvatarState::resolve() {
  if (!started_) return;
  platform::ProviderContainer& c = container();
  const QString key = personPhotoKey(c.read(directoryIndexProvider), userId_, address_);
  const bool changed = key != key_;
  key_ = key;
  if (!key_.isEmpty()) c.readNotifier(profilePhotoCacheProvider).ensure(key_);
  // photoKey shares this signal with image, so a new key has to be announced even when show finds
  // the same image.
  if (changed) emit imageChanged();
  show();
}

void PersonAvatarState::show() {
  QString image = picture_;
  // started_ is tested because setPicture may run this before start, when the container must not
  // be used yet.
  if (image.isEmpty() && started_ && !key_.isEmpty())
    image = container().read(profilePhotoCacheProvider).value(key_).url;
  if (image == image_) return;
  image_ = image;
  emit imageChanged();
}

}  // namespace tarn::contacts
