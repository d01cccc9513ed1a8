// The call features against the stand-in server, signed in through AuthController: the server's
// call id looked up once and again after a 404, recording commands with their keys, merges and
// conference adds, refusals and failures as CallFeatureException, moving a call to a device,
// taking a call here by the server's pull code only, park orbits and dial codes, door phones,
// and recording downloads that carry the token only to the account's own server.
#include "app/auth/auth_controller.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/features/door_phones.h"
#include "app/call/public/call_features_service.h"
#include "app/call/public/call_handover.h"
#include "app/call/public/caller_id.h"
#include "app/call/setup/account_context.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::core;
using namespace std::chrono_literals;
using tarn::auth::AuthController;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;

namespace {

// Fixture with a server process of its own for each test, signed in the way the app does it. Three
// live calls are seeded with fixed pairs of ids (sip-a with srv-a, and so on), so a test passes
// the SIP id in and checks that the server's id comes out in the request path or body.
class CallFeaturesServerTest : public ::testing::Test {
 public:
  void SetUp() override {
    AuthController::Hooks hooks;
    hooks.unregisterSipDevice = [this](QString id) { return unregisterAccountSipDevice(services, std::move(id)); };
    controller = std::make_unique<AuthController>(services, std::move(hooks));
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    // Read after the sign-in, so the client is the signed-in account's and its requests carry that
    // account's token.
    api = container.read(apiClientProvider);
    live(QStringLiteral("sip-a"), QStringLiteral("srv-a"));
    live(QStringLiteral("sip-b"), QStringLiteral("srv-b"));
    live(QStringLiteral("sip-c"), QStringLiteral("srv-c"));
    // Drops whatever sign-in and seeding left in the log. Tests below compare exact request counts
    // or expect an empty log, and leftovers would break them.
    server.clearRequests();
  }

  // Tells the server that a call is running and on which device. The sip id is what the lookup is
  // asked with, the other id is what it answers with.
  void live(const QString& sip, const QString& id) {
    server.control("POST", QStringLiteral("calls/live"),
                   {{"sip_call_id", sip}, {"call_id", id}, {"device_id", "dev-desk"}, {"device_name", "Desk phone"}});
  }
  // Keeps the order of the log, so entry i is the i-th matching request. The path must match in
  // full, so a lookup is not counted among a call's own commands.
  QJsonArray requestsTo(const QString& method, const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == method && v["path"].toString() == path) out.append(v);
    return out;
  }
  // The log holds the body as text. Text that is not a JSON object parses to an empty object, so
  // the value checks then fail instead of crashing.
  QJsonObject bodyOf(const QJsonValue& request) {
    return QJsonDocument::fromJson(request["body_text"].toString().toUtf8()).object();
  }
  template <typename T>
  CallFeatureException failureOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const CallFeatureException& e) {
      return e;
    }
    ADD_FAILURE() << "no CallFeatureException";
    return CallFeatureException(CallFeature::park);
  }
  // Each call builds an object with no looked-up ids and no stored conference, which tests use to
  // start afresh in the middle. With the default empty lineFacade, calls go to the active
  // account's client.
  ServerCallFeatures features(ServerCallFeatures::FacadeFor lineFacade = {}) {
    return ServerCallFeatures(std::make_shared<LocalCallFeatures>(nullptr, nullptr), api, std::move(lineFacade));
  }

  tarn::test::DevServerProcess server;
  // The order of these members matters: the store is built on the keys, the services on the store
  // and the container on the services. Destruction runs the other way, so the controller is gone
  // before the services it refers to.
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services)}};
  std::unique_ptr<AuthController> controller;
  std::shared_ptr<ApiClient> api;
};

