#pragma once
// StickerCells: the cells of the sticker panel's grids (panel.cells in QML): the provider's GIFs
// or stickers (placeholders while its first page loads) and the stickers of the user's section
// shown. Every picture comes through the app's HTTP client as a data URL, fetched once: the
// provider's only from its own hosts, the server's own stickers from the chat service.
// Threading: event loop only; a picture that lands after the panel is gone changes nothing.

#include "app/chat/model/stickers.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class StickerPanelState;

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

QString stickerCellKey(const ChatGif& gif);
// The sticker of a cell among the user's own, favourites and recent; `own` and `mine` tell
// whether (and which) it is one of the user's own.
std::optional<ChatGif> stickerOfCell(const StickersState& stickers, const QString& cellKey, bool* own = nullptr,
                                     MySticker* mine = nullptr);

class StickerCells : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* gifs READ gifsObject CONSTANT)
  Q_PROPERTY(QObject* stickers READ stickersObject CONSTANT)

 public:
  explicit StickerCells(StickerPanelState& panel);

  QObject* gifsObject() { return &gifs_; }
  QObject* stickersObject() { return &stickers_; }
  platform::KeyedListModel<GifCell>& gifs() { return gifs_; }
  platform::KeyedListModel<StickerCell>& stickers() { return stickers_; }

  // The hosts the provider's pictures may come from.
  void setHosts(QSet<QString> hosts) { hosts_ = std::move(hosts); }
  // The cells of the panel's body ("gifs", "giphy", "grid" or "empty") and section shown.
  void fill(const QString& body, types::StickerSection shown);

 signals:
  // A picture came (or failed): the panel fills its cells again.
  void pictureArrived();

 private:
  // A provider picture's data URL ("" while it is fetched, "failed"), fetched once.
  QString gifPicture(const QString& address);
  QCoro::Task<void> fetchGifCell(QString url);
  QCoro::Task<void> fetchSticker(QString id);

  StickerPanelState& panel_;
  platform::KeyedListModel<GifCell> gifs_;
  platform::KeyedListModel<StickerCell> stickers_;
  QSet<QString> hosts_;
  QHash<QString, QString> stickerImages_;  // server sticker id -> data URL, "" loading, "failed"
  QHash<QString, QString> gifPictures_;    // provider picture address -> the same
  platform::Lifetime lifetime_;
};

}  // namespace tarn::chat
