#pragma once
// The user's stickers: the ones the user made, the favourites and the recently sent, each with
// the GIF record messages use. Lists are sorted newest first by their time, an absent time last.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_time.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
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

// One page of a sticker list: the reply body of GET /api/v1 + path ?limit=200[&cursor].
using StickerPageSource = std::function<QCoro::Task<QJsonValue>(QString path, std::optional<QString> cursor)>;
extern const platform::Provider<StickerPageSource> stickerPageSourceProvider;

inline constexpr int kStickerMaxPages = 10;
// Every item object of a list, in server order: at most 10 pages; a body that is not an
// object ends the walk, items that are not objects are skipped, only a null cursor ends it.
QCoro::Task<QList<QJsonObject>> collectStickerItems(StickerPageSource source, QString path);

class StickersNotifier final : public platform::Notifier<StickersState> {
 public:
  StickersState build(platform::Ref& ref) override;
  // Reads the three lists at once; when any fails, the lists stay and loaded is set anyway.
  QCoro::Task<void> load();
};

extern const platform::NotifierProvider<StickersNotifier> stickersProvider;

// The picker's remembered tab and section.
struct StickerPickerChoice {
  std::optional<types::StickerTab> tab;
  std::optional<types::StickerSection> section;
  bool operator==(const StickerPickerChoice&) const = default;
};
extern const platform::StateProvider<StickerPickerChoice> stickerPickerChoiceProvider;

// What the picker opens on: without GIF provider settings the stickers tab and no "giphy"
// section; else the remembered tab (gifs when none) and section.
StickerPickerChoice pickerOpening(const StickerPickerChoice& remembered, bool hasGifProvider);

}  // namespace tarn::chat
