#pragma once
// StickerPanelState: the panel under the room's composer that picks a GIF or a sticker to send.
// Two tabs while the server offers the outside GIF provider (GIFs searched live there; stickers
// in sections: favourites, recently sent, the user's own and the provider's), only the sticker
// sections of the user's collection without it. The tab and section chosen last are kept for
// the next panel (in memory). A pick is sent to the room of `screen` at once, answering the
// message the composer replies to; a sent sticker goes first in the recent list.
// Long presses manage favourites; own stickers are deleted from their menu and made from a
// picture (sticker_maker.h).
//
// The provider's grid pages by offset as it nears its end; a new query or a retry starts a
// fresh grid, and a reply for an older one is dropped (generation).
// Threading: event loop only; work that lands after the panel is gone changes nothing.

#include "app/chat/composer/gif_grid.h"
#include "app/chat/composer/gif_search.h"
#include "app/chat/model/stickers.h"
#include "app/chat/public/room_screen_part.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::chat {

struct GifCell {
  QString key;  // "gif-item-" + id
  QString id;
  QString source;  // "" when the picture may not be loaded
  bool sticker = false;
  QString title;
  bool placeholder = false;
  bool operator==(const GifCell&) const = default;
};

struct StickerCell {
  QString key;  // "sticker-item-" + provider + "-" + id, or "sticker-create"
  bool create = false;
  QString stickerKey;  // provider + ":" + id
  QString source;      // "" while a server sticker loads, "failed" when it cannot be shown
  bool favourite = false;
  bool own = false;
  QString title;
  bool operator==(const StickerCell&) const = default;
};

// The section shown: the chosen one (the provider's only while there is a provider), else the
// first of favourites and recent that has stickers, else mine without a provider, else the
// provider's.
types::StickerSection defaultStickerSection(std::optional<types::StickerSection> chosen, const StickersState& stickers,
                                            bool hasProvider);

class StickerPanelState : public RoomScreenPart {
  Q_OBJECT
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
  Q_PROPERTY(bool searching READ searching NOTIFY changed)
  Q_PROPERTY(QString query READ query NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QObject* gifs READ gifsObject CONSTANT)
  Q_PROPERTY(QObject* stickers READ stickersObject CONSTANT)
  // The provider's grid, and the most px of its cells.
  Q_PROPERTY(tarn::chat::GifGrid* grid READ grid CONSTANT)
  Q_PROPERTY(int gifCellMax READ gifCellMax NOTIFY changed)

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
  bool searching() const { return searching_; }
  QString query() const { return query_; }
  bool busy() const { return busy_; }
  QObject* gifsObject() { return gifs_.get(); }
  QObject* stickersObject() { return stickers_.get(); }
  platform::KeyedListModel<GifCell>& gifs() { return *gifs_; }
  platform::KeyedListModel<StickerCell>& stickers() { return *stickers_; }
  GifGrid* grid() const { return grid_; }
  int gifCellMax() const { return body_ == u"giphy" ? 96 : 132; }

  // The panel opens: the tab and section kept from the last panel, the provider's settings
  // and the sticker collection are read.
  Q_INVOKABLE void open();
  Q_INVOKABLE void chooseTab(const QString& tab);
  Q_INVOKABLE void chooseSection(const QString& section);
  Q_INVOKABLE void startSearch();
  Q_INVOKABLE void endSearch();
  // Typing in the search field: the query follows 350 ms after the last change.
  Q_INVOKABLE void typeQuery(const QString& text);
  Q_INVOKABLE void pickGif(const QString& id);
  Q_INVOKABLE void pickSticker(const QString& cellKey);
  // A long press: a provider sticker or a listed sticker changes its favourite; an own sticker
  // asks for its menu (ownMenuRequested).
  Q_INVOKABLE void holdGif(const QString& id);
  Q_INVOKABLE void holdSticker(const QString& cellKey);
  Q_INVOKABLE void ownMenuChoice(const QString& cellKey, const QString& choice);
  // Makes an own sticker of the first picture picked (local files only).
  Q_INVOKABLE void createSticker(const QList<QUrl>& files);
  // The server turned the provider off: its settings are read again.
  Q_INVOKABLE void reloadSettings();
  Q_INVOKABLE void close();

 signals:
  void toast(const QString& key);
  // The own sticker's menu: "app.msg3g.fav_remove" or "app.msg3g.fav_add" by its state.
  void ownMenuRequested(const QString& cellKey, const QString& favouriteKey);

 private:
  QCoro::Task<void> readSettings();
  QCoro::Task<void> send(ChatGif gif, std::optional<QString> onsentUrl);
  QCoro::Task<void> reportSent(QString url);
  QCoro::Task<void> toggleFavourite(ChatGif gif);
  QCoro::Task<void> deleteOwn(MySticker sticker);
  QCoro::Task<void> make(QUrl file);
  QCoro::Task<void> fetchSticker(QString id);
  // A provider picture's data URL ("" while it is fetched, "failed"), fetched once.
  QString gifCellPicture(const QString& address);
  QCoro::Task<void> fetchGifCell(QString url);
  void rebuild();
  void remember();
  std::optional<ChatGif> gifOfCell(const QString& cellKey, bool* own = nullptr, MySticker* mine = nullptr) const;

  GifGrid* grid_;
  std::unique_ptr<platform::KeyedListModel<GifCell>> gifs_;
  std::unique_ptr<platform::KeyedListModel<StickerCell>> stickers_;
  std::optional<GifProviderSettings> settings_;
  std::shared_ptr<GifSearchClient> client_;
  QSet<QString> hosts_;
  StickersState collection_;
  std::optional<types::StickerTab> tab_;
  std::optional<types::StickerSection> chosen_;
  bool open_ = false;
  bool reduceMotion_ = false;
  bool searching_ = false;
  QString typed_;
  QString query_;
  platform::Timer debounce_;  // the search, once the typing stops
  bool busy_ = false;
  QString body_;
  QString emptyKey_;
  QVariantList sections_;
  QHash<QString, QString> clientIds_;      // "gif|" + provider + "|" + id -> its client id
  QHash<QString, QString> stickerImages_;  // server sticker id -> data URL, "" loading, "failed"
  QHash<QString, QString> gifPictures_;    // provider picture address -> the same
  platform::Subscription collectionWatch_;
  bool watchingCollection_ = false;
};

}  // namespace tarn::chat
