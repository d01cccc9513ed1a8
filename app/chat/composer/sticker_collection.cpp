/*
 * Creates and deletes the user's own stickers on the server, and reorders the recent list locally
 * without a request. Create and delete take the notifier and its alive guard, await MineApi
 * through guardChatCallCodeOnly, and edit the shared StickersState only after the server has
 * agreed, so a failure leaves `mine` as it was and reaches the caller as an exception. The state
 * is read after the await, copied, changed and set whole, which keeps changes made by others in
 * the meantime.
 */
#include "app/chat/composer/sticker_collection.h"

#include "app/chat/composer/sticker_favourites.h"
#include "app/chat/public/chat_guards.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/http/api_path.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"

namespace tarn::chat {

namespace {

class MineApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<MySticker> create(QByteArray png) const {
    platform::RequestOptions request =
        compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("chat/stickers/mine")), {},
                platform::RequestBody::bytes(png),
                {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")},
                 {QStringLiteral("Content-Length"), QString::number(png.size())}});
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return MySticker::fromJson(objectOf(reply));
  }
  // If-Match ties the delete to the version the caller knows, so the server can refuse it when the
  // sticker has changed since. The reply's content is ignored.
  QCoro::Task<void> remove(QString id, qint64 version) const {
    platform::RequestOptions request =
        compose(QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("chat/stickers/mine")).id(id), {}, {},
                {{QStringLiteral("If-Match"), core::versionTag(version)}});
    QCoro::Task<platform::Response> sending = send(std::move(request));
    co_await std::move(sending);
  }
};

}  // namespace

QCoro::Task<MySticker> createMineSticker(platform::ProviderContainer& container, QByteArray png) {
  StickersNotifier& stickers = container.readNotifier(stickersProvider);
  const platform::AliveGuard alive = stickers.alive();
  std::shared_ptr<core::ApiClient> api = container.read(core::apiClientProvider);
  const MineApi* calls = &api->group<MineApi>();
  QCoro::Task<MySticker> creating = guardChatCallCodeOnly<MySticker>([calls, png] { return calls->create(png); });
  const MySticker made = co_await std::move(creating);
  if (alive) {
    StickersState s = stickers.state();
    // The list may already hold the new sticker if it was reloaded during the call; removing by id
    // first keeps it from appearing twice.
    s.mine.removeIf([&](const MySticker& m) { return m.id == made.id; });
    s.mine.append(made);
    stickers.setState(s);
  }
  // The sticker was made on the server even if the notifier is gone, so it is returned in both
  // cases.
  co_return made;
}

QCoro::Task<void> deleteMineSticker(platform::ProviderContainer& container, MySticker sticker) {
  StickersNotifier& stickers = container.readNotifier(stickersProvider);
  const platform::AliveGuard alive = stickers.alive();
  std::shared_ptr<core::ApiClient> api = container.read(core::apiClientProvider);
  const MineApi* calls = &api->group<MineApi>();
  QCoro::Task<void> removing = guardChatCallCodeOnly<void>(
      [calls, id = sticker.id, version = sticker.version] { return calls->remove(id, version); });
  co_await std::move(removing);
  if (!alive) co_return;
  StickersState s = stickers.state();
  s.mine.removeIf([&](const MySticker& m) { return m.id == sticker.id; });
  stickers.setState(s);
}

// Works on copies and changes no state. Sending B with [A, B, C] gives [B, A, C]; sending a new D
// gives [D, A, B, C].
QList<StickerRef> recentAfterSending(const QList<StickerRef>& recent, const ChatGif& gif, const QDateTime& now) {
  if (!gif.sticker.value_or(false)) return recent;
  const QString key = stickerKey(gif);
  StickerRef entry;
  // A sticker not yet in the list gets a local id such as "local:giphy:abc". One that is there
  // keeps its id, version and favourite time from the loop below.
  entry.id = QStringLiteral("local:") + key;
  entry.gif = gif;
  for (const StickerRef& r : recent) {
    if (stickerKey(r.gif) != key) continue;
    entry.id = r.id;
    entry.version = r.version;
    entry.favouriteAt = r.favouriteAt;
    break;
  }
  entry.lastSentAt = ChatTime::fromDateTime(now);
  QList<StickerRef> out{entry};
  // `out` already holds the sent sticker, so with 30 others only the first 29 follow and the last
  // one drops out.
  for (const StickerRef& r : recent)
    if (stickerKey(r.gif) != key && out.size() < kRecentStickersMax) out.append(r);
  return out;
}

void noteStickerSent(platform::ProviderContainer& container, const ChatGif& gif) {
  // Checked here as well, so that a plain GIF does not set the state again with nothing changed.
  if (!gif.sticker.value_or(false)) return;
  StickersNotifier& stickers = container.readNotifier(stickersProvider);
  StickersState s = stickers.state();
  s.recent = recentAfterSending(s.recent, gif, platform::systemClock().now().toUTC());
  stickers.setState(s);
}

}  // namespace tarn::chat
