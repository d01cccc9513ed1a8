// A ringing call through a real Kamailio (secure WebSocket, SHA-256 digest) in the whole app's
// window, against the stand-in server's CRM, issue tracker and customer timeline: the incoming
// panel shows the CRM pop, the issue tracker's pop and the customer panel; answered by keyboard,
// the call screen keeps the CRM pop. The page opens once per call: for a second call ringing
// during an active one, and for a call answered on the user's other device.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-crm-pop-*.png.
#include "app/call/context/caller_context.h"
#include "app/call/context/caller_context_state.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/sip_setup_service.h"
#include "app/core/support/flavor.h"
#include "tests/call/lines/phone_on_line.h"
#include "tests/call/ui/phone_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtGui/QDesktopServices>

using namespace std::chrono_literals;
using tarn::call::CallState;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

class PageCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> links;
  Q_INVOKABLE void open(const QUrl& url) { links.append(url); }
};

QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(json).object(); }

class CrmCallPop : public tarn::test::PhoneWindowTest {
 protected:
  void SetUp() override {
    shotPrefix = QStringLiteral("crm-pop");
    tarn::call::CrmPopOpenedKeys::instance().clearForTest();
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &pages, "open");
    testOverrides = [this] {
      return std::vector<tarn::platform::Override>{tarn::call::test::phoneOnLine(lineOverrides)};
    };
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    tarn::call::CrmPopOpenedKeys::instance().clearForTest();
    SignInWindowTest::TearDown();
  }
  // Signs in with the device's line on the proxy, the far end registered as 1002.
  void startOn(tarn::test::WssProxy& proxy, QJsonObject state) {
    lineOverrides.webSocketUrl = proxy.wssUrl();
    lineOverrides.extraTrustedCertificate = proxy.certificate();
    state.insert(QStringLiteral("sip_setup.device_password"), proxy.password());
    server.setState(state);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(
        waitUntil([&] { return phone().state().registration.state == tarn::call::RegistrationState::registered; }, 20s))
        << proxy.log().right(3000).toStdString();
  }
  // Kamailio and two far ends, signed in with the CRM's answer for one number.
  struct TwoFarEnds {
    TwoFarEnds(const QString& a, const QString& b) : first(proxy, a), second(proxy, b, 660) {}
    tarn::test::WssProxy proxy{QStringLiteral("SHA-256")};
    tarn::call::test::FarEnd first;
    tarn::call::test::FarEnd second;
  };
  void startWithCrm(TwoFarEnds& ends, const QString& number, const char* crm) {
    ASSERT_TRUE(ends.proxy.isRunning()) << ends.proxy.error().toStdString();
    ASSERT_TRUE(ends.first.start() && ends.second.start()) << ends.proxy.log().right(3000).toStdString();
    ASSERT_NO_FATAL_FAILURE(startOn(ends.proxy, QJsonObject{{"context.crm", QJsonObject{{number, parsed(crm)}}}}));
    window->resize(1440, 900);
  }
  tarn::core::SipDevOverrides lineOverrides;
  PageCatcher pages;
};

