#pragma once
// Push receipts: each push that reaches the app through a host's call bridge carries a push id
// and a receipt token, which PushReceiptSender posts to the push relay. The receipt address is
// the server's (`receipt_url` of the account's web-push state, GET /api/v1/me/web-push), kept in
// the secure store under "velk.push.receipt_url", else the relay's default. Addresses are https
// only, http only on loopback; the receipt token is never logged. On this desktop host no push
// payload reaches the app, so nothing calls send(): the sender is there for the hosts that have
// the bridge. Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class HttpClient;
}

namespace tarn::notify {

#define TARN_WEB_PUSH_DEVICE(F)                             \
  F(QString, deviceId, "device_id")                         \
  F(QString, deviceName, "device_name")                     \
  F(QString, health, "health")                              \
  F(std::optional<QDateTime>, lastPushAt, "last_push_at")   \
  F(std::optional<QDateTime>, lastWokenAt, "last_woken_at") \
  F(QDateTime, registeredAt, "registered_at")
struct WebPushDevice {
  TARN_RECORD(WebPushDevice, TARN_WEB_PUSH_DEVICE)
  TARN_RECORD_JSON(WebPushDevice)
};
using WebPushDevices = QList<WebPushDevice>;

#define TARN_WEB_PUSH_INFO(F)                                               \
  F(std::optional<QString>, applicationServerKey, "application_server_key") \
  F(bool, available, "available")                                           \
  F(std::optional<bool>, consoleSubscribed, "console_subscribed")           \
  F(WebPushDevices, devices, "devices")                                     \
  F(std::optional<QString>, receiptUrl, "receipt_url")
struct WebPushInfo {
  TARN_RECORD(WebPushInfo, TARN_WEB_PUSH_INFO)
  TARN_RECORD_JSON(WebPushInfo)
};

class WebPushApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<WebPushInfo> webPush() const;
};

// A usable receipt address: absolute, https, or http on a loopback host; none otherwise.
std::optional<QString> validReceiptUrl(const QString& text);
// The relay's base (whitespace and trailing "/" removed) + "/v1/receipts", validated.
std::optional<QString> defaultReceiptUrl(const QString& relayBase);

inline constexpr const char* kReceiptUrlKey = "velk.push.receipt_url";
inline constexpr int kMaxSentPushIds = 256;

class PushReceiptSender {
 public:
  struct Store {
    std::function<QCoro::Task<std::optional<QString>>()> read;
    std::function<QCoro::Task<void>(QString)> write;
  };
  // The server's receipt address, none on any failure.
  using Fetcher = std::function<QCoro::Task<std::optional<QString>>()>;

  // `relay` is a client of its own: no base URL, no authentication.
  PushReceiptSender(std::shared_ptr<platform::HttpClient> relay, Store store, Fetcher fetcher,
                    std::optional<QString> defaultUrl);

  // True when the relay took the receipt (200..299); every push id is sent at most once while
  // it is remembered (the newest 256).
  QCoro::Task<bool> send(QString pushId, QString receipt);

 private:
  QCoro::Task<std::optional<QString>> resolveUrl();
  // The server's receipt address, none when it could not be asked.
  QCoro::Task<std::optional<QString>> fetchedUrl();
  void storeFetched(const std::optional<QString>& fetched);
  void forget(const QString& pushId);

  std::shared_ptr<platform::HttpClient> relay_;
  Store store_;
  Fetcher fetcher_;
  std::optional<QString> defaultUrl_;
  std::deque<QString> sent_;
  std::optional<QString> cached_;
  bool cacheRead_ = false;
  bool fetchStarted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The receipt-address fetcher over the account's client: its web-push state's `receipt_url`.
PushReceiptSender::Fetcher webPushReceiptFetcher(std::function<std::shared_ptr<core::ApiClient>()> api);

}  // namespace tarn::notify
