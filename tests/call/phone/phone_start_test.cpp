// The phone follows the sign-in: signing in at the stand-in server provisions this device
// there and registers its line (with a loopback registrar standing in for the SIP server),
// TURN credentials about to expire are refreshed before a call, refused credentials are
// repaired, and signing out removes the
// registration and returns the phone to idle. The line's timers run on a FakeClock.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/call/phone/call_quality_settings.h"
#include "app/call/phone/network_changes.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/setup/account_context.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/call/engine/engine_fixture.h"
#include "tests/support/devserver_process.h"

#include <QtNetwork/QTcpServer>
#include <memory>

using namespace tarn::call;
using namespace tarn::call::test;
using tarn::auth::AuthController;
using tarn::platform::ProviderContainer;

namespace {

// A signed-out app with a phone whose line registers at a loopback registrar; the registrar
// answers 200 unless refusals are queued or it is told to keep quiet.
struct PhoneRig {
  tarn::test::DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/tests/call/setup/fixtures")}};
  tarn::sip::test::LoopbackSipPeer registrar;
  QList<int> refusals;          // how the next REGISTERs are answered: refusals first
  bool silent = false;          // REGISTERs get no answer
  std::optional<QUrl> lineUrl;  // the line's WebSocket instead of the registrar's
  QList<QDateTime> setupUses;   // when the phone asked for its set-up service (each start and refresh)
  tarn::core::SecureStore store{std::make_shared<tarn::core::MemoryKeyStore>()};
  tarn::core::AccountServices services{store};
  std::unique_ptr<AuthController> auth;
  tarn::platform::FakeClock clock;
  tarn::core::ConnectionKinds kinds;
  std::unique_ptr<ProviderContainer> container;
  // The quality limits' fetches that ended; shared, since a fetch still running when its test
  // ends counts into it later.
  std::shared_ptr<int> qualityAnswers = std::make_shared<int>(0);

  PhoneRig() {
    registrar.handler = [this](const SipMessage& m) {
      if (!m.isRequest() || m.method() != u"REGISTER" || silent) return;
      if (!refusals.isEmpty() && m.header(u"expires") != QStringLiteral("0")) {
        const int status = refusals.takeFirst();
        SipMessage r = replyTo(m, status, status == 401 ? QStringLiteral("Unauthorized") : QStringLiteral("Refused"));
        if (status == 401)
          r.addHeader(u"www-authenticate",
                      QStringLiteral("Digest realm=\"pbx.demo.test\", nonce=\"%1\", algorithm=MD5, qop=\"auth\"")
                          .arg(tarn::platform::randomHex(8)));
        registrar.reply(r);
        return;
      }
      const QString contact = *m.header(u"contact") + QStringLiteral(";expires=") + *m.header(u"expires");
      registrar.reply(replyTo(m, 200, QStringLiteral("OK"), contact));
    };
    AuthController::Hooks hooks;
    hooks.unregisterSipDevice = [this](QString id) { return unregisterAccountSipDevice(services, std::move(id)); };
    auth = std::make_unique<AuthController>(services, std::move(hooks));
    PhoneController::Parts parts;
    parts.media = std::make_shared<MediaSessionFactory>(nullptr, tarn::test::toneSource(440), &clock, &clock);
    parts.rememberExtension = [this](const QString& extension) { extensionRecorder (*container)(extension); };
    parts.setupService = [this] {
      setupUses << clock.now();
      SipSetupService::Parts p = SipSetupService::create(*container).parts();
      p.overrides.webSocketUrl = lineUrl.value_or(registrar.url());  // what a development build may point at
      return SipSetupService(p);
    };
    parts.networkChanges = std::make_shared<NetworkChanges>(kinds, clock);
    parts.qualityThresholds = [this]() -> QCoro::Task<std::optional<tarn::sip::QualityThresholds>> {
      // Counted as the fetch ends, however it ends: the phone takes its answer right after.
      struct Counted {
        std::shared_ptr<int> answers;
        ~Counted() { ++*answers; }
      } counted{qualityAnswers};
      QCoro::Task<std::optional<tarn::sip::QualityThresholds>> fetching =
          fetchQualityThresholds(container->read(tarn::core::apiClientProvider));
      co_return co_await std::move(fetching);
    };
    container = std::make_unique<ProviderContainer>(
        std::vector<tarn::platform::Override>{tarn::core::accountServicesProvider.overrideWithValue(&services),
                                              tarn::auth::authControllerProvider.overrideWithValue(auth.get()),
                                              phoneControllerPartsProvider.overrideWithValue(parts)});
    auth->setProviderContainer(container.get());
  }
  ~PhoneRig() {
    runTask(auth->signOutLocally(std::nullopt), 20s);
    // A read of the quality limits may still be on its way: it ends while the rig is whole.
    tarn::platform::endRequestsInFlight();
    auth->setProviderContainer(nullptr);
  }
  PhoneState phone() const { return container->read(phoneControllerProvider); }
  PhoneController& controller() const { return container->readNotifier(phoneControllerProvider); }
  void signIn() {
    runTask(auth->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")),
            20s);
  }
  int registers() const { return int(registrar.requests(QStringLiteral("REGISTER")).size()); }
  // Signed in on the present time with TURN credentials valid for `ttl` seconds; the earliest
  // expiry of the phone's servers (none when the phone did not get ready).
  std::optional<QDateTime> readyWithTurnFor(int ttl) {
    clock.setNow(QDateTime::currentDateTimeUtc());
    server.setState({{QStringLiteral("sip_setup.turn_ttl_secs"), ttl}});
    signIn();
    if (!waitUntil([&] { return phone().phase == PhoneSetup::ready; }, 10s)) return std::nullopt;
    return earliestTurnExpiry(controller().turn().iceServers());
  }
  // The phone got servers that expire after `expiry`, and handed them to its engine.
  bool renewedAfter(const QDateTime& expiry) {
    PhoneController& phone = controller();
    return waitUntil(
               [&] {
                 const auto now = earliestTurnExpiry(phone.turn().iceServers());
                 return now && *now > expiry;
               },
               10s) &&
           phone.engine()->iceServers() == phone.turn().iceServers();
  }
  int profileReads() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v[QStringLiteral("path")].toString() == QStringLiteral("/api/v1/me/sip-profile");
    return n;
  }
};

