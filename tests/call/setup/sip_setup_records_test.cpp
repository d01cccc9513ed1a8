// The SIP set-up's records without a server: the one error table, TURN expiry, decoding of the
// provisioning, the stored device's format, the text forms (no secret ever prints), building the
// account configuration and the instance id.
#include "app/call/public/sip_setup_service.h"
#include "app/core/http/auth_exception.h"
#include "app/core/support/random_uuid.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace tarn::call;
using tarn::auth::AuthException;
using tarn::platform::HttpException;
using tarn::platform::HttpFailureKind;
using tarn::platform::Response;
using tarn::test::runTask;
using tarn::types::AuthFailureKind;
using tarn::types::SecretText;
using Kind = SipSetupFailureKind;

namespace {

// The text-form test searches printed records for this value, so it must not occur inside any
// other fixture value, or the search would fail on harmless text.
constexpr const char* kSecret = "s3cr3t-password";
constexpr const char* kTurnSecret = "turn-credential-x";

// Builds the failure of a request that did get an answer, so the error table has only the status
// and the body to go by. A null QJsonValue stands for an answer without a body, and status 0 for
// one without a status.
HttpException replyFailure(int status, const QJsonValue& body) {
  Response response;
  response.statusCode = status;
  response.data = body;
  return HttpException(HttpFailureKind::badResponse, {}, response);
}

// The code is a QJsonValue rather than a string, so that a row can also send a number where text
// is expected.
QJsonObject codeBody(const QJsonValue& code) { return QJsonObject{{"code", code}, {"title", "Problem"}}; }

// One complete profile that decodes; the tests change their own copy of it. It has gaps on
// purpose: revoked_at is null, the first ICE server has no user name and the server has no UDP
// port. Its one device agrees with storedDevice() in id and SIP user name, which the check for a
// current stored device depends on.
QJsonObject profileJson() {
  return QJsonObject{
      {"aor", "sip:201@pbx.example"},
      {"devices", QJsonArray{QJsonObject{{"created_at", "2026-01-02T03:04:05Z"},
                                         {"has_credentials", true},
                                         {"id", "dev-1"},
                                         {"name", "TarnPhone/1.0 (Linux)"},
                                         {"revoked_at", QJsonValue::Null},
                                         {"sip_username", "201-1"},
                                         {"transport_policy", "wss"}}}},
      {"domain", "pbx.example"},
      {"extension_id", "ext-201"},
      {"extension_number", "201"},
      {"ice_servers", QJsonArray{QJsonObject{{"urls", QJsonArray{"stun:stun.example:3478"}}},
                                 QJsonObject{{"urls", QJsonArray{"turn:turn.example:3478"}},
                                             {"username", "1900000000:u1"},
                                             {"credential", kTurnSecret}}}},
      {"realm", "pbx.example"},
      {"server", QJsonObject{{"host", "pbx.example"}, {"tls_port", 5061}, {"wss_url", "wss://pbx.example/ws"}}}};
}

// The values are given by position, so a member added or moved in StoredSipDevice shifts them. The
// owner must equal the one ServiceFixture sets, otherwise the service does not accept the device
// as its own. The parts that may be missing are left empty here.
StoredSipDevice storedDevice() {
  return StoredSipDevice{"https://velk.example", "dev-1",      "201", "pbx.example", "201-1",
                         SecretText(kSecret),    std::nullopt, {},    false,         std::nullopt};
}

// Only the user name varies, because the TURN expiry is read from it.
IceServerConfig iceWithUser(const std::optional<QString>& user) {
  IceServerConfig c;
  c.urls = QStringList{QStringLiteral("turn:turn.example")};
  c.username = user;
  return c;
}

// Gives each test its own key store in memory and lets it build any number of services on it.
class ServiceFixture : public ::testing::Test {
 protected:
  // Each call makes a new service over the same store, so a test can check that a second service
  // finds what the first one wrote. The account id a1 is the part that appears in the stored keys
  // as velk.acct.a1.
  SipSetupService service(std::optional<QUrl> overrideUrl = std::nullopt) {
    SipSetupService::Parts parts;
    parts.store = tarn::core::AccountStore::forAccount(&store, QStringLiteral("a1"));
    parts.owner = QStringLiteral("https://velk.example");
    parts.overrides.webSocketUrl = overrideUrl;
    // Counts the ids asked for, which shows whether an id was made or read back. The lambda holds
    // the fixture's pointer, so a service must not outlive the fixture.
    parts.newId = [this] {
      ++idsMade;
      return tarn::core::randomUuid();
    };
    parts.appVersion = QStringLiteral("1.2.3");
    return SipSetupService(std::move(parts));
  }

