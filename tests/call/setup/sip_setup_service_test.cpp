// SipSetupService against the stand-in server, signed in through AuthController: a fresh
// provisioning stores the device, a current device is reused, a stale one gets new credentials,
// a device or credentials the key store refuses are kept and never registered again, a revoked
// or forgotten one is deviceRevoked, server failures arrive as their kinds, and removing another
// saved account revokes that account's device only.
#include "app/auth/auth_controller.h"
#include "app/call/setup/account_context.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/accounts/unsaved_values.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/state/provider.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>

#include <cstring>

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::core;
using tarn::auth::AuthController;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using Kind = SipSetupFailureKind;

namespace {

// Each test gets its own server, key store and signed-in demo account, which has id a1; the second
// login in a test gets a2, whoever it is. Tests act through active() or the controller, then
// compare what the server recorded with what the account's store holds.
class SipSetupServerTest : public ::testing::Test {
 public:
  void SetUp() override {
    AuthController::Hooks hooks;
    // Account removal reaches the device code through this hook alone, so the removal tests depend
    // on it being set. It captures the fixture, which is sound because the controller is a member
    // and goes first.
    hooks.unregisterSipDevice = [this](QString id) { return unregisterAccountSipDevice(services, std::move(id)); };
    controller = std::make_unique<AuthController>(services, std::move(hooks));
    signIn("demo@example.com", "demo");
  }
  // As the app ends: a sign-out a removal left under way in the background ends through its
  // error path, so its frame does not outlive the test.
  void TearDown() override {
    tarn::platform::endRequestsInFlight();
    // Ending the requests comes first, as it is the event loop run here that carries their errors
    // to the waiting coroutines. The server and the services are still alive at this point.
    tarn::test::drainEvents();
  }

  void signIn(const char* login, const char* password) {
    runTask(
        controller->signInWithPassword(server.baseUrl(), QString::fromLatin1(login), QString::fromLatin1(password)));
  }
  void addAccount(const char* login, const char* password) {
    // A failed ASSERT leaves only this helper, not the test, so the sign-in is skipped and the
    // test body goes on with the previous account.
    ASSERT_TRUE(runTask(controller->startAddAccount()));
    signIn(login, password);
  }
  // Built anew on each call, so it follows the account active at that moment and carries nothing
  // over in the service object from one provisioning to the next.
  SipSetupService active() { return SipSetupService::create(container); }
  AccountStore storeOf(const QString& id) { return AccountStore::forAccount(&store, id); }
  std::optional<StoredSipDevice> deviceOf(const QString& id) { return runTask(loadSipDevice(storeOf(id))); }
  // A name the server does not report reads as 0, so a misspelt name also satisfies an expectation
  // of 0.
  int counter(const char* name) { return server.state().value(QLatin1String(name)).toInt(); }
  // The server's devices of one user, as the control API lists them.
  QList<QJsonObject> serverDevices(const QString& userId) {
    server.plain("GET", QStringLiteral("/_test/ping"));  // the list refreshes on requests
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.state().value(QStringLiteral("sip_setup.devices")).toArray())
      if (v.toObject().value(QStringLiteral("user_id")).toString() == userId) out.append(v.toObject());
    return out;
  }
  // Writing one of these names into the server's state makes it act on the given device. The
  // stored record on the client side is not touched, which is how the two sides are made to
  // disagree.
  void command(const char* name, const QString& deviceId) { server.setState({{QLatin1String(name), deviceId}}); }
  // Matches the path exactly, with no wildcard, over what the server has logged; tests that count
  // only later requests call clearRequests() first.
  QJsonArray requestsTo(const QString& method, const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == method && v["path"].toString() == path) out.append(v);
    return out;
  }
  // Runs the task and hands back the failure it threw; a result value is discarded, so any of the
  // service's calls fits. Without a throw it records a test failure and returns a placeholder, so
  // the caller's comparison still runs. Any other exception type passes through to the test.
  template <typename T>
  SipSetupFailure failureOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const SipSetupFailure& f) {
      return f;
    }
    ADD_FAILURE() << "no SipSetupFailure";
    return SipSetupFailure(Kind::server, QStringLiteral("none"));
  }

  // The order of these members matters: each one below uses those above it, and destruction runs
  // in reverse, so the controller goes first and the server last.
  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/call/setup/fixtures")}};
  // Shared, so that a test can set faults on it or put a second SecureStore over the same items.
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
  std::unique_ptr<AuthController> controller;
};

}  // namespace

