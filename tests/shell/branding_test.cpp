// The server's public branding: reading the reply, the provider against the stand-in server
// (public, so never with a token; every failure gives none) and what the sign-in logo shows.
#include "app/shell/branding.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/platform/http/http_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::shell;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;

namespace {

const QString kServer = QStringLiteral("https://pbx.example.com");

QByteArray fixtureLogo() {
  QFile f(tarn::test::DevServerProcess::fixturesDir() + QStringLiteral("/demo/branding.json"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QJsonObject b = QJsonDocument::fromJson(f.readAll()).object().value("branding").toObject();
  return QByteArray::fromBase64(b.value("logo_base64").toString().toLatin1());
}

}  // namespace

TEST(ServerBranding, FromJsonTrimsTheNameAndTakesOnlyTexts) {
  struct Case {
    const char* json;
    QString name;
  } cases[] = {
      {R"({"product_name": "  Acme Voice \n"})", "Acme Voice"},
      {R"({"product_name": ""})", ""},
      {R"({"product_name": "   "})", ""},
      {R"({"product_name": 42})", ""},
      {R"({"product_name": null})", ""},
      {R"({"product_name": {"en": "Acme"}})", ""},
      {R"({})", ""},
  };
  for (const Case& c : cases) {
    const auto b = ServerBranding::fromJson(QJsonDocument::fromJson(c.json).object(), kServer);
    EXPECT_EQ(b.productName, c.name) << c.json;
    EXPECT_FALSE(b.logoUrl) << c.json;
  }
}

TEST(ServerBranding, TheLogoAddressOnlyWhenTheReplySaysItHasOne) {
  struct Case {
    const char* json;
    QString server;
    std::optional<QString> logo;
  } cases[] = {
      {R"({"has_logo": true})", kServer, kServer + "/api/v1/public/branding/logo"},
      {R"({"has_logo": true})", kServer + "/", kServer + "/api/v1/public/branding/logo"},
      {R"({"has_logo": false})", kServer, std::nullopt},
      {R"({"has_logo": "true"})", kServer, std::nullopt},
      {R"({"has_logo": 1})", kServer, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ServerBranding::fromJson(QJsonDocument::fromJson(c.json).object(), c.server).logoUrl, c.logo) << c.json;

  const auto b = ServerBranding::fromJson(
      QJsonDocument::fromJson(R"({"product_name": "A", "primary_color": "#112233", "accent_color": 7})").object(),
      kServer);
  EXPECT_EQ(b.primaryColour, QStringLiteral("#112233"));
  EXPECT_FALSE(b.accentColour);
  EXPECT_EQ(b.toJson(), (QJsonObject{{"product_name", "A"}, {"has_logo", false}, {"primary_color", "#112233"}}));

  // The text form gives the logo's size, not its bytes.
  ServerBranding withLogo = b;
  withLogo.logoBytes = QByteArray("\x89PNG", 4);
  EXPECT_EQ(withLogo.toString(), "ServerBranding(product_name: A, logo_bytes: 4 bytes, primary_color: #112233)");
  EXPECT_NE(withLogo, b);
  EXPECT_NE(qHash(withLogo), qHash(b));
}

TEST(BrandLogo, ShowsTheLogoBytesElseItsAddressElseTheMark) {
  ServerBranding withLogo;
  withLogo.productName = QStringLiteral("Acme");
  withLogo.logoUrl = kServer + "/api/v1/public/branding/logo";
  ServerBranding withBytes = withLogo;
  withBytes.logoBytes = QByteArray("\x89PNG", 4);
  ServerBranding unnamed = withLogo;
  unnamed.productName.clear();
  ServerBranding noLogo;
  noLogo.productName = QStringLiteral("Acme");

  struct Case {
    std::optional<ServerBranding> branding;
    BrandLogoView view;
  } cases[] = {
      {std::nullopt, {}},
      {noLogo, {}},
      {withLogo, {*withLogo.logoUrl, QStringLiteral("Acme")}},
      {withBytes, {QStringLiteral("data:image/png;base64,iVBORw=="), QStringLiteral("Acme")}},
      {unnamed, {*withLogo.logoUrl, std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(brandLogoView(c.branding), c.view) << c.view.imageSource.toStdString();
}

class BrandingProvider : public ::testing::Test {
 protected:
  QJsonArray brandingRequests() {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString().startsWith("/api/v1/public/branding")) out.append(v);
    return out;
  }
  std::optional<ServerBranding> read() { return runTask(container.future(serverBrandingProvider)); }

  tarn::test::DevServerProcess server;
  std::shared_ptr<tarn::core::MemoryKeyStore> keys = std::make_shared<tarn::core::MemoryKeyStore>();
  tarn::core::SecureStore store{keys};
  tarn::core::AccountServices services{store};
  ProviderContainer container{{tarn::core::accountServicesProvider.overrideWithValue(&services)}};
};

TEST_F(BrandingProvider, ReadsTheBrandingAndTheLogoWithoutAToken) {
  services.setServerBaseUrl(server.baseUrl());
  const auto branding = read();
  ASSERT_TRUE(branding);
  EXPECT_EQ(branding->productName, "Velk Demo");  // the fixture's name has blanks around it
  EXPECT_EQ(branding->logoUrl, server.baseUrl() + "/api/v1/public/branding/logo");
  EXPECT_EQ(branding->logoBytes, fixtureLogo());
  EXPECT_EQ(branding->primaryColour, QStringLiteral("#1F4E79"));

  const QJsonArray requests = brandingRequests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].toObject().value("path").toString(), "/api/v1/public/branding");
  EXPECT_EQ(requests[0].toObject().value("headers").toObject().value("accept").toString(), "application/json");
  EXPECT_EQ(requests[1].toObject().value("path").toString(), "/api/v1/public/branding/logo");
  for (const QJsonValue& r : requests) EXPECT_FALSE(r.toObject().value("headers").toObject().contains("authorization"));
}

TEST_F(BrandingProvider, FailuresGiveNone) {
  struct Case {
    const char* what;
    QJsonObject state;
  } cases[] = {
      {"404", {{"branding.mode", "none"}}},
      {"500", {{"branding.mode", "error"}}},
      {"not an object", {{"branding.reply", QJsonArray{"Acme"}}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    server.reset();
    server.setState(c.state);
    // Another address each time, so the provider fetches again.
    const QString host = ++n % 2 ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1");
    services.setServerBaseUrl(QStringLiteral("http://%1:%2").arg(host).arg(server.port()));
    EXPECT_EQ(read(), std::nullopt) << c.what;
    EXPECT_EQ(brandingRequests().size(), 1) << c.what;
  }
  // Nothing listens on the port of a stopped server.
  quint16 closedPort = 0;
  {
    tarn::test::DevServerProcess gone;
    closedPort = gone.port();
  }
  services.setServerBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
  EXPECT_EQ(read(), std::nullopt) << "unreachable";
}

TEST_F(BrandingProvider, NoUsableServerAddressAsksNothing) {
  for (const QString& address : {QString(), QStringLiteral("   "), QStringLiteral("http://pbx.example.com")}) {
    services.setServerBaseUrl(address);
    EXPECT_EQ(read(), std::nullopt) << address.toStdString();
  }
  EXPECT_TRUE(brandingRequests().isEmpty());
}

TEST_F(BrandingProvider, ALogoThatCannotBeReadKeepsItsAddress) {
  server.setRoute(
      {{"method", "GET"}, {"path", "/api/v1/public/branding/logo"}, {"status", 500}, {"body", QJsonObject{}}});
  services.setServerBaseUrl(server.baseUrl());
  const auto branding = read();
  ASSERT_TRUE(branding);
  EXPECT_TRUE(branding->logoUrl);
  EXPECT_FALSE(branding->logoBytes);
  EXPECT_EQ(brandLogoView(branding).imageSource, *branding->logoUrl);
}

TEST_F(BrandingProvider, TheKeptCopyOfTheSameServerStandsInWhenTheRequestFails) {
  services.setServerBaseUrl(server.baseUrl());
  const auto first = read();
  ASSERT_TRUE(first && first->logoBytes);
  const auto kept = runTask(store.read(kStoredBrandingKey));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->contains("Velk Demo"));

  server.setState({{"branding.mode", "error"}});
  container.invalidate(serverBrandingProvider);
  EXPECT_EQ(read(), first);

  // Not for another server, and not for a reply that came but is no branding.
  services.setServerBaseUrl(QStringLiteral("http://localhost:%1").arg(server.port()));
  EXPECT_EQ(read(), std::nullopt);
  server.setState({{"branding.mode", "fixture"}, {"branding.reply", "text"}});
  services.setServerBaseUrl(server.baseUrl());
  EXPECT_EQ(read(), std::nullopt);
}
