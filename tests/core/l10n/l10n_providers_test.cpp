// The texts' inputs in the state container, against the stand-in server: the uploaded
// languages follow the server address, the regional formats follow the sign-in, the catalogue
// revision restarts with it, and failures read as nothing known.
#include "app/core/l10n/l10n_providers.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

namespace tarn::core {
namespace {

using tarn::test::runTask;
using tarn::test::waitUntil;

class L10nProvidersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services->setServerBaseUrl(QString());
    subscription = container.listen(
        rootTextsInputsProvider, [this](const RootTextsInputs& in) { seen.append(in); }, platform::ListenOptions{true});
  }
  // A signed-out events socket's connect ends on the loop's next turns; left pending, its frames
  // would outlast the program.
  void TearDown() override { tarn::test::drainEvents(); }
  const RootTextsInputs& last() const { return seen.last(); }
  bool settled(const std::function<bool(const RootTextsInputs&)>& pred) {
    return waitUntil([&] { return !seen.isEmpty() && pred(last()); });
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  std::unique_ptr<AccountServices> services = std::make_unique<AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  platform::ProviderContainer container{{accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get())}};
  platform::Subscription subscription;
  QList<RootTextsInputs> seen;
};

TEST_F(L10nProvidersTest, UploadedLanguagesFollowTheServerAddress) {
  ASSERT_TRUE(settled([](const RootTextsInputs& in) { return in.serverTags.isEmpty() && in.serverBaseUrl.isEmpty(); }));
  services->setServerBaseUrl(server.baseUrl());
  ASSERT_TRUE(settled([](const RootTextsInputs& in) { return in.serverTags == QStringList{"nl"}; }));
  EXPECT_EQ(last().serverBaseUrl, server.baseUrl());
  EXPECT_EQ(last().revision, 0);
  // The fetcher asks the server current at each call.
  const I18nApi api = container.read(i18nApiProvider);
  EXPECT_EQ(api.baseUrl(), server.baseUrl());

  // Another address whose server fails: no uploaded languages.
  server.setState(QJsonObject{{"i18n.mode", "error"}});
  const QString other = QStringLiteral("http://localhost:%1").arg(server.port());
  services->setServerBaseUrl(other);
  ASSERT_TRUE(settled([&](const RootTextsInputs& in) { return in.serverBaseUrl == other && in.serverTags.isEmpty(); }));
  EXPECT_EQ(api.baseUrl(), other);
  ASSERT_TRUE(waitUntil([&] { return !container.read(serverLocalesProvider).isLoading(); }));
  EXPECT_TRUE(container.read(serverLocalesProvider).value().empty());
}

TEST_F(L10nProvidersTest, RegionalFormatsAndTheRevisionFollowTheSignIn) {
  services->setServerBaseUrl(server.baseUrl());
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  ASSERT_TRUE(settled([](const RootTextsInputs& in) { return in.profileLanguage == QStringLiteral("en"); }));
  // The fixture's profile has "gb " and " gbp": trimmed and upper-cased.
  EXPECT_EQ(regionCode(), QStringLiteral("GB"));
  EXPECT_EQ(currencyCode(), QStringLiteral("GBP"));
  EXPECT_EQ(numberFormatStyle(), QStringLiteral("1,234.56"));

  container.readNotifier(catalogueRefreshProvider).refresh();
  EXPECT_EQ(last().revision, 1);
  container.readNotifier(catalogueRefreshProvider).refresh();
  EXPECT_EQ(last().revision, 2);

  // Signed out: the revision starts again at 0 and the regional values are cleared.
  runTask(controller->signOutLocally(std::nullopt));
  ASSERT_TRUE(settled([](const RootTextsInputs& in) { return !in.profileLanguage; }));
  EXPECT_EQ(last().revision, 0);
  EXPECT_FALSE(regionCode());
  EXPECT_FALSE(currencyCode());
  EXPECT_FALSE(numberFormatStyle());
}

TEST_F(L10nProvidersTest, AProfileThatCannotBeReadKeepsTheRegionalValues) {
  services->setServerBaseUrl(server.baseUrl());
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  ASSERT_TRUE(waitUntil([] { return regionCode() == QStringLiteral("GB"); }));
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/me"}, {"mode", "fail"}, {"status", 503}, {"count", 5}});
  container.readNotifier(catalogueRefreshProvider).refresh();
  ASSERT_TRUE(waitUntil([&] { return container.read(regionalFormatsProvider).isData(); }));
  EXPECT_FALSE(container.read(regionalFormatsProvider).value());
  EXPECT_EQ(regionCode(), QStringLiteral("GB"));
}