TEST(ParticipantMisses, TheReasonComesFromTheFinalCodeThenTheEndReason) {
  struct Case {
    std::optional<int> code;
    std::optional<CallEndReason> reason;
    AddFailure want;
  };
  // Where both are set, the code decides: 603 with the reason busy gives declined, while busy
  // without a code gives busy. The rows with no code show what each reason gives alone, and an
  // unlisted one such as remoteHangup falls to other.
  const Case cases[] = {
      {487, CallEndReason::cancelled, AddFailure::noAnswer},
      {408, std::nullopt, AddFailure::noAnswer},
      {480, CallEndReason::failed, AddFailure::unreachable},
      {503, std::nullopt, AddFailure::unreachable},
      {486, CallEndReason::failed, AddFailure::busy},
      {600, std::nullopt, AddFailure::busy},
      {603, CallEndReason::busy, AddFailure::declined},
      {404, CallEndReason::notFound, AddFailure::notFound},
      {std::nullopt, CallEndReason::busy, AddFailure::busy},
      {std::nullopt, CallEndReason::rejected, AddFailure::declined},
      {std::nullopt, CallEndReason::forbidden, AddFailure::forbidden},
      {std::nullopt, CallEndReason::serverUnreachable, AddFailure::unreachable},
      {std::nullopt, CallEndReason::remoteHangup, AddFailure::other},
      {std::nullopt, std::nullopt, AddFailure::other},
  };
  for (const Case& c : cases) {
    CallInfo ended;
    ended.state = CallState::ended;
    ended.sipCode = c.code;
    ended.endReason = c.reason;
    // The code is printed on failure to identify the row; 0 stands for the rows that have none.
    EXPECT_EQ(addFailureOf(ended), c.want) << c.code.value_or(0);
  }
  // No ended call at all is also accepted and counts as other.
  EXPECT_EQ(addFailureOf(std::nullopt), AddFailure::other);
}

TEST(ParticipantMisses, TheNoticeClaimsParticipantsAndCallsNotYetToldApartButNotOthers) {
  ParticipantCalls added;
  CallInfo before{.id = QStringLiteral("before"), .direction = CallDirection::outgoing};
  CallInfo dialled{.id = QStringLiteral("new"), .direction = CallDirection::outgoing};
  CallInfo incoming{.id = QStringLiteral("in"), .direction = CallDirection::incoming};
  // No dial is under way and no id is remembered, so even an outgoing call is not claimed.
  EXPECT_FALSE(added.claims(dialled));
  // With the set present, an outgoing call missing from it may be the participant's, whose id is
  // not known yet, so it is claimed. The call that was there before and an incoming one are not.
  added.callsBeforeDial = QSet<QString>{QStringLiteral("before")};
  EXPECT_TRUE(added.claims(dialled));
  EXPECT_FALSE(added.claims(before));
  EXPECT_FALSE(added.claims(incoming));
  // Ends the dial, so from here on only remembered ids are claimed.
  added.callsBeforeDial.reset();
  // Adds p0 to p16, more than are kept: the size stops at kKept, the oldest id p0 has been dropped
  // and the newest p16 is still claimed.
  for (int i = 0; i < 17; ++i) added.remember(QStringLiteral("p%1").arg(i));
  EXPECT_EQ(added.participantCallIds.size(), ParticipantCalls::kKept);
  EXPECT_FALSE(added.claims(CallInfo{.id = QStringLiteral("p0")}));
  EXPECT_TRUE(added.claims(CallInfo{.id = QStringLiteral("p16")}));
}

}  // namespace

