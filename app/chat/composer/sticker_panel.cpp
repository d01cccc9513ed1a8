#include "app/chat/composer/sticker_panel.h"

#include "app/chat/composer/sticker_collection.h"
#include "app/chat/composer/sticker_favourites.h"
#include "app/chat/composer/sticker_maker.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_send.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QVariantMap>

namespace tarn::chat {

namespace {

constexpr int kPlaceholderCells = 12;
constexpr qint64 kPictureReadMax = 16 * 1024 * 1024;
constexpr platform::Millis kSearchSettle{350};

QString sectionName(types::StickerSection s) {
  switch (s) {
    case types::StickerSection::favourites:
      return QStringLiteral("favourites");
    case types::StickerSection::recent:
      return QStringLiteral("recent");
    case types::StickerSection::mine:
      return QStringLiteral("mine");
    case types::StickerSection::giphy:
      return QStringLiteral("giphy");
  }
  return {};
}

std::optional<types::StickerSection> sectionOf(const QString& name) {
  for (const types::StickerSection s : {types::StickerSection::favourites, types::StickerSection::recent,
                                        types::StickerSection::mine, types::StickerSection::giphy})
    if (sectionName(s) == name) return s;
  return std::nullopt;
}

QString cellKeyOf(const ChatGif& gif) { return QStringLiteral("sticker-item-") + gif.provider + u'-' + gif.id; }

}  // namespace

types::StickerSection defaultStickerSection(std::optional<types::StickerSection> chosen, const StickersState& stickers,
                                            bool hasProvider) {
  if (chosen && (*chosen != types::StickerSection::giphy || hasProvider)) return *chosen;
  if (!stickers.favourites.isEmpty()) return types::StickerSection::favourites;
  if (!stickers.recent.isEmpty()) return types::StickerSection::recent;
  return hasProvider ? types::StickerSection::giphy : types::StickerSection::mine;
}

StickerPanelState::StickerPanelState(QObject* parent)
    : RoomScreenPart(Follow::whenSet, parent),
      grid_(new GifGrid(this)),
      gifs_(std::make_unique<platform::KeyedListModel<GifCell>>(
          [](const GifCell& c) { return c.key; },
          std::vector<platform::ListRole<GifCell>>{
              platform::listRole("cellKey", &GifCell::key), platform::listRole("gifId", &GifCell::id),
              platform::listRole("source", &GifCell::source), platform::listRole("sticker", &GifCell::sticker),
              platform::listRole("title", &GifCell::title), platform::listRole("placeholder", &GifCell::placeholder)})),
      stickers_(std::make_unique<platform::KeyedListModel<StickerCell>>(
          [](const StickerCell& c) { return c.key; },
          std::vector<platform::ListRole<StickerCell>>{
              platform::listRole("cellKey", &StickerCell::key), platform::listRole("create", &StickerCell::create),
              platform::listRole("source", &StickerCell::source),
              platform::listRole("favourite", &StickerCell::favourite), platform::listRole("own", &StickerCell::own),
              platform::listRole("title", &StickerCell::title)})) {
  connect(grid_, &GifGrid::cellsChanged, this, &StickerPanelState::rebuild);
}

void StickerPanelState::setReduceMotion(bool on) {
  if (on == reduceMotion_) return;
  reduceMotion_ = on;
  rebuild();
}

QString StickerPanelState::tab() const {
  return tab_.value_or(types::StickerTab::stickers) == types::StickerTab::gifs ? QStringLiteral("gifs")
                                                                               : QStringLiteral("stickers");
}

QString StickerPanelState::section() const {
  if (hasProvider() && tab_ == types::StickerTab::gifs) return {};
  return sectionName(defaultStickerSection(chosen_, collection_, hasProvider()));
}

bool StickerPanelState::showFooter() const { return hasProvider() && (body_ == u"gifs" || body_ == u"giphy"); }

void StickerPanelState::open() {
  open_ = true;
  searching_ = false;
  typed_.clear();
  query_.clear();
  platform::ProviderContainer& c = container();
  const StickerPickerChoice remembered = c.read(stickerPickerChoiceProvider);
  // Until the settings are read the panel is the one without a provider.
  const StickerPickerChoice opening = pickerOpening(remembered, hasProvider());
  tab_ = opening.tab;
  chosen_ = opening.section;
  hosts_ = gifPictureHosts(c.read(gifApiBaseProvider));
  collection_ = c.read(stickersProvider);
  if (!watchingCollection_) {
    watchingCollection_ = true;
    collectionWatch_ = c.listen(stickersProvider, [this](const StickersState& s) {
      collection_ = s;
      rebuild();
    });
  }
  if (!collection_.loaded) platform::detach(c.readNotifier(stickersProvider).load(), QStringLiteral("stickers"));
  rebuild();
  platform::detach(readSettings(), QStringLiteral("gif settings"));
}

void StickerPanelState::close() {
  open_ = false;
  debounce_.cancel();
  searching_ = false;
  typed_.clear();
  query_.clear();
  grid_->drop();
  emit changed();
}

void StickerPanelState::reloadSettings() { platform::detach(readSettings(), QStringLiteral("gif settings")); }

QCoro::Task<void> StickerPanelState::readSettings() {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<std::optional<GifProviderSettings>> reading = fetchGifSettings(api);
  const std::optional<GifProviderSettings> settings = co_await std::move(reading);
  if (!alive) co_return;
  const bool had = hasProvider();
  if (settings != settings_) {
    settings_ = settings;
    client_ = settings_ ? std::make_shared<GifSearchClient>(container().read(gifApiBaseProvider), *settings_) : nullptr;
  }
  if (open_ && had != hasProvider()) {
    // The opening rules again, now that it is known whether there is a provider.
    const StickerPickerChoice opening = pickerOpening(container().read(stickerPickerChoiceProvider), hasProvider());
    tab_ = opening.tab;
    chosen_ = opening.section;
    if (!hasProvider()) searching_ = false;
  }
  rebuild();
}

void StickerPanelState::remember() {
  StickerPickerChoice kept;
  kept.tab = tab_;
  kept.section = chosen_;
  container().readNotifier(stickerPickerChoiceProvider).setState(kept);
}

void StickerPanelState::chooseTab(const QString& tab) {
  const types::StickerTab t = tab == u"gifs" ? types::StickerTab::gifs : types::StickerTab::stickers;
  if (t == types::StickerTab::gifs && !hasProvider()) return;
  tab_ = t;
  remember();
  rebuild();
}

void StickerPanelState::chooseSection(const QString& section) {
  const std::optional<types::StickerSection> s = sectionOf(section);
  if (!s || (*s == types::StickerSection::giphy && !hasProvider())) return;
  chosen_ = s;
  remember();
  rebuild();
}

void StickerPanelState::startSearch() {
  if (!hasProvider() || searching_) return;
  searching_ = true;
  if (tab_ == types::StickerTab::stickers) {
    chosen_ = types::StickerSection::giphy;
    remember();
  }
  rebuild();
}

void StickerPanelState::endSearch() {
  if (!searching_) return;
  searching_ = false;
  debounce_.cancel();
  typed_.clear();
  query_.clear();
  rebuild();
}

void StickerPanelState::typeQuery(const QString& text) {
  typed_ = text;
  debounce_ = container().read(core::timersProvider)->singleShot(kSearchSettle, [this] {
    if (!open_) return;
    const QString q = typed_.trimmed();
    if (q == query_) return;
    query_ = q;
    rebuild();
  });
}

void StickerPanelState::rebuild() {
  const bool provider = hasProvider();
  if (!provider && tab_ == types::StickerTab::gifs) tab_ = types::StickerTab::stickers;
  const types::StickerSection shownSection = defaultStickerSection(chosen_, collection_, provider);
  QString body;
  emptyKey_.clear();
  if (provider && tab_ == types::StickerTab::gifs) {
    body = QStringLiteral("gifs");
  } else if (shownSection == types::StickerSection::giphy) {
    body = QStringLiteral("giphy");
  } else if (shownSection == types::StickerSection::favourites && collection_.favourites.isEmpty()) {
    body = QStringLiteral("empty");
    emptyKey_ = collection_.loaded ? QStringLiteral("app.msg3g.empty_favourites") : QStringLiteral("app.msg3g.loading");
  } else if (shownSection == types::StickerSection::recent && collection_.recent.isEmpty()) {
    body = QStringLiteral("empty");
    emptyKey_ = QStringLiteral("app.msg3g.empty_recent");
  } else {
    body = QStringLiteral("grid");
  }
  body_ = body;

  sections_.clear();
  const bool chipsShown = body_ != u"gifs" && !(searching_ && !query_.isEmpty());
  if (chipsShown) {
    for (const types::StickerSection s : {types::StickerSection::favourites, types::StickerSection::recent,
                                          types::StickerSection::mine, types::StickerSection::giphy}) {
      if (s == types::StickerSection::giphy && !provider) continue;
      sections_.append(QVariantMap{{QStringLiteral("name"), sectionName(s)},
                                   {QStringLiteral("labelKey"), QStringLiteral("app.msg3g.section_") + sectionName(s)},
                                   {QStringLiteral("selected"), s == shownSection}});
    }
  }

  // The provider's grid: one per kind and query.
  if (open_ && (body_ == u"gifs" || body_ == u"giphy") && client_)
    grid_->show(client_, body_ == u"giphy" ? GifKind::stickers : GifKind::gifs, query_);
  else if (body_ != u"gifs" && body_ != u"giphy")
    grid_->drop();
  QList<GifCell> cells;
  if (body_ == u"gifs" || body_ == u"giphy") {
    for (const GifItem& item : grid_->items()) {
      GifCell cell;
      cell.key = QStringLiteral("gif-item-") + item.id;
      cell.id = item.id;
      const QString picture = reduceMotion_ && item.stillUrl ? *item.stillUrl : item.previewUrl;
      // The provider's pictures come through the app's HTTP client, as data URLs.
      cell.source = gifCellPicture(picture);
      cell.sticker = item.sticker;
      cell.title = item.title;
      cells.append(cell);
    }
    if (cells.isEmpty() && grid_->loading())
      for (int i = 0; i < kPlaceholderCells; ++i)
        cells.append(GifCell{QStringLiteral("gif-placeholder-%1").arg(i), {}, {}, body_ == u"giphy", {}, true});
  }
  gifs_->setItems(cells);

  QList<StickerCell> stickerCells;
  if (body_ == u"grid") {
    auto cellOf = [&](const ChatGif& gif, bool own) {
      StickerCell cell;
      cell.key = cellKeyOf(gif);
      cell.stickerKey = stickerKey(gif);
      cell.favourite = favouriteOf(collection_, gif).has_value();
      cell.own = own;
      cell.title = gif.title.value_or(QString());
      if (isServerSticker(gif)) {
        if (!stickerImages_.contains(gif.id)) {
          stickerImages_.insert(gif.id, QString());
          platform::detach(fetchSticker(gif.id), QStringLiteral("sticker picture"));
        }
        cell.source = stickerImages_.value(gif.id);
      } else {
        cell.source = gifCellPicture(gif.url);
      }
      return cell;
    };
    QSet<QString> seen;
    auto add = [&](StickerCell cell) {
      if (seen.contains(cell.key)) return;
      seen.insert(cell.key);
      stickerCells.append(std::move(cell));
    };
    if (shownSection == types::StickerSection::mine) {
      StickerCell create;
      create.key = QStringLiteral("sticker-create");
      create.create = true;
      add(create);
      for (const MySticker& m : collection_.mine) add(cellOf(m.gif, true));
    } else {
      const QList<StickerRef>& list =
          shownSection == types::StickerSection::favourites ? collection_.favourites : collection_.recent;
      for (const StickerRef& r : list) add(cellOf(r.gif, false));
    }
  }
  stickers_->setItems(stickerCells);
  emit changed();
}

QCoro::Task<void> StickerPanelState::fetchSticker(QString id) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatImagesService> service = container().read(chatImagesServiceProvider);
  QCoro::Task<std::optional<QByteArray>> bytesTask = platform::valueOr(
      [&] { return service->stickerImage(id); }, std::optional<QByteArray>(), "stickers", "a picture was not read");
  const std::optional<QByteArray> bytes = co_await std::move(bytesTask);
  if (!alive) co_return;
  const QString url = bytes ? imageDataUrl(*bytes) : QString();
  stickerImages_.insert(id, url.isEmpty() ? QStringLiteral("failed") : url);
  rebuild();
}