  // Must stay declared before the store, since members are initialised in the order of their
  // declaration and the store is built from this pointer.
  std::shared_ptr<tarn::core::MemoryKeyStore> keys = std::make_shared<tarn::core::MemoryKeyStore>();
  tarn::core::SecureStore store{keys};
  int idsMade = 0;
};

}  // namespace

// Each row checks both the kind and the code kept with it. A sign-in failure as the cause is
// mapped by its own kind; otherwise a known code in the body goes before the status. So a 401 with
// VELK-SIP-NO-EXTENSION is noExtension, while a 401 with VELK-UNAUTHORIZED is sessionEnded.
TEST(SipSetupErrorTable, EveryRowOfTheTable) {
  struct Row {
    const char* name;
    HttpException failure;
    Kind kind;
    std::optional<QString> code;
  };
  // The outer kind is other and there is no response, so the mapping can reach the expected result
  // only by looking into the cause.
  const auto withAuthCause = [](AuthFailureKind kind) {
    return HttpException(HttpFailureKind::other, {}, std::nullopt, {}, std::make_exception_ptr(AuthException(kind)));
  };
  // Among the rows without a deciding code, 500 and 503 count as unreachable, but 499, 403 and a
  // status of 0 as server. A code that does not decide the kind is still kept, as with
  // VELK-MAINTENANCE; a code that is not text is dropped.
  const Row rows[] = {
      {"sign-in unreachable", withAuthCause(AuthFailureKind::unreachable), Kind::unreachable, std::nullopt},
      {"sign-in server", withAuthCause(AuthFailureKind::server), Kind::unreachable, std::nullopt},
      {"sign-in refused", withAuthCause(AuthFailureKind::sessionEnded), Kind::sessionEnded, std::nullopt},
      {"sign-in revoked", withAuthCause(AuthFailureKind::deviceRevoked), Kind::sessionEnded, std::nullopt},
      {"no response", HttpException(HttpFailureKind::connectionError, {}), Kind::unreachable, std::nullopt},
      {"time-out", HttpException(HttpFailureKind::receiveTimeout, {}), Kind::unreachable, std::nullopt},
      {"no extension", replyFailure(404, codeBody("VELK-SIP-NO-EXTENSION")), Kind::noExtension,
       "VELK-SIP-NO-EXTENSION"},
      {"the code before the status", replyFailure(401, codeBody("VELK-SIP-NO-EXTENSION")), Kind::noExtension,
       "VELK-SIP-NO-EXTENSION"},
      {"device limit", replyFailure(409, codeBody("VELK-DEVICE-LIMIT")), Kind::deviceLimit, "VELK-DEVICE-LIMIT"},
      {"401", replyFailure(401, codeBody("VELK-UNAUTHORIZED")), Kind::sessionEnded, "VELK-UNAUTHORIZED"},
      {"403 without body", replyFailure(403, QJsonValue()), Kind::server, std::nullopt},
      {"404 with a code", replyFailure(404, codeBody("VELK-NOT-FOUND")), Kind::server, "VELK-NOT-FOUND"},
      {"a numeric code is no code", replyFailure(503, codeBody(17)), Kind::unreachable, std::nullopt},
      {"text body", replyFailure(500, QJsonValue("oops")), Kind::unreachable, std::nullopt},
      {"503 keeps its code", replyFailure(503, codeBody("VELK-MAINTENANCE")), Kind::unreachable, "VELK-MAINTENANCE"},
      {"499", replyFailure(499, QJsonValue()), Kind::server, std::nullopt},
      {"no status", replyFailure(0, QJsonValue()), Kind::server, std::nullopt},
  };
  for (const Row& row : rows) {
    const SipSetupFailure f = toSipSetupFailure(row.failure);
    EXPECT_EQ(f.kind, row.kind) << row.name;
    EXPECT_EQ(f.code, row.code) << row.name;
  }
}