TEST(PhoneStart, TheLineFollowsTheSignInAndIsKeptInRepair) {
  PhoneRig rig;
  tarn::test::DevServerProcess& server = rig.server;
  tarn::sip::test::LoopbackSipPeer& registrar = rig.registrar;
  QList<int>& refusals = rig.refusals;
  tarn::core::AccountServices& services = rig.services;
  AuthController& auth = *rig.auth;
  tarn::platform::FakeClock& clock = rig.clock;
  ProviderContainer& container = *rig.container;
  const auto phone = [&] { return rig.phone(); };
  const auto profileReads = [&] { return rig.profileReads(); };
  server.setState({{QStringLiteral("sip_setup.turn_ttl_secs"), 20}});
  EXPECT_EQ(phone().phase, PhoneSetup::idle);

  rig.signIn();
  ASSERT_TRUE(waitUntil([&] { return phone().phase == PhoneSetup::ready; }, 10s)) << int(phone().phase);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  EXPECT_EQ(server.state().value(QStringLiteral("sip_setup.register_count")).toInt(), 1);
  // The account list shows the line's extension.
  EXPECT_EQ(services.accountList().find(services.activeAccountId())->extension, QStringLiteral("201"));
  const SipMessage first = registrar.requests(QStringLiteral("REGISTER")).front();
  EXPECT_TRUE(first.header(u"to")->contains(QStringLiteral("sip:201@pbx.demo.test")))
      << first.header(u"to")->toStdString();

  // The line's clock reaches the present: the TURN credentials now expire within 30 s.
  PhoneController& controller = container.readNotifier(phoneControllerProvider);
  const QList<IceServerConfig> before = controller.turn().iceServers();
  ASSERT_TRUE(earliestTurnExpiry(before));
  const int reads = profileReads();
  runTask(controller.turn().refreshIfExpiring(), 5s);
  EXPECT_EQ(profileReads(), reads);  // far from expiry on the line's clock
  clock.setNow(QDateTime::currentDateTimeUtc());
  server.setState({{QStringLiteral("sip_setup.turn_ttl_secs"), 86400}});
  runTask(controller.turn().refreshIfExpiring(), 5s);
  EXPECT_EQ(profileReads(), reads + 1);
  ASSERT_TRUE(earliestTurnExpiry(controller.turn().iceServers()));
  EXPECT_GT(*earliestTurnExpiry(controller.turn().iceServers()), QDateTime::currentDateTimeUtc().addSecs(80000));
  EXPECT_EQ(controller.engine()->iceServers(), controller.turn().iceServers());
  runTask(controller.turn().refreshIfExpiring(), 5s);
  EXPECT_EQ(profileReads(), reads + 1);

  // A refused identity with a device the server still lists: the line only registers again.
  const int counted = server.state().value(QStringLiteral("sip_setup.profile_count")).toInt();
  refusals = {403};
  runTask(controller.engine()->registration().reRegister(), 5s);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::failed; }));
  EXPECT_EQ(phone().lineProblem, LineProblem::refused);
  EXPECT_EQ(phone().lineProblemDetail, QStringLiteral("SIP 403"));
  clock.advance(0ms);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  EXPECT_EQ(server.state().value(QStringLiteral("sip_setup.profile_count")).toInt(), counted + 1);
  EXPECT_EQ(server.state().value(QStringLiteral("sip_setup.renew_count")).toInt(), 0);

  // Refused credentials: new ones are issued for the same device and the line registers with them.
  refusals = {401, 401};
  runTask(controller.engine()->registration().reRegister(), 5s);
  ASSERT_TRUE(waitUntil([&] {
    return phone().registration.state == RegistrationState::failed &&
           phone().registration.error == RegistrationError::credentialsRejected;
  }));
  EXPECT_FALSE(phone().lineProblem);  // the first rejection only renews the credentials
  clock.advance(0ms);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  EXPECT_FALSE(phone().lineProblem);
  EXPECT_EQ(server.state().value(QStringLiteral("sip_setup.renew_count")).toInt(), 1);

  runTask(auth.signOutLocally(std::nullopt), 20s);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::unregistered; }, 10s));
  EXPECT_EQ(phone().phase, PhoneSetup::idle);
  bool removed = false;
  for (const auto& r : registrar.requests(QStringLiteral("REGISTER")))
    removed = removed || r.header(u"expires") == QStringLiteral("0");
  EXPECT_TRUE(removed);
}

