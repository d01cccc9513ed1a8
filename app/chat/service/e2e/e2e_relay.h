#pragma once
// The end-to-end relay: the records the server stores and forwards between devices (key
// packages, welcomes, commits; bytes as standard base64 text) and E2eRelayService, the REST
// calls that carry them. Reads fail with ApiFailure (forbidden only), writes with ChatError
// (kind and code only). The server never sees group state, only these opaque blobs.
//   keyPackages(room)          GET  chat/rooms/{room}/e2e/key-packages      -> [KeyPackageEntry]
//   putKeyPackage(device, kp)  PUT  chat/devices/{device}/e2e/key-package   {key_package_base64}
//   deliver(room, from, items) POST chat/rooms/{room}/e2e/deliver           E2eDeliveryBatch
//   enable(room, from, ifMatch, welcomes) POST chat/rooms/{room}/e2e/enable -> ChatRoom
//   inbox(device)              GET  chat/devices/{device}/e2e/inbox         -> [E2eInboxItem]
//   ackInbox(device, ids)      POST chat/devices/{device}/e2e/inbox/ack     {ids}
//   e2eAvailable()             GET  chat/limits (then chat/controls)        -> e2e_enabled

#include "app/chat/model/chat_room.h"
#include "app/chat/model/e2e_store.h"
#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

#define TARN_KEY_PACKAGE_ENTRY(F)                                   \
  F(QString, deviceId, "device_id")                                 \
  F(std::optional<QString>, keyPackageBase64, "key_package_base64") \
  F(QString, userId, "user_id")
struct KeyPackageEntry {
  TARN_RECORD(KeyPackageEntry, TARN_KEY_PACKAGE_ENTRY)
  TARN_RECORD_JSON(KeyPackageEntry)
};

#define TARN_KEY_PACKAGE_LIST(F) F(QList<KeyPackageEntry>, devices, "devices")
struct KeyPackageList {
  TARN_RECORD(KeyPackageList, TARN_KEY_PACKAGE_LIST)
  TARN_RECORD_JSON(KeyPackageList)
};

#define TARN_E2E_DELIVERY(F)        \
  F(QString, deviceId, "device_id") \
  F(QString, kind, "kind")          \
  F(QString, payloadBase64, "payload_base64")
struct E2eDelivery {
  TARN_RECORD(E2eDelivery, TARN_E2E_DELIVERY)
  TARN_RECORD_JSON(E2eDelivery)
};

#define TARN_E2E_WELCOME(F)         \
  F(QString, deviceId, "device_id") \
  F(QString, welcomeBase64, "welcome_base64")
struct E2eWelcome {
  TARN_RECORD(E2eWelcome, TARN_E2E_WELCOME)
  TARN_RECORD_JSON(E2eWelcome)
};

class E2eRelayService {
 public:
  explicit E2eRelayService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  QCoro::Task<QList<KeyPackageEntry>> keyPackages(QString roomId);
  QCoro::Task<void> putKeyPackage(QString deviceId, QByteArray keyPackage);
  QCoro::Task<void> deliver(QString roomId, QString fromDeviceId, QList<E2eDelivery> items);
  QCoro::Task<ChatRoom> enable(QString roomId, QString fromDeviceId, std::optional<QString> ifMatch,
                               QList<E2eWelcome> welcomes);
  QCoro::Task<QList<E2eInboxItem>> inbox(QString deviceId);
  QCoro::Task<void> ackInbox(QString deviceId, QList<QString> ids);
  // Whether the server allows end-to-end encryption: the limits' flag, else the controls' (absent
  // there: no); none when neither could be asked.
  QCoro::Task<std::optional<bool>> e2eAvailable();

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<E2eRelayService>> e2eRelayServiceProvider;

}  // namespace tarn::chat
