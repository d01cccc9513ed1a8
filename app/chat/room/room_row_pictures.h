#pragma once
// RoomRowPictures: the pictures the room's rows show (attachment thumbnails, contact cards'
// pictures, stickers, GIFs and link-preview images), each fetched once while the screen lives and
// kept in memory as a data URL, so the bytes never touch the disk in the clear.
// Keys: an attachment's or card picture's id, stickerImageKey(id), gifImageKey(url), "lp:" + a
// link preview's id. A value is "" while it loads and "failed" when it could not be read (not
// asked again; the row keeps its file line).
// Threading: event loop only; a fetch that comes back after the screen ended changes nothing.

#include "app/chat/model/chat_message.h"
#include "app/platform/async/alive.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::chat {

class ChatRoomScreen;

class RoomRowPictures {
 public:
  explicit RoomRowPictures(ChatRoomScreen& screen) : screen_(screen) {}

  // Starts the fetch of every picture these messages show that was not asked for yet; each one
  // that comes back rebuilds the screen's rows.
  void askFor(const QList<ChatMessage>& messages, const QSet<QString>& gifHosts);
  const QHash<QString, QString>& urls() const { return urls_; }

 private:
  QCoro::Task<void> fetchPreview(ChatAttachment attachment);
  QCoro::Task<void> fetchSticker(QString stickerId);
  QCoro::Task<void> fetchGif(QString url);
  QCoro::Task<void> fetchLinkPreview(QString previewId);
  void settle(const QString& key, const QString& url);

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  QHash<QString, QString> urls_;
};

}  // namespace tarn::chat
