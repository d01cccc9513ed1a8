#pragma once
// Sticker favourites from a sticker message: whether a sticker is among the user's favourites
// (by its provider and id), and adding or removing it on the server. The collection
// (stickersProvider) changes with the server's answer; a removal shows at once and comes back
// when the server refuses it.
//   addFavourite     POST   chat/stickers/favourites {the sticker, null keys left out} -> StickerRef
//   removeFavourite  DELETE chat/stickers/favourites/{id}  If-Match "v<version>"
// Failures are ChatErrors (kind and code).

#include "app/chat/model/stickers.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::chat {

QString stickerKey(const ChatGif& gif);
std::optional<StickerRef> favouriteOf(const StickersState& stickers, const ChatGif& gif);
// The sticker's body: its record with the keys that hold null left out.
QJsonObject stickerBody(const ChatGif& gif);

// Adds or removes the favourite and updates the collection; the toast to show after it.
QCoro::Task<QString> toggleStickerFavourite(platform::ProviderContainer& container, ChatGif gif);

}  // namespace tarn::chat
