/*
 * Carries the end-to-end relay's REST calls over the chat group's request frame. Room and device
 * calls build a path and a JSON body, run through a guard that shapes their failures, and turn the
 * reply into records where one is wanted. The service keeps no state between calls besides its
 * client, so ordering, such as acknowledging inbox items after handling them, is up to the caller.
 * The availability question goes without a guard and falls back from one endpoint to another.
 */
#include "app/chat/service/e2e/e2e_relay.h"

#include "app/chat/model/chat_limits.h"
#include "app/chat/model/chat_record_io.h"
#include "app/chat/public/chat_guards.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QJsonArray>

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(KeyPackageEntry)
TARN_CHAT_RECORD_DEFINE(KeyPackageList)
TARN_CHAT_RECORD_DEFINE(E2eDelivery)
TARN_CHAT_RECORD_DEFINE(E2eWelcome)

namespace {

// The relay's calls share the chat group's request frame.
class E2eRelayApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The arguments are taken by value because the task outlives the caller's temporaries, such as a
  // path built inside a guard's lambda; the coroutine frame has to own them. Without wantsReply
  // the reply's body is not parsed and an empty object comes back, so a write does not depend on
  // what the server answers with.
  QCoro::Task<QJsonObject> call(QString method, core::ApiPath path, platform::RequestBody body = {},
                                core::OptionalPairs headers = {}, bool wantsReply = false) const {
    platform::RequestOptions request = compose(method, path, {}, std::move(body), headers);
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return wantsReply ? objectOf(reply) : QJsonObject();
  }
};

// Builds the room's path from its parts: room r1 with deliver gives chat/rooms/r1/e2e/deliver.
core::ApiPath roomE2e(const QString& roomId, const QString& what) {
  return core::ApiPath(QStringLiteral("chat/rooms")).id(roomId).seg(QStringLiteral("e2e")).seg(what);
}
core::ApiPath deviceE2e(const QString& deviceId) {
  return core::ApiPath(QStringLiteral("chat/devices")).id(deviceId).seg(QStringLiteral("e2e"));
}

}  // namespace

QCoro::Task<QList<KeyPackageEntry>> E2eRelayService::keyPackages(QString roomId) {
  // A plain pointer that owns nothing; the lambda carries it across the wait, so this service must
  // stay alive until the task ends.
  E2eRelayApi* a = &api_->group<E2eRelayApi>();
  QCoro::Task<QJsonObject> guarded = guardE2eRead<QJsonObject>([a, roomId] {
    return a->call(QStringLiteral("GET"), roomE2e(roomId, QStringLiteral("key-packages")), {}, {}, true);
  });
  const QJsonObject reply = co_await std::move(guarded);
  // An entry may come without a key package, as keyPackageBase64 is optional; the list is passed
  // on unfiltered, so the caller has to check.
  co_return KeyPackageList::fromJson(reply).devices;
}

QCoro::Task<void> E2eRelayService::putKeyPackage(QString deviceId, QByteArray keyPackage) {
  E2eRelayApi* a = &api_->group<E2eRelayApi>();
  // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing.
  const QJsonObject body{
      {QStringLiteral("key_package_base64"), QString::fromLatin1(platform::base64Encode(keyPackage))}};
  // The reply is empty and dropped, but the task is still awaited, so a failed upload reaches the
  // caller as an exception.
  QCoro::Task<QJsonObject> guarded = guardChatCallCodeOnly<QJsonObject>([a, deviceId, body] {
    return a->call(QStringLiteral("PUT"), deviceE2e(deviceId).seg(QStringLiteral("key-package")),
                   platform::RequestBody(body));
  });
  (void)co_await std::move(guarded);
}

QCoro::Task<void> E2eRelayService::deliver(QString roomId, QString fromDeviceId, QList<E2eDelivery> items) {
  E2eRelayApi* a = &api_->group<E2eRelayApi>();
  QJsonArray list;
  // An empty list is not caught here: the request still goes out, with an empty items array.
  for (const E2eDelivery& d : items) list.append(d.toJson());
  const QJsonObject body{{QStringLiteral("from_device_id"), fromDeviceId}, {QStringLiteral("items"), list}};
  QCoro::Task<QJsonObject> guarded = guardChatCallCodeOnly<QJsonObject>([a, roomId, body] {
    return a->call(QStringLiteral("POST"), roomE2e(roomId, QStringLiteral("deliver")), platform::RequestBody(body));
  });
  (void)co_await std::move(guarded);
}