QString StickerPanelState::gifCellPicture(const QString& address) {
  const std::optional<QString> url = gifPictureUrl(address, hosts_);
  if (!url) return QStringLiteral("failed");
  if (!gifPictures_.contains(*url)) {
    gifPictures_.insert(*url, QString());
    platform::detach(fetchGifCell(*url), QStringLiteral("GIF picture"));
  }
  return gifPictures_.value(*url);
}

QCoro::Task<void> StickerPanelState::fetchGifCell(QString url) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<QString> fetching = fetchGifPicture(url);
  const QString picture = co_await std::move(fetching);
  if (!alive) co_return;
  gifPictures_.insert(url, picture.isEmpty() ? QStringLiteral("failed") : picture);
  rebuild();
}

std::optional<ChatGif> StickerPanelState::gifOfCell(const QString& cellKey, bool* own, MySticker* mine) const {
  if (own) *own = false;
  for (const MySticker& m : collection_.mine) {
    if (cellKeyOf(m.gif) != cellKey) continue;
    if (own) *own = true;
    if (mine) *mine = m;
    return m.gif;
  }
  for (const QList<StickerRef>* list : {&collection_.favourites, &collection_.recent})
    for (const StickerRef& r : *list)
      if (cellKeyOf(r.gif) == cellKey) return r.gif;
  return std::nullopt;
}

