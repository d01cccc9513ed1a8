/*
 * Reads the server's settings for the GIF provider, then queries that provider and turns its JSON
 * into pages of GifItem. A GifSearchClient is built from settings that passed usableGifSettings;
 * its fetch joins gifSearchPath and gifSearchQuery into one request and gives the reply to
 * parseGifSearchReply. The readers do not throw on odd JSON: an element that can't be shown is
 * dropped and a reply of the wrong shape gives an empty page. Failures of the client's HTTP calls
 * do reach the caller, while fetchGifSettings turns its own into no settings.
 */
#include "app/chat/composer/gif_search.h"

#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <chrono>

namespace tarn::chat {

namespace {

class GifSettingsApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QJsonValue> read() const {
    QCoro::Task<platform::Response> sending =
        send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/gifs"))));
    const platform::Response reply = co_await std::move(sending);
    co_return reply.data;
  }
};

QString textAt(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

}  // namespace

std::optional<GifProviderSettings> usableGifSettings(const QJsonValue& reply) {
  if (!reply.isObject()) return std::nullopt;
  const QJsonObject o = reply.toObject();
  GifProviderSettings s;
  // A value that is not a JSON boolean, such as 1 or "true", counts as off.
  s.enabled = o.value(QStringLiteral("enabled")).toBool(false);
  s.provider = textAt(o, "provider");
  s.rating = textAt(o, "rating");
  if (o.value(QStringLiteral("api_key")).isString()) s.apiKey = o.value(QStringLiteral("api_key")).toString();
  // A key that is absent, not a string or empty fails the same test, so {"enabled": true,
  // "api_key": ""} gives no settings and callers may rely on a key being there.
  if (!s.enabled || s.apiKey.value_or(QString()).isEmpty()) return std::nullopt;
  return s;
}

QCoro::Task<std::optional<GifProviderSettings>> fetchGifSettings(std::shared_ptr<core::ApiClient> api) {
  if (!api) co_return std::nullopt;
  // The pointer comes from the client, which the by-value `api` keeps alive in the coroutine frame
  // until the call has ended.
  const GifSettingsApi* calls = &api->group<GifSettingsApi>();
  QCoro::Task<std::optional<GifProviderSettings>> answer = platform::valueOr(
      [calls]() -> QCoro::Task<std::optional<GifProviderSettings>> {
        QCoro::Task<QJsonValue> reading = calls->read();
        const QJsonValue reply = co_await std::move(reading);
        co_return usableGifSettings(reply);
      },
      std::optional<GifProviderSettings>(), "gifs", "no provider settings");
  co_return co_await std::move(answer);
}

int lenientInt(const QJsonValue& value) {
  if (value.isDouble()) {
    const double d = value.toDouble();
    // Whole numbers within int pass. 12.5 fails because its cast gives 12, and 3000000000 is whole
    // but above the int range, so both give 0.
    return d == double(qint64(d)) && d >= -2147483648.0 && d <= 2147483647.0 ? int(d) : 0;
  }
  if (value.isString()) {
    bool ok = false;
    // Spaces around the digits are accepted, trailing text is not: " 200 " gives 200, "200px"
    // gives 0. A number too big for int also clears `ok`.
    const int n = value.toString().trimmed().toInt(&ok, 10);
    return ok ? n : 0;
  }
  return 0;
}

// An item needs a string id and a fixed_width picture with an address and a real size; the other
// fields are optional and fall back one by one.
std::optional<GifItem> parseGifItem(const QJsonValue& element, bool sticker) {
  if (!element.isObject()) return std::nullopt;
  const QJsonObject o = element.toObject();
  const QJsonValue id = o.value(QStringLiteral("id"));
  const QJsonValue images = o.value(QStringLiteral("images"));
  if (!id.isString() || !images.isObject()) return std::nullopt;
  const QJsonObject imageSet = images.toObject();
  const QJsonValue fixed = imageSet.value(QStringLiteral("fixed_width"));
  if (!fixed.isObject()) return std::nullopt;
  const QJsonObject fixedObject = fixed.toObject();
  const QJsonValue url = fixedObject.value(QStringLiteral("url"));
  const int width = lenientInt(fixedObject.value(QStringLiteral("width")));
  const int height = lenientInt(fixedObject.value(QStringLiteral("height")));
  // lenientInt gives 0 for a missing or unreadable size, so this one test covers those as well as
  // a zero or negative size.
  if (!url.isString() || width <= 0 || height <= 0) return std::nullopt;
  GifItem item;
  item.id = id.toString();
  item.url = url.toString();
  item.width = width;
  item.height = height;
  item.sticker = sticker;
  // toObject() on a missing value gives an empty object, so a missing small picture ends as empty
  // text and the preview falls back to the full address.
  const QString small = textAt(imageSet.value(QStringLiteral("fixed_width_small")).toObject(), "url");
  item.previewUrl = small.isEmpty() ? item.url : small;
  const QString still = textAt(imageSet.value(QStringLiteral("fixed_width_still")).toObject(), "url");
  // Left unset rather than empty, because the grid tests whether a still exists before it uses
  // one.
  if (!still.isEmpty()) item.stillUrl = still;
  const QJsonValue onsent = o.value(QStringLiteral("analytics"))
                                .toObject()
                                .value(QStringLiteral("onsent"))
                                .toObject()
                                .value(QStringLiteral("url"));
  if (onsent.isString()) item.onsentUrl = onsent.toString();
  if (o.value(QStringLiteral("title")).isString()) item.title = o.value(QStringLiteral("title")).toString().trimmed();
  return item;
}

GifPage parseGifSearchReply(const QJsonValue& reply, bool sticker) {
  GifPage page;
  if (!reply.isObject()) return page;
  const QJsonObject o = reply.toObject();
  const QJsonValue data = o.value(QStringLiteral("data"));
  // Skipped elements make `items` shorter than the provider's own count, which is why the next
  // offset below is not taken from the size of `items`.
  if (data.isArray())
    for (const QJsonValue& element : data.toArray())
      if (std::optional<GifItem> item = parseGifItem(element, sticker)) page.items.append(std::move(*item));
  const QJsonValue pagination = o.value(QStringLiteral("pagination"));
  if (!pagination.isObject()) return page;
  const QJsonObject p = pagination.toObject();
  const int offset = lenientInt(p.value(QStringLiteral("offset")));
  const int count = lenientInt(p.value(QStringLiteral("count")));
  // A null total counts as not given. Paging then goes on until a page reports a count below 1.
  const bool hasTotal = p.contains(QStringLiteral("total_count")) && !p.value(QStringLiteral("total_count")).isNull();
  const int total = lenientInt(p.value(QStringLiteral("total_count")));
  // With offset 24, count 24 and total 60 the next page starts at 48. With offset 48 and count 12
  // the sum reaches 60 and there is no next page.
  if (count < 1 || (hasTotal && qint64(offset) + count >= total)) return page;
  page.nextOffset = offset + count;
  return page;
}

ChatGif toChatGif(const GifItem& item) {
  ChatGif gif;
  gif.id = item.id;
  // This text becomes part of stickerKey and stickerCellKey, so a different spelling would stop a
  // sticker from matching the favourites and recents already kept under it.
  gif.provider = QStringLiteral("giphy");
  gif.url = item.url;
  gif.stillUrl = item.stillUrl;
  gif.width = item.width;
  gif.height = item.height;
  gif.title = item.title;
  gif.sticker = item.sticker;
  return gif;
}

// An empty query means trending. gifSearchQuery makes the same test, and the two must agree or a
// search would go out without its text.
QString gifSearchPath(GifKind kind, const QString& query) {
  return (kind == GifKind::gifs ? QStringLiteral("gifs/") : QStringLiteral("stickers/")) +
         (query.isEmpty() ? QStringLiteral("trending") : QStringLiteral("search"));
}

// For "cat" at offset 24 this gives api_key, q, limit 24, offset 24, rating, lang and bundle, in
// that order. For trending, q and lang drop out.
QList<std::pair<QString, QString>> gifSearchQuery(const GifProviderSettings& settings, const QString& query,
                                                  int offset) {
  QList<std::pair<QString, QString>> q;
  q.append({QStringLiteral("api_key"), settings.apiKey.value_or(QString())});
  if (!query.isEmpty()) q.append({QStringLiteral("q"), query});
  q.append({QStringLiteral("limit"), QString::number(kGifPageSize)});
  q.append({QStringLiteral("offset"), QString::number(offset)});
  q.append({QStringLiteral("rating"), settings.rating});
  if (!query.isEmpty()) q.append({QStringLiteral("lang"), QStringLiteral("en")});
  q.append({QStringLiteral("bundle"), QStringLiteral("messaging_non_clips")});
  return q;
}

GifSearchClient::GifSearchClient(QString apiBase, GifProviderSettings settings)
    : base_(std::move(apiBase)), settings_(std::move(settings)) {
  auto options = std::make_shared<platform::BaseOptions>();
  // Reads the member, since `apiBase` has already been moved from.
  options->baseUrl = base_;
  options->connectTimeout = std::chrono::seconds(8);
  options->receiveTimeout = std::chrono::seconds(12);
  options->maxResponseBytes = 4 * 1024 * 1024;
  http_ = std::make_shared<platform::HttpClient>(options);
}

GifSearchClient::~GifSearchClient() = default;

QCoro::Task<GifPage> GifSearchClient::fetch(GifKind kind, QString query, int offset) {
  platform::RequestOptions request = http_->newRequest(QStringLiteral("GET"), gifSearchPath(kind, query));
  for (const auto& [name, value] : gifSearchQuery(settings_, query, offset)) request.query.add(name, value);
  // The copy keeps the HTTP client alive if this object goes away during the request. Nothing
  // after the await reads a member, only the reply and the parameters.
  std::shared_ptr<platform::HttpClient> http = http_;
  QCoro::Task<platform::Response> sending = http->fetch(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return parseGifSearchReply(reply.data, kind == GifKind::stickers);
}

QCoro::Task<void> GifSearchClient::report(QUrl url) {
  QUrlQuery query(url);
  // Old "ts" values go first so that the address ends up with one: "?a=1&ts=5" becomes "?a=1&ts="
  // plus the current time.
  query.removeAllQueryItems(QStringLiteral("ts"));
  query.addQueryItem(QStringLiteral("ts"), QString::number(platform::systemClock().now().toMSecsSinceEpoch()));
  url.setQuery(query);
  platform::RequestOptions request = http_->newRequest(QStringLiteral("GET"), url.toString(QUrl::FullyEncoded));
  // The reply's content is not used, so it is asked for as plain bytes; a failure still reaches
  // the caller through the await.
  request.responseType = platform::ResponseType::bytes;
  std::shared_ptr<platform::HttpClient> http = http_;
  QCoro::Task<platform::Response> sending = http->fetch(std::move(request));
  co_await std::move(sending);
}

}  // namespace tarn::chat
