#include "app/chat/model/stickers.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_record_io.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace tarn::chat {

namespace {
Q_LOGGING_CATEGORY(lcStickers, "tarn.chat.stickers")

// GET /api/v1 + path; an HTTP failure becomes a ChatError.
class StickerListApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QJsonValue> page(QString path, std::optional<QString> cursor) const {
    const core::ApiPath route(path);  // one of our own list paths
    platform::RequestOptions request =
        compose(QStringLiteral("GET"), route,
                {{QStringLiteral("limit"), QStringLiteral("200")}, {QStringLiteral("cursor"), cursor}});
    std::optional<ChatError> failure;
    platform::Response reply;
    try {
      QCoro::Task<platform::Response> sending = send(std::move(request));
      reply = co_await std::move(sending);
    } catch (const platform::HttpException& e) {
      failure = ChatError::fromHttp(e);
    }
    if (failure) throw *failure;
    co_return reply.data;
  }
};

QCoro::Task<QJsonValue> fetchStickerPage(std::shared_ptr<core::ApiClient> api, QString path,
                                         std::optional<QString> cursor) {
  QCoro::Task<QJsonValue> fetching = api->group<StickerListApi>().page(std::move(path), std::move(cursor));
  co_return co_await std::move(fetching);
}

struct Common {
  QString id;
  ChatGif gif;
  qint64 version = 1;
};

Common readCommon(const QJsonObject& o, const QString& name) {
  Common c;
  const QJsonValue id = o.value(QLatin1String("id"));
  const io::Slot idSlot(name, "id");
  if (id.isUndefined() || id.isNull()) idSlot.fail("is missing");
  c.id = core::records::readText(idSlot, id);
  const QJsonValue gif = o.value(QLatin1String("gif"));
  const io::Slot gifSlot(name, "gif");
  if (gif.isUndefined() || gif.isNull()) gifSlot.fail("is missing");
  c.gif = io::Field<ChatGif>::read(gifSlot, gif);
  const QJsonValue version = o.value(QLatin1String("version"));
  if (!version.isUndefined() && !version.isNull()) c.version = io::readTruncated(io::Slot(name, "version"), version);
  return c;
}

std::optional<ChatTime> lenientTime(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  return ChatTime::parse(v.toString());
}
}  // namespace

MySticker MySticker::fromJson(const QJsonObject& o) {
  Common c = readCommon(o, QStringLiteral("MySticker"));
  return {std::move(c.id), std::move(c.gif), c.version};
}

StickerRef StickerRef::fromJson(const QJsonObject& o) {
  Common c = readCommon(o, QStringLiteral("StickerRef"));
  return {std::move(c.id), std::move(c.gif), c.version, lenientTime(o.value(QLatin1String("favourite_at"))),
          lenientTime(o.value(QLatin1String("last_sent_at")))};
}

void sortNewestFirst(QList<StickerRef>& list, std::optional<ChatTime> StickerRef::*time) {
  const auto at = [time](const StickerRef& s) { return (s.*time) ? (s.*time)->micros() : 0; };
  std::stable_sort(list.begin(), list.end(), [&](const StickerRef& a, const StickerRef& b) { return at(a) > at(b); });
}

const platform::Provider<StickerPageSource> stickerPageSourceProvider(
    QStringLiteral("stickerPageSourceProvider"), [](platform::Ref& ref) -> StickerPageSource {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      return [api](QString path, std::optional<QString> cursor) {
        return fetchStickerPage(api, std::move(path), std::move(cursor));
      };
    });

QCoro::Task<QList<QJsonObject>> collectStickerItems(StickerPageSource source, QString path) {
  QList<QJsonObject> items;
  std::optional<QString> cursor;
  for (int page = 0; page < kStickerMaxPages; ++page) {
    QCoro::Task<QJsonValue> fetching = source(path, cursor);
    const QJsonValue body = co_await std::move(fetching);
    if (!body.isObject()) break;
    const QJsonObject o = body.toObject();
    for (const QJsonValue& item : o.value(QLatin1String("items")).toArray()) {
      if (item.isObject()) items.append(item.toObject());
    }
    const QJsonValue next = o.value(QLatin1String("next_cursor"));
    if (!next.isString()) break;
    cursor = next.toString();
  }
  co_return items;
}