TEST(PhoneStart, TheTurnCredentialsAreRefreshedBeforeTheyRunOut) {
  PhoneRig rig;
  const std::optional<QDateTime> first = rig.readyWithTurnFor(200);
  ASSERT_TRUE(first);
  PhoneController& controller = rig.controller();

  // Valid for 200 s: asked again a minute before they run out, not sooner.
  rig.server.setState({{QStringLiteral("sip_setup.turn_ttl_secs"), 86400}});
  const qsizetype uses = rig.setupUses.size();
  const qint64 due = rig.clock.now().msecsTo(*first) - 60000;
  rig.clock.advance(std::chrono::milliseconds(due - 1000));
  EXPECT_EQ(rig.setupUses.size(), uses);
  rig.clock.advance(1000ms);
  ASSERT_EQ(rig.setupUses.size(), uses + 1);
  ASSERT_TRUE(rig.renewedAfter(*first));

  // The new ones hold for a day: the next refresh comes at 80 % of it.
  const qint64 next = rig.clock.now().msecsTo(*earliestTurnExpiry(controller.turn().iceServers())) * 4 / 5;
  rig.clock.advance(std::chrono::milliseconds(next - 1000));
  EXPECT_EQ(rig.setupUses.size(), uses + 1);
  rig.clock.advance(1000ms);
  EXPECT_EQ(rig.setupUses.size(), uses + 2);

  // Signed out, nothing is refreshed any more.
  runTask(rig.auth->signOutLocally(std::nullopt), 20s);
  ASSERT_TRUE(waitUntil([&] { return rig.phone().phase == PhoneSetup::idle; }, 10s));
  const qsizetype afterSignOut = rig.setupUses.size();
  rig.clock.advance(std::chrono::hours(48));
  EXPECT_EQ(rig.setupUses.size(), afterSignOut);
}

