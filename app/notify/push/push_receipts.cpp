/*
 * Posts one receipt per push id to an address that is looked up in steps: the copy in memory, the
 * stored copy, the server's answer, then the default. send() claims the id first, lets
 * resolveUrl() find the address and posts; what the outcome was decides whether the id is released
 * for another try or the known address is dropped. The flags and the cached address are shared by
 * overlapping sends, so they are set before each wait and looked at again after it. Every wait is
 * also followed by a test of `alive_` before members are touched, since the sender may be gone by
 * then.
 */
#include "app/notify/push/push_receipts.h"

#include "app/core/records/record_io.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

#include <algorithm>

namespace tarn::notify {

TARN_RECORD_DEFINE(WebPushDevice)
TARN_RECORD_DEFINE(WebPushInfo)

QCoro::Task<WebPushInfo> WebPushApi::webPush() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/web-push"))));
  const platform::Response reply = co_await std::move(sending);
  co_return WebPushInfo::fromJson(objectOf(reply));
}

std::optional<QString> validReceiptUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  // StrictMode makes a malformed text invalid instead of repairing it. The host test also drops
  // forms such as "https:/path", which have a scheme but no host.
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"https") return url.toString(QUrl::FullyEncoded);
  // Plain http only where nothing leaves the computer: the token would travel in clear.
  const QString host = url.host();
  const bool loopback = host == u"localhost" || QHostAddress(host).isLoopback();
  if (scheme == u"http" && loopback) return url.toString(QUrl::FullyEncoded);
  return std::nullopt;
}

std::optional<QString> defaultReceiptUrl(const QString& relayBase) {
  QString base = relayBase.trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  // A base of blanks or slashes only, such as " // ", ends up empty here and means that there is
  // no default.
  if (base.isEmpty()) return std::nullopt;
  return validReceiptUrl(base + QStringLiteral("/v1/receipts"));
}

PushReceiptSender::PushReceiptSender(std::shared_ptr<platform::HttpClient> relay, Store store, Fetcher fetcher,
                                     std::optional<QString> defaultUrl)
    : relay_(std::move(relay)),
      store_(std::move(store)),
      fetcher_(std::move(fetcher)),
      defaultUrl_(std::move(defaultUrl)) {}

void PushReceiptSender::forget(const QString& pushId) {
  // The id may be absent: newer ids can have pushed it out of the queue while its own send was
  // waiting.
  const auto it = std::find(sent_.begin(), sent_.end(), pushId);
  if (it != sent_.end()) sent_.erase(it);
}

void PushReceiptSender::storeFetched(const std::optional<QString>& fetched) {
  const std::optional<QString> url = fetched ? validReceiptUrl(*fetched) : std::nullopt;
  // A failed fetch or an unusable address leaves the known one in place, and an unchanged address
  // is not written again.
  if (!url || url == cached_) return;
  cached_ = url;
  // The detached lambda captures nothing and gets the store and the value as copies, so the write
  // can finish after the sender is destroyed.
  platform::detach(
      [](Store store, QString value) -> QCoro::Task<void> {
        QCoro::Task<bool> writing =
            platform::stepOrNote([&] { return store.write(value); }, "notify.push",
                                 "the receipt address is kept in memory only; the next start asks again");
        co_await std::move(writing);
      }(store_, *url),
      QStringLiteral("[notify] receipt address not stored"));
}

QCoro::Task<std::optional<QString>> PushReceiptSender::fetchedUrl() {
  QCoro::Task<std::optional<QString>> fetching = platform::valueOr(
      [this] { return fetcher_(); }, std::optional<QString>(), "notify.push", "no receipt address from the server");
  co_return co_await std::move(fetching);
}