TEST_F(SipSetupServerTest, FreshProvisioningRegistersAndStoresTheDevice) {
  const SipAccountConfig config = runTask(active().provision());
  EXPECT_EQ(counter("sip_setup.register_count"), 1);

  const auto stored = deviceOf(QStringLiteral("a1"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->owner, server.baseUrl());
  EXPECT_EQ(stored->extensionNumber, "201");
  EXPECT_EQ(stored->domain, "pbx.demo.test");
  EXPECT_FALSE(stored->password.isEmpty());
  // The plain record has neither a socket address nor ICE servers, yet the configuration below has
  // both, so provisioning gets them from elsewhere than the record.
  EXPECT_FALSE(stored->wssUrl);
  EXPECT_TRUE(stored->iceServers.isEmpty());
  const QList<QJsonObject> listed = serverDevices(QStringLiteral("u-demo"));
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0]["id"].toString(), stored->deviceId);
  EXPECT_EQ(listed[0]["sip_username"].toString(), stored->sipUsername);

  const QJsonArray posts = requestsTo("POST", "/api/v1/me/devices");
  ASSERT_EQ(posts.size(), 1);
  // The log keeps the body as text, so it has to be parsed before its fields can be checked.
  const QJsonObject body = QJsonDocument::fromJson(posts[0]["body_text"].toString().toUtf8()).object();
  EXPECT_TRUE(body["name"].toString().startsWith(QLatin1String("TarnPhone/"))) << body["name"].toString().toStdString();
  EXPECT_EQ(body["transport_policy"].toString(), "wss");
  EXPECT_TRUE(posts[0]["headers"]["authorization"].toString().startsWith(QLatin1String("Bearer ")));

  EXPECT_EQ(config.wsUri, QUrl("wss://pbx.demo.test:8089/ws"));
  // Two different names: the user is the extension number, while authentication uses the SIP user
  // name issued for this device.
  EXPECT_EQ(config.user, "201");
  EXPECT_EQ(config.authUser, stored->sipUsername);
  EXPECT_EQ(config.password, stored->password);
  // Reads the raw key instead of going through a helper, which pins the key's spelling: renaming
  // it in the application fails here.
  EXPECT_EQ(config.instanceId, runTask(store.read(QStringLiteral("velk.acct.a1.sip_instance"))));
  ASSERT_EQ(config.iceServers.size(), 2);
  const auto expiry = earliestTurnExpiry(config.iceServers);
  ASSERT_TRUE(expiry);
  // The earliest expiry is compared, so the bound of 80000 s, a little over 22 hours, holds for
  // every TURN entry that has an expiry.
  EXPECT_GT(*expiry, QDateTime::currentDateTimeUtc().addSecs(80000));
  // The printable form of the configuration must leave the password out, or printing it would
  // disclose the credentials.
  EXPECT_FALSE(config.toString().contains(stored->password.reveal()));
}

