/*
 * Decides which GIF addresses may be loaded, fetches pictures as data URLs and builds the map a
 * bubble is drawn from. The API base yields the allowed hosts through gifPictureHosts, and
 * gifPictureUrl checks an address against them and returns the encoded form that serves as the
 * picture's key. gifView fetches nothing: it reads a hash of results, so whoever fills that hash
 * must use gifImageKey and stickerImageKey and store "failed" for a picture that could not be had.
 */
#include "app/chat/message/gif_view.h"

#include "app/core/http/client_chain.h"
#include "app/core/support/flavor.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QDebug>

#include <QtCore/QUrl>

namespace tarn::chat {

namespace {

bool loopbackHost(const QString& host) { return host == u"127.0.0.1" || host == u"localhost" || host == u"::1"; }

}  // namespace

// The environment variable wins over the flavor; a blank value counts as unset because it is
// trimmed first.
QString defaultGifApiBase() {
  const QString set = qEnvironmentVariable("TARN_GIF_API_BASE").trimmed();
  if (!set.isEmpty()) return set;
  if (core::appFlavor() == types::AppFlavor::dev)
    return core::defaultServerBaseUrl(types::AppFlavor::dev) + QStringLiteral("/_gifs/v1");
  return QStringLiteral("https://api.giphy.com/v1");
}

const platform::StateProvider<QString> gifApiBaseProvider(QStringLiteral("gifApiBaseProvider"),
                                                          [](platform::Ref&) { return defaultGifApiBase(); });

QSet<QString> gifPictureHosts(const QString& apiBase) {
  QSet<QString> hosts;
  const QString host = QUrl(apiBase).host().toLower();
  // A base without a host gives an empty set, with which gifPictureUrl refuses every address.
  if (host.isEmpty()) return hosts;
  hosts.insert(host);
  // This API serves its pictures from separate media hosts, which have to be listed by name
  // because gifPictureUrl compares whole host names.
  if (host == u"api.giphy.com")
    for (const char* media : {"i.giphy.com", "media.giphy.com", "media0.giphy.com", "media1.giphy.com",
                              "media2.giphy.com", "media3.giphy.com", "media4.giphy.com"})
      hosts.insert(QString::fromLatin1(media));
  return hosts;
}

// Fits the picture to the base width and then, if it is too tall, to the maximum height, keeping
// its ratio. A GIF of 480 by 270 becomes 240 by 135; one of 300 by 600 would be 240 by 480, so it
// shrinks to 130 by 260.
QSizeF gifBubbleSize(const ChatGif& gif) {
  const bool sticker = gif.sticker.value_or(false);
  const double base = sticker ? 160 : 240;
  const double maxHeight = sticker ? 160 : 260;
  // A missing or zero dimension counts as square, which also avoids dividing by zero.
  const double ratio = gif.width >= 1 && gif.height >= 1 ? double(gif.width) / double(gif.height) : 1.0;
  double width = base;
  double height = width / ratio;
  if (height > maxHeight) {
    height = maxHeight;
    width = maxHeight * ratio;
  }
  return {width, height};
}

std::optional<QString> gifPictureUrl(const QString& text, const QSet<QString>& hosts) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || !url.userInfo().isEmpty()) return std::nullopt;
  // The host set holds lower-case names, so the host is lowered before the lookup.
  const QString host = url.host().toLower();
  if (!hosts.contains(host)) return std::nullopt;
  // A loopback host must be in the set as well, but may use http and any port; other hosts need
  // https on the default port or 443.
  if (loopbackHost(host)) {
    if (url.scheme() != u"http" && url.scheme() != u"https") return std::nullopt;
  } else if (url.scheme() != u"https" || (url.port() != -1 && url.port() != 443)) {
    return std::nullopt;
  }
  // The encoded form, not the incoming text, is the one to build keys from; a key made from the
  // raw text could miss the stored picture.
  return url.toString(QUrl::FullyEncoded);
}

