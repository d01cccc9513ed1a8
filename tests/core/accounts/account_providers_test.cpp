// The per-account families and the device REST group as providers: each member follows only
// its own account's server URL, disposing one closes its clients, and MyDevicesApi reaches the
// stand-in server with the paths it names.
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/http/http_types.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::platform::HttpClient;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;

namespace {

// Declaration order matters: the container holds a bare pointer to services, and services is built
// from store. Members are destroyed in reverse, so the container and its providers go before what
// they use.
class AccountProvidersTest : public ::testing::Test {
 protected:
  // Replaces both accounts in one go, so a test changes one field by repeating the others. What
  // differs from the previous call is the change under test.
  void setAccounts(const QString& url1, const QString& url2, const QString& login1 = {}) {
    services.setAccountList(AccountList{
        {SavedAccount{QStringLiteral("a1"), url1, login1, {}}, SavedAccount{QStringLiteral("a2"), url2, {}, {}}},
        QStringLiteral("a1"),
        QStringLiteral("a1")});
  }
  // Matches the recorded path exactly, in percent-encoded form. No match gives an empty array, so
  // check the size before indexing.
  QJsonArray requestsTo(const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == path) out.append(v);
    return out;
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
};

}  // namespace

TEST_F(AccountProvidersTest, AFamilyMemberRebuildsOnlyWhenItsOwnUrlChanges) {
  setAccounts(QStringLiteral("https://one.example"), QStringLiteral("https://two.example"));
  QList<QString> urls1;
  // A listener hears of changes only, not of the value present when it is added, so urls1 stays
  // empty until a1's URL differs.
  auto watchUrl = container.listen(accountServerUrlProvider(QStringLiteral("a1")),
                                   [&urls1](const QString& url) { urls1.append(url); });
  std::shared_ptr<HttpClient> client1, client2;
  int changes1 = 0, changes2 = 0;
  // Besides counting, this subscription keeps a1's client in use, so its handle has to outlive the
  // checks that expect the client to stay open.
  auto watch1 = container.listen(accountHttpClientProvider(QStringLiteral("a1")),
                                 [&](const std::shared_ptr<HttpClient>&) { ++changes1; });
  auto watch2 = container.listen(accountHttpClientProvider(QStringLiteral("a2")),
                                 [&](const std::shared_ptr<HttpClient>&) { ++changes2; });
  // The test's own references let it ask a replaced client whether it was closed, after the
  // container has moved on to a new one.
  client1 = container.read(accountHttpClientProvider(QStringLiteral("a1")));
  client2 = container.read(accountHttpClientProvider(QStringLiteral("a2")));
  ASSERT_TRUE(client1 && client2);
  EXPECT_NE(client1, client2);
  EXPECT_EQ(container.read(accountServerUrlProvider(QStringLiteral("a1"))), "https://one.example");
  // An id that is not in the list gives an empty URL, not an error.
  EXPECT_EQ(container.read(accountServerUrlProvider(QStringLiteral("a9"))), "");

  // Another account's URL, and this account's login: a1 stays as it is.
  setAccounts(QStringLiteral("https://one.example"), QStringLiteral("https://two-b.example"), QStringLiteral("me"));
  // a1 went from an empty login to "me" with the same URL, so its count stays 0; a2 went from two
  // to two-b, so its count is 1.
  EXPECT_EQ(changes1, 0);
  EXPECT_EQ(changes2, 1);
  EXPECT_EQ(container.read(accountHttpClientProvider(QStringLiteral("a1"))), client1);
  EXPECT_FALSE(client1->isClosed());
  EXPECT_TRUE(client2->isClosed());
  EXPECT_TRUE(urls1.isEmpty());
  EXPECT_EQ(container.read(accountAuthApiProvider(QStringLiteral("a2"))).baseUrl(), "https://two-b.example");

  // a1's own URL: a new chain, the old one closed.
  setAccounts(QStringLiteral("https://one-b.example"), QStringLiteral("https://two-b.example"), QStringLiteral("me"));
  EXPECT_EQ(changes1, 1);
  EXPECT_EQ(changes2, 1);
  // One entry after three setAccounts calls: the first came before the listener, and the second
  // repeated a1's URL.
  EXPECT_EQ(urls1, QList<QString>{QStringLiteral("https://one-b.example")});
  const auto next1 = container.read(accountHttpClientProvider(QStringLiteral("a1")));
  EXPECT_NE(next1, client1);
  EXPECT_TRUE(client1->isClosed());
  EXPECT_FALSE(next1->isClosed());
  EXPECT_EQ(container.read(accountAuthApiProvider(QStringLiteral("a1"))).baseUrl(), "https://one-b.example");
  EXPECT_EQ(container.read(accountMyDevicesApiProvider(QStringLiteral("a1")))->baseUrl(), "https://one-b.example");

  // Nobody watches a1 any more: its member goes and closes its clients.
  watch1.cancel();
  // watchUrl still listens to a1's URL, but the client depends on the URL and not the reverse, so
  // that does not keep the client alive. watch2 still holds a2's.
  container.collectUnused();
  EXPECT_TRUE(next1->isClosed());
  EXPECT_FALSE(container.read(accountHttpClientProvider(QStringLiteral("a2")))->isClosed());
}