TEST_F(SipSetupServerTest, ACurrentDeviceIsReusedAndADeviceOnlyRecordConfirmedOnce) {
  const SipAccountConfig first = runTask(active().provision());
  StoredSipDevice enrolled = *deviceOf(QStringLiteral("a1"));
  enrolled.deviceOnly = true;
  enrolled.testCallCode = QStringLiteral("*43");
  // Overwrites the record behind the service's back. The next active() has to pick up the changed
  // record from the store.
  runTask(saveSipDevice(storeOf(QStringLiteral("a1")), enrolled));

  const SipAccountConfig again = runTask(active().provision());
  EXPECT_EQ(counter("sip_setup.register_count"), 1);
  EXPECT_EQ(counter("sip_setup.renew_count"), 0);
  EXPECT_EQ(again.authUser, first.authUser);
  EXPECT_EQ(again.password, first.password);
  EXPECT_EQ(again.instanceId, first.instanceId);
  StoredSipDevice confirmed = enrolled;
  confirmed.deviceOnly = false;
  // Compares the whole record: the confirmation may clear deviceOnly and nothing else, so the test
  // call code has to survive it. An empty store fails the comparison too.
  EXPECT_EQ(deviceOf(QStringLiteral("a1")), confirmed);
  EXPECT_EQ(runTask(active().deviceStanding()), DeviceStanding::usable);
  EXPECT_EQ(runTask(active().fetchIceServers()).size(), 2);
}

TEST_F(SipSetupServerTest, AStaleDeviceGetsNewCredentialsOrWithForceANewDevice) {
  // Each row brings the server and the stored record out of step in its own way; the steps after
  // it are the same for both.
  struct Row {
    const char* name;
    std::function<void(SipSetupServerTest&, const StoredSipDevice&)> makeStale;
  };
  const Row rows[] = {
      {"the server dropped its credentials",
       [](SipSetupServerTest& t, const StoredSipDevice& d) { t.command("sip_setup.drop_credentials", d.deviceId); }},
      {"another SIP user name stored",
       [](SipSetupServerTest& t, const StoredSipDevice& d) {
         StoredSipDevice changed = d;
         // The server still knows the device by its id, so only the name differs. The renewal must
         // put the server's name back in place of 201-old, which the comparison with the earlier
         // record checks.
         changed.sipUsername = QStringLiteral("201-old");
         runTask(saveSipDevice(t.storeOf(QStringLiteral("a1")), changed));
       }},
  };
  for (const Row& row : rows) {
    // The server starts over for every row, so the counts of 1 below are per row and not running
    // totals.
    server.reset();
    signIn("demo@example.com", "demo");
    // A server reset leaves the client's key store alone. Without this the previous row's record
    // would still be there and the provisioning would not be a fresh one.
    runTask(deleteSipDevice(storeOf(QStringLiteral("a1"))));
    runTask(active().provision());
    const StoredSipDevice before = *deviceOf(QStringLiteral("a1"));
    row.makeStale(*this, before);
    // Asking for the standing only reports the mismatch; the renew count of 1 below belongs to the
    // provisioning that follows.
    EXPECT_EQ(runTask(active().deviceStanding()), DeviceStanding::stale) << row.name;

    const SipAccountConfig renewed = runTask(active().provision());
    const StoredSipDevice after = *deviceOf(QStringLiteral("a1"));
    EXPECT_EQ(counter("sip_setup.register_count"), 1) << row.name;
    EXPECT_EQ(counter("sip_setup.renew_count"), 1) << row.name;
    EXPECT_EQ(after.deviceId, before.deviceId) << row.name;
    EXPECT_EQ(after.sipUsername, before.sipUsername) << row.name;
    EXPECT_NE(after.password, before.password) << row.name;
    EXPECT_EQ(renewed.password, after.password) << row.name;
    // The request names the old device id, so the credentials are replaced on the same device and
    // no second one is registered.
    EXPECT_EQ(requestsTo("POST", "/api/v1/me/devices/" + before.deviceId + "/credentials").size(), 1) << row.name;
    EXPECT_EQ(runTask(active().deviceStanding()), DeviceStanding::usable) << row.name;
  }

  // With forceNewDevice a stale device is dropped for a new one.
  command("sip_setup.drop_credentials", deviceOf(QStringLiteral("a1"))->deviceId);
  // Read after the command, yet still the old id, since the command changes the server only. The
  // count continues from the last row: one registration there and one here make 2.
  const QString oldId = deviceOf(QStringLiteral("a1"))->deviceId;
  runTask(active().provision(true));
  EXPECT_EQ(counter("sip_setup.register_count"), 2);
  EXPECT_NE(deviceOf(QStringLiteral("a1"))->deviceId, oldId);
}

