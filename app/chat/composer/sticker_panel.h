#pragma once
// StickerPanelState: the panel under the room's composer that picks a GIF or a sticker to send.
// Two tabs while the server offers the outside GIF provider (GIFs searched live there; stickers
// in sections: favourites, recently sent, the user's own and the provider's), only the sticker
// sections of the user's collection without it. The tab and section chosen last are kept for
// the next panel (in memory). A pick is sent to the room of `screen` at once, answering the
// message the composer replies to; a sent sticker goes first in the recent list.
// Its parts: the search field (sticker_search.h), the cells of the grids (sticker_cells.h) and
// the changes to the collection, favourites and own stickers (sticker_library.h).
//
// The provider's grid pages by offset as it nears its end; a new query or a retry starts a
// fresh grid, and a reply for an older one is dropped (generation).
// Threading: event loop only; work that lands after the panel is gone changes nothing.

#include "app/chat/composer/gif_search.h"
#include "app/chat/model/stickers.h"
#include "app/chat/public/room_screen_part.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QHash>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::chat {

class GifGrid;
class StickerCells;
class StickerLibrary;
class StickerSearch;

// The section shown: the chosen one (the provider's only while there is a provider), else the
// first of favourites and recent that has stickers, else mine without a provider, else the
// provider's.
types::StickerSection defaultStickerSection(std::optional<types::StickerSection> chosen, const StickersState& stickers,
                                            bool hasProvider);

class StickerPanelState : public RoomScreenPart {
  Q_OBJECT
  Q_MOC_INCLUDE("app/chat/composer/gif_grid.h")
  Q_MOC_INCLUDE("app/chat/composer/sticker_cells.h")
  Q_MOC_INCLUDE("app/chat/composer/sticker_library.h")
  Q_MOC_INCLUDE("app/chat/composer/sticker_search.h")
  Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
  Q_PROPERTY(bool hasProvider READ hasProvider NOTIFY changed)
  Q_PROPERTY(QString tab READ tab NOTIFY changed)
  // The section shown ("" on the GIFs tab) and the body: "gifs", "giphy", "grid" or "empty".
  Q_PROPERTY(QString section READ section NOTIFY changed)
  Q_PROPERTY(QString body READ body NOTIFY changed)
  Q_PROPERTY(QString emptyKey READ emptyKey NOTIFY changed)
  // The section chips [{name, labelKey}]; empty while they are left out.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
  Q_PROPERTY(bool showFooter READ showFooter NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The provider's grid, and the most px of its cells.
  Q_PROPERTY(tarn::chat::GifGrid* grid READ grid CONSTANT)
  Q_PROPERTY(int gifCellMax READ gifCellMax NOTIFY changed)
  Q_PROPERTY(tarn::chat::StickerSearch* search READ search CONSTANT)
  Q_PROPERTY(tarn::chat::StickerCells* cells READ cells CONSTANT)
  Q_PROPERTY(tarn::chat::StickerLibrary* library READ library CONSTANT)

 public:
  explicit StickerPanelState(QObject* parent = nullptr);

  bool reduceMotion() const { return reduceMotion_; }
  void setReduceMotion(bool on);
  bool hasProvider() const { return settings_.has_value(); }
  QString tab() const;
  QString section() const;
  QString body() const { return body_; }
  QString emptyKey() const { return emptyKey_; }
  QVariantList sections() const { return sections_; }
  bool showFooter() const;
  // A GIF being sent or an own sticker being made.
  bool busy() const { return busy_; }
  void setBusy(bool on) { busy_ = on; }
  GifGrid* grid() const { return grid_; }
  int gifCellMax() const { return body_ == u"giphy" ? 96 : 132; }
  StickerSearch* search() const { return search_; }
  StickerCells* cells() const { return cells_; }
  StickerLibrary* library() const { return library_; }
  bool isOpen() const { return open_; }
  const StickersState& collection() const { return collection_; }

  // The panel opens: the tab and section kept from the last panel, the provider's settings
  // and the sticker collection are read.
  Q_INVOKABLE void open();
  Q_INVOKABLE void chooseTab(const QString& tab);
  Q_INVOKABLE void chooseSection(const QString& section);
  Q_INVOKABLE void pickGif(const QString& id);
  Q_INVOKABLE void pickSticker(const QString& cellKey);
  // The server turned the provider off: its settings are read again.
  Q_INVOKABLE void reloadSettings();
  Q_INVOKABLE void close();

 signals:
  void toast(const QString& key);

 private:
  QCoro::Task<void> readSettings();
  QCoro::Task<void> send(ChatGif gif, std::optional<QString> onsentUrl);
  QCoro::Task<void> reportSent(QString url);
  void rebuild();
  void remember();

  GifGrid* grid_;
  StickerSearch* search_;
  StickerCells* cells_;
  StickerLibrary* library_;
  std::optional<GifProviderSettings> settings_;
  std::shared_ptr<GifSearchClient> client_;
  StickersState collection_;
  std::optional<types::StickerTab> tab_;
  std::optional<types::StickerSection> chosen_;
  bool open_ = false;
  bool reduceMotion_ = false;
  bool busy_ = false;
  QString body_;
  QString emptyKey_;
  QVariantList sections_;
  QHash<QString, QString> clientIds_;  // "gif|" + provider + "|" + id -> its client id
  platform::Subscription collectionWatch_;
  bool watchingCollection_ = false;
};

}  // namespace tarn::chat