TEST_F(AccountProvidersTest, MyDevicesApiOfTheActiveAccountAndOfAnother) {
  services.setServerBaseUrl(server.baseUrl());
  services.setActiveAccountId(QStringLiteral("a1"));
  setAccounts(server.baseUrl(), server.baseUrl());
  // Both accounts are signed in: the server answers no call without a token.
  QByteArray otherToken;
  // The order counts: otherToken is overwritten on each pass and must end as a2's token, because
  // the device below is registered with it.
  for (const QString& id : {QStringLiteral("a1"), QStringLiteral("a2")}) {
    otherToken = server.signIn();
    runTask(tarn::auth::SessionStore::save(
        AccountStore::forAccount(&store, id),
        tarn::auth::AuthTokens{tarn::types::SecretText(QString::fromUtf8(otherToken)), {}, {}, {}}));
  }
  // A device of the other account's, for it to revoke.
  const auto registered = server.plain("POST", QStringLiteral("/api/v1/me/devices"),
                                       R"({"name":"Desk","transport_policy":"auto"})", otherToken);
  // A missing level in the reply turns into an empty string here, which the assertion stops before
  // it can be used as a device id.
  const QString device = QJsonDocument::fromJson(registered.body)
                             .object()
                             .value(QStringLiteral("settings"))
                             .toObject()
                             .value(QStringLiteral("device_id"))
                             .toString();
  ASSERT_FALSE(device.isEmpty());

  // The callback does nothing; the subscription is there to keep the provider in use while the
  // test runs.
  auto keep = container.listen(myDevicesApiProvider, [](const std::shared_ptr<MyDevicesApi>&) {});
  const std::shared_ptr<MyDevicesApi> active = container.read(myDevicesApiProvider);
  EXPECT_EQ(active.get(), container.read(myDevicesApiProvider).get());  // kept in the ApiClient
  EXPECT_EQ(active->httpClient(), container.read(httpClientProvider));
  EXPECT_EQ(runTask(active->getSipProfile()).value(QStringLiteral("extension_id")).toString(), "ext-201");

  auto keepOther =
      container.listen(accountMyDevicesApiProvider(QStringLiteral("a2")), [](const std::shared_ptr<MyDevicesApi>&) {});
  const auto other = container.read(accountMyDevicesApiProvider(QStringLiteral("a2")));
  EXPECT_EQ(other->httpClient(), container.read(accountHttpClientProvider(QStringLiteral("a2"))));
  // This goes through a2's client, so it carries the token saved for a2, the account that owns the
  // device.
  const QJsonObject revoked = runTask(other->revokeDevice(device));
  EXPECT_EQ(revoked.value(QStringLiteral("id")).toString(), device);
  EXPECT_TRUE(revoked.value(QStringLiteral("revoked_at")).isString());
  // An id is one path segment however it reads; the server knows no such device.
  EXPECT_THROW(runTask(other->revokeDevice(QStringLiteral("d 1"))), tarn::platform::HttpException);
  // The space in "d 1" is sent as %20, giving .../devices/d%201/revoke. Exactly one entry also
  // shows that the failed call was not repeated.
  const QJsonArray revokes = requestsTo(QStringLiteral("/api/v1/me/devices/d%201/revoke"));
  ASSERT_EQ(revokes.size(), 1);
  EXPECT_EQ(revokes[0].toObject().value(QStringLiteral("method")).toString(), "POST");

  // A reply that is no JSON object is a decoding failure.
  server.setRoute({{"method", "GET"}, {"path", "/api/v1/me/sip-profile"}, {"status", 200}, {"body", QJsonArray{1, 2}}});
  // The status is 200, so the request itself succeeds and only the body [1,2] is at fault: hence
  // DecodeError and not HttpException. The same call succeeded above, before the route was
  // replaced.
  EXPECT_THROW(runTask(active->getSipProfile()), DecodeError);
}