TEST(SipSetupErrorTable, RunWithErrorTableMapsOnlyHttpFailures) {
  // The exception is captured by value because the parameter is gone once this function has
  // returned, while the task may still need it.
  const auto failing = [](std::exception_ptr e) {
    return runWithErrorTable<int>([e]() -> QCoro::Task<int> {
      std::rethrow_exception(e);
      // Not reached, but without a co_return the lambda would be no coroutine, and the exception
      // would leave the call itself instead of passing through the task.
      co_return 0;
    });
  };
  try {
    runTask(failing(std::make_exception_ptr(replyFailure(409, codeBody("VELK-DEVICE-LIMIT")))));
    FAIL() << "no failure";
  } catch (const SipSetupFailure& f) {
    EXPECT_EQ(f, SipSetupFailure(Kind::deviceLimit, QStringLiteral("VELK-DEVICE-LIMIT")));
  }
  // A DecodeError is no HTTP failure and must come out with its own type, not as a
  // SipSetupFailure.
  EXPECT_THROW(runTask(failing(std::make_exception_ptr(tarn::core::DecodeError("bad")))), tarn::core::DecodeError);
  EXPECT_EQ(runTask(runWithErrorTable<int>([]() -> QCoro::Task<int> { co_return 7; })), 7);
}

// The code tells, not the kind: the first three failures are all of kind server, yet only two mean
// that the device is gone. A failure without a code does not.
TEST(SipSetupErrorTable, DeviceGoneCodes) {
  EXPECT_TRUE(isDeviceGoneError(SipSetupFailure(Kind::server, QStringLiteral("VELK-DEVICE-REVOKED"))));
  EXPECT_TRUE(isDeviceGoneError(SipSetupFailure(Kind::server, QStringLiteral("VELK-NOT-FOUND"))));
  EXPECT_FALSE(isDeviceGoneError(SipSetupFailure(Kind::server, QStringLiteral("VELK-DEVICE-LIMIT"))));
  EXPECT_FALSE(isDeviceGoneError(SipSetupFailure(Kind::unreachable)));
}

