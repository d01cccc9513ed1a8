#pragma once
// One signed-in session against the stand-in server, as the app has it: the account's client
// chain, its events socket feeding the chat topic, and a state container whose chat providers
// (room list, room and collaboration services) run over both. Two of them are two devices of
// the same user.
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_rooms.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/session_store.h"
#include "app/core/http/api_client.h"
#include "app/core/realtime/event_hub.h"
#include "app/core/realtime/events_api.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/state/provider.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <memory>
#include <vector>

namespace tarn::chat::test {

class ChatSession {
 public:
  // extra: more overrides of the state container (a fake clock's timers, say).
  ChatSession(tarn::test::DevServerProcess& server, const QString& accountId,
              std::vector<platform::Override> extra = {}) {
    services.setServerBaseUrl(server.baseUrl());
    services.setActiveAccountId(accountId);
    auto reply =
        tarn::test::runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    tarn::test::runTask(auth::SessionStore::save(services.accountStore(), reply.tokens));
    services.bumpAccountEpoch();
    api = std::make_shared<core::ApiClient>(services.apiClient());
    core::EventHubSettings settings;
    const QString base = server.baseUrl();
    settings.baseUrl = [base] { return base; };
    auto client = api;
    const core::AccountStore accountStore = services.accountStore();
    settings.token = [client, accountStore](platform::CancelToken c) {
      return core::realtimeAccessToken(client, accountStore, std::move(c));
    };
    settings.ticket = [client](platform::CancelToken c) { return core::fetchEventsTicket(client, std::move(c)); };
    hub = std::make_shared<core::EventHub>(std::move(settings));
    feed = std::make_shared<HubChatEventFeed>(hub);
    std::vector<platform::Override> overrides{
        chatAvailableProvider.overrideWithValue(true), core::apiClientProvider.overrideWithValue(api),
        chatEventFeedProvider.overrideWithValue(std::static_pointer_cast<ChatEventFeed>(feed))};
    for (platform::Override& o : extra) overrides.push_back(std::move(o));
    container = std::make_unique<platform::ProviderContainer>(std::move(overrides));
    me = QStringLiteral("u-demo");
  }

  ChatRoomsState rooms() { return container->read(chatRoomsProvider); }
  std::optional<ChatRoom> room(const QString& id) {
    const ChatRoomsState s = rooms();
    const int at = s.indexOf(id);
    return at < 0 ? std::nullopt : std::optional<ChatRoom>(s.rooms.at(at));
  }

  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  core::AccountServices services{store};
  std::shared_ptr<core::ApiClient> api;
  std::shared_ptr<core::EventHub> hub;
  std::shared_ptr<HubChatEventFeed> feed;
  std::unique_ptr<platform::ProviderContainer> container;
  QString me;
};

// The requests the server logged (control calls are not), optionally of one method.
inline QList<QJsonObject> loggedRequests(tarn::test::DevServerProcess& server, const QString& method = {}) {
  QList<QJsonObject> out;
  for (const QJsonValue& v : server.requests()) {
    const QJsonObject r = v.toObject();
    if (method.isEmpty() || r.value(QStringLiteral("method")).toString() == method) out.append(r);
  }
  return out;
}

// The writes the server logged, without the background ones (read and delivered marks,
// presence, typing, event tickets).
inline QList<QJsonObject> loggedWrites(tarn::test::DevServerProcess& server, const QString& method = {}) {
  QList<QJsonObject> out;
  for (const QJsonObject& r : loggedRequests(server, method)) {
    const QString path = r.value(QStringLiteral("path")).toString();
    if (r.value(QStringLiteral("method")).toString() == u"GET") continue;
    if (path.endsWith(u"/read") || path.endsWith(u"/delivered") || path.endsWith(u"/presence") ||
        path.endsWith(u"/typing") || path.startsWith(u"/api/v1/events"))
      continue;
    out.append(r);
  }
  return out;
}

inline QJsonObject bodyOf(const QJsonObject& request) {
  return QJsonDocument::fromJson(request.value(QStringLiteral("body_text")).toString().toUtf8()).object();
}

// Whether the server has `count` events sockets subscribed to the chat topic.
inline bool chatSocketsOpen(tarn::test::DevServerProcess& server, int count) {
  return tarn::test::waitUntil([&] {
    int n = 0;
    for (const QJsonValue& v : server.control("GET", QStringLiteral("events/sockets")).toArray())
      n += v.toObject().value(QStringLiteral("topics")).toArray().contains(QStringLiteral("chat"));
    return n >= count;
  });
}

}  // namespace tarn::chat::test