TEST_F(SipSetupServerTest, AnIssuedDeviceTheStoreRefusesIsKeptAndNeverRegisteredTwice) {
  using namespace std::chrono_literals;
  tarn::platform::FakeClock clock;
  // A shared_ptr runs its deleter even for a null pointer, so this serves as a scope guard.
  // Declared after the clock, it is destroyed first and unhooks the timers before the clock is
  // gone, also when an ASSERT leaves the test early.
  const std::shared_ptr<void> timers(nullptr, [](void*) { tarn::auth::setUnsavedRetryTimers(nullptr); });
  tarn::auth::setUnsavedRetryTimers(&clock);
  const AccountStore account = storeOf(QStringLiteral("a1"));
  const QString key = sipDeviceKey(account);
  // What a later run would read: the key store's own item.
  auto persisted = [&] {
    // A second SecureStore over the same key store sees what was really written, and not a value
    // merely kept for a retry.
    SecureStore later{keys};
    return runTask(loadSipDevice(AccountStore::forAccount(&later, QStringLiteral("a1"))));
  };
  auto refuseWrites = [&](bool refuse) {
    // Only writes are refused. Reads still work, so persisted() can be asked while the fault is
    // on.
    keys->setWriteFault(VaultAttributes::primary(), refuse ? MemoryKeyStore::Fault::fail : MemoryKeyStore::Fault::none);
  };
  // Saved while writes still succeed, so that an instance id is already in place and the refusal
  // concerns the device record.
  runTask(saveSipInstanceId(account, QStringLiteral("inst-1")));

  // A new device: registered once, kept, used by every later provisioning of the run.
  refuseWrites(true);
  const SipAccountConfig first = runTask(active().provision());
  EXPECT_EQ(counter("sip_setup.register_count"), 1);
  // The two checks belong together: the record is held for a retry and the key store has nothing,
  // so a restart now would not find the device.
  EXPECT_TRUE(tarn::auth::hasUnsavedValue(account, key));
  EXPECT_FALSE(persisted());
  // Every round uses a new service object, so the kept device must live outside the service for
  // the credentials to stay the same.
  for (int i = 0; i < 3; ++i) {
    const SipAccountConfig again = runTask(active().provision());
    EXPECT_EQ(again.authUser, first.authUser);
    EXPECT_EQ(again.password, first.password);
  }
  EXPECT_EQ(counter("sip_setup.register_count"), 1);
  EXPECT_EQ(serverDevices(QStringLiteral("u-demo")).size(), 1);
  EXPECT_EQ(runTask(active().deviceStanding()), DeviceStanding::usable);
  refuseWrites(false);
  // Makes the retry timer due without real waiting. The write itself completes on the event loop,
  // hence the wait for the unsaved mark to go.
  clock.advance(2s);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !tarn::auth::hasUnsavedValue(account, key); }));
  ASSERT_TRUE(persisted());
  EXPECT_EQ(persisted()->sipUsername, first.authUser);
  EXPECT_EQ(persisted()->password, first.password);

  // Renewed credentials (the server drops the old password): kept through all attempts.
  command("sip_setup.drop_credentials", persisted()->deviceId);
  refuseWrites(true);
  const SipAccountConfig renewed = runTask(active().provision());
  EXPECT_EQ(counter("sip_setup.renew_count"), 1);
  EXPECT_NE(renewed.password, first.password);
  // Five minutes in steps, so that a retry scheduled during one step can come due in a later one.
  // Every attempt fails, and the value must still be kept at the end.
  for (int i = 0; i < 5; ++i) clock.advance(60s);
  EXPECT_TRUE(tarn::auth::hasUnsavedValue(account, key));
  // The key store still holds the password the server has dropped. The kept record must win over
  // it: the next provisioning returns the renewed password and the renew count stays at 1.
  EXPECT_EQ(persisted()->password, first.password);
  EXPECT_EQ(runTask(active().provision()).password, renewed.password);
  EXPECT_EQ(counter("sip_setup.renew_count"), 1);
  EXPECT_EQ(counter("sip_setup.register_count"), 1);

  // Forgetting the device drops the kept one too.
  refuseWrites(false);
  runTask(active().forgetThisDevice());
  EXPECT_FALSE(tarn::auth::hasUnsavedValue(account, key));
  EXPECT_FALSE(deviceOf(QStringLiteral("a1")));
  // A retry timer left running could write the forgotten device back, so none may remain.
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(SipSetupServerTest, ARevokedOrForgottenDeviceIsDeviceRevoked) {
  for (const char* how : {"sip_setup.revoke_device", "sip_setup.forget_device"}) {
    // The second round starts with the first round's dead device in the store; unless it is
    // deleted, provisioning fails before a new device exists.
    runTask(deleteSipDevice(storeOf(QStringLiteral("a1"))));
    runTask(active().provision());
    const StoredSipDevice device = *deviceOf(QStringLiteral("a1"));
    command(how, device.deviceId);
    const SipSetupFailure f = failureOf(active().provision());
    EXPECT_EQ(f.kind, Kind::deviceRevoked) << how;
    // Both cases share one kind, and only the server's code tells a revoked device from one it no
    // longer knows.
    EXPECT_EQ(f.code, QString::fromLatin1(std::strcmp(how, "sip_setup.revoke_device") == 0 ? "VELK-DEVICE-REVOKED"
                                                                                           : "VELK-NOT-FOUND"))
        << how;
    EXPECT_EQ(failureOf(active().fetchCredentials()).kind, Kind::deviceRevoked) << how;
    EXPECT_EQ(deviceOf(QStringLiteral("a1")), device) << how;  // nothing stored over it
  }
}