QCoro::Task<ChatRoom> E2eRelayService::enable(QString roomId, QString fromDeviceId, std::optional<QString> ifMatch,
                                              QList<E2eWelcome> welcomes) {
  E2eRelayApi* a = &api_->group<E2eRelayApi>();
  QJsonArray list;
  for (const E2eWelcome& w : welcomes) list.append(w.toJson());
  const QJsonObject body{{QStringLiteral("from_device_id"), fromDeviceId}, {QStringLiteral("welcomes"), list}};
  // ifMatch goes into the header pairs as it came, none included; no version is made up when the
  // caller has none.
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), ifMatch}};
  QCoro::Task<QJsonObject> guarded = guardChatCallCodeOnly<QJsonObject>([a, roomId, body, headers] {
    return a->call(QStringLiteral("POST"), roomE2e(roomId, QStringLiteral("enable")), platform::RequestBody(body),
                   headers, true);
  });
  // Unlike the other writes this one asks for the reply, since the updated room is read from it.
  const QJsonObject reply = co_await std::move(guarded);
  co_return ChatRoom::fromJson(reply);
}

QCoro::Task<QList<E2eInboxItem>> E2eRelayService::inbox(QString deviceId) {
  E2eRelayApi* a = &api_->group<E2eRelayApi>();
  QCoro::Task<QJsonObject> guarded = guardE2eRead<QJsonObject>([a, deviceId] {
    return a->call(QStringLiteral("GET"), deviceE2e(deviceId).seg(QStringLiteral("inbox")), {}, {}, true);
  });
  const QJsonObject reply = co_await std::move(guarded);
  // Gives the items of one reply and acknowledges nothing; that takes a separate ackInbox() call
  // with their ids.
  co_return E2eInboxPage::fromJson(reply).items;
}

QCoro::Task<void> E2eRelayService::ackInbox(QString deviceId, QList<QString> ids) {
  E2eRelayApi* a = &api_->group<E2eRelayApi>();
  const QJsonObject body = E2eInboxAck{ids}.toJson();
  QCoro::Task<QJsonObject> guarded = guardChatCallCodeOnly<QJsonObject>([a, deviceId, body] {
    return a->call(QStringLiteral("POST"), deviceE2e(deviceId).seg(QStringLiteral("inbox")).seg(QStringLiteral("ack")),
                   platform::RequestBody(body));
  });
  (void)co_await std::move(guarded);
}

const platform::Provider<std::shared_ptr<E2eRelayService>> e2eRelayServiceProvider(
    QStringLiteral("e2eRelayServiceProvider"), [](platform::Ref& ref) {
      const std::shared_ptr<core::ApiClient> account = ref.watch(core::apiClientProvider);
      // The service gets an ApiClient of its own over the account's HTTP client and base URL, so
      // its request group is asked of that client and not of the account's.
      return std::make_shared<E2eRelayService>(
          std::make_shared<core::ApiClient>(account->httpClient(), account->baseUrl()));
    });

QCoro::Task<std::optional<bool>> E2eRelayService::e2eAvailable() {
  E2eRelayApi* a = &api_->group<E2eRelayApi>();
  // The outcome wrapper turns a failure of the first question into a value, so the second can be
  // asked after it rather than the exception ending the task.
  QCoro::Task<platform::Outcome<std::optional<bool>>> fromLimitsTask =
      platform::outcomeOf([a]() -> QCoro::Task<std::optional<bool>> {
        QCoro::Task<QJsonObject> asking =
            a->call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/limits")), {}, {}, true);
        const QJsonObject reply = co_await std::move(asking);
        co_return ChatLimits::fromJson(reply).e2eEnabled;
      });
  platform::Outcome<std::optional<bool>> fromLimits = co_await std::move(fromLimitsTask);
  if (fromLimits) co_return std::move(fromLimits).value();
  // An older server without the limits, or a reply without the flag: the controls say it.
  platform::noteHandledFailure("chat.e2e", "the chat limits did not say whether encryption is on",
                               fromLimits.failure());
  try {
    QCoro::Task<QJsonObject> asking =
        a->call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/controls")), {}, {}, true);
    const QJsonObject reply = co_await std::move(asking);
    // Here an absent flag means no, while an HTTP failure means unknown: if the limits fail,
    // controls without the flag give false, and controls that fail with an HttpException give
    // none. Callers must keep false and none apart.
    co_return ChatControls::fromJson(reply).e2eEnabled.value_or(false);
  } catch (const platform::HttpException&) {
    co_return std::nullopt;
  }
}

}  // namespace tarn::chat
