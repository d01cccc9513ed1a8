#pragma once
// The user's stickers: the ones the user made, the favourites and the recently sent, each with
// the GIF record messages use. Lists are sorted newest first by their time, an absent time last.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_time.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

struct MySticker {
  QString id;
  ChatGif gif;
  qint64 version = 1;  // when absent or null

  static MySticker fromJson(const QJsonObject& o);
  bool operator==(const MySticker&) const = default;
};

struct StickerRef {
  QString id;
  ChatGif gif;
  qint64 version = 1;
  // Read leniently: a value that is not an ISO 8601 text is absent.
  std::optional<ChatTime> favouriteAt;
  std::optional<ChatTime> lastSentAt;

  static StickerRef fromJson(const QJsonObject& o);
  bool operator==(const StickerRef&) const = default;
};

// Newest first by the chosen time; an absent time counts as the epoch (and sorts last).
void sortNewestFirst(QList<StickerRef>& list, std::optional<ChatTime> StickerRef::*time);

struct StickersState {
  QList<StickerRef> favourites;
  QList<StickerRef> recent;
  QList<MySticker> mine;
  bool loaded = false;
  bool operator==(const StickersState&) const = default;
};

}  // namespace tarn::chat