TEST_F(SipSetupServerTest, ServerFailuresArriveAsTheirKinds) {
  struct Row {
    const char* name;
    QJsonObject fault;
    Kind kind;
    // Empty means the failure must carry no server code at all.
    std::optional<QString> code;
  };
  // The kind follows the status, not the body: a 500 is unreachable even when it brings a code,
  // which is still passed on, whereas a 403 is a refusal by the server. The 401 is given twice, so
  // that a repeated request is refused as well.
  const Row rows[] = {
      {"503", {{"path", "/api/v1/me/sip-profile"}, {"status", 503}}, Kind::unreachable, std::nullopt},
      {"500 with a code",
       {{"path", "/api/v1/me/sip-profile"}, {"status", 500}, {"body", QJsonObject{{"code", "VELK-DB"}}}},
       Kind::unreachable,
       "VELK-DB"},
      {"403",
       {{"path", "/api/v1/me/sip-profile"}, {"status", 403}, {"body", QJsonObject{{"code", "VELK-FORBIDDEN"}}}},
       Kind::server,
       "VELK-FORBIDDEN"},
      {"401", {{"path", "/api/v1/me/sip-profile"}, {"status", 401}, {"count", 2}}, Kind::sessionEnded, std::nullopt},
      // Qt sends a request again once when a kept-alive connection closes under it.
      {"dropped connection",
       {{"path", "/api/v1/me/sip-profile"}, {"mode", "drop"}, {"count", 2}},
       Kind::unreachable,
       std::nullopt},
  };
  // The faults sit on the profile request, which provisioning makes to check a stored device. With
  // no usable record it registers without asking for the profile, and the faults would not be met.
  runTask(active().provision());
  for (const Row& row : rows) {
    server.addFault(row.fault);
    const SipSetupFailure f = failureOf(active().provision());
    EXPECT_EQ(f.kind, row.kind) << row.name;
    EXPECT_EQ(f.code, row.code) << row.name;
  }
  // The sign-in layer could not refresh the token before the request: a server that cannot
  // answer is unreachable, a refused refresh ends the session.
  for (const auto& [mode, kind] : {std::pair{"error", Kind::unreachable}, std::pair{"refuse", Kind::sessionEnded}}) {
    signIn("demo@example.com", "demo");
    const AccountStore account = storeOf(QStringLiteral("a1"));
    tarn::auth::AuthTokens tokens = *runTask(tarn::auth::SessionStore::load(account));
    // One minute in the past, so the token counts as expired before the request is sent and the
    // refresh has to come first.
    tokens.accessExpiresAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    runTask(tarn::auth::SessionStore::save(account, tokens));
    server.setState({{"auth.refresh_mode", mode}});
    // Compares the whole failure, so no server code may be attached in either mode.
    EXPECT_EQ(failureOf(active().fetchSipProfile()), SipSetupFailure(kind)) << mode;
    // Put back before the next turn, so that one mode does not leak into the following sign-in.
    server.setState({{"auth.refresh_mode", "ok"}});
  }
}

