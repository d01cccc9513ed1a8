/*
 * Decides what the sticker panel shows and sends the picks to the room. Its inputs are the
 * provider settings, the user's collection, the chosen tab and section and the search; when one of
 * them changes, rebuild() derives the body, the chips and the grid from them and emits changed.
 * open() fills the inputs and starts reading the settings, which may run the opening rules a
 * second time when the answer comes. A pick goes through send(), which lets one send run at a time
 * under busy_ and touches the panel after the wait only if it still lives.
 */
#include "app/chat/composer/sticker_panel.h"

#include "app/chat/composer/gif_grid.h"
#include "app/chat/composer/sticker_cells.h"
#include "app/chat/composer/sticker_collection.h"
#include "app/chat/composer/sticker_favourites.h"
#include "app/chat/composer/sticker_library.h"
#include "app/chat/composer/sticker_search.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_send.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QVariantMap>

namespace tarn::chat {

namespace {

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

}  // namespace

// A chosen section is kept even when it has no stickers, which is how rebuild() comes to the
// "empty" body. With nothing chosen, empty favourites or an empty recent list are passed over. The
// provider's section chosen without a provider falls through to the user's own lists.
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
      search_(new StickerSearch(*this)),
      cells_(new StickerCells(*this)),
      library_(new StickerLibrary(*this)) {
  connect(grid_, &GifGrid::cellsChanged, this, &StickerPanelState::rebuild);
  connect(cells_, &StickerCells::pictureArrived, this, &StickerPanelState::rebuild);
  // Searching on the stickers tab shows the provider's stickers.
  connect(search_, &StickerSearch::started, this, [this] {
    if (tab_ == types::StickerTab::stickers) {
      // The choice is stored too, so the provider's section stays selected after the search ends.
      chosen_ = types::StickerSection::giphy;
      remember();
    }
    rebuild();
  });
  connect(search_, &StickerSearch::settled, this, &StickerPanelState::rebuild);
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
  search_->clear();
  platform::ProviderContainer& c = container();
  const StickerPickerChoice remembered = c.read(stickerPickerChoiceProvider);
  // Until the settings are read the panel is the one without a provider.
  const StickerPickerChoice opening = pickerOpening(remembered, hasProvider());
  tab_ = opening.tab;
  chosen_ = opening.section;
  cells_->setHosts(gifPictureHosts(c.read(gifApiBaseProvider)));
  collection_ = c.read(stickersProvider);
  // open() can run many times, but one watch serves them all; it goes on after close(), so
  // collection_ stays current.
  if (!watchingCollection_) {
    watchingCollection_ = true;
    collectionWatch_ = c.listen(stickersProvider, [this](const StickersState& s) {
      collection_ = s;
      rebuild();
    });
  }
  if (!collection_.loaded) platform::detach(c.readNotifier(stickersProvider).load(), QStringLiteral("stickers"));
  // Shown at once with what is known; readSettings() rebuilds again when the answer is in. On a
  // later opening settings_ still holds the last answer, so the provider can be there from the
  // start.
  rebuild();
  platform::detach(readSettings(), QStringLiteral("gif settings"));
}

void StickerPanelState::close() {
  open_ = false;
  search_->cancel();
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
  // Taken before settings_ changes, to tell a provider coming or going from settings that merely
  // differ. On a first opening `had` is false, and a provider in the answer runs the opening rules
  // again; with a provider both before and after, the tab and section stay.
  const bool had = hasProvider();
  if (settings != settings_) {
    settings_ = settings;
    client_ = settings_ ? std::make_shared<GifSearchClient>(container().read(gifApiBaseProvider), *settings_) : nullptr;
  }
  if (open_ && had != hasProvider()) {
    // The opening rules again, now that it is known whether there is a provider.
    const StickerPickerChoice opening = pickerOpening(container().read(stickerPickerChoiceProvider), hasProvider());
    // The choice comes from the store, not from what open() read: a tab or section picked during
    // the wait was stored by remember() and counts here.
    tab_ = opening.tab;
    chosen_ = opening.section;
    if (!hasProvider()) search_->hide();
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

void StickerPanelState::rebuild() {
  const bool provider = hasProvider();
  // This fallback is not passed to remember(), so the stored choice still says GIFs for a later
  // opening with a provider.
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
    // The user's own stickers get here even when there are none, so that section never has the
    // "empty" body.
    body = QStringLiteral("grid");
  }
  body_ = body;

  sections_.clear();
  // The chips stay while the field is open without a query and go once a query has settled; the
  // GIFs tab has none at all.
  const bool chipsShown = body_ != u"gifs" && !(search_->searching() && !search_->query().isEmpty());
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
    grid_->show(client_, body_ == u"giphy" ? GifKind::stickers : GifKind::gifs, search_->query());
  else if (body_ != u"gifs" && body_ != u"giphy")
    grid_->drop();
  // The cells are filled once the body, the section and the grid are decided, and changed comes
  // last, so that listeners read a finished state. With a closed panel or no client, a provider
  // body neither shows nor drops the grid.
  cells_->fill(body_, shownSection);
  emit changed();
}

void StickerPanelState::pickGif(const QString& id) {
  if (const GifItem* item = grid_->item(id))
    platform::detach(send(toChatGif(*item), item->onsentUrl), QStringLiteral("gif send"));
}

void StickerPanelState::pickSticker(const QString& cellKey) {
  if (const std::optional<ChatGif> gif = stickerOfCell(collection_, cellKey))
    platform::detach(send(*gif, std::nullopt), QStringLiteral("sticker send"));
}

QCoro::Task<void> StickerPanelState::reportSent(QString url) {
  // The provider counts its sends; nothing waits for it and a failure changes nothing.
  QUrl report(url, QUrl::StrictMode);
  // Only https is accepted, except that plain http may go to this machine itself. A malformed
  // address, or one carrying a user name or password, is not called.
  const bool loopback = report.host() == u"127.0.0.1" || report.host() == u"localhost";
  if (!client_ || !report.isValid() || !report.userInfo().isEmpty() ||
      (report.scheme() != u"https" && !(loopback && report.scheme() == u"http")))
    co_return;
  // This copy keeps the client alive through the wait, even if readSettings() replaces client_
  // meanwhile.
  std::shared_ptr<GifSearchClient> client = client_;
  QCoro::Task<bool> reporting =
      platform::stepOrNote([&] { return client->report(report); }, "gifs", "the send was not reported");
  co_await std::move(reporting);
}

// busy_ is set before the first wait, so a second pick during a send returns at once. The id in
// clientIds_ outlives a failed send and is removed after a successful one: picking the same GIF
// again after a failure repeats its id, after a success it gets a new one.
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
  // The reply target is noted now, since the user may start another reply during the wait; below,
  // the reply is cancelled only if it is still the same one.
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
  // Cleared for success and failure alike, ahead of the early return, or no further pick would be
  // taken.
  busy_ = false;
  emit changed();
  if (!sent.message) co_return;
  clientIds_.remove(idKey);
  if (onsentUrl) platform::detach(reportSent(*onsentUrl), QStringLiteral("gif send report"));
  // The sent message's own copy of the GIF is preferred; the picked one is used when the message
  // has none.
  noteStickerSent(*c, sent.message->gif.value_or(gif));
  if (!answered.isEmpty() && screenReplyId() == answered) cancelReplyOnScreen();
  c->readNotifier(chatRoomsProvider).refreshHead();
}

}  // namespace tarn::chat
