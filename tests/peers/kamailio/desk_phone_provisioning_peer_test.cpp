// A desk phone provisioned through the claim panel goes all the way: the phone (a SIP client of
// our own playing it) fetches its link over plain HTTP, registers on a real Kamailio with the
// login the configuration gave it, and the panel's progress shows it downloaded and registered
// (the stand-in reads the registrar's "ul.dump").
#include "tests/peers/kamailio/kamailio_process.h"

#include "app/core/accounts/account_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/settings/deskphones/lan_phones_page.h"
#include "app/sip/ua/sip_user_agent.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <gtest/gtest.h>

using namespace tarn;
using tarn::test::runTask;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// The configuration's value of `key` ("account.1.user_name = 204").
QString configValue(const QString& config, const QString& key) {
  const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) + QStringLiteral(" = (.*)$"),
                                QRegularExpression::MultilineOption);
  return line.match(config).captured(1).trimmed();
}

class ProvisionedDeskPhone : public tarn::test::SignedInServerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kamailio.isRunning()) << kamailio.error().toStdString();
    SignedInServerTest::SetUp();
    QJsonArray permissions;
    for (const char* k : {"devices:read", "devices:write", "extensions:read", "extensions:write"})
      permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}},
                     {"deskphones.sip_password", kamailio.password()}});
  }
  // The claim panel of a phone added by its MAC, provisioned onto extension 204.
  std::unique_ptr<settings::DeskPhoneClaimState> claimed() {
    settings::FoundPhone phone;
    phone.mac = QStringLiteral("805ec0a1b2c3");
    phone.sources = {settings::DiscoverySource::label};
    phone.model = QStringLiteral("T46U");
    settings::DeskPhoneClaimState::Context ctx;
    ctx.api = container.read(core::apiClientProvider);
    ctx.service = std::make_shared<settings::DeskPhoneService>(ctx.api, clock);
    ctx.extensionsRead = ctx.extensionsWrite = true;
    ctx.timers = &clock;
    ctx.clock = &clock;
    auto panel = std::make_unique<settings::DeskPhoneClaimState>(phone, ctx);
    if (!waitUntil([&] { return !panel->form()->loadingExtensions(); })) return nullptr;
    panel->form()->chooseExtension(QStringLiteral("e-204"));
    panel->form()->provision();
    if (!waitUntil([&] { return panel->mode() == u"delivery"; })) return nullptr;
    return panel;
  }
  // What the phone does with its link: fetch it over plain HTTP, then register with its login.
  std::unique_ptr<sip::SipUserAgent> phoneBootsFrom(const settings::DeskPhoneClaimState& panel) {
    QNetworkAccessManager http;
    QNetworkReply* reply = http.get(QNetworkRequest(QUrl(panel.delivery()->outcome()->provisioningUrl.reveal())));
    if (!waitUntil([&] { return reply->isFinished(); })) return nullptr;
    const QString config = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    sip::SipUaConfig line;
    line.wsUri = kamailio.wsUrl();
    line.domain = QStringLiteral("example.test");
    line.user = line.authUser = configValue(config, QStringLiteral("account.1.user_name"));
    line.password = configValue(config, QStringLiteral("account.1.password"));
    line.instanceId = QStringLiteral("7d0c2a4e-5b1f-4c3a-8e9d-0a1b2c3d4e5f");
    line.expires = 600;
    line.userAgent = QStringLiteral("Yealink SIP-T46U 108.86");
    // The registrar's contacts of the phone's line are its device's registration.
    server.setState({{"people.registrar",
                      QJsonObject{{"url", QStringLiteral("http://127.0.0.1:%1/RPC").arg(kamailio.port())},
                                  {"lines", QJsonObject{{line.user, panel.delivery()->outcome()->deviceId}}}}}});
    auto ua = std::make_unique<sip::SipUserAgent>(line, sipClock, sipClock, sip::SipConnector{}, [] { return 0.5; });
    runTask(ua->start());
    registering.push_back(ua->registration().registerContact());
    return ua;
  }

  tarn::test::KamailioProcess kamailio{{QStringLiteral("MD5"), false}};
  platform::FakeClock clock{QDateTime::currentDateTimeUtc()};
  platform::FakeClock sipClock;
  std::vector<QCoro::Task<void>> registering;
};

TEST_F(ProvisionedDeskPhone, ThePhoneFetchesItsConfigurationAndRegistersOnKamailio) {
  const auto panel = claimed();
  ASSERT_TRUE(panel);
  const auto phone = phoneBootsFrom(*panel);
  ASSERT_TRUE(phone);
  EXPECT_EQ(phone->config().user, QStringLiteral("204"));
  ASSERT_TRUE(waitUntil([&] { return phone->registration().status().state == sip::RegState::registered; }, 15s))
      << kamailio.log().toStdString();

  // The panel's next check, 5 s on, sees both steps done and stops polling.
  clock.advance(5s);
  ASSERT_TRUE(waitUntil([&] { return panel->delivery()->downloaded() && panel->delivery()->registered(); }, 15s));
  ASSERT_TRUE(waitUntil([&] { return !panel->delivery()->polling(); }));
  runTask(phone->registration().unregister());
  runTask(phone->stop());
}

// A login the registrar refuses leaves the phone downloaded but not registered; the panel waits on.
TEST_F(ProvisionedDeskPhone, ALoginTheRegistrarRefusesLeavesThePhoneUnregistered) {
  server.setState({{"deskphones.sip_password", "not-the-password"}});
  const auto panel = claimed();
  ASSERT_TRUE(panel);
  const auto phone = phoneBootsFrom(*panel);
  ASSERT_TRUE(phone);
  ASSERT_TRUE(waitUntil([&] { return phone->registration().status().state == sip::RegState::failed; }, 15s))
      << kamailio.log().toStdString();

  clock.advance(5s);
  ASSERT_TRUE(waitUntil([&] { return panel->delivery()->downloaded(); }, 15s));
  EXPECT_FALSE(panel->delivery()->registered());
  EXPECT_TRUE(panel->delivery()->polling());
  runTask(phone->stop());
}

}  // namespace