namespace {
template <class T>
QCoro::Task<QList<T>> readStickerList(StickerPageSource source, QString path) {
  QCoro::Task<QList<QJsonObject>> collecting = collectStickerItems(std::move(source), std::move(path));
  const QList<QJsonObject> objects = co_await std::move(collecting);
  QList<T> out;
  for (const QJsonObject& o : objects) out.append(T::fromJson(o));
  co_return out;
}
}  // namespace

StickersState StickersNotifier::build(platform::Ref&) { return StickersState{}; }

QCoro::Task<void> StickersNotifier::load() {
  const platform::AliveGuard alive = this->alive();
  const StickerPageSource source = ref().read(stickerPageSourceProvider);
  // Started together; each runs while the others wait.
  QCoro::Task<QList<StickerRef>> favourites =
      readStickerList<StickerRef>(source, QStringLiteral("/chat/stickers/favourites"));
  QCoro::Task<QList<StickerRef>> recent = readStickerList<StickerRef>(source, QStringLiteral("/chat/stickers/recent"));
  QCoro::Task<QList<MySticker>> mine = readStickerList<MySticker>(source, QStringLiteral("/chat/stickers/mine"));
  bool failed = false;
  QList<StickerRef> favouriteList, recentList;
  QList<MySticker> mineList;
  QCoro::Task<platform::Outcome<void>> favouritesReadTask =
      platform::outcomeOf([&]() -> QCoro::Task<void> { favouriteList = co_await std::move(favourites); });
  const platform::Outcome<void> favouritesRead = co_await std::move(favouritesReadTask);
  if (!favouritesRead) {
    qCDebug(lcStickers) << "favourite stickers not read:"
                        << qUtf8Printable(platform::describeError(favouritesRead.failure()));
    failed = true;
  }
  QCoro::Task<platform::Outcome<void>> recentReadTask =
      platform::outcomeOf([&]() -> QCoro::Task<void> { recentList = co_await std::move(recent); });
  const platform::Outcome<void> recentRead = co_await std::move(recentReadTask);
  if (!recentRead) {
    qCDebug(lcStickers) << "recent stickers not read:" << qUtf8Printable(platform::describeError(recentRead.failure()));
    failed = true;
  }
  QCoro::Task<platform::Outcome<void>> mineReadTask =
      platform::outcomeOf([&]() -> QCoro::Task<void> { mineList = co_await std::move(mine); });
  const platform::Outcome<void> mineRead = co_await std::move(mineReadTask);
  if (!mineRead) {
    qCDebug(lcStickers) << "own stickers not read:" << qUtf8Printable(platform::describeError(mineRead.failure()));
    failed = true;
  }
  if (!alive) co_return;
  StickersState state = this->state();
  if (!failed) {
    sortNewestFirst(favouriteList, &StickerRef::favouriteAt);
    sortNewestFirst(recentList, &StickerRef::lastSentAt);
    state.favourites = std::move(favouriteList);
    state.recent = std::move(recentList);
    state.mine = std::move(mineList);
  }
  state.loaded = true;
  setState(std::move(state));
}

const platform::NotifierProvider<StickersNotifier> stickersProvider(QStringLiteral("stickersProvider"));

const platform::StateProvider<StickerPickerChoice> stickerPickerChoiceProvider(
    QStringLiteral("stickerPickerChoiceProvider"), [](platform::Ref&) { return StickerPickerChoice{}; });

StickerPickerChoice pickerOpening(const StickerPickerChoice& remembered, bool hasGifProvider) {
  StickerPickerChoice open;
  open.tab = hasGifProvider ? remembered.tab.value_or(types::StickerTab::gifs) : types::StickerTab::stickers;
  open.section = remembered.section;
  if (!hasGifProvider && open.section == types::StickerSection::giphy) open.section.reset();
  return open;
}

}  // namespace tarn::chat
