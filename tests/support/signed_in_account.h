#pragma once
// A test against the stand-in server with one account signed in through the app's own client
// chain: account "a1" on the server, its tokens in an in-memory key store, and a provider
// container that hands out those account services. The server's request log starts empty.
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/session_store.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/state/provider.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarn::test {

// Points `services` at the server as its only account, "a1", and signs `login` in there.
inline void signInAccount(core::AccountServices& services, DevServerProcess& server,
                          const QString& login = QStringLiteral("demo@example.com"),
                          const QString& password = QStringLiteral("demo")) {
  services.setServerBaseUrl(server.baseUrl());
  services.setActiveAccountId(QStringLiteral("a1"));
  services.setAccountList(core::AccountList{{core::SavedAccount{QStringLiteral("a1"), server.baseUrl(), {}, {}}},
                                            QStringLiteral("a1"),
                                            QStringLiteral("a1")});
  auto reply = runTask(services.authApi().login(login, password));
  runTask(auth::SessionStore::save(services.accountStore(), reply.tokens));
}

class SignedInServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signInAccount(services, server);
    server.clearRequests();
  }
  // What the parts under test still wait for ends while they are whole.
  void TearDown() override { platform::endRequestsInFlight(); }

  DevServerProcess server;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  core::AccountServices services{store};
  platform::ProviderContainer container{{core::accountServicesProvider.overrideWithValue(&services)}};
};

}  // namespace tarn::test