void StickerPanelState::pickGif(const QString& id) {
  if (const GifItem* item = grid_->item(id))
    platform::detach(send(toChatGif(*item), item->onsentUrl), QStringLiteral("gif send"));
}

void StickerPanelState::pickSticker(const QString& cellKey) {
  if (const std::optional<ChatGif> gif = gifOfCell(cellKey))
    platform::detach(send(*gif, std::nullopt), QStringLiteral("sticker send"));
}

QCoro::Task<void> StickerPanelState::reportSent(QString url) {
  // The provider counts its sends; nothing waits for it and a failure changes nothing.
  QUrl report(url, QUrl::StrictMode);
  const bool loopback = report.host() == u"127.0.0.1" || report.host() == u"localhost";
  if (!client_ || !report.isValid() || !report.userInfo().isEmpty() ||
      (report.scheme() != u"https" && !(loopback && report.scheme() == u"http")))
    co_return;
  std::shared_ptr<GifSearchClient> client = client_;
  QCoro::Task<bool> reporting =
      platform::stepOrNote([&] { return client->report(report); }, "gifs", "the send was not reported");
  co_await std::move(reporting);
}

QCoro::Task<void> StickerPanelState::send(ChatGif gif, std::optional<QString> onsentUrl) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (busy_ || !room || room->disposed()) co_return;
  // Not into an encrypted room (or one whose state is not known): it would go in the clear.
  if (room->e2eEnabled().value_or(true)) co_return;
  platform::ProviderContainer* c = &container();
  // One client id per GIF until it is sent, so a retry cannot post it twice.
  const QString idKey = QStringLiteral("gif|") + gif.provider + u'|' + gif.id;
  if (!clientIds_.contains(idKey)) clientIds_.insert(idKey, platform::newClientId());
  SendMessageRequest request;
  request.clientId = clientIds_.value(idKey);
  request.gif = stickerBody(gif);
  const QString answered = screenReplyId();
  if (!answered.isEmpty()) request.parentId = answered;
  busy_ = true;
  emit changed();
  QCoro::Task<RoomSendOutcome> sending = sendRoomMessage(*c, room, std::move(request), QStringLiteral("the GIF"));
  const RoomSendOutcome sent = co_await std::move(sending);
  if (!alive) co_return;
  if (!sent.message && sent.refusal && sent.refusal->code == u"VELK-CHAT-GIFS-OFF") {
    reloadSettings();
    emit toast(QStringLiteral("app.msg3g.off"));
  } else if (!sent.message) {
    emit toast(QStringLiteral("app.msg3g.not_sent"));
  }
  busy_ = false;
  emit changed();
  if (!sent.message) co_return;
  clientIds_.remove(idKey);
  if (onsentUrl) platform::detach(reportSent(*onsentUrl), QStringLiteral("gif send report"));
  noteStickerSent(*c, sent.message->gif.value_or(gif));
  if (!answered.isEmpty() && screenReplyId() == answered) cancelReplyOnScreen();
  c->readNotifier(chatRoomsProvider).refreshHead();
}