TEST_F(CallFeaturesServerTest, RecordingCommandsLookTheCallUpOnceAndAgainAfterANotFound) {
  // One object serves the whole test because the looked-up id is cached inside it. The four
  // commands and the state read below share a single lookup.
  ServerCallFeatures f = features();
  runTask(f.setRecording(QStringLiteral("sip-a"), true));
  runTask(f.pauseRecording(QStringLiteral("sip-a"), true));
  EXPECT_EQ(runTask(f.recordingState(QStringLiteral("sip-a"))), QStringLiteral("paused"));
  runTask(f.pauseRecording(QStringLiteral("sip-a"), false));
  runTask(f.setRecording(QStringLiteral("sip-a"), false));
  EXPECT_EQ(requestsTo("POST", "/api/v1/calls/lookup").size(), 1);

  const QJsonArray commands = requestsTo("POST", "/api/v1/calls/srv-a/recording");
  // Only the four commands are POSTs to this path; reading the state adds none.
  ASSERT_EQ(commands.size(), 4);
  struct Row {
    const char* action;
    QJsonValue reason;
  };
  // Pausing and resuming are one method with a flag: true sends pause with the reason pci, false
  // sends resume. Just the pause has a reason.
  const Row rows[] = {
      {"start", QJsonValue()}, {"pause", QStringLiteral("pci")}, {"resume", QJsonValue()}, {"stop", QJsonValue()}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].action);
    const QJsonObject body = bodyOf(commands[i]);
    EXPECT_EQ(body.value("action").toString(), QLatin1String(rows[i].action));
    // A missing key reads as undefined, which is not equal to null. The rows without a reason
    // therefore require the key to be sent with an explicit null, as mask_dtmf is below.
    EXPECT_EQ(body.value("reason"), rows[i].reason);
    EXPECT_TRUE(body.contains("mask_dtmf") && body.value("mask_dtmf").isNull());
  }

  // A 404 forgets every cached id: the next command looks the call up again.
  server.addFault({{"method", "POST"}, {"path", "/api/v1/calls/srv-a/recording"}, {"mode", "fail"}, {"status", 404}});
  // The command that meets the 404 is not repeated behind the caller's back: it throws, and the
  // next command makes the second lookup. A 404 is a failure and does not mark the feature as
  // unsupported.
  const CallFeatureException notFound = failureOf(f.setRecording(QStringLiteral("sip-a"), true));
  EXPECT_EQ(notFound.feature(), CallFeature::record);
  EXPECT_FALSE(notFound.unsupported());
  runTask(f.setRecording(QStringLiteral("sip-a"), true));
  EXPECT_EQ(requestsTo("POST", "/api/v1/calls/lookup").size(), 2);
}

TEST_F(CallFeaturesServerTest, FailuresBecomeTheFeaturesException) {
  struct Case {
    const char* name;
    int status;
    QJsonObject body;
    bool unsupported;
    std::optional<QString> message, code;
  };
  // A detail of this length is left out as a whole, not cut short, so the message stays empty.
  const QString longDetail(301, u'x');
  // The status decides unsupported: 403 and 503 set it, 409 and 500 do not. The message is the
  // server's detail with the outer spaces trimmed, and the code is passed on even when there is no
  // detail, as in the 503 row.
  const Case cases[] = {
      {"forbidden", 403, {}, true, std::nullopt, std::nullopt},
      {"unavailable",
       503,
       {{"code", "VELK-CALL-ENGINE-UNAVAILABLE"}},
       true,
       std::nullopt,
       QStringLiteral("VELK-CALL-ENGINE-UNAVAILABLE")},
      {"server's detail and code",
       409,
       {{"code", "VELK-REC-DECLINED"}, {"detail", "  Declined by policy  "}},
       false,
       QStringLiteral("Declined by policy"),
       QStringLiteral("VELK-REC-DECLINED")},
      {"overlong detail dropped", 500, {{"detail", longDetail}}, false, std::nullopt, std::nullopt},
  };
  ServerCallFeatures f = features();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fault answers one request, so each case adds its own. It sits on the srv-b path, so the
    // lookup of sip-b still succeeds and the feature's own request is what fails.
    server.addFault({{"method", "POST"},
                     {"path", "/api/v1/calls/srv-b/video-conference"},
                     {"mode", "fail"},
                     {"status", c.status},
                     {"body", c.body}});
    const CallFeatureException e = failureOf(f.startVideoConference(QStringLiteral("sip-b")));
    EXPECT_EQ(e.feature(), CallFeature::videoConference);
    EXPECT_EQ(e.unsupported(), c.unsupported);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.code(), c.code);
  }
  // An unknown call is a failure of the feature, not a refusal.
  const CallFeatureException unknown = failureOf(f.setRecording(QStringLiteral("sip-none"), true));
  EXPECT_FALSE(unknown.unsupported());
  // No fault is set here; this code comes from the server's own answer to the lookup.
  EXPECT_EQ(unknown.code(), QStringLiteral("VELK-CALL-NOT-FOUND"));
}