// The type is read from the leading bytes, not from an address or header. WebP needs 12 bytes:
// "RIFF", four bytes in between, then "WEBP". Unrecognised data, such as an error page, gives an
// empty string.
QString imageDataUrl(const QByteArray& bytes) {
  QByteArray type;
  if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
    type = "image/png";
  else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
    type = "image/gif";
  else if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
    type = "image/webp";
  else if (bytes.startsWith("\xff\xd8\xff"))
    type = "image/jpeg";
  else
    return {};
  return QString::fromLatin1("data:" + type + ";base64," + bytes.toBase64());
}

// The prefixes keep sticker ids and GIF addresses apart in the one hash that gifView reads.
QString stickerImageKey(const QString& stickerId) { return QStringLiteral("st:") + stickerId; }

QString gifImageKey(const QString& url) { return QStringLiteral("gif:") + url; }

QCoro::Task<QString> fetchGifPicture(QString url) {
  platform::RequestOptions request;
  request.path = url;
  request.responseType = platform::ResponseType::bytes;
  request.maxResponseBytes = kMaxGifPictureBytes;
  request.connectTimeout = std::chrono::seconds(10);
  request.receiveTimeout = std::chrono::seconds(10);
  std::shared_ptr<platform::HttpClient> http = core::buildPlainClient();
  // A failed request and bytes of an unknown type both end as an empty string. The lambda refers
  // to the request and client in this frame, which stays alive because the answer is awaited here.
  QCoro::Task<QString> answer = platform::valueOr(
      [&]() -> QCoro::Task<QString> {
        const platform::Response reply = co_await http->fetch(std::move(request));
        co_return imageDataUrl(reply.bytes);
      },
      QString(), "chat", "a GIF picture was not fetched");
  co_return co_await std::move(answer);
}

QVariantMap gifView(const ChatGif& gif, const QSet<QString>& hosts, const QHash<QString, QString>& images) {
  const bool sticker = gif.sticker.value_or(false);
  const QSizeF size = gifBubbleSize(gif);
  QVariantMap view{{QStringLiteral("key"), QStringLiteral("chat-gif-") + gif.id},
                   {QStringLiteral("playKey"), QStringLiteral("chat-gif-play-") + gif.id},
                   {QStringLiteral("id"), gif.id},
                   {QStringLiteral("width"), size.width()},
                   {QStringLiteral("height"), size.height()},
                   {QStringLiteral("sticker"), sticker},
                   {QStringLiteral("labelKey"), sticker ? QStringLiteral("app.msg3g.semantics_sticker")
                                                        : QStringLiteral("app.msg3g.semantics_gif")},
                   {QStringLiteral("title"), gif.title.value_or(QString())}};
  QString source;
  QString still;
  bool unavailable = false;
  bool loading = false;
  // Pictures of this provider are looked up by id and pass no host check, since no address is
  // used. A missing or empty entry means still loading; in both branches loading and unavailable
  // are never true together.
  if (gif.provider == u"velk") {
    const QString picture = images.value(stickerImageKey(gif.id));
    loading = !images.contains(stickerImageKey(gif.id)) || picture.isEmpty();
    if (picture == u"failed") {
      loading = false;
      unavailable = true;
    } else if (!picture.isEmpty()) {
      source = picture;
    }
  } else {
    const std::optional<QString> url = gifPictureUrl(gif.url, hosts);
    const QString picture = url ? images.value(gifImageKey(*url)) : QString();
    // A refused address is unavailable at once, so the bubble does not wait for a picture that
    // will not come.
    unavailable = !url || picture == u"failed";
    loading = !unavailable && picture.isEmpty();
    if (!unavailable) source = picture;
    if (gif.stillUrl)
      if (const std::optional<QString> stillUrl = gifPictureUrl(*gif.stillUrl, hosts))
        if (const QString frame = images.value(gifImageKey(*stillUrl)); frame != u"failed") still = frame;
  }
  view.insert(QStringLiteral("animated"), gif.provider != u"velk");
  view.insert(QStringLiteral("source"), source);
  view.insert(QStringLiteral("still"), still);
  view.insert(QStringLiteral("unavailable"), unavailable);
  view.insert(QStringLiteral("loading"), loading);
  return view;
}

}  // namespace tarn::chat