TEST_F(CrmCallPop, ARingingCallShowsTheCrmPopTheIssuesAndTheTimeline) {
  tarn::test::WssProxy proxy(QStringLiteral("SHA-256"));
  ASSERT_TRUE(proxy.isRunning()) << proxy.error().toStdString();
  tarn::call::test::FarEnd far(proxy, QStringLiteral("1002"));
  ASSERT_TRUE(far.start()) << proxy.log().right(3000).toStdString();
  const QJsonObject crm = parsed(R"({"open_on":"ring","open_url":"https://crm.example/p/1002",
      "contact":{"name":"Dana Whitfield","company":"Northwind","source":"Acme CRM"}})");
  const QJsonObject jira = parsed(R"({"state":"ready",
      "customer":{"account_id":"a1","display_name":"Dana Whitfield"},"organizations":["Northwind"],
      "issues":[{"key":"SD-7","summary":"Printer jams","url":"https://jira.example/SD-7","priority":"High"}]})");
  const QJsonObject timeline = parsed(R"({"hidden":[],"number":"1002",
      "contact":{"company":"Northwind","email":"dana@northwind.example","id":"c1","name":"Dana Whitfield","notes":""},
      "items":[{"at":"2026-12-20T10:30:00Z","channel":"voice","direction":"inbound","has_recording":false,
                "has_transcript":false,"kind":"call"}],
      "open_items":[{"at":"2026-12-21T09:00:00Z","kind":"task","text":"Send the new toner"}],
      "memory":{"calls_analysed":2,"sentiment":"negative","sentiments":[],"summary":"Asked twice about toner",
                "topics":[]}})");
  ASSERT_NO_FATAL_FAILURE(startOn(proxy, QJsonObject{{"context.crm", QJsonObject{{"1002", crm}}},
                                                     {"context.jira", QJsonObject{{"1002", QJsonArray{jira}}}},
                                                     {"context.customer", QJsonObject{{"1002", timeline}}}}));
  window->resize(1440, 900);

  const QString farId = runTask(far.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->state == CallState::incoming; }, 15s))
      << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(shown(QStringLiteral("incoming-panel")));
  ASSERT_TRUE(shown(QStringLiteral("crm-pop")));
  EXPECT_EQ(textOf(QStringLiteral("crm-pop-name")), QStringLiteral("Dana Whitfield · Northwind"));
  ASSERT_TRUE(shown(QStringLiteral("jira-pop")));
  ASSERT_TRUE(shown(QStringLiteral("jira-pop-issue-SD-7")));
  ASSERT_TRUE(shown(QStringLiteral("customer-panel")));
  ASSERT_TRUE(shown(QStringLiteral("customer-panel-last")));
  // The pop's own button names the CRM page.
  auto* context = qvariant_cast<tarn::call::CallerContextState*>(item(QStringLiteral("crm-pop"))->property("context"));
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->crmButtonUrl(), "https://crm.example/p/1002");
  EXPECT_EQ(context->phase(), "ring");
  // The CRM asked for its page to open while the call rings: it opens once.
  ASSERT_TRUE(waitUntil([&] { return !pages.links.isEmpty(); }));
  EXPECT_EQ(pages.links, QList<QUrl>{QUrl(QStringLiteral("https://crm.example/p/1002"))});
  screenshots(QStringLiteral("ringing"));

  ASSERT_TRUE(tabTo(QStringLiteral("call-answer"))) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(far.seen.reaches(farId, CallState::active, 20s));
  ASSERT_TRUE(shown(QStringLiteral("crm-pop")));
  screenshots(QStringLiteral("answered"));
  // Answered, the page was opened for this call already: it is not opened again.
  EXPECT_TRUE(tarn::call::CrmPopOpenedKeys::instance().contains(context->callId() + "|answer"));
  EXPECT_EQ(pages.links.size(), 1);
  runTask(far.engine.hangUp(farId), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

// A second call rings while the first is on: the screen keeps the first call, and the second
// caller's CRM page opens here all the same, once, while it rings.
TEST_F(CrmCallPop, ASecondCallRingingDuringAnActiveOneOpensItsCallersPage) {
  const char* crm = R"({"open_on":"ring","open_url":"https://crm.example/p/1003",
      "contact":{"name":"Rui Costa","company":"Fabrikam","source":"contacts"}})";
  TwoFarEnds ends(QStringLiteral("1002"), QStringLiteral("1003"));
  ASSERT_NO_FATAL_FAILURE(startWithCrm(ends, QStringLiteral("1003"), crm));
  auto& [proxy, first, second] = ends;

  const QString firstId = runTask(first.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->state == CallState::incoming; }, 15s));
  ASSERT_TRUE(tabTo(QStringLiteral("call-answer"))) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(callIs(CallState::active, 20s));
  ASSERT_TRUE(first.seen.reaches(firstId, CallState::active, 20s));

  const QString secondId = runTask(second.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.size() == 2; }, 15s))
      << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(waitUntil([&] { return !pages.links.isEmpty(); }));
  EXPECT_EQ(pages.links, QList<QUrl>{QUrl(QStringLiteral("https://crm.example/p/1003"))});
  screenshots(QStringLiteral("second-line"));
  // The screen still shows the first call; the second one declined, the page stays opened once.
  runTask(second.engine.hangUp(secondId), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.size() == 1; }, 10s));
  EXPECT_EQ(pages.links.size(), 1);
  runTask(first.engine.hangUp(firstId), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 10s));
}

// A call answered on another of the user's devices, whose CRM asks for its page at answer: the
// page opens here once the other device has it.
TEST_F(CrmCallPop, ACallAnsweredOnAnotherDeviceOpensItsPageAtTheAnswer) {
  // The desk phone is the user's own other device: it registers as 201 too.
  const char* crm = R"({"open_on":"answer","open_url":"https://crm.example/p/1002",
      "contact":{"name":"Dana Whitfield","company":"Northwind","source":"directory"}})";
  TwoFarEnds ends(QStringLiteral("1002"), QStringLiteral("201"));
  ASSERT_NO_FATAL_FAILURE(startWithCrm(ends, QStringLiteral("1002"), crm));
  auto& [proxy, far, deskPhone] = ends;

  const QString farId = runTask(far.engine.call(QStringLiteral("201")), 10s);
  ASSERT_TRUE(waitUntil([&] { return onlyCall() && onlyCall()->state == CallState::incoming; }, 15s))
      << proxy.log().right(3000).toStdString();
  const QString deskId = deskPhone.seen.waitForCall();
  ASSERT_FALSE(deskId.isEmpty()) << proxy.log().right(3000).toStdString();
  ASSERT_TRUE(deskPhone.seen.reaches(deskId, CallState::incoming));
  // Ringing opens nothing: this CRM waits for the answer.
  ASSERT_TRUE(shown(QStringLiteral("crm-pop")));
  EXPECT_TRUE(pages.links.isEmpty());
  runTask(deskPhone.engine.answer(deskId), 10s);
  ASSERT_TRUE(waitUntil([&] { return phone().state().calls.isEmpty(); }, 20s)) << proxy.log().right(3000).toStdString();
  ASSERT_EQ(phone().state().lastEndedCall->endReason, tarn::types::CallEndReason::answeredElsewhere);
  ASSERT_TRUE(waitUntil([&] { return !pages.links.isEmpty(); }));
  EXPECT_EQ(pages.links, QList<QUrl>{QUrl(QStringLiteral("https://crm.example/p/1002"))});
  runTask(far.engine.hangUp(farId), 10s);
  ASSERT_TRUE(deskPhone.seen.reaches(deskId, CallState::ended, 10s));
  EXPECT_EQ(pages.links.size(), 1);
}

}  // namespace

#include "crm_call_pop_window_test.moc"