TEST_F(CallFeaturesServerTest, MergeThenAddUsesTheHostsConference) {
  ServerCallFeatures f = features();
  // The first id is the host: its server id goes into the path and the second call's id into the
  // body as with_call_id.
  runTask(f.conference({QStringLiteral("sip-a"), QStringLiteral("sip-b")}));
  const QJsonArray merges = requestsTo("POST", "/api/v1/calls/srv-a/conference");
  ASSERT_EQ(merges.size(), 1);
  EXPECT_EQ(bodyOf(merges[0]).value("with_call_id").toString(), QStringLiteral("srv-b"));
  const std::optional<QString> conference = f.conferenceOf(QStringLiteral("sip-a"));
  ASSERT_TRUE(conference);
  // The conference is stored for both members, so either call's id leads to it.
  EXPECT_EQ(f.conferenceOf(QStringLiteral("sip-b")), conference);

  // The stored conference goes before the one the caller knows.
  runTask(f.addToConference(QStringLiteral("sip-a"), QStringLiteral("sip-c"), QStringLiteral("conf-stale")));
  // Looks under the id stored at the merge. Had the caller's conf-stale been used, this list would
  // be empty.
  const QJsonArray adds = requestsTo("POST", "/api/v1/calls/conference/" + *conference + "/add");
  ASSERT_EQ(adds.size(), 1);
  EXPECT_EQ(bodyOf(adds[0]).value("call_id").toString(), QStringLiteral("srv-c"));
  EXPECT_EQ(server.state().value("calls.conferences").toObject().value(*conference).toArray(),
            (QJsonArray{"srv-a", "srv-b", "srv-c"}));

  // A conference the server no longer has: a failure with its code, no refusal.
  ServerCallFeatures fresh = features();
  // The new object has stored no conference, so the caller's conf-9 is sent, and the server does
  // not know it.
  const CallFeatureException gone =
      failureOf(fresh.addToConference(QStringLiteral("sip-a"), QStringLiteral("sip-c"), QStringLiteral("conf-9")));
  EXPECT_FALSE(gone.unsupported());
  EXPECT_EQ(gone.code(), QStringLiteral("VELK-CONF-NOT-FOUND"));
  // Without any conference id nothing is asked.
  server.clearRequests();
  // Uses sip-b with neither a stored nor a given conference. This and the merge of a single call
  // below are turned down locally as unsupported, before even a lookup is sent.
  EXPECT_TRUE(
      failureOf(fresh.addToConference(QStringLiteral("sip-b"), QStringLiteral("sip-c"), std::nullopt)).unsupported());
  EXPECT_TRUE(failureOf(fresh.conference({QStringLiteral("sip-a")})).unsupported());
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CallFeaturesServerTest, CallsOfAnotherLineUseThatAccountsServerAndNeverMergeAcrossLines) {
  // The second account's facade: the same server under another origin (localhost), so its
  // requests can be told apart in the log by their Host.
  auto other = std::make_shared<ApiClient>(api->httpClient(), QStringLiteral("http://localhost:%1").arg(server.port()));
  // Assigns sip-c to the other client. The null returned for other calls means the active
  // account's client is used.
  ServerCallFeatures f = features(
      [other](const QString& callId) -> std::shared_ptr<ApiClient> { return callId == u"sip-c" ? other : nullptr; });
  // One call belongs to each line, so the merge is refused before anything reaches either server.
  EXPECT_TRUE(failureOf(f.conference({QStringLiteral("sip-a"), QStringLiteral("sip-c")})).unsupported());
  EXPECT_TRUE(server.requests().isEmpty());

  // The facade here shares the active account's client, whose token stays with its own origin:
  // the other server sees the lookup without it (and refuses it).
  EXPECT_THROW(runTask(f.recordingState(QStringLiteral("sip-c"))), CallFeatureException);
  const QJsonArray lookups = requestsTo("POST", "/api/v1/calls/lookup");
  // Just the one request: the refused lookup gives no server id, so the recording state is never
  // asked for.
  ASSERT_EQ(lookups.size(), 1);
  const QJsonObject headers = lookups[0]["headers"].toObject();
  // Both spellings of the header name are accepted, so the check does not depend on how the log
  // writes it.
  EXPECT_TRUE(headers.value("host").toString().startsWith("localhost") ||
              headers.value("Host").toString().startsWith("localhost"))
      << QJsonDocument(headers).toJson().toStdString();
  EXPECT_FALSE(headers.contains("authorization") || headers.contains("Authorization"));
  // A call of the active line goes to the active server.
  runTask(f.recordingState(QStringLiteral("sip-a")));
  // Both origins reach the same process and share one log, so the count rises from one to two.
  EXPECT_EQ(requestsTo("POST", "/api/v1/calls/lookup").size(), 2);
}

