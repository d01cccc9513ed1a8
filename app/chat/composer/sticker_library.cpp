/*
 * Carries out what the user does with stickers in the panel: holding one to toggle it as a
 * favourite, choosing from the menu of an own sticker, and making a new one from a picture file.
 * The public methods check the panel's state, find the sticker and start a detached coroutine,
 * which does the server work and reports with a toast on the panel. Each coroutine takes an alive
 * guard before its first await and touches the panel afterwards only if the guard still holds.
 */
#include "app/chat/composer/sticker_library.h"

#include "app/chat/composer/gif_grid.h"
#include "app/chat/composer/sticker_cells.h"
#include "app/chat/composer/sticker_collection.h"
#include "app/chat/composer/sticker_favourites.h"
#include "app/chat/composer/sticker_maker.h"
#include "app/chat/composer/sticker_panel.h"
#include "app/chat/model/chat_error.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tarn::chat {

namespace {

constexpr qint64 kPictureReadMax = 16 * 1024 * 1024;

}  // namespace

StickerLibrary::StickerLibrary(StickerPanelState& panel) : QObject(&panel), panel_(panel) {}

void StickerLibrary::holdGif(const QString& id) {
  // GIFs shown under the other bodies can't be made favourites, so holding one there does nothing.
  if (panel_.body() != u"giphy") return;
  if (const GifItem* item = panel_.grid()->item(id))
    platform::detach(toggleFavourite(toChatGif(*item)), QStringLiteral("sticker favourite"));
}

void StickerLibrary::holdSticker(const QString& cellKey) {
  bool own = false;
  const std::optional<ChatGif> gif = stickerOfCell(panel_.collection(), cellKey, &own);
  if (!gif) return;
  // The menu opens only in the "mine" section. The same own sticker held among favourites or
  // recents is toggled at once.
  if (own && panel_.section() == u"mine") {
    emit ownMenuRequested(cellKey, favouriteOf(panel_.collection(), *gif) ? QStringLiteral("app.msg3g.fav_remove")
                                                                          : QStringLiteral("app.msg3g.fav_add"));
    return;
  }
  platform::detach(toggleFavourite(*gif), QStringLiteral("sticker favourite"));
}

void StickerLibrary::ownMenuChoice(const QString& cellKey, const QString& choice) {
  bool own = false;
  MySticker mine;
  // Looked up again because the collection may have changed while the menu was open. `mine` also
  // supplies the id and version that the delete needs.
  const std::optional<ChatGif> gif = stickerOfCell(panel_.collection(), cellKey, &own, &mine);
  if (!gif || !own) return;
  if (choice == u"fav")
    platform::detach(toggleFavourite(*gif), QStringLiteral("sticker favourite"));
  else if (choice == u"delete")
    platform::detach(deleteOwn(mine), QStringLiteral("sticker delete"));
}

QCoro::Task<void> StickerLibrary::toggleFavourite(ChatGif gif) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<QString> toggling = toggleStickerFavourite(panel_.container(), gif);
  const QString key = co_await std::move(toggling);
  if (alive) emit panel_.toast(key);
}

QCoro::Task<void> StickerLibrary::deleteOwn(MySticker sticker) {
  platform::AliveGuard alive = lifetime_.guard();
  // stepOrNote turns a failure into false, so the toast below is reached either way.
  QCoro::Task<bool> deleting =
      platform::stepOrNote([&] { return deleteMineSticker(panel_.container(), sticker); }, "stickers", "not deleted");
  const bool deleted = co_await std::move(deleting);
  if (alive) emit panel_.toast(deleted ? QStringLiteral("app.msg3g.deleted") : QStringLiteral("app.msg3g.fav_failed"));
}

void StickerLibrary::createSticker(const QList<QUrl>& files) {
  if (files.isEmpty() || !panel_.isOpen()) return;
  platform::detach(make(files.first()), QStringLiteral("sticker create"));
}

QCoro::Task<void> StickerLibrary::make(QUrl file) {
  platform::AliveGuard alive = lifetime_.guard();
  QByteArray picture;
  // An address that is not a local file leaves `picture` empty, as does a folder, an unreadable
  // file or one above 16 MiB; all of them end in the create_failed toast.
  if (file.isLocalFile()) {
    QFile f(file.toLocalFile());
    if (QFileInfo(f).isFile() && f.size() <= kPictureReadMax && f.open(QIODevice::ReadOnly)) picture = f.readAll();
  }
  std::optional<QByteArray> png;
  if (!picture.isEmpty()) {
    QCoro::Task<std::optional<QByteArray>> making = makeStickerPngOnWorker(picture);
    png = co_await std::move(making);
  }
  if (!alive) co_return;
  if (!png) {
    emit panel_.toast(QStringLiteral("app.msg3g.create_failed"));
    co_return;
  }
  // Busy covers the upload, not the reading and converting before it.
  panel_.setBusy(true);
  emit panel_.changed();
  QString failure;
  // The outcome holds a failure as a value instead of throwing it, so the code below runs in both
  // cases and busy is cleared again while the panel lives.
  QCoro::Task<platform::Outcome<MySticker>> madeTask =
      platform::outcomeOf([&] { return createMineSticker(panel_.container(), *png); });
  const platform::Outcome<MySticker> made = co_await std::move(madeTask);
  // A ChatError is mapped to a toast without a note; other failures are noted and share the
  // general toast.
  if (const auto* e = platform::errorAs<ChatError>(made.failure())) {
    failure = e->code == u"VELK-CHAT-STICKERS-FULL" ? QStringLiteral("app.msg3g.full")
                                                    : QStringLiteral("app.msg3g.create_failed");
  } else if (!made) {
    platform::noteHandledFailure("stickers", "not made", made.failure());
    failure = QStringLiteral("app.msg3g.create_failed");
  }
  if (!alive) co_return;
  panel_.setBusy(false);
  if (!failure.isEmpty()) {
    emit panel_.changed();
    emit panel_.toast(failure);
    co_return;
  }
  // createMineSticker has already added the sticker to the collection, so the section can show it
  // now. A panel closed in the meantime keeps its section.
  if (panel_.isOpen()) panel_.chooseSection(QStringLiteral("mine"));
  emit panel_.changed();
}

}  // namespace tarn::chat