QCoro::Task<std::optional<QString>> PushReceiptSender::resolveUrl() {
  std::weak_ptr<bool> alive = alive_;
  if (!cached_ && !cacheRead_) {
    // Set before the wait so that an overlapping send does not read the store a second time; it
    // goes straight on to the fetch.
    cacheRead_ = true;
    QCoro::Task<std::optional<QString>> reading =
        platform::valueOr([&] { return store_.read(); }, std::optional<QString>(), "notify.push",
                          "the stored receipt address was not read");
    const std::optional<QString> stored = co_await std::move(reading);
    if (alive.expired()) co_return std::nullopt;
    // An overlapping send may have fetched an address while the store was being read; that newer
    // one must not be replaced by the stored copy.
    if (stored && !cached_) cached_ = validReceiptUrl(*stored);
  }
  if (!fetchStarted_) {
    fetchStarted_ = true;
    // Without an address this receipt has to wait for the server. With one it goes out at once,
    // and the fetch runs alongside for the benefit of later receipts.
    if (!cached_) {
      QCoro::Task<std::optional<QString>> fetching = fetchedUrl();
      const std::optional<QString> fetched = co_await std::move(fetching);
      if (alive.expired()) co_return std::nullopt;
      storeFetched(fetched);
      // Nothing learnt: the next receipt asks again.
      if (!cached_) fetchStarted_ = false;
    } else {
      platform::detach(
          [](PushReceiptSender* self, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QString>> fetching = self->fetchedUrl();
            const std::optional<QString> fetched = co_await std::move(fetching);
            if (!alive.expired()) self->storeFetched(fetched);
          }(this, alive),
          QStringLiteral("[notify] receipt address"));
    }
  }
  // A copy: the task's return would move the member out.
  std::optional<QString> url = cached_;
  co_return url;
}

QCoro::Task<bool> PushReceiptSender::send(QString pushId, QString receipt) {
  if (pushId.isEmpty() || pushId.size() > 64 || receipt.isEmpty()) co_return false;
  if (std::find(sent_.begin(), sent_.end(), pushId) != sent_.end()) co_return false;
  // Recorded before the first wait, so a second call with the same id is refused even while this
  // one is still resolving or posting.
  sent_.push_back(pushId);
  // The 257th id pushes out the oldest, which would then be accepted again.
  if (static_cast<int>(sent_.size()) > kMaxSentPushIds) sent_.pop_front();
  std::weak_ptr<bool> alive = alive_;

  QCoro::Task<std::optional<QString>> resolving = resolveUrl();
  std::optional<QString> url = co_await std::move(resolving);
  if (alive.expired()) co_return false;
  // The default serves this receipt only and is not cached, so it never hides an address the
  // server may give later.
  if (!url) url = defaultUrl_;
  if (!url) {
    // Nothing was posted, so the id is released and the same push can be tried once an address is
    // known.
    forget(pushId);
    co_return false;
  }
  platform::RequestOptions request = relay_->newRequest(QStringLiteral("POST"), *url);
  request.body = platform::RequestBody::json(
      QJsonObject{{QStringLiteral("push_id"), pushId}, {QStringLiteral("receipt"), receipt}});
  request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
  request.sendTimeout = std::chrono::seconds(6);
  request.receiveTimeout = std::chrono::seconds(6);
  // Statuses below 500 are accepted as replies, which lets 401 and 404 reach the check further
  // down.
  request.validateStatus = [](int status) { return status < 500; };
  QCoro::Task<platform::Outcome<platform::Response>> posting =
      platform::outcomeOf([&] { return relay_->fetch(std::move(request)); });
  const platform::Outcome<platform::Response> posted = co_await std::move(posting);
  if (!posted) {
    platform::noteHandledFailure("notify.push", "the receipt was not sent; the same push may be tried again",
                                 posted.failure());
    if (!alive.expired()) forget(pushId);
    co_return false;
  }
  const int status = posted->statusCode;
  if (alive.expired()) co_return false;
  if (status == 401 || status == 404) {
    // The address is stale: read the stored one and ask the server anew next time.
    cached_.reset();
    cacheRead_ = false;
    fetchStarted_ = false;
  }
  // 204 gives true; 302 or 400 gives false. In both cases the id stays remembered, as the relay
  // has answered, so the same receipt is not posted again.
  co_return status >= 200 && status < 300;
}

PushReceiptSender::Fetcher webPushReceiptFetcher(std::function<std::shared_ptr<core::ApiClient>()> api) {
  return [api]() -> QCoro::Task<std::optional<QString>> {
    QCoro::Task<std::optional<QString>> reading = platform::valueOr(
        [&]() -> QCoro::Task<std::optional<QString>> {
          // The client is asked for at each fetch, not when the fetcher is made, so a change of
          // account is followed; the local pointer holds it until the reply is in. Without a
          // client the answer is none.
          const std::shared_ptr<core::ApiClient> client = api();
          if (!client) co_return std::nullopt;
          QCoro::Task<WebPushInfo> asking = client->group<WebPushApi>().webPush();
          const WebPushInfo info = co_await std::move(asking);
          co_return info.receiptUrl;
        },
        std::optional<QString>(), "notify.push", "no receipt address");
    co_return co_await std::move(reading);
  };
}

}  // namespace tarn::notify