// A refresh the server fails is tried again exactly 30 s later; meanwhile the old servers stay
// with the engine, and a good answer then arms the regular timer again.
TEST(PhoneStart, AFailedTurnRefreshIsTriedAgainThirtySecondsLater) {
  PhoneRig rig;
  const std::optional<QDateTime> first = rig.readyWithTurnFor(200);
  ASSERT_TRUE(first);
  PhoneController& controller = rig.controller();
  const QList<IceServerConfig> old = controller.turn().iceServers();
  const auto profileReads = [&] { return rig.profileReads(); };

  // Twice refused by the server: each failure waits its 30 s, the old servers stay in use.
  rig.server.setState({{QStringLiteral("sip_setup.turn_ttl_secs"), 86400}});
  rig.server.addFault(QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                  {QStringLiteral("path"), QStringLiteral("/api/v1/me/sip-profile")},
                                  {QStringLiteral("mode"), QStringLiteral("fail")},
                                  {QStringLiteral("status"), 503},
                                  {QStringLiteral("count"), 2}});
  const int reads = profileReads();
  rig.clock.advance(std::chrono::milliseconds(rig.clock.now().msecsTo(*first) - 60000));
  ASSERT_TRUE(waitUntil([&] { return profileReads() == reads + 1; }, 10s));
  // The 30 s count from when the controller took the failure, which a loaded machine delays.
  const auto failureTaken = [&] {
    return waitUntil([&] { return !controller.turn().refreshingTurnCredentials(); }, 10s);
  };
  ASSERT_TRUE(failureTaken());
  EXPECT_EQ(controller.turn().iceServers(), old);
  EXPECT_EQ(controller.engine()->iceServers(), old);
  for (int failed = 1; failed <= 2; ++failed) {
    if (failed > 1) {
      ASSERT_TRUE(failureTaken()) << failed;
    }
    rig.clock.advance(29999ms);
    // The retry's timer starts the refresh as it fires, within advance().
    EXPECT_FALSE(controller.turn().refreshingTurnCredentials()) << failed;
    EXPECT_EQ(profileReads(), reads + failed) << failed;
    rig.clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return profileReads() == reads + failed + 1; }, 10s)) << failed;
  }

  // The third try is answered: the new servers reach the engine and the retries end.
  ASSERT_TRUE(rig.renewedAfter(*first));
  rig.clock.advance(30s);
  EXPECT_FALSE(controller.turn().refreshingTurnCredentials());
  EXPECT_EQ(profileReads(), reads + 3);
}

// Why the line is down, as the line-problem card shows it, and how it comes back: credentials
// refused twice in a row, a registrar that never answers (with and without a network), the
// card's retry, and a change of network that makes the line register again.
TEST(PhoneStart, TheLineSaysWhyItIsDownAndComesBack) {
  PhoneRig rig;
  const auto phone = [&] { return rig.phone(); };
  rig.kinds.report({QStringLiteral("wifi")});
  rig.signIn();
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  PhoneController& controller = rig.controller();
  EXPECT_FALSE(phone().lineProblem);
  EXPECT_FALSE(phone().needsNewCredentials());

  // Rejected, renewed at once, rejected again: now the card shows it and the next repair waits 15 s.
  rig.refusals = {401, 401, 401, 401};
  runTask(controller.engine()->registration().reRegister(), 5s);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::failed; }));
  EXPECT_FALSE(phone().lineProblem);
  EXPECT_TRUE(phone().needsNewCredentials());
  rig.clock.advance(0ms);
  ASSERT_TRUE(waitUntil([&] { return phone().lineProblem == LineProblem::refused; }, 10s))
      << phone().registration.toString().toStdString();
  EXPECT_EQ(phone().lineProblemDetail, QStringLiteral("SIP 401"));
  ASSERT_TRUE(phone().lastAttemptAt);
  EXPECT_FALSE(formatLineTime(*phone().lastAttemptAt).isEmpty());
  const int renewed = rig.server.state().value(QStringLiteral("sip_setup.renew_count")).toInt();
  rig.clock.advance(14s);
  tarn::test::drainEvents();
  EXPECT_EQ(rig.server.state().value(QStringLiteral("sip_setup.renew_count")).toInt(), renewed);
  rig.clock.advance(1s);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  EXPECT_FALSE(phone().lineProblem);
  // One renewal in all: one made before the 15 s would have counted here too.
  EXPECT_EQ(rig.server.state().value(QStringLiteral("sip_setup.renew_count")).toInt(), renewed + 1);

  // A registrar that keeps quiet: 25 s of registering show the line unreachable.
  rig.silent = true;
  const auto quiet = launch(controller.engine()->registration().reRegister());
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registering; }));
  rig.clock.advance(24s);
  tarn::test::drainEvents();
  EXPECT_FALSE(phone().lineProblem);
  rig.clock.advance(1s);
  ASSERT_TRUE(waitUntil([&] { return phone().lineProblem.has_value(); }));
  EXPECT_EQ(phone().lineProblem, LineProblem::unreachable);
  EXPECT_EQ(phone().lineProblemDetail, QStringLiteral("timeout"));

  // Without any network the same wait reads "offline"; the retry is watched again.
  rig.kinds.report({});
  const auto retrying = launch(controller.lineWatch().retryLine());
  rig.clock.advance(25s);
  ASSERT_TRUE(waitUntil([&] { return phone().lineProblem == LineProblem::offline; }));
  EXPECT_EQ(phone().lineProblemDetail, QStringLiteral("offline"));

  // The network returns on another medium and stays: the line reconnects and registers.
  rig.silent = false;
  const int before = rig.registers();
  rig.kinds.report({QStringLiteral("ethernet")});
  rig.clock.advance(1500ms);
  ASSERT_TRUE(waitUntil([&] { return phone().registration.state == RegistrationState::registered; }, 10s));
  EXPECT_GT(rig.registers(), before);
  EXPECT_FALSE(phone().lineProblem);
}

