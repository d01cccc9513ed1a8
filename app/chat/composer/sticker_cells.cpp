/*
 * Builds the rows of the panel's two list models and loads the pictures they show. fill() asks the
 * picture caches for each source; on a miss an empty text is stored, a detached fetch starts and
 * the cell goes out without a picture. When the fetch ends, it stores a data URL or "failed" and
 * emits pictureArrived, so that the next fill() finds the finished entry. stickerOfCell goes the
 * other way, from a cell's key back to the sticker in the collection.
 */
#include "app/chat/composer/sticker_cells.h"

#include "app/chat/composer/gif_grid.h"
#include "app/chat/composer/sticker_favourites.h"
#include "app/chat/composer/sticker_panel.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/service/chat_images.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

namespace tarn::chat {

namespace {

constexpr int kPlaceholderCells = 12;

}  // namespace

QString stickerCellKey(const ChatGif& gif) { return QStringLiteral("sticker-item-") + gif.provider + u'-' + gif.id; }

// The user's own stickers are searched first, so one that is also a favourite or recent is still
// reported as own. `mine` is written only on such a match; otherwise it keeps what the caller put
// in it.
std::optional<ChatGif> stickerOfCell(const StickersState& stickers, const QString& cellKey, bool* own,
                                     MySticker* mine) {
  if (own) *own = false;
  for (const MySticker& m : stickers.mine) {
    if (stickerCellKey(m.gif) != cellKey) continue;
    if (own) *own = true;
    if (mine) *mine = m;
    return m.gif;
  }
  for (const QList<StickerRef>* list : {&stickers.favourites, &stickers.recent})
    for (const StickerRef& r : *list)
      if (stickerCellKey(r.gif) == cellKey) return r.gif;
  return std::nullopt;
}

// The first function given to each model supplies the row's key. StickerCell::stickerKey has no
// role here, so QML can't read it from the model.
StickerCells::StickerCells(StickerPanelState& panel)
    : QObject(&panel),
      panel_(panel),
      gifs_(
          [](const GifCell& c) { return c.key; },
          std::vector<platform::ListRole<GifCell>>{
              platform::listRole("cellKey", &GifCell::key), platform::listRole("gifId", &GifCell::id),
              platform::listRole("source", &GifCell::source), platform::listRole("sticker", &GifCell::sticker),
              platform::listRole("title", &GifCell::title), platform::listRole("placeholder", &GifCell::placeholder)}),
      stickers_([](const StickerCell& c) { return c.key; },
                std::vector<platform::ListRole<StickerCell>>{platform::listRole("cellKey", &StickerCell::key),
                                                             platform::listRole("create", &StickerCell::create),
                                                             platform::listRole("source", &StickerCell::source),
                                                             platform::listRole("favourite", &StickerCell::favourite),
                                                             platform::listRole("own", &StickerCell::own),
                                                             platform::listRole("title", &StickerCell::title)}) {}

// Both lists are set on each call, and the one that does not belong to `body` is set empty, so a
// body such as "empty" clears both. Repeated calls are cheap on the network because the caches
// remember what was already asked for.
void StickerCells::fill(const QString& body, types::StickerSection shown) {
  const GifGrid& grid = *panel_.grid();
  QList<GifCell> cells;
  if (body == u"gifs" || body == u"giphy") {
    for (const GifItem& item : grid.items()) {
      GifCell cell;
      cell.key = QStringLiteral("gif-item-") + item.id;
      cell.id = item.id;
      // With reduced motion the still picture is used if the provider gave one; without a still
      // the preview is shown all the same.
      const QString picture = panel_.reduceMotion() && item.stillUrl ? *item.stillUrl : item.previewUrl;
      // The provider's pictures come through the app's HTTP client, as data URLs.
      cell.source = gifPicture(picture);
      cell.sticker = item.sticker;
      cell.title = item.title;
      cells.append(cell);
    }
    // Placeholders appear only when there is nothing to show yet, so loading a further page leaves
    // the present cells alone. Their keys run from gif-placeholder-0 to gif-placeholder-11.
    if (cells.isEmpty() && grid.loading())
      for (int i = 0; i < kPlaceholderCells; ++i)
        cells.append(GifCell{QStringLiteral("gif-placeholder-%1").arg(i), {}, {}, body == u"giphy", {}, true});
  }
  gifs_.setItems(cells);

  QList<StickerCell> stickerCells;
  if (body == u"grid") {
    const StickersState& collection = panel_.collection();
    auto cellOf = [&](const ChatGif& gif, bool own) {
      StickerCell cell;
      cell.key = stickerCellKey(gif);
      cell.stickerKey = stickerKey(gif);
      cell.favourite = favouriteOf(collection, gif).has_value();
      cell.own = own;
      cell.title = gif.title.value_or(QString());
      if (isServerSticker(gif)) {
        if (!stickerImages_.contains(gif.id)) {
          // The empty entry must be stored before the fetch starts: it stops the next fill() from
          // fetching again, and storing it later could overwrite a result that came at once.
          stickerImages_.insert(gif.id, QString());
          platform::detach(fetchSticker(gif.id), QStringLiteral("sticker picture"));
        }
        cell.source = stickerImages_.value(gif.id);
      } else {
        cell.source = gifPicture(gif.url);
      }
      return cell;
    };
    // A sticker listed twice would give two cells with one key, so the first is kept and later
    // ones are dropped.
    QSet<QString> seen;
    auto add = [&](StickerCell cell) {
      if (seen.contains(cell.key)) return;
      seen.insert(cell.key);
      stickerCells.append(std::move(cell));
    };
    if (shown == types::StickerSection::mine) {
      StickerCell create;
      create.key = QStringLiteral("sticker-create");
      create.create = true;
      add(create);
      for (const MySticker& m : collection.mine) add(cellOf(m.gif, true));
    } else {
      // A section other than mine and favourites shows the recent list. Cells here carry own =
      // false even for the user's own stickers; stickerOfCell is what tells the difference.
      const QList<StickerRef>& list =
          shown == types::StickerSection::favourites ? collection.favourites : collection.recent;
      for (const StickerRef& r : list) add(cellOf(r.gif, false));
    }
  }
  stickers_.setItems(stickerCells);
}

QCoro::Task<void> StickerCells::fetchSticker(QString id) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatImagesService> service = panel_.container().read(chatImagesServiceProvider);
  QCoro::Task<std::optional<QByteArray>> bytesTask = platform::valueOr(
      [&] { return service->stickerImage(id); }, std::optional<QByteArray>(), "stickers", "a picture was not read");
  const std::optional<QByteArray> bytes = co_await std::move(bytesTask);
  // The guard was taken before the await, and no member may be touched until it has been checked.
  if (!alive) co_return;
  const QString url = bytes ? imageDataUrl(*bytes) : QString();
  // Failure is stored like a result and no entry is ever removed, so a picture that failed is not
  // tried again by this object.
  stickerImages_.insert(id, url.isEmpty() ? QStringLiteral("failed") : url);
  emit pictureArrived();
}

QString StickerCells::gifPicture(const QString& address) {
  const std::optional<QString> url = gifPictureUrl(address, hosts_);
  // A refused address is not cached, so the answer can change once setHosts brings other hosts.
  if (!url) return QStringLiteral("failed");
  // The cache is keyed by the address the check returned, not by the one passed in; fetchGifCell
  // must store under that same text.
  if (!gifPictures_.contains(*url)) {
    gifPictures_.insert(*url, QString());
    platform::detach(fetchGifCell(*url), QStringLiteral("GIF picture"));
  }
  return gifPictures_.value(*url);
}

QCoro::Task<void> StickerCells::fetchGifCell(QString url) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<QString> fetching = fetchGifPicture(url);
  const QString picture = co_await std::move(fetching);
  if (!alive) co_return;
  gifPictures_.insert(url, picture.isEmpty() ? QStringLiteral("failed") : picture);
  emit pictureArrived();
}

}  // namespace tarn::chat