void StickerPanelState::holdGif(const QString& id) {
  if (body_ != u"giphy") return;
  if (const GifItem* item = grid_->item(id))
    platform::detach(toggleFavourite(toChatGif(*item)), QStringLiteral("sticker favourite"));
}

void StickerPanelState::holdSticker(const QString& cellKey) {
  bool own = false;
  const std::optional<ChatGif> gif = gifOfCell(cellKey, &own);
  if (!gif) return;
  if (own && section() == u"mine") {
    emit ownMenuRequested(cellKey, favouriteOf(collection_, *gif) ? QStringLiteral("app.msg3g.fav_remove")
                                                                  : QStringLiteral("app.msg3g.fav_add"));
    return;
  }
  platform::detach(toggleFavourite(*gif), QStringLiteral("sticker favourite"));
}

void StickerPanelState::ownMenuChoice(const QString& cellKey, const QString& choice) {
  bool own = false;
  MySticker mine;
  const std::optional<ChatGif> gif = gifOfCell(cellKey, &own, &mine);
  if (!gif || !own) return;
  if (choice == u"fav")
    platform::detach(toggleFavourite(*gif), QStringLiteral("sticker favourite"));
  else if (choice == u"delete")
    platform::detach(deleteOwn(mine), QStringLiteral("sticker delete"));
}

