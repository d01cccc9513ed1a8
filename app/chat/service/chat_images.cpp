#include "app/chat/service/chat_images.h"

#include "app/chat/public/chat_guards.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/outcome.h"

namespace tarn::chat {

namespace {

class ImagesGroup : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QByteArray> bytes(core::ApiPath path) const {
    platform::RequestOptions request = compose(QStringLiteral("GET"), path);
    request.responseType = platform::ResponseType::bytes;
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return reply.bytes;
  }
};

}  // namespace

bool isServerSticker(const ChatGif& gif) { return gif.provider == u"velk"; }

std::optional<QUrl> gifImageUrl(const ChatGif& gif, const QSet<QString>& providerHosts) {
  if (isServerSticker(gif)) return std::nullopt;
  const QUrl url(gif.url, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty() ||
      (url.port() != -1 && url.port() != 443))
    return std::nullopt;
  if (!providerHosts.contains(url.host().toLower())) return std::nullopt;
  return url;
}

std::optional<QString> playableKind(const ChatAttachment& attachment) {
  if (attachment.mediaKind) {
    const QString& kind = *attachment.mediaKind;
    if (kind == u"image" || kind == u"video" || kind == u"voice" || kind == u"video_note") return kind;
    if (kind == u"file") return std::nullopt;
  }
  if (attachment.contentType.toLower().startsWith(u"video/")) return QStringLiteral("video");
  return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> ChatImagesService::stickerImage(QString stickerId) {
  ImagesGroup* g = &api_->group<ImagesGroup>();
  QCoro::Task<QByteArray> guarded = guardRoomCall<QByteArray>(
      [g, stickerId] { return g->bytes(core::ApiPath(QStringLiteral("chat/sticker-images")).id(stickerId)); });
  const QByteArray bytes = co_await std::move(guarded);
  co_return bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes);
}

QCoro::Task<QByteArray> ChatImagesService::linkPreviewImage(QString previewId) {
  ImagesGroup* g = &api_->group<ImagesGroup>();
  try {
    QCoro::Task<QByteArray> fetching =
        g->bytes(core::ApiPath(QStringLiteral("chat/link-previews")).id(previewId).seg(QStringLiteral("image")));
    co_return co_await std::move(fetching);
  } catch (const platform::HttpException&) {
  }
  co_return QByteArray();
}

QCoro::Task<QByteArray> LinkPreviewImages::image(QString previewId) {
  if (const auto it = entries_.constFind(previewId); it != entries_.constEnd()) {
    platform::Promise<QByteArray> asked = *it;
    co_return co_await asked;
  }
  platform::Promise<QByteArray> mine;
  entries_.insert(previewId, mine);
  ++requested_;
  auto service = service_;
  QCoro::Task<platform::Outcome<QByteArray>> gotTask =
      platform::outcomeOf([&] { return service->linkPreviewImage(previewId); });
  platform::Outcome<QByteArray> got = co_await std::move(gotTask);
  if (!got) {
    mine.reject(got.failure());
    std::rethrow_exception(got.failure());
  }
  mine.resolve(got.value());
  co_return std::move(got).value();
}

const platform::Provider<std::shared_ptr<ChatImagesService>> chatImagesServiceProvider(
    QStringLiteral("chatImagesServiceProvider"), [](platform::Ref& ref) {
      const std::shared_ptr<core::ApiClient> account = ref.watch(core::apiClientProvider);
      return std::make_shared<ChatImagesService>(
          std::make_shared<core::ApiClient>(account->httpClient(), account->baseUrl()));
    });

}  // namespace tarn::chat
