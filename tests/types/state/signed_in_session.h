#pragma once
// A signed-in session of the demo user against the stand-in server, with the state container
// on a fake clock: what the holder tests share.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/state/provider.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>

#include <memory>
#include <vector>

namespace tarn::test {

struct SignedInSession {
  explicit SignedInSession(std::vector<platform::Override> extra = {}, const QStringList& extraFixtureDirs = {})
      : server(extraFixtureDirs) {
    std::vector<platform::Override> overrides{core::accountServicesProvider.overrideWithValue(services.get()),
                                              auth::authControllerProvider.overrideWithValue(controller.get()),
                                              core::timersProvider.overrideWithValue(&clock),
                                              core::clockProvider.overrideWithValue(&clock)};
    for (auto& o : extra) overrides.push_back(std::move(o));
    container = std::make_unique<platform::ProviderContainer>(std::move(overrides));
  }
  ~SignedInSession() {
    // What the holders still wait for ends while they are whole.
    platform::endRequestsInFlight();
    container.reset();
    // What their disposal sent on its way out (the captions' last stop) finishes against the
    // server, still up, as it would in the app; no later turn of the loop would finish it, and its
    // coroutine would stay suspended. Only what does not finish is ended.
    // Running out is allowed here: what is still under way is ended next.
    static_cast<void>(waitUntil([] { return platform::requestsInFlight() == 0; }, std::chrono::seconds(5)));
    platform::endRequestsInFlight();
  }

  void signIn() {
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  }
  void signOut() { runTask(controller->signOutLocally(std::nullopt)); }

  void publish(const QString& type, const QJsonObject& data = {}, int count = 1) {
    server.control(
        "POST", QStringLiteral("events/publish"),
        QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}, {QStringLiteral("count"), count}});
  }
  void fault(const QString& mode) {
    server.control("POST", QStringLiteral("events/fault"), QJsonObject{{QStringLiteral("mode"), mode}});
  }
  QJsonArray sockets() { return server.control("GET", QStringLiteral("events/sockets")).toArray(); }
  void setProfile(const QJsonObject& fields) {
    server.setState(QJsonObject{{QStringLiteral("me.profile.u-demo"), fields}});
  }

  DevServerProcess server;
  platform::FakeClock clock;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  std::unique_ptr<core::AccountServices> services = std::make_unique<core::AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  std::unique_ptr<platform::ProviderContainer> container;
};

}  // namespace tarn::test
