/*
 * Looks up a sticker among the favourites and toggles it, both on the server and in the shared
 * collection. toggleStickerFavourite chooses the direction from the collection as it stands at the
 * call. A removal edits the list first and undoes that on a ChatError; an addition waits for the
 * reply, which brings the record with the id and version that a later removal must send. The
 * caller gets the key of a toast for success and for a ChatError, while other exceptions pass
 * through.
 */
#include "app/chat/composer/sticker_favourites.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/public/chat_guards.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/http/api_path.h"
#include "app/platform/async/alive.h"

namespace tarn::chat {

namespace {

class FavouritesApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<StickerRef> add(ChatGif gif) const {
    platform::RequestOptions request =
        compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("chat/stickers/favourites")), {},
                platform::RequestBody(stickerBody(gif)));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return StickerRef::fromJson(objectOf(reply));
  }
  // `id` is that of the favourite's record, not of the sticker inside it.
  QCoro::Task<void> remove(QString id, qint64 version) const {
    platform::RequestOptions request =
        compose(QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("chat/stickers/favourites")).id(id), {}, {},
                {{QStringLiteral("If-Match"), core::versionTag(version)}});
    QCoro::Task<platform::Response> sending = send(std::move(request));
    co_await std::move(sending);
  }
};

QString failureToast(const ChatError& e) {
  return e.code == u"VELK-CHAT-STICKERS-FULL" ? QStringLiteral("app.msg3g.full")
                                              : QStringLiteral("app.msg3g.fav_failed");
}

}  // namespace

QString stickerKey(const ChatGif& gif) { return gif.provider + u':' + gif.id; }

// Compares provider and id together, since a bare ChatGif does not know the id of its favourite
// record. The result is a copy and stays valid when the list changes.
std::optional<StickerRef> favouriteOf(const StickersState& stickers, const ChatGif& gif) {
  const QString key = stickerKey(gif);
  for (const StickerRef& f : stickers.favourites)
    if (stickerKey(f.gif) == key) return f;
  return std::nullopt;
}

QJsonObject stickerBody(const ChatGif& gif) {
  QJsonObject body = gif.toJson();
  // Both branches yield the next position, so the loop has no step of its own; a further step
  // after erase would skip a key. {"id": "a", "title": null} becomes {"id": "a"}.
  for (auto it = body.begin(); it != body.end();) it = it->isNull() ? body.erase(it) : std::next(it);
  return body;
}

QCoro::Task<QString> toggleStickerFavourite(platform::ProviderContainer& container, ChatGif gif) {
  StickersNotifier& stickers = container.readNotifier(stickersProvider);
  const platform::AliveGuard alive = stickers.alive();
  std::shared_ptr<core::ApiClient> api = container.read(core::apiClientProvider);
  const FavouritesApi* calls = &api->group<FavouritesApi>();
  const std::optional<StickerRef> existing = favouriteOf(stickers.state(), gif);
  if (existing) {
    StickersState s = stickers.state();
    s.favourites.removeIf([&](const StickerRef& f) { return f.id == existing->id; });
    // Set before the first await, so the removal shows without waiting for the server.
    stickers.setState(s);
    try {
      QCoro::Task<void> removing = guardChatCallCodeOnly<void>(
          [calls, id = existing->id, version = existing->version] { return calls->remove(id, version); });
      co_await std::move(removing);
    } catch (const ChatError& e) {
      if (alive) {
        // Reads the state afresh instead of restoring the earlier copy, which would wipe out
        // changes made during the call.
        StickersState back = stickers.state();
        // The entry returns at the front, not at its old place: a refused removal of B from [A, B,
        // C] leaves [B, A, C].
        back.favourites.prepend(*existing);
        stickers.setState(back);
      }
      co_return failureToast(e);
    }
    co_return QStringLiteral("app.msg3g.fav_removed");
  }
  try {
    QCoro::Task<StickerRef> adding = guardChatCallCodeOnly<StickerRef>([calls, gif] { return calls->add(gif); });
    const StickerRef added = co_await std::move(adding);
    if (alive) {
      StickersState s = stickers.state();
      // Drops a record with the same id first, so an answer for a favourite already in the list
      // moves it to the front instead of doubling it.
      s.favourites.removeIf([&](const StickerRef& f) { return f.id == added.id; });
      s.favourites.prepend(added);
      stickers.setState(s);
    }
  } catch (const ChatError& e) {
    co_return failureToast(e);
  }
  co_return QStringLiteral("app.msg3g.fav_added");
}

}  // namespace tarn::chat