// The expiry is the number in front of the colon in the user name, in seconds since the epoch, so
// 1700000000 becomes 1,700,000,000,000 ms.
TEST(TurnExpiry, EarliestOfTheDigitPrefixes) {
  EXPECT_EQ(earliestTurnExpiry({iceWithUser(QStringLiteral("1700000000:alice"))}),
            QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
  // Nine and twelve digits are both accepted, and a server without a user name is skipped. The
  // earliest time wins wherever it stands in the list: here 123456789, the third entry.
  EXPECT_EQ(
      earliestTurnExpiry({iceWithUser(QStringLiteral("1700000000:a")), iceWithUser(std::nullopt),
                          iceWithUser(QStringLiteral("123456789:b")), iceWithUser(QStringLiteral("999999999999:c"))}),
      QDateTime::fromMSecsSinceEpoch(123'456'789'000, Qt::UTC));
  // Each name breaks one rule: eight digits are too few, thirteen too many, the digits must start
  // the name, and a colon must follow them directly. Such a name gives no expiry instead of an
  // error.
  for (const char* name :
       {"12345678:eight", "1234567890123:thirteen", "x1700000000:late", "1700000000", "", "1700000000-a"})
    EXPECT_FALSE(earliestTurnExpiry({iceWithUser(QString::fromLatin1(name))})) << name;
  EXPECT_FALSE(earliestTurnExpiry({iceWithUser(std::nullopt)}));
  EXPECT_FALSE(earliestTurnExpiry({}));
}

// Soon means that less than 30 s are left: at exactly 30000 ms it is still false, at 29900 ms it
// is true. Credentials that have already expired count as well.
TEST(ProvisioningRecords, TurnCredentialsExpireSoonWithinThirtySeconds) {
  // The same instant as in the user name below; the two must be changed together.
  const QDateTime expiry = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
  const QList<IceServerConfig> servers{iceWithUser(std::nullopt), iceWithUser(QStringLiteral("1700000000:alice"))};
  const struct {
    qint64 msBefore;  // now = expiry - msBefore
    bool soon;
  } cases[] = {{30000, false}, {29900, true}, {0, true}, {-5000, true}, {600000, false}};
  // A negative msBefore puts the current time after the expiry, so -5000 asks 5 s too late.
  for (const auto& k : cases) EXPECT_EQ(turnExpiringSoon(servers, expiry.addMSecs(-k.msBefore)), k.soon) << k.msBefore;
  // Without a known expiry nothing is about to expire, whatever the current time is.
  EXPECT_FALSE(turnExpiringSoon({iceWithUser(std::nullopt)}, expiry));
  EXPECT_FALSE(turnExpiringSoon({}, expiry));
}

TEST(ProvisioningRecords, ProfileDecodesAndWritesItsKeys) {
  const SipProfile p = SipProfile::fromJson(profileJson());
  EXPECT_EQ(p.extensionNumber, "201");
  ASSERT_EQ(p.devices.size(), 1);
  EXPECT_EQ(p.devices[0].createdAt, QDateTime::fromString("2026-01-02T03:04:05Z", Qt::ISODate));
  // A JSON null reads as no value, the same as a missing key.
  EXPECT_FALSE(p.devices[0].revokedAt);
  EXPECT_EQ(p.server.tlsPort, 5061);
  // A port that is not sent stays empty rather than becoming 0.
  EXPECT_FALSE(p.server.udpPort);
  ASSERT_EQ(p.iceServers.size(), 2);
  EXPECT_EQ(p.iceServers[1].credential, SecretText(kTurnSecret));

  const QJsonObject written = p.toJson();
  // QJsonObject returns its keys sorted, so the expected lists are alphabetical and say nothing
  // about the order of writing.
  EXPECT_EQ(written.keys(), (QStringList{"aor", "devices", "domain", "extension_id", "extension_number", "ice_servers",
                                         "realm", "server"}));
  // Optional values that are none are left out.
  const QJsonObject device = written["devices"].toArray()[0].toObject();
  EXPECT_EQ(device.keys(),
            (QStringList{"created_at", "has_credentials", "id", "name", "sip_username", "transport_policy"}));
  EXPECT_EQ(written["server"].toObject().keys(), (QStringList{"host", "tls_port", "wss_url"}));
  EXPECT_EQ(written["ice_servers"].toArray()[0].toObject().keys(), QStringList{"urls"});
  // Unlike the text form, the JSON form holds the credential in plain text, because it has to be
  // read back.
  EXPECT_EQ(written["ice_servers"].toArray()[1].toObject()["credential"].toString(), QLatin1String(kTurnSecret));
  EXPECT_EQ(SipProfile::fromJson(written), p);
}

// A missing optional value is accepted, but a missing required key or a value of the wrong type
// rejects the whole profile.
TEST(ProvisioningRecords, DecodingFailures) {
  QJsonObject noWss = profileJson();
  noWss["server"] = QJsonObject{{"host", "pbx.example"}};
  EXPECT_FALSE(SipProfile::fromJson(noWss).server.wssUrl);

  // This helper and the next start from a fresh valid profile and change one key, so a DecodeError
  // can come only from that change.
  const auto without = [](const char* key) {
    QJsonObject o = profileJson();
    o.remove(QLatin1String(key));
    return o;
  };
  const auto with = [](const char* key, const QJsonValue& v) {
    QJsonObject o = profileJson();
    o[QLatin1String(key)] = v;
    return o;
  };
  QJsonObject badDevice = profileJson();
  // toArray() and toObject() return copies, so the changed device has to be put back into the
  // profile as a new array.
  QJsonObject d = badDevice["devices"].toArray()[0].toObject();
  d["has_credentials"] = "yes";
  badDevice["devices"] = QJsonArray{d};
  QJsonObject badDate = profileJson();
  d = badDate["devices"].toArray()[0].toObject();
  d["created_at"] = "yesterday";
  badDate["devices"] = QJsonArray{d};
  QJsonObject badPort = profileJson();
  // The missing wss_url is allowed, as shown above, so the port given as text is what must fail.
  // It is not converted to a number.
  badPort["server"] = QJsonObject{{"host", "h"}, {"tcp_port", "5060"}};
  const QJsonObject bad[] = {without("devices"),
                             without("server"),
                             without("aor"),
                             with("devices", QJsonArray{1}),
                             with("ice_servers", QJsonArray{QJsonObject{{"urls", "stun:x"}}}),
                             with("realm", 3),
                             badDevice,
                             badDate,
                             badPort};
  for (const QJsonObject& o : bad) EXPECT_THROW(SipProfile::fromJson(o), tarn::core::DecodeError);
}

TEST(ProvisioningRecords, TextFormsNeverHoldASecret) {
  const SipProfile profile = SipProfile::fromJson(profileJson());
  DeviceCredentials credentials;
  credentials.password = SecretText(kSecret);
  credentials.settings.deviceId = QStringLiteral("dev-1");
  credentials.settings.iceServers = profile.iceServers;

  SipAccountConfig config;
  config.wsUri = QUrl(QStringLiteral("wss://pbx.example/ws"));
  config.user = QStringLiteral("201");
  config.domain = QStringLiteral("pbx.example");
  config.authUser = QStringLiteral("201-1");
  config.password = SecretText(kSecret);
  // The converted servers hold the credential as a plain string instead of a SecretText, so their
  // own text form has to leave it out.
  config.iceServers = toIceServerConfigs(profile.iceServers);

  StoredSipDevice device = storedDevice();
  device.iceServers = profile.iceServers;

  EXPECT_EQ(config.toString(), "SipAccountConfig(201@pbx.example via wss://pbx.example/ws, <redacted>)");
  EXPECT_EQ(device.toString(), "StoredSipDevice(dev-1, <redacted>)");
  EXPECT_EQ(credentials.toString(), "DeviceCredentials(dev-1, <redacted>)");
  EXPECT_EQ(profile.iceServers[1].toString(), "ProvisionedIceServer(turn:turn.example:3478)");
  EXPECT_EQ(config.iceServers[1].toString(), "IceServerConfig(turn:turn.example:3478)");
  EXPECT_EQ(SipSetupFailure(Kind::deviceLimit, QStringLiteral("VELK-DEVICE-LIMIT")).toString(),
            "SipSetupFailure(deviceLimit, VELK-DEVICE-LIMIT)");
  EXPECT_EQ(SipSetupFailure(Kind::unreachable).toString(), "SipSetupFailure(unreachable, null)");
  // what() must give the same text as toString(), with null for a missing code.
  EXPECT_STREQ(SipSetupFailure(Kind::noWebSocket).what(), "SipSetupFailure(noWebSocket, null)");
  EXPECT_EQ(profile.server.toString(),
            "SipServerInfo(host: pbx.example, tls_port: 5061, wss_url: wss://pbx.example/ws)");
  // The whole profile is searched too, since its exact text is not compared above and it contains
  // the ICE servers.
  for (const QString& text : {config.toString(), device.toString(), credentials.toString(), profile.toString(),
                              profile.iceServers[1].toString(), config.iceServers[1].toString()}) {
    EXPECT_FALSE(text.contains(QLatin1String(kSecret))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String(kTurnSecret))) << text.toStdString();
    // The TURN user name must stay out of the text as well; its leading number is enough to find
    // it.
    EXPECT_FALSE(text.contains(QLatin1String("1900000000"))) << text.toStdString();
  }
}

// The password and the nested ICE servers count in the comparison although the text forms hide
// them. Equal values must also have equal hashes, or lookups in hashed containers would miss them.
TEST(ProvisioningRecords, ValueEquality) {
  StoredSipDevice a = storedDevice(), b = storedDevice();
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  b.password = SecretText(QStringLiteral("other"));
  EXPECT_NE(a, b);
  SipAccountConfig c1, c2;
  c1.iceServers = {iceWithUser(QStringLiteral("1:x"))};
  c2.iceServers = {iceWithUser(QStringLiteral("1:x"))};
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(qHash(c1), qHash(c2));
  c2.iceServers[0].credential = QStringLiteral("c");
  EXPECT_NE(c1, c2);
}

// The text itself is compared, so the order of the keys is part of the format; a QJsonObject would
// sort them. The first text also shows that an empty URL, ICE list and test code and a false
// deviceOnly are not written.
TEST(StoredDeviceFormat, WritesTheKeysInTheirOrder) {
  StoredSipDevice d = storedDevice();
  EXPECT_EQ(d.toJsonText(),
            QStringLiteral("{\"s\":\"https://velk.example\",\"d\":\"dev-1\",\"e\":\"201\",\"h\":\"pbx.example\","
                           "\"u\":\"201-1\",\"p\":\"%1\"}")
                .arg(QLatin1String(kSecret)));
  d.wssUrl = QStringLiteral("wss://w.example/ws");
  ProvisionedIceServer ice;
  ice.urls = QStringList{QStringLiteral("turn:t")};
  ice.credential = SecretText(QStringLiteral("c1"));
  d.iceServers = {ice};
  d.deviceOnly = true;
  d.testCallCode = QStringLiteral("*43");
  const QString text = d.toJsonText();
  EXPECT_TRUE(
      text.endsWith(QStringLiteral(",\"w\":\"wss://w.example/ws\",\"i\":[{\"c\":\"c1\",\"u\":[\"turn:t\"]}],"
                                   "\"o\":true,\"t\":\"*43\"}")))
      << text.toStdString();
  // The ICE server without a user name was written without a key for it and must still read back
  // as equal.
  EXPECT_EQ(StoredSipDevice::fromJsonText(text), d);
}

// The six required keys decide whether there is a device at all; a bad optional value costs only
// that value.
TEST(StoredDeviceFormat, ReadingRules) {
  const QString good = storedDevice().toJsonText();
  // Writing through QJsonDocument sorts the keys and indents the text, so these cases also show
  // that reading does not depend on the order or spacing that toJsonText() uses.
  const auto edited = [&good](const std::function<void(QJsonObject&)>& change) {
    QJsonObject o = QJsonDocument::fromJson(good.toUtf8()).object();
    change(o);
    return QString::fromUtf8(QJsonDocument(o).toJson());
  };
  // An empty text, a missing key and a number each make the whole device unreadable, which gives
  // no value and no exception.
  for (const char* key : {"s", "d", "e", "h", "u", "p"}) {
    EXPECT_FALSE(StoredSipDevice::fromJsonText(edited([key](QJsonObject& o) { o[QLatin1String(key)] = ""; }))) << key;
    EXPECT_FALSE(StoredSipDevice::fromJsonText(edited([key](QJsonObject& o) { o.remove(QLatin1String(key)); }))) << key;
    EXPECT_FALSE(StoredSipDevice::fromJsonText(edited([key](QJsonObject& o) { o[QLatin1String(key)] = 5; }))) << key;
  }
  EXPECT_FALSE(StoredSipDevice::fromJsonText(QStringLiteral("not json")));
  EXPECT_FALSE(StoredSipDevice::fromJsonText(QStringLiteral("[1]")));
  EXPECT_FALSE(StoredSipDevice::fromJsonText(std::nullopt));

  // Optional keys of the wrong type fall back to empty or false. The text "true" does not count as
  // true, and an empty test code counts as none.
  const auto odd = StoredSipDevice::fromJsonText(edited([](QJsonObject& o) {
    o["i"] = 5;
    o["t"] = "";
    o["w"] = 7;
    o["o"] = "true";
  }));
  ASSERT_TRUE(odd);
  EXPECT_TRUE(odd->iceServers.isEmpty());
  EXPECT_FALSE(odd->testCallCode);
  EXPECT_FALSE(odd->wssUrl);
  EXPECT_FALSE(odd->deviceOnly);

  // Bad entries are dropped one by one: the number 3 and the server whose u is no list go, the
  // third stays. Within it the 4 is left out of the URLs and the numeric user name is ignored.
  const auto mixed = StoredSipDevice::fromJsonText(edited([](QJsonObject& o) {
    o["i"] = QJsonArray{3, QJsonObject{{"u", "stun:x"}},
                        QJsonObject{{"u", QJsonArray{"stun:a", 4, "turn:b"}}, {"n", 1}, {"c", "k"}}};
  }));
  ASSERT_TRUE(mixed);
  ASSERT_EQ(mixed->iceServers.size(), 1);
  EXPECT_EQ(mixed->iceServers[0].urls, (QStringList{"stun:a", "turn:b"}));
  EXPECT_FALSE(mixed->iceServers[0].username);
  EXPECT_EQ(mixed->iceServers[0].credential, SecretText(QStringLiteral("k")));
}

TEST(StoredDeviceCurrent, EachConditionCounts) {
  const SipProfile profile = SipProfile::fromJson(profileJson());
  // The unchanged pair must pass first; only then does a false result below prove that the row's
  // change caused it.
  EXPECT_TRUE(isStoredDeviceCurrent(profile, storedDevice()));
  struct Row {
    const char* name;
    std::function<void(SipProfile&, StoredSipDevice&)> change;
  };
  const Row rows[] = {
      {"revoked", [](SipProfile& p, StoredSipDevice&) { p.devices[0].revokedAt = QDateTime::currentDateTimeUtc(); }},
      {"no credentials", [](SipProfile& p, StoredSipDevice&) { p.devices[0].hasCredentials = false; }},
      {"other user name", [](SipProfile&, StoredSipDevice& d) { d.sipUsername = QStringLiteral("201-9"); }},
      {"not listed", [](SipProfile& p, StoredSipDevice&) { p.devices.clear(); }},
      {"the first with the id decides",
       [](SipProfile& p, StoredSipDevice&) {
         // The copy must be taken before the flag is cleared. The list then holds dev-1 without
         // credentials followed by dev-1 with them, and the answer must still be no, as the search
         // stops at the first match.
         SipProfileDevice good = p.devices[0];
         p.devices[0].hasCredentials = false;
         p.devices.append(good);
       }},
  };
  for (const Row& row : rows) {
    // Fresh copies for each row keep one change from leaking into the next.
    SipProfile p = profile;
    StoredSipDevice d = storedDevice();
    row.change(p, d);
    EXPECT_FALSE(isStoredDeviceCurrent(p, d)) << row.name;
  }
}

TEST_F(ServiceFixture, BuildAccountConfigWantsAWssUrlUnlessOverridden) {
  const QList<ProvisionedIceServer> ice = SipProfile::fromJson(profileJson()).iceServers;
  const SipAccountConfig config =
      service().buildAccountConfig(storedDevice(), QStringLiteral("wss://pbx.example/ws"), ice, "id-1");
  EXPECT_EQ(config.wsUri, QUrl("wss://pbx.example/ws"));
  EXPECT_EQ(config.domain, "pbx.example");
  EXPECT_EQ(config.user, "201");
  EXPECT_EQ(config.authUser, "201-1");
  EXPECT_EQ(config.password, SecretText(kSecret));
  EXPECT_EQ(config.instanceId, "id-1");
  EXPECT_EQ(config.expires, 600);
  EXPECT_EQ(config.userAgentText, "RadaRor velk-desktop/1.2.3");
  EXPECT_FALSE(config.trustedCertificate);
  ASSERT_EQ(config.iceServers.size(), 2);
  EXPECT_EQ(config.iceServers[1].username, "1900000000:u1");
  EXPECT_EQ(config.iceServers[1].credential, QString::fromLatin1(kTurnSecret));

  for (const std::optional<QString>& url :
       {std::optional<QString>(), std::optional<QString>("ws://pbx.example/ws"),
        std::optional<QString>("https://pbx.example/ws"), std::optional<QString>(""), std::optional<QString>("wss://"),
        std::optional<QString>("not a url at all")}) {
    try {
      service().buildAccountConfig(storedDevice(), url, ice, "id-1");
      // ADD_FAILURE lets the loop go on, so one wrongly accepted URL does not hide the others.
      ADD_FAILURE() << "built with " << url.value_or("none").toStdString();
    } catch (const SipSetupFailure& f) {
      EXPECT_EQ(f, SipSetupFailure(Kind::noWebSocket));
    }
  }
  // The override is taken with any scheme, also without a provisioned URL.
  const QUrl local(QStringLiteral("ws://127.0.0.1:8088/ws"));
  EXPECT_EQ(service(local).buildAccountConfig(storedDevice(), std::nullopt, ice, "id-1").wsUri, local);
  EXPECT_EQ(
      service(local).buildAccountConfig(storedDevice(), QStringLiteral("wss://pbx.example/ws"), ice, "id-1").wsUri,
      local);
  // An empty version is replaced by 0.0.0, so the product text keeps its form.
  EXPECT_EQ(sipUserAgentText(QString()), "RadaRor velk-desktop/0.0.0");
}

TEST_F(ServiceFixture, InstanceIdIsAUuidStoredOnce) {
  const QString first = runTask(service().instanceId());
  // The pattern asks for a random UUID in lower case: version digit 4, and 8, 9, a or b at the
  // start of the fourth group.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(first)
                  .hasMatch())
      << first.toStdString();
  EXPECT_EQ(runTask(store.read(QStringLiteral("velk.acct.a1.sip_instance"))), first);
  // A second service reads the stored id, so the count of ids made stays at 1.
  EXPECT_EQ(runTask(service().instanceId()), first);
  EXPECT_EQ(idsMade, 1);

  // An empty stored value counts as none: a new id is made and written over it.
  runTask(store.write(QStringLiteral("velk.acct.a1.sip_instance"), QString()));
  const QString second = runTask(service().instanceId());
  EXPECT_NE(second, first);
  EXPECT_EQ(idsMade, 2);
  EXPECT_EQ(runTask(store.read(QStringLiteral("velk.acct.a1.sip_instance"))), second);
}

TEST_F(ServiceFixture, StoredDeviceOfTheOwnerOnly) {
  runTask(saveSipDevice(service().parts().store, storedDevice()));
  EXPECT_EQ(runTask(store.read(QStringLiteral("velk.acct.a1.sip_device"))), storedDevice().toJsonText());
  EXPECT_EQ(runTask(service().storedDevice()), storedDevice());
  // The URL has to be in the stored device, because this service has no override and building the
  // configuration fails without one.
  const SipAccountConfig fromStore = [&] {
    StoredSipDevice d = storedDevice();
    d.wssUrl = QStringLiteral("wss://stored.example/ws");
    runTask(saveSipDevice(service().parts().store, d));
    return runTask(service().fromStoredDevice());
  }();
  EXPECT_EQ(fromStore.wsUri, QUrl("wss://stored.example/ws"));

  // This overwrites the device under the same key. It is complete and readable; only the owner
  // differs, and that alone must hide it.
  StoredSipDevice foreign = storedDevice();
  foreign.owner = QStringLiteral("https://elsewhere.example");
  runTask(saveSipDevice(service().parts().store, foreign));
  EXPECT_FALSE(runTask(service().storedDevice()));
  // A device of another owner is reported as stale, and building from it fails with
  // credentialsInvalid rather than using its password.
  EXPECT_EQ(runTask(service().deviceStanding()), DeviceStanding::stale);
  try {
    runTask(service().fromStoredDevice());
    FAIL() << "no failure";
  } catch (const SipSetupFailure& f) {
    EXPECT_EQ(f.kind, Kind::credentialsInvalid);
  }
  try {
    runTask(service().fetchCredentials());
    FAIL() << "no failure";
  } catch (const SipSetupFailure& f) {
    // The failure is compared as a whole, so it must carry no code either.
    EXPECT_EQ(f, SipSetupFailure(Kind::server));
  }
}