TEST_F(CallFeaturesServerTest, MovingACallNamesTheDeviceInEveryOutcome) {
  const MyDevice desk{QStringLiteral("dev-desk"), QStringLiteral("Desk phone")};
  const MyDevice stranger{QStringLiteral("dev-x"), QStringLiteral("Someone's phone")};
  EXPECT_EQ(runTask(moveCallTo(api, QStringLiteral("sip-a"), desk)),
            (HandoverNote{QStringLiteral("app.handover.ringing"), QStringLiteral("Desk phone")}));
  // The pull names the call by its server id srv-a, which shows that sip-a was looked up first.
  EXPECT_EQ(server.state().value("calls.pulls").toArray(),
            (QJsonArray{QJsonObject{{"call_id", "srv-a"}, {"device_id", "dev-desk"}}}));
  EXPECT_EQ(runTask(moveCallTo(api, QStringLiteral("sip-a"), stranger)),
            (HandoverNote{QStringLiteral("app.handover.unavailable"), QStringLiteral("Someone's phone")}));
  // Fails the pull itself while the lookup still works. A server error gives the failed note,
  // unlike the refusal of an unknown device, which gives unavailable.
  server.addFault({{"method", "POST"}, {"path", "/api/v1/calls/srv-a/pull"}, {"mode", "fail"}, {"status", 500}});
  EXPECT_EQ(runTask(moveCallTo(api, QStringLiteral("sip-a"), desk)).key, QStringLiteral("app.handover.failed"));

  // An unknown call: the lookup fails and no pull is sent.
  server.clearRequests();
  EXPECT_EQ(runTask(moveCallTo(api, QStringLiteral("sip-none"), desk)).key, QStringLiteral("app.handover.failed"));
  EXPECT_EQ(requestsTo("POST", "/api/v1/calls/lookup").size(), 1);
  // The lookup is the only request in the whole log, so no pull went out under any path.
  EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(CallFeaturesServerTest, TheMoveSheetListsTheOtherDevicesAndOneMoveAtATime) {
  // The last argument is the device the sheet runs on. The server lists dev-desk and dev-mobile,
  // so leaving out dev-mobile gives the single row checked below.
  MoveCallSheetState sheet(api, QStringLiteral("sip-a"), QStringLiteral("dev-mobile"));
  // The sheet counts as loading from construction, before the first request, so it does not look
  // like an empty list.
  EXPECT_TRUE(sheet.loading());
  runTask(sheet.loadNow());
  ASSERT_EQ(sheet.devices().size(), 1);
  EXPECT_EQ(sheet.devices()[0].id, QStringLiteral("dev-desk"));
  runTask(sheet.moveNow(QStringLiteral("dev-desk")));
  EXPECT_EQ(sheet.noteKey(), QStringLiteral("app.handover.ringing"));
  EXPECT_EQ(sheet.noteDevice(), QStringLiteral("Desk phone"));
  // The id of the device being moved to is cleared once the move has its answer.
  EXPECT_TRUE(sheet.movingDeviceId().isEmpty());

  server.addFault({{"path", "/api/v1/me/live-calls"}, {"mode", "fail"}, {"status", 500}});
  // Without an own device nothing would be filtered out, so the empty list below comes from the
  // failed load alone, and loadFailed tells it from having no devices.
  MoveCallSheetState failing(api, QStringLiteral("sip-a"), std::nullopt);
  runTask(failing.loadNow());
  EXPECT_TRUE(failing.loadFailed());
  EXPECT_TRUE(failing.devices().isEmpty());
}

TEST_F(CallFeaturesServerTest, TakingACallHereDialsOnlyTheServersPullCode) {
  EXPECT_EQ(runTask(callPullCode(api)), QStringLiteral("*84"));
  struct Case {
    const char* name;
    QJsonObject fault;
  };
  const Case cases[] = {
      {"server error", {{"path", "/api/v1/me/dial-codes"}, {"mode", "fail"}, {"status", 500}}},
      {"refused", {{"path", "/api/v1/me/dial-codes"}, {"mode", "fail"}, {"status", 403}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.addFault(c.fault);
    EXPECT_EQ(runTask(callPullCode(api)), std::nullopt);  // never a code of our own
  }
  // The codes can be read here, but pull is a blank. That counts as no code, and the prefix is not
  // offered on its own.
  server.setState({{"calls.dial_codes", QJsonObject{{"orbits", 0},
                                                    {"park", ""},
                                                    {"pickup", ""},
                                                    {"prefix", "*"},
                                                    {"pull", " "},
                                                    {"test_call", ""},
                                                    {"unpark", ""},
                                                    {"voicemail_leave", ""}}}});
  EXPECT_EQ(runTask(callPullCode(api)), std::nullopt);
}

TEST_F(CallFeaturesServerTest, ParkOrbitsAndThePlanFromTheDialCodes) {
  server.control("POST", QStringLiteral("calls/park"), {{"orbit", 2}, {"parker", "201"}});
  const ParkSlots orbits = runTask(fetchParkSlots(api));
  // Orbits count from 1 and the list from 0, so the call parked at orbit 2 is found at index 1.
  ASSERT_EQ(orbits.orbitSlots.size(), 3);
  EXPECT_EQ(orbits.orbitSlots[1].calls.size(), 1);
  EXPECT_EQ(orbits.orbitSlots[1].calls[0].parker, QStringLiteral("201"));
  EXPECT_EQ(orbits.orbitSlots[0].unparkDial, QStringLiteral("*11"));

  // The active account's plan: the fixture's codes, the defaults when they cannot be read.
  EXPECT_EQ(runTask(fetchParkDialPlan(api)), (ParkDialPlan{"*", "70", "71", 8}));
  server.addFault({{"path", "/api/v1/me/dial-codes"}, {"mode", "fail"}, {"status", 500}});
  EXPECT_EQ(runTask(fetchParkDialPlan(api)), ParkDialPlan{});
  // A code is prefix, park code and orbit number joined without padding: the default plan gives
  // "*", "0" and 10 as *010, the plan below "*", "70" and 3 as *703.
  EXPECT_EQ(ParkDialPlan{}.parkCode(10), QStringLiteral("*010"));
  EXPECT_EQ((ParkDialPlan{"*", "70", "71", 8}).parkCode(3), QStringLiteral("*703"));
}

TEST_F(CallFeaturesServerTest, DoorPhonesPageOpenAndPollOneSnapshotAtATime) {
  QJsonArray doors;
  // Two doors differ from the rest: door-1 cannot be opened and door-2 has no extension. The
  // others have 290 plus their index, so door-0 is 290.
  for (int i = 0; i < 12; ++i)
    doors.append(QJsonObject{{"can_open", i != 1},
                             {"extension", i == 2 ? QJsonValue() : QJsonValue(QString::number(290 + i))},
                             {"has_snapshot", true},
                             {"id", QStringLiteral("door-%1").arg(i)},
                             {"name", QStringLiteral("Door %1").arg(i)}});
  server.setState({{"doors.list", doors}, {"doors.page_size", 1}});
  // Ten pages at most, each followed to its cursor.
  const QList<DoorPhone> listed = runTask(fetchDoorPhones(api));
  // Twelve doors at one a page would need twelve requests. Reading stops after ten, so door-10 and
  // door-11 are missing from the list.
  EXPECT_EQ(listed.size(), 10);
  EXPECT_EQ(requestsTo("GET", "/api/v1/me/door-phones").size(), 10);
  // Spaces around the calling number are ignored. An empty number matches nothing, not even the
  // door that has no extension.
  EXPECT_EQ(doorPhoneForCall(listed, QStringLiteral(" 290 "))->id, QStringLiteral("door-0"));
  EXPECT_FALSE(doorPhoneForCall(listed, QString()));
  EXPECT_FALSE(doorPhoneForCall(listed, QStringLiteral("292")));  // door-2 has no extension

  server.addFault({{"path", "/api/v1/me/door-phones"}, {"mode", "fail"}, {"status", 500}});
  EXPECT_TRUE(runTask(fetchDoorPhones(api)).isEmpty());  // all or nothing

  struct Case {
    const char* name;
    QString door;
    bool outsideHours;
    QString key;
  };
  const Case cases[] = {
      {"opened", QStringLiteral("door-0"), false, QStringLiteral("app.door.opened")},
      {"answer first", QStringLiteral("door-1"), false, QStringLiteral("app.door.answer_first")},
      {"outside hours", QStringLiteral("door-0"), true, QStringLiteral("app.door.outside_hours")},
      {"unknown door", QStringLiteral("door-99"), false, QStringLiteral("app.door.failed")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every case, so that the closed hours of the third do not carry over into the fourth.
    server.setState({{"doors.outside_hours", c.outsideHours}});
    EXPECT_EQ(runTask(openDoor(api, c.door)).key, c.key);
  }

  // A slow camera: ticks while the request is out send nothing more.
  server.setState({{"doors.snapshot_delay_ms", 600}, {"doors.snapshots", 0}});
  DoorSnapshotPoller poller(api, QStringLiteral("door-0"));
  // A tick reports whether it sent a request. The next two run before the event loop can deliver
  // the answer, so they return false.
  EXPECT_TRUE(poller.tick());
  EXPECT_FALSE(poller.tick());
  EXPECT_FALSE(poller.tick());
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !poller.picture().isEmpty(); }, 5s));
  EXPECT_EQ(server.state().value("doors.snapshots").toInt(), 1);
  EXPECT_TRUE(poller.picture().endsWith("door-0"));
  // A failed snapshot keeps the last picture.
  server.addFault({{"path", "/api/v1/door-phones/door-0/snapshot"}, {"mode", "fail"}, {"status", 500}});
  EXPECT_TRUE(poller.tick());
  // Waits for the request to finish, not for a picture: the old one is still there, and that
  // condition would hold at once.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !poller.inFlight(); }, 5s));
  EXPECT_TRUE(poller.picture().endsWith("door-0"));
}

TEST_F(CallFeaturesServerTest, RecordingDownloadsCarryTheTokenOnlyToTheOwnServer) {
  // Makes the server hand out the given address as the recording's download link; calling it again
  // replaces the earlier one.
  const auto linkTo = [&](const QString& url) {
    server.setRoute({{"method", "POST"},
                     {"path", "/api/v1/recordings/rec-1/download-url"},
                     {"status", 200},
                     {"body", QJsonObject{{"expires_at", "2026-12-31T00:00:00Z"}, {"kind", "audio"}, {"url", url}}}});
  };
  server.setRoute({{"method", "GET"}, {"path", "/files/rec-1.wav"}, {"status", 200}, {"body_text", "RIFF-audio"}});
  struct Case {
    const char* name;
    QString url;
    bool token;
  };
  // The three addresses reach the same file on the same process, so the bytes are equal and only
  // the token differs. The last has another host name, localhost, which is enough to make it a
  // foreign origin.
  const Case cases[] = {
      {"relative to the server", QStringLiteral("/files/rec-1.wav"), true},
      {"the server's own origin", server.baseUrl() + "/files/rec-1.wav", true},
      {"another origin", QStringLiteral("http://localhost:%1/files/rec-1.wav").arg(server.port()), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    linkTo(c.url);
    // Keeps the download of the case before out of the count, so the one request inspected is this
    // case's.
    server.clearRequests();
    EXPECT_EQ(runTask(downloadRecordingBytes(api, QStringLiteral("rec-1"))), QByteArray("RIFF-audio"));
    const QJsonArray gets = requestsTo("GET", "/files/rec-1.wav");
    ASSERT_EQ(gets.size(), 1);
    const QJsonObject headers = gets[0]["headers"].toObject();
    const bool sent = headers.contains("authorization") || headers.contains("Authorization");
    EXPECT_EQ(sent, c.token) << QJsonDocument(headers).toJson().toStdString();
  }
  // Another host in the clear is refused.
  linkTo(QStringLiteral("http://media.example.test/rec-1.wav"));
  // The localhost link above is plain http too and is accepted, so it is the combination with a
  // host that is not local that throws.
  EXPECT_THROW(runTask(downloadRecordingBytes(api, QStringLiteral("rec-1"))), std::runtime_error);
}

TEST_F(CallFeaturesServerTest, TheCallerIdsOnOfferAreTheActiveOnesInTheServersOrder) {
  const QList<CallerIdOption> options = callerIdOptionsOf(runTask(fetchCallerIds(api)));
  ASSERT_EQ(options.size(), 2);
  EXPECT_EQ(options[0], (CallerIdOption{QStringLiteral("+4930111000"), QStringLiteral("Main line"), true}));
  EXPECT_EQ(options[1].number, QStringLiteral("+4930222000"));
  server.addFault({{"path", "/api/v1/me/caller-ids"}, {"mode", "fail"}, {"status", 500}});
  // A failed read is passed on to the caller here, unlike the door phones, where it becomes an
  // empty list.
  EXPECT_ANY_THROW(runTask(fetchCallerIds(api)));
}

TEST_F(CallFeaturesServerTest, TheBannerOffersTheFirstMovableCallOnAnotherDevice) {
  // Removes the calls seeded in SetUp. They are on dev-desk and come first, so one of them would
  // be offered instead.
  server.setState({{"calls.live", QJsonArray()}});
  const auto liveCall = [&](const char* sip, const char* id, QJsonObject extra) {
    QJsonObject body{{"sip_call_id", sip}, {"call_id", id}};
    for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
    server.control("POST", QStringLiteral("calls/live"), body);
  };
  liveCall("s1", "c-here", {{"device_id", "dev-me"}, {"device_name", "This computer"}});
  liveCall("s2", "c-nodevice", {});
  liveCall("s3", "c-fixed", {{"device_id", "dev-desk"}, {"movable", false}, {"not_movable", "queue call"}});
  liveCall("s4", "c-desk", {{"device_id", "dev-desk"}, {"device_name", "Desk phone"}, {"other_name", "Ana"}});
  const MyLiveCalls live = runTask(api->group<LiveCallsApi>().myLiveCalls());
  ASSERT_EQ(live.calls.size(), 4);
  // The first three are passed over: c-here is on this device, c-nodevice names no device and
  // c-fixed is not movable. That leaves c-desk.
  const std::optional<LiveCallOnDevice> offer = handoverOfferOf(live, QStringLiteral("dev-me"));
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->callId, QStringLiteral("c-desk"));
  EXPECT_EQ(offer->otherName, QStringLiteral("Ana"));
  // With no own device id no call can be recognised as being here, so the first one with a device
  // is offered.
  EXPECT_EQ(handoverOfferOf(live, std::nullopt)->callId, QStringLiteral("c-here"));
  EXPECT_EQ(moveTargets(live, QStringLiteral("dev-desk")),
            (QList<MyDevice>{MyDevice{QStringLiteral("dev-mobile"), QStringLiteral("Mobile")}}));
  // A device the answer lists twice is offered once (the sheet's rows are keyed by device).
  MyLiveCalls twice;
  const MyDevice desk{QStringLiteral("dev-desk"), QStringLiteral("Desk phone")};
  const MyDevice mobile{QStringLiteral("dev-mobile"), QStringLiteral("Mobile")};
  twice.devices = {desk, mobile, desk};
  // Each device keeps the place of its first appearance: desk, mobile, desk becomes desk, mobile.
  EXPECT_EQ(moveTargets(twice, std::nullopt), (QList<MyDevice>{desk, mobile}));
}