// A line whose server name does not resolve, or whose server refuses the connection, says so as
// soon as the first attempt fails: the 25 s watchdog (on the fake clock, which stays) is not
// what tells.
TEST(PhoneStart, ALineThatCannotConnectSaysWhyAtOnce) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 refusedPort = closed.serverPort();
  closed.close();
  struct Case {
    const char* name;
    QUrl url;
    LineProblem problem;
  };
  const Case cases[] = {
      {"name not found", QUrl(QStringLiteral("ws://no-such-host.invalid:5066/")), LineProblem::nameNotFound},
      {"refused", QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(refusedPort)), LineProblem::connectionRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneRig rig;
    rig.lineUrl = c.url;
    rig.kinds.report({QStringLiteral("wifi")});
    rig.signIn();
    ASSERT_TRUE(waitUntil([&] { return rig.phone().lineProblem.has_value(); }, 15s))
        << rig.phone().registration.toString().toStdString();
    EXPECT_EQ(rig.phone().lineProblem, c.problem);
    EXPECT_NE(rig.phone().registration.state, RegistrationState::registered);
  }
}

// The network changes the lines hear of: the first report is the baseline, a change must hold
// for 1.5 s, and a flap back to the baseline within that time is no change.
TEST(PhoneStart, TheServersQualityLimitsGradeTheCalls) {
  const auto requests = [](PhoneRig& rig) {
    return rig.server.state().value(QStringLiteral("quality.requests")).toInt();
  };
  {
    PhoneRig rig;
    rig.server.setState({{QStringLiteral("quality.settings"), QJsonObject{{"jitter_poor_ms", 90},
                                                                          {"jitter_warn_ms", 45.9},
                                                                          {"loss_poor_percent", 10},
                                                                          {"loss_warn_percent", 3},
                                                                          {"rtt_poor_ms", 500},
                                                                          {"rtt_warn_ms", 250}}}});
    rig.signIn();
    ASSERT_TRUE(waitUntil([&] { return rig.phone().phase == PhoneSetup::ready; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return rig.controller().engine()->thresholds().lossPoor == 0.10; }));
    const tarn::sip::QualityThresholds t = rig.controller().engine()->thresholds();
    EXPECT_DOUBLE_EQ(t.lossWarn, 0.03);
    EXPECT_DOUBLE_EQ(t.jitterPoor, 0.09);
    EXPECT_DOUBLE_EQ(t.jitterWarn, 0.045);  // a fraction of a millisecond is cut
    EXPECT_DOUBLE_EQ(t.rttPoor, 0.5);
    EXPECT_DOUBLE_EQ(t.rttWarn, 0.25);
    EXPECT_EQ(t.minPackets, 20);
  }
  // A settings reply that cannot be read, or none at all, leaves the built-in limits.
  for (const QJsonObject& state : {QJsonObject{{"quality.fail", true}},
                                   QJsonObject{{"quality.settings", QJsonObject{{"jitter_poor_ms", "90"}}}}}) {
    PhoneRig rig;
    rig.server.setState(state);
    rig.signIn();
    ASSERT_TRUE(waitUntil([&] { return rig.phone().phase == PhoneSetup::ready; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return *rig.qualityAnswers == 1; }));
    EXPECT_EQ(requests(rig), 1);
    EXPECT_EQ(rig.controller().engine()->thresholds(), tarn::sip::QualityThresholds::defaults);
  }
}