QCoro::Task<void> StickerPanelState::toggleFavourite(ChatGif gif) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<QString> toggling = toggleStickerFavourite(container(), gif);
  const QString key = co_await std::move(toggling);
  if (alive) emit toast(key);
}

QCoro::Task<void> StickerPanelState::deleteOwn(MySticker sticker) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<bool> deleting =
      platform::stepOrNote([&] { return deleteMineSticker(container(), sticker); }, "stickers", "not deleted");
  const bool deleted = co_await std::move(deleting);
  if (alive) emit toast(deleted ? QStringLiteral("app.msg3g.deleted") : QStringLiteral("app.msg3g.fav_failed"));
}

void StickerPanelState::createSticker(const QList<QUrl>& files) {
  if (files.isEmpty() || !open_) return;
  platform::detach(make(files.first()), QStringLiteral("sticker create"));
}

QCoro::Task<void> StickerPanelState::make(QUrl file) {
  platform::AliveGuard alive = lifetime_.guard();
  QByteArray picture;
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
    emit toast(QStringLiteral("app.msg3g.create_failed"));
    co_return;
  }
  busy_ = true;
  emit changed();
  QString failure;
  QCoro::Task<platform::Outcome<MySticker>> madeTask =
      platform::outcomeOf([&] { return createMineSticker(container(), *png); });
  const platform::Outcome<MySticker> made = co_await std::move(madeTask);
  if (const auto* e = platform::errorAs<ChatError>(made.failure())) {
    failure = e->code == u"VELK-CHAT-STICKERS-FULL" ? QStringLiteral("app.msg3g.full")
                                                    : QStringLiteral("app.msg3g.create_failed");
  } else if (!made) {
    platform::noteHandledFailure("stickers", "not made", made.failure());
    failure = QStringLiteral("app.msg3g.create_failed");
  }
  if (!alive) co_return;
  busy_ = false;
  if (!failure.isEmpty()) {
    emit changed();
    emit toast(failure);
    co_return;
  }
  if (open_) chooseSection(QStringLiteral("mine"));
  emit changed();
}

}  // namespace tarn::chat
