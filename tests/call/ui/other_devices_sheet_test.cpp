// The sheet of the user's calls on their other devices: the reply's reduction and the rows'
// rules as tables, then the sheet against the stand-in server (load, a failed load and its retry,
// taking a call here by pulling it to this device, a refused pull, and an answer that arrives
// after the sheet closed).
#include "app/call/public/other_devices_calls.h"
#include "app/call/public/stored_sip_device.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/other_devices_sheet_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/http/http_types.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace tarn;
using namespace tarn::call;
using namespace tarn::call::ui;
using test::waitUntil;

namespace {

// The four optional texts share one type, so swapped arguments would still compile; their order is
// device id, device name, party name, party number. Direction and state are fixed because the
// reduced calls do not carry them.
LiveCallOnDevice live(const char* callId, std::optional<QString> device, std::optional<QString> deviceName,
                      std::optional<QString> name, std::optional<QString> number, bool movable) {
  LiveCallOnDevice c;
  c.callId = QString::fromLatin1(callId);
  c.deviceId = std::move(device);
  c.deviceName = std::move(deviceName);
  c.otherName = std::move(name);
  c.otherNumber = std::move(number);
  c.movable = movable;
  c.direction = QStringLiteral("inbound");
  c.state = QStringLiteral("answered");
  return c;
}

TEST(OtherDevicesCalls, TheReplyKeepsWhatTheScreensShowInReplyOrder) {
  MyLiveCalls reply;
  reply.calls = {live("c1", QStringLiteral("d1"), std::nullopt, QStringLiteral("Ana"), std::nullopt, true),
                 live("c2", std::nullopt, QStringLiteral("Desk"), std::nullopt, QStringLiteral("100"), false)};
  reply.devices = {MyDevice{QStringLiteral("d1"), QStringLiteral("Mobile")}};
  // The reduction does not look up names: c1 stays without a device name although the devices list
  // calls d1 "Mobile". That lookup belongs to otherDevicesSheetRows, so both lists have to be
  // passed on.
  const OtherDevicesCalls got = toOtherDevicesCalls(reply);
  const OtherDevicesCalls want{
      {OtherDeviceCall{QStringLiteral("d1"), std::nullopt, QStringLiteral("Ana"), std::nullopt, true, "c1"},
       OtherDeviceCall{std::nullopt, QStringLiteral("Desk"), std::nullopt, QStringLiteral("100"), false, "c2"}},
      {MyDevice{QStringLiteral("d1"), QStringLiteral("Mobile")}}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(toOtherDevicesCalls(MyLiveCalls{}), OtherDevicesCalls{});
}

TEST(OtherDevicesCalls, AFailedRequestCarriesTheBodysTextCodeOnly) {
  // Only a text under "code" in an object body counts. A number, a missing key or a body of
  // another shape gives no code and must not throw.
  struct Case {
    const char* name;
    QJsonValue body;
    std::optional<QString> code;
  };
  const std::vector<Case> cases = {
      {"text code", QJsonObject{{"code", "VELK-PULL-DEVICE-UNAVAILABLE"}},
       QStringLiteral("VELK-PULL-DEVICE-UNAVAILABLE")},
      {"number code", QJsonObject{{"code", 7}}, std::nullopt},
      {"no code", QJsonObject{{"message", "x"}}, std::nullopt},
      {"array body", QJsonArray{"VELK-X"}, std::nullopt},
  };
  for (const Case& c : cases) {
    platform::Response response;
    response.statusCode = 409;
    response.data = c.body;
    const platform::HttpException e(platform::HttpFailureKind::badResponse, {}, response);
    EXPECT_EQ(CallDevicesError::from(e).code(), c.code) << c.name;
  }
  // Without any response, as when the connection fails, there is no body to look into, and the
  // error simply has no code.
  const platform::HttpException noReply(platform::HttpFailureKind::connectionError, {});
  EXPECT_EQ(CallDevicesError::from(noReply).code(), std::nullopt);
}

TEST(OtherDevicesSheet, RowsLeaveThisDeviceOutNameTheDeviceAndTheParty) {
  // The calls cover the naming rules: d1 has no name of its own and gets "Mobile" from the devices
  // list, d9 has only blanks and is not in that list, and " Ana " is trimmed. Where the party has
  // no name, its number is used.
  OtherDevicesCalls calls;
  calls.calls = {
      OtherDeviceCall{QStringLiteral("here"), QStringLiteral("This PC"), QStringLiteral("Me"), {}, true, "c0"},
      OtherDeviceCall{QStringLiteral("d1"), std::nullopt, QStringLiteral(" Ana "), QStringLiteral("100"), true, "c1"},
      OtherDeviceCall{QStringLiteral("d9"), QStringLiteral("  "), std::nullopt, QStringLiteral("200"), false, "c2"},
      OtherDeviceCall{std::nullopt, QStringLiteral("Desk"), std::nullopt, std::nullopt, true, ""},
  };
  calls.devices = {MyDevice{QStringLiteral("d1"), QStringLiteral("Mobile")}};
  struct Case {
    const char* name;
    std::optional<QString> own;
    QList<OtherDevicesSheetRow> rows;
  };
  // The first member is the call's position in the full list, not the row's, so Ana keeps 1 even
  // when she is the first row. The third is true where no device name was found. The last two are
  // movable and takeable: a movable call is still not takeable without a call id or while the own
  // device is unknown.
  const OtherDevicesSheetRow ana{1, "Mobile", false, "Ana", true, true};
  const OtherDevicesSheetRow fixed{2, "", true, "200", false, false};
  const OtherDevicesSheetRow noId{3, "Desk", false, "", true, false};  // without a call id nothing to pull
  const OtherDevicesSheetRow mine{0, "This PC", false, "Me", true, true};
  const std::vector<Case> cases = {
      {"own device known", QStringLiteral("here"), {ana, fixed, noId}},
      {"own device unknown: shown, not takeable",
       std::nullopt,
       {OtherDevicesSheetRow{0, "This PC", false, "Me", true, false},
        OtherDevicesSheetRow{1, "Mobile", false, "Ana", true, false}, fixed, noId}},
      {"own device elsewhere", QStringLiteral("other"), {mine, ana, fixed, noId}},
  };
  for (const Case& c : cases) EXPECT_EQ(otherDevicesSheetRows(calls, c.own), c.rows) << c.name;
}

// Only the code for an unavailable device has its own note; another code, or none, gives the
// general failure. The last line shows that a true second argument means failure even without an
// error.
TEST(OtherDevicesSheet, TheNoteOfAPullHere) {
  EXPECT_EQ(takeOverNoteKey(std::nullopt, false), "app.handover.others_ringing_here");
  EXPECT_EQ(takeOverNoteKey(CallDevicesError(QStringLiteral("VELK-PULL-DEVICE-UNAVAILABLE")), false),
            "app.handover.others_here_unavailable");
  EXPECT_EQ(takeOverNoteKey(CallDevicesError(QStringLiteral("VELK-CALL-NOT-FOUND")), false), "app.handover.failed");
  EXPECT_EQ(takeOverNoteKey(CallDevicesError(), false), "app.handover.failed");
  EXPECT_EQ(takeOverNoteKey(std::nullopt, true), "app.handover.failed");
}

class OtherDevicesSheetServer : public ::testing::Test {
 protected:
  void SetUp() override {
    installAppText([](const QString& key, const QVariantMap&) { return key; });
    s.signIn();
    sheet.setContainer(s.container.get());
    // The sheet needs a stored device to know which calls are already here and where to pull to.
    // Without it the call on dev-here would be listed and no row could be taken, as in the table
    // above. So it is saved before a test opens the sheet.
    StoredSipDevice here;
    here.owner = QStringLiteral("u-demo");
    here.deviceId = QStringLiteral("dev-here");
    // Complete enough to be read back; the line itself is never registered here.
    here.extensionNumber = QStringLiteral("100");
    here.domain = QStringLiteral("tarn.test");
    here.sipUsername = QStringLiteral("100-here");
    here.password = tarn::types::SecretText(QStringLiteral("unused"));
    test::runTask(saveSipDevice(s.container->read(core::accountStoreProvider), here));
    // The call on this device is added last, so for the two others the position in the list and
    // the row number are the same.
    addLive("x-1", "srv-1", "dev-desk", "Desk phone", "Ana", true);
    addLive("x-2", "srv-2", "dev-mobile", "", "", false);
    addLive("x-3", "srv-3", "dev-here", "This PC", "Me", true);
  }
  // Runs even when an ASSERT ends a test early, so the shared text function does not leak into the
  // next test.
  void TearDown() override { installAppText({}); }
  void addLive(const char* sip, const char* id, const char* device, const char* deviceName, const char* name,
               bool movable) {
    QJsonObject c{{"sip_call_id", sip},
                  {"call_id", id},
                  {"device_id", device},
                  {"movable", movable},
                  {"other_number", "+4930123"}};
    // An empty argument leaves the key out instead of sending an empty text. That is how srv-2
    // arrives without a device name and has to take "Mobile" from the devices list.
    if (*deviceName) c.insert("device_name", deviceName);
    if (*name) c.insert("other_name", name);
    s.server.control("POST", QStringLiteral("calls/live"), c);
  }
  QList<OtherDevicesSheetRow> rows() { return sheet.rows(); }
  QJsonArray pulls() {
    return s.server.control("GET", QStringLiteral("state")).toObject().value("calls.pulls").toArray();
  }

  // Declared before the sheet on purpose: members are destroyed in reverse order, so the sheet
  // goes away while the container it was given still exists.
  test::SignedInSession s;
  OtherDevicesSheetState sheet;
};

TEST_F(OtherDevicesSheetServer, ListsTheCallsElsewhereAndTakesOneHere) {
  sheet.open();
  EXPECT_TRUE(sheet.loading());
  ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
  const QList<OtherDevicesSheetRow> got = rows();
  ASSERT_EQ(got.size(), 2);  // the call on this device is not elsewhere
  EXPECT_EQ(got[0].device, "Desk phone");
  EXPECT_EQ(got[0].party, "Ana");
  EXPECT_TRUE(got[0].takeable);
  EXPECT_EQ(got[1].device, "Mobile");  // named from the devices list
  EXPECT_EQ(got[1].party, "+4930123");
  EXPECT_FALSE(got[1].takeable);

  // The stand-in knows this device: the call is pulled to it by its server id.
  s.server.setState(QJsonObject{{"calls.devices", QJsonArray{QJsonObject{{"id", "dev-desk"}, {"name", "Desk phone"}},
                                                             QJsonObject{{"id", "dev-here"}, {"name", "This PC"}}}}});
  sheet.takeHere(1);  // not movable: nothing is sent
  // Lets the event loop run so that a request sent by mistake would have a chance to show; -1
  // means no row is being taken.
  test::spin();
  EXPECT_EQ(sheet.takingIndex(), -1);
  sheet.takeHere(0);
  ASSERT_TRUE(waitUntil([&] { return sheet.note() == "app.handover.others_ringing_here"; }))
      << sheet.note().toStdString();
  // Comparing the whole array proves that exactly one pull was recorded, so the attempt on the
  // immovable row sent none.
  EXPECT_EQ(pulls(), (QJsonArray{QJsonObject{{"call_id", "srv-1"}, {"device_id", "dev-here"}}}));
  EXPECT_EQ(sheet.takingIndex(), -1);

  // A device the server does not know for the user: refused with its own note.
  s.server.setState(QJsonObject{{"calls.devices", QJsonArray{}}});
  // The note of the earlier success is still showing, so each wait below looks for a different
  // text and cannot be met by the old one.
  sheet.takeHere(0);
  ASSERT_TRUE(waitUntil([&] { return sheet.note() == "app.handover.others_here_unavailable"; }));
  s.server.addFault(QJsonObject{{"path", "/api/v1/calls/srv-1/pull"}, {"mode", "fail"}, {"status", 500}});
  sheet.takeHere(0);
  ASSERT_TRUE(waitUntil([&] { return sheet.note() == "app.handover.failed"; }));
  // Still only the first pull: the refused and the failed attempt are not recorded.
  EXPECT_EQ(pulls().size(), 1);
}

TEST_F(OtherDevicesSheetServer, AFailedLoadShowsItsErrorUntilARetryAndALateAnswerIsDropped) {
  for (const int status : {503, 403}) {
    const std::string mode = std::to_string(status);
    // With a count of 1 the fault hits only the first load, so the reload that follows gets a
    // proper answer.
    s.server.addFault(
        QJsonObject{{"path", "/api/v1/me/live-calls"}, {"mode", "fail"}, {"status", status}, {"count", 1}});
    sheet.open();
    ASSERT_TRUE(waitUntil([&] { return sheet.failed(); })) << mode;
    EXPECT_FALSE(sheet.loading()) << mode;
    EXPECT_TRUE(rows().isEmpty()) << mode;
    sheet.reload();
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); })) << mode;
    EXPECT_FALSE(sheet.failed()) << mode;
    EXPECT_EQ(rows().size(), 2) << mode;
    // Closed at the end of each round so that the next status starts from a fresh open, not from
    // the rows just loaded.
    sheet.close();
  }
  // Closed while the server hangs: the late answer changes nothing.
  s.server.addFault(QJsonObject{{"path", "/api/v1/me/live-calls"}, {"mode", "hang"}, {"count", 1}});
  sheet.open();
  // Gives the request a chance to start, so that close() interrupts a load under way. The checks
  // after it do not wait: closing must hide the sheet and leave no rows at once.
  test::spin();
  sheet.close();
  EXPECT_FALSE(sheet.shown());
  EXPECT_TRUE(rows().isEmpty());
}

}  // namespace