TEST(CallQualitySettings, EveryKeyIsANumber) {
  const QJsonObject full{{"jitter_poor_ms", 60},   {"jitter_warn_ms", 30}, {"loss_poor_percent", 8},
                         {"loss_warn_percent", 2}, {"rtt_poor_ms", 400},   {"rtt_warn_ms", 200}};
  EXPECT_EQ(CallQualitySettings::fromJson(full).toJson(), full);
  EXPECT_EQ(CallQualitySettings::fromJson(full).thresholds(), tarn::sip::QualityThresholds::defaults);
  for (const QString& key : full.keys()) {
    QJsonObject missing = full;
    missing.remove(key);
    EXPECT_THROW(CallQualitySettings::fromJson(missing), tarn::core::DecodeError) << key.toStdString();
    QJsonObject null = full;
    null.insert(key, QJsonValue::Null);
    EXPECT_THROW(CallQualitySettings::fromJson(null), tarn::core::DecodeError) << key.toStdString();
  }
}

TEST(NetworkChanges, OnlyAChangeThatHoldsCounts) {
  struct Case {
    const char* name;
    QList<std::pair<QStringList, int>> reports;  // kinds, then milliseconds that pass
    int events;
  };
  const QStringList wifi{QStringLiteral("wifi")}, ethernet{QStringLiteral("ethernet")}, none;
  const QList<Case> cases{
      {"the first report", {{wifi, 5000}}, 0},
      {"wifi, none, wifi within 1.5 s", {{wifi, 0}, {none, 1000}, {wifi, 5000}}, 0},
      {"wifi then ethernet held", {{wifi, 0}, {ethernet, 1500}}, 1},
      {"ethernet not held long enough", {{wifi, 0}, {ethernet, 1499}}, 0},
      {"lost, then back after 2 s", {{wifi, 0}, {none, 2000}, {wifi, 2000}}, 2},
      {"the same kinds again", {{wifi, 0}, {wifi, 5000}}, 0},
      {"two kinds, reordered",
       {{QStringList{QStringLiteral("wifi"), QStringLiteral("other")}, 0},
        {QStringList{QStringLiteral("other"), QStringLiteral("wifi")}, 1500}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tarn::core::ConnectionKinds kinds;
    tarn::platform::FakeClock clock;
    NetworkChanges changes(kinds, clock);
    QObject context;
    int events = 0;
    changes.subscribe(&context, [&] { ++events; });
    for (const auto& [list, wait] : c.reports) {
      kinds.report(list);
      clock.advance(std::chrono::milliseconds(wait));
    }
    EXPECT_EQ(events, c.events);
  }
  // A report from before anybody listened is the baseline.
  tarn::core::ConnectionKinds kinds;
  tarn::platform::FakeClock clock;
  kinds.report(wifi);
  NetworkChanges changes(kinds, clock);
  QObject context;
  int events = 0;
  changes.subscribe(&context, [&] { ++events; });
  kinds.report(ethernet);
  clock.advance(1500ms);
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(changes.knownOffline());
  kinds.report(none);
  EXPECT_TRUE(changes.knownOffline());
}

// The line card's time: the local date and the time of day to the minute, in the locale's forms.
TEST(PhoneState, TheLineTimeShowsTheDateAndTheMinute) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QDateTime at(QDate(2026, 12, 27), QTime(10, 12, 57));
  EXPECT_EQ(formatLineTime(at), QStringLiteral("27.12.26 10:12"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(formatLineTime(at), QStringLiteral("12/27/26 10:12 AM"));
  QLocale::setDefault(before);
}

}  // namespace
