// Catalogue layers from the stand-in server, over the real HTTP client on loopback.
#include "app/core/l10n/catalogues.h"
#include "app/core/l10n/i18n_api.h"
#include "app/platform/http/requests_in_flight.h"

#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>

namespace tarn::core {
namespace {

using tarn::test::runTask;

class I18nServerTest : public ::testing::Test {
 protected:
  // A read past its limit goes on in the background; what is still under way ends with the fixture.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  void SetUp() override {
    server.reset();
    api.client = makeI18nHttpClient();
    api.baseUrl = [this] { return base; };
    base = server.baseUrl();
  }

  std::shared_ptr<const Localizer> load(const CatalogueL10nDelegate& d, const char* locale) {
    return runTask(d.load(resolveSupportedLocale(QString::fromLatin1(locale))));
  }

  QJsonArray i18nRequests() {
    QJsonArray out;
    for (const QJsonValue& r : server.requests()) {
      if (r.toObject().value("path").toString().startsWith("/api/v1/i18n")) out.append(r);
    }
    return out;
  }

  static QString header(const QJsonObject& request, const QString& name) {
    const QJsonValue headers = request.value("headers");
    if (headers.isObject()) {
      const QJsonObject o = headers.toObject();
      for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value().toString();
    }
    for (const QJsonValue& h : headers.toArray()) {
      const QJsonArray pair = h.toArray();
      if (pair.size() == 2 && pair[0].toString().compare(name, Qt::CaseInsensitive) == 0) return pair[1].toString();
    }
    return {};
  }

  tarn::test::DevServerProcess server;
  I18nApi api;
  QString base;
};

TEST_F(I18nServerTest, FetchesTheLayersOfATag) {
  auto texts = runTask(fetchServerTexts(api, "de"));
  ASSERT_TRUE(texts);
  ASSERT_TRUE(texts->overrides);
  ASSERT_TRUE(texts->pack);
  EXPECT_EQ(texts->overrides->value("app.auth.sign_in"), "Jetzt anmelden");
  EXPECT_EQ(texts->pack->value("app.auth.sign_in"), "Anmelden (Paket)");
  EXPECT_FALSE(texts->pack->contains("app.accounts.limit"));  // a number, dropped
  const QJsonArray log = i18nRequests();
  ASSERT_EQ(log.size(), 1);
  const QJsonObject r = log[0].toObject();
  EXPECT_EQ(r.value("method").toString(), "GET");
  EXPECT_EQ(r.value("path").toString(), "/api/v1/i18n/de");
  const QUrlQuery query(r.value("query").toString());
  EXPECT_EQ(query.queryItemValue("surface"), "app");
  EXPECT_EQ(query.queryItemValue("layers"), "true");
  EXPECT_EQ(header(r, "Accept"), "application/json");
  EXPECT_TRUE(header(r, "Authorization").isEmpty());
}

TEST_F(I18nServerTest, TagIsOnePathSegment) {
  runTask(fetchServerTexts(api, "zh-Hans/../x y"));
  const QJsonArray log = i18nRequests();
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0].toObject().value("path").toString(), "/api/v1/i18n/zh-Hans%2F..%2Fx%20y");
}

TEST_F(I18nServerTest, ATagThatIsADotSegmentMakesNoRequest) {
  for (const char* tag : {"", ".", ".."}) {
    server.clearRequests();
    EXPECT_FALSE(runTask(fetchServerTexts(api, QString::fromLatin1(tag)))) << tag;
    EXPECT_TRUE(i18nRequests().isEmpty()) << tag;
  }
}

TEST_F(I18nServerTest, OverridesOverPackOverShippedAndKeysOutsideAppIgnored) {
  CatalogueL10nDelegate d(l10nAssetStore(), serverTextsFetcher(api));
  auto de = load(d, "de-DE");
  EXPECT_EQ(de->tag(), "de");
  EXPECT_EQ(de->text("app.auth.sign_in"), "Jetzt anmelden");
  EXPECT_EQ(de->text("app.shell.signed_in"), "Angemeldet (Server)");
  EXPECT_FALSE(de->messages().contains("vm.title"));
  EXPECT_EQ(de->text("vm.title"), "vm.title");
  // The numeric server value was dropped, so the shipped text serves.
  EXPECT_TRUE(isLocalizedKey(*de, "app.accounts.limit"));
  EXPECT_NE(de->text("app.accounts.limit"), "8");
  EXPECT_EQ(currentLocaleTag(), "de");
}