TEST_F(SipSetupServerTest, ATimeOutIsUnreachable) {
  // The account clients wait 20 s; a client of its own keeps the test short. It carries a token,
  // or the server would refuse it before it could hang.
  auto options = std::make_shared<tarn::platform::BaseOptions>();
  options->receiveTimeout = std::chrono::milliseconds(300);
  options->connectTimeout = std::chrono::milliseconds(300);
  options->headers.set("Authorization", "Bearer " + QString::fromLatin1(server.signIn()));
  auto client = std::make_shared<tarn::platform::HttpClient>(options);
  // Takes the active account's parts and swaps only the device API, so the short limits apply to
  // the profile request and everything else stays as in the application.
  SipSetupService::Parts parts = active().parts();
  parts.devices = std::make_shared<MyDevicesApi>(client, server.baseUrl());
  server.addFault({{"path", "/api/v1/me/sip-profile"}, {"mode", "hang"}});
  EXPECT_EQ(failureOf(SipSetupService(parts).fetchSipProfile()), SipSetupFailure(Kind::unreachable));
}

TEST_F(SipSetupServerTest, RegistrationRefusalsOfTheServer) {
  signIn("noext@example.com", "noext");
  EXPECT_EQ(failureOf(active().provision()),
            SipSetupFailure(Kind::noExtension, QStringLiteral("VELK-SIP-NO-EXTENSION")));
  // The server refused the registration, so no partial record may be left behind.
  EXPECT_FALSE(deviceOf(QStringLiteral("a2")));

  // The fixture allows two devices per user.
  signIn("demo@example.com", "demo");
  // Signing in again with a known login returns to account a1 instead of making a third account.
  runTask(active().provision());
  command("sip_setup.drop_credentials", deviceOf(QStringLiteral("a1"))->deviceId);
  runTask(active().provision(true));
  // The three are the refused one of noext, demo's first device and the forced replacement.
  EXPECT_EQ(counter("sip_setup.register_count"), 3);  // the refused one counts
  command("sip_setup.drop_credentials", deviceOf(QStringLiteral("a1"))->deviceId);
  // Replacing a stale device does not free its place on the server: demo already has two there, so
  // the third is refused.
  EXPECT_EQ(failureOf(active().provision(true)),
            SipSetupFailure(Kind::deviceLimit, QStringLiteral("VELK-DEVICE-LIMIT")));
}

TEST_F(SipSetupServerTest, ADeviceOfAnotherOwnerIsReplaced) {
  // Filled in by position, so moving or adding a field in StoredSipDevice shifts what these values
  // mean. The owner comes first and differs from the server signed in to, which is what makes the
  // record foreign.
  StoredSipDevice foreign{
      QStringLiteral("https://elsewhere.example"),   "dev-x",      "999", "other.test", "999-1",
      tarn::types::SecretText(QStringLiteral("pw")), std::nullopt, {},    false,        std::nullopt};
  runTask(saveSipDevice(storeOf(QStringLiteral("a1")), foreign));
  runTask(active().provision());
  EXPECT_EQ(counter("sip_setup.profile_count"), 0);  // the foreign record is not asked about
  EXPECT_EQ(counter("sip_setup.register_count"), 1);
  EXPECT_EQ(deviceOf(QStringLiteral("a1"))->owner, server.baseUrl());
}

