#pragma once
// Changes to the user's own stickers and the recently sent list, on the collection
// (stickersProvider) with the server's answer:
//   createMine  POST   chat/stickers/mine  the PNG bytes (application/octet-stream) -> MySticker,
//               appended to mine
//   deleteMine  DELETE chat/stickers/mine/{id}  If-Match "v<version>"; then it leaves mine
// Failures are ChatErrors (kind and code). noteSent puts a sent sticker first in the recent
// list on this device (plain GIFs are not kept), at most 30.

#include "app/chat/model/stickers.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

namespace tarn::chat {

inline constexpr int kRecentStickersMax = 30;

QCoro::Task<MySticker> createMineSticker(platform::ProviderContainer& container, QByteArray png);
QCoro::Task<void> deleteMineSticker(platform::ProviderContainer& container, MySticker sticker);
// The recent list with the sent sticker first.
QList<StickerRef> recentAfterSending(const QList<StickerRef>& recent, const ChatGif& gif, const QDateTime& now);
void noteStickerSent(platform::ProviderContainer& container, const ChatGif& gif);

}  // namespace tarn::chat