TEST_F(I18nServerTest, OlderServerWithFlatMessages) {
  server.setState(QJsonObject{{"i18n.mode", "flat"}});
  CatalogueL10nDelegate d(l10nAssetStore(), serverTextsFetcher(api));
  auto texts = runTask(fetchServerTexts(api, "de"));
  ASSERT_TRUE(texts);
  EXPECT_FALSE(texts->overrides);
  auto de = load(d, "de");
  EXPECT_EQ(de->text("app.auth.sign_in"), "Jetzt anmelden");
  EXPECT_EQ(de->text("app.shell.signed_in"), "Angemeldet (Server)");
}

TEST_F(I18nServerTest, UploadedLanguage) {
  const auto locales = runTask(fetchServerLocales(api));
  ASSERT_EQ(locales.size(), 1u);
  EXPECT_EQ(locales[0].locale, "nl");
  CatalogueL10nDelegate d(l10nAssetStore(), serverTextsFetcher(api));
  EXPECT_FALSE(d.isSupported(resolveSupportedLocale("nl-NL")));
  d.setServerTags({locales[0].locale});
  auto nl = load(d, "nl");
  EXPECT_EQ(nl->tag(), "nl");
  EXPECT_EQ(nl->text("app.auth.sign_in"), "Inloggen");
  // Keys the pack lacks come from English.
  EXPECT_EQ(nl->text("app.shell.product"), "TarnPhone");
}

TEST_F(I18nServerTest, ServerAnsweringAfterFiveSecondsGivesShippedTextsOnly) {
  server.setState(QJsonObject{{"i18n.mode", "slow"}, {"i18n.delay_ms", 5000}});
  CatalogueL10nDelegate d(l10nAssetStore(), serverTextsFetcher(api));
  const TextMap shippedDe = [] {
    L10nAssetStore store;
    return readAssetTexts(store, "de");
  }();
  QElapsedTimer clock;
  clock.start();
  auto de = load(d, "de");
  const qint64 ms = clock.elapsed();
  EXPECT_GE(ms, 3500);
  EXPECT_LT(ms, 4900);
  EXPECT_EQ(de->text("app.auth.sign_in"), shippedDe.value("authSignIn"));
  EXPECT_NE(de->text("app.auth.sign_in"), "Jetzt anmelden");
}

TEST_F(I18nServerTest, FailuresGiveShippedTexts) {
  CatalogueL10nDelegate d(l10nAssetStore(), serverTextsFetcher(api));
  // A language the server has no pack for (404).
  EXPECT_FALSE(runTask(fetchServerTexts(api, "fr")));
  auto fr = load(d, "fr");
  EXPECT_EQ(fr->tag(), "fr");
  EXPECT_TRUE(isLocalizedKey(*fr, "app.auth.sign_in"));
  server.setState(QJsonObject{{"i18n.mode", "error"}});
  EXPECT_FALSE(runTask(fetchServerTexts(api, "de")));
  EXPECT_TRUE(runTask(fetchServerLocales(api)).empty());
  EXPECT_NE(load(d, "de")->text("app.auth.sign_in"), "Jetzt anmelden");
}

TEST_F(I18nServerTest, NoBaseUrlMakesNoRequest) {
  base.clear();
  server.clearRequests();
  EXPECT_FALSE(runTask(fetchServerTexts(api, "de")));
  EXPECT_TRUE(runTask(fetchServerLocales(api)).empty());
  EXPECT_TRUE(i18nRequests().isEmpty());
}

TEST_F(I18nServerTest, UnreachableServer) {
  base = QStringLiteral("http://127.0.0.1:1");
  EXPECT_FALSE(runTask(fetchServerTexts(api, "de")));
  EXPECT_TRUE(runTask(fetchServerLocales(api)).empty());
}

}  // namespace
}  // namespace tarn::core