TEST_F(SipSetupServerTest, ProvisionedPlainWebSocketIsRefused) {
  addAccount("kim@example.com", "kim");  // kim's server offers ws:// only
  EXPECT_EQ(failureOf(active().provision()), SipSetupFailure(Kind::noWebSocket));
  EXPECT_TRUE(deviceOf(QStringLiteral("a2")));  // the device exists; only the configuration is refused
}

TEST_F(SipSetupServerTest, RemovingAnotherAccountRevokesOnlyItsDevice) {
  runTask(active().provision());
  const StoredSipDevice demoDevice = *deviceOf(QStringLiteral("a1"));
  addAccount("kim@example.com", "kim");
  ASSERT_EQ(services.activeAccountId(), QStringLiteral("a2"));
  // a2's device through its own context while a2 is active; a1's one stays as it was.
  const SipSetupService kim = accountContextFor(container, QStringLiteral("a2"));
  // The call fails on kim's plain WebSocket address, but only after the device has been registered
  // and stored, which is all this test needs.
  EXPECT_EQ(failureOf(kim.provision()).kind, Kind::noWebSocket);
  const StoredSipDevice kimDevice = *deviceOf(QStringLiteral("a2"));
  EXPECT_EQ(kimDevice.owner, server.baseUrl());

  // Drops the requests made so far, so the list below shows only what the removal sends.
  server.clearRequests();
  // The removed account is not the active one. The revoke goes to a path under /me, so it must be
  // sent with a1's session and not with that of a2.
  runTask(controller->removeAccount(QStringLiteral("a1")));
  const QJsonArray revokes = requestsTo("POST", "/api/v1/me/devices/" + demoDevice.deviceId + "/revoke");
  ASSERT_EQ(revokes.size(), 1);
  EXPECT_EQ(counter("sip_setup.revoke_count"), 1);
  ASSERT_EQ(serverDevices(QStringLiteral("u-demo")).size(), 1);
  EXPECT_FALSE(serverDevices(QStringLiteral("u-demo"))[0]["revoked_at"].isNull());
  ASSERT_EQ(serverDevices(QStringLiteral("u-kim")).size(), 1);
  // isNull() is false for an absent field, so this also requires the server to send revoked_at as
  // an explicit null.
  EXPECT_TRUE(serverDevices(QStringLiteral("u-kim"))[0]["revoked_at"].isNull());
  EXPECT_FALSE(deviceOf(QStringLiteral("a1")));
  EXPECT_EQ(deviceOf(QStringLiteral("a2")), kimDevice);
  EXPECT_FALSE(services.accountList().find(QStringLiteral("a1")));
}

TEST_F(SipSetupServerTest, AFailedRevokeDoesNotStopTheRemoval) {
  runTask(active().provision());
  addAccount("kim@example.com", "kim");
  // The wildcard covers the revoke path whatever the device id, and a count of 5 leaves room for
  // repeated attempts to fail too.
  server.addFault({{"method", "POST"}, {"path", "/api/v1/me/devices/*"}, {"status", 500}, {"count", 5}});
  runTask(controller->removeAccount(QStringLiteral("a1")));
  EXPECT_FALSE(services.accountList().find(QStringLiteral("a1")));
  EXPECT_FALSE(deviceOf(QStringLiteral("a1")));
  EXPECT_EQ(counter("sip_setup.revoke_count"), 0);  // the fault answered in its place
  // The device stays on the server while the local account and record are gone: removal goes ahead
  // without the server's consent.
  EXPECT_EQ(serverDevices(QStringLiteral("u-demo")).size(), 1);

  // An account without a stored device asks the server nothing.
  addAccount("noext@example.com", "noext");
  server.clearRequests();
  runTask(controller->removeAccount(QStringLiteral("a2")));
  for (const QJsonValue& v : server.requests()) EXPECT_FALSE(v["path"].toString().endsWith(QLatin1String("/revoke")));
}