TEST_F(L10nProvidersTest, EachSignInSetsTheRegionOfItsProfile) {
  services->setServerBaseUrl(server.baseUrl());
  struct Case {
    QJsonObject region;  // empty: the fixture's
    std::optional<QString> country, currency, pattern;
  };
  const Case cases[] = {
      {{}, "GB", "GBP", "1,234.56"},
      {{{"language", "de-AT"}, {"currency", "chf "}, {"number_format", "1.234,56"}}, "AT", "CHF", "1.234,56"},
      {{{"language", "fr"}, {"country", "fra"}, {"currency", "EURO"}, {"number_format", "1'234.56"}},
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {{{"language", "fr_ca"}, {"country", " be"}, {"number_format", "1 234,56"}}, "BE", std::nullopt, "1 234,56"},
  };
  for (const Case& c : cases) {
    server.setState(
        QJsonObject{{"me.profile.u-demo", c.region.isEmpty() ? QJsonObject{} : QJsonObject{{"region", c.region}}}});
    server.clearRequests();
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    const QString language = c.region.isEmpty() ? QStringLiteral("en") : c.region.value("language").toString();
    ASSERT_TRUE(settled([&](const RootTextsInputs& in) { return in.profileLanguage == language; }))
        << language.toStdString();
    EXPECT_EQ(regionCode(), c.country) << language.toStdString();
    EXPECT_EQ(regionCurrency(), c.currency) << language.toStdString();
    EXPECT_EQ(regionNumberPattern(), c.pattern) << language.toStdString();
    runTask(controller->signOutLocally(std::nullopt));
    ASSERT_TRUE(settled([](const RootTextsInputs& in) { return !in.profileLanguage; }));
    EXPECT_FALSE(regionCode());
    EXPECT_FALSE(regionCurrency());
    EXPECT_FALSE(regionNumberPattern());
  }
}

TEST(CatalogueRefresh, FollowsTheTextEventsAndEveryReconnection) {
  tarn::test::DevServerProcess server;
  platform::FakeClock clock;
  auto keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  auto services = std::make_unique<AccountServices>(store);
  auto controller = std::make_unique<auth::AuthController>(*services);
  auto container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
      accountServicesProvider.overrideWithValue(services.get()),
      auth::authControllerProvider.overrideWithValue(controller.get()), timersProvider.overrideWithValue(&clock)});
  platform::Subscription watch = container->listen(catalogueRefreshProvider, [](int) {});
  runTask(controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  auto sockets = [&] { return server.control("GET", QStringLiteral("events/sockets")).toArray(); };
  auto publish = [&](const char* entity) {
    server.control("POST", QStringLiteral("events/publish"),
                   QJsonObject{{"type", "config.changed"}, {"data", QJsonObject{{"entity", entity}}}});
  };
  ASSERT_TRUE(waitUntil([&] { return sockets().size() == 1; }));
  EXPECT_EQ(container->read(catalogueRefreshProvider), 0);  // the first connection is not a change
  publish("company_region");
  publish("user");
  publish("locale_pack");
  ASSERT_TRUE(waitUntil([&] { return container->read(catalogueRefreshProvider) == 2; }));
  server.control("POST", QStringLiteral("events/fault"), QJsonObject{{"mode", "drop"}});
  ASSERT_TRUE(waitUntil([&] { return clock.nextDue() == platform::Millis(1000); }));
  clock.advance(platform::Millis(1000));
  ASSERT_TRUE(waitUntil([&] { return container->read(catalogueRefreshProvider) == 3; }));
  watch.cancel();
  container.reset();
}

}  // namespace
}  // namespace tarn::core

namespace tarn::core {
namespace {

// Texts made outside the view tree read the shipped catalogues through the container's one store.
TEST(TextCatalogueStore, OneStoreServesTheShippedCataloguesByTag) {
  platform::ProviderContainer container;
  const std::shared_ptr<L10nAssetStore> store = container.read(textCatalogueStore);
  ASSERT_TRUE(store);
  EXPECT_EQ(container.read(textCatalogueStore), store);
  EXPECT_EQ(L10nAssetStore::assetPathFor(QStringLiteral("es-MX")),
            QStringLiteral("packages/tarn_l10n/assets/l10n/app_es_MX.arb"));
  const TextMap english = readAssetTexts(*store, QStringLiteral("en"));
  const TextMap mexican = readAssetTexts(*store, QStringLiteral("es-MX"));
  EXPECT_FALSE(english.isEmpty());
  EXPECT_FALSE(mexican.isEmpty());
  EXPECT_NE(english, mexican);
  EXPECT_TRUE(readAssetTexts(*store, QStringLiteral("xx-YY")).isEmpty());
}

}  // namespace
}  // namespace tarn::core
