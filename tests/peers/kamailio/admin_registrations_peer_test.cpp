// The console's registrations are the registrar's own: a line registered on a real Kamailio shows
// as its device's registration on the extension's devices page (through the stand-in, which asks
// Kamailio's "ul.dump"), with its transport and user agent, and is gone after the line leaves.
#include "tests/peers/kamailio/kamailio_process.h"

#include "app/admin/people/devices/admin_devices.h"
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/fake_clock.h"
#include "app/sip/ua/sip_user_agent.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using tarn::test::runTask;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

sip::SipUaConfig lineConfig(const tarn::test::KamailioProcess& k) {
  sip::SipUaConfig c;
  c.wsUri = k.wsUrl();
  c.domain = QStringLiteral("example.test");
  c.user = QStringLiteral("alice");
  c.authUser = QStringLiteral("alice");
  c.password = k.password();
  c.instanceId = QStringLiteral("5b6c1f9e-4d2a-4f3b-9a1e-7c8d9e0f1a2b");
  c.expires = 600;
  c.userAgent = QStringLiteral("Yealink SIP-T54W 96.86");
  return c;
}

}  // namespace

TEST(AdminRegistrations, ALineOnTheRegistrarShowsOnItsDevice) {
  tarn::test::KamailioProcess kamailio({QStringLiteral("MD5"), false});
  ASSERT_TRUE(kamailio.isRunning()) << kamailio.error().toStdString();
  tarn::test::DevServerProcess server;
  // The RPC address uses the same port as the agent's WebSocket.
  server.setState(QJsonObject{
      {"me.profile.u-demo",
       QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "devices:read"}, {"reach", "company"}}}}}},
      {"people.registrar", QJsonObject{{"url", QStringLiteral("http://127.0.0.1:%1/RPC").arg(kamailio.port())},
                                       {"lines", QJsonObject{{"alice", "dv-desk"}}}}}});
  // Declaration order matters: the container holds plain pointers to services and controller, so
  // both must outlive it.
  auto keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  core::AccountServices services{store};
  auth::AuthController controller{services};
  platform::ProviderContainer container{{core::accountServicesProvider.overrideWithValue(&services),
                                         auth::authControllerProvider.overrideWithValue(&controller)}};
  runTask(controller.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
  std::shared_ptr<core::ApiClient> api = container.read(core::apiClientProvider);
  // Each call loads the devices again, so a later call sees what the registrar holds by then.
  auto desk = [&] { return runTask(admin::loadExtensionDevices(api, QStringLiteral("e-202"))).value(0); };

  EXPECT_FALSE(desk().registration);  // not registered yet

  platform::FakeClock clock;
  sip::SipUserAgent ua(lineConfig(kamailio), clock, clock, {}, [] { return 0.5; });
  runTask(ua.start());
  // The task is kept here while the wait below follows the agent's status instead. The clock is
  // never advanced, so only real time passes.
  std::vector<QCoro::Task<void>> tasks;
  tasks.push_back(ua.registration().registerContact());
  ASSERT_TRUE(waitUntil([&] { return ua.registration().status().state == sip::RegState::registered; }, 15s))
      << kamailio.log().toStdString();

  const admin::AdminDeviceEntry registered = desk();
  // An assertion, because the next check dereferences the registration.
  ASSERT_TRUE(registered.registration) << kamailio.log().toStdString();
  EXPECT_EQ(registered.registration->transport, QStringLiteral("ws"));
  EXPECT_EQ(registered.userAgent, QStringLiteral("Yealink SIP-T54W 96.86"));
  EXPECT_EQ(admin::deviceStatusLine(registered).key, "device_online");

  // Run to its end before the devices are read again, and before stop() takes the agent down.
  runTask(ua.registration().unregister());
  EXPECT_FALSE(desk().registration);
  runTask(ua.stop());
}
