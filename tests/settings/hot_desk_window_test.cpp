// Hot desking in a real window against the stand-in server: a velk://hotdesk link opens the
// screen for the phone, which logs in and off; each refusal of the server gives its message, a
// dropped connection the failure, and a hanging server keeps the button busy (one run at a time).
// Screenshots: tarn-hotdesk-*.png.
#include <QtCore/QJsonDocument>

#include "tests/auth/ui/sign_in_window_test.h"

namespace {

const QString kPhone = QStringLiteral("3f2c1a9e-5b7d-4c8e-9a10-2b3c4d5e6f70");

class HotDeskWindow : public tarn::test::SignInWindowTest {
 protected:
  HotDeskWindow() { shotPrefix = QStringLiteral("hotdesk"); }
  void openFor(const QString& device) {
    shell->handleAppLink(QUrl(QStringLiteral("velk://hotdesk?device=") + device));
    ASSERT_TRUE(shown("hotdesk-page"));
    ASSERT_TRUE(at(QStringLiteral("/hotdesk?device=") + device.toLower())) << location().toStdString();
  }
  QString message() {
    QQuickItem* m = item("hotdesk-message");
    return m ? m->property("message").toString() : QString();
  }
};

}  // namespace

TEST_F(HotDeskWindow, ALinkOpensThePhoneWhereTheUserLogsInAndOff) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  // The id in capitals: the link lower-cases it.
  ASSERT_NO_FATAL_FAILURE(openFor(kPhone.toUpper()));
  click("hotdesk-login");
  ASSERT_TRUE(shown("hotdesk-logout"));
  EXPECT_EQ(message(), "You are logged in on this phone.");
  EXPECT_EQ(item("hotdesk-message")->property("tone").toString(), "success");
  const QJsonArray log = server.requests();
  bool sent = false;
  for (const QJsonValue& r : log)
    if (r.toObject().value("path").toString() == "/api/v1/hot-desk/login") {
      const QJsonObject body = QJsonDocument::fromJson(r.toObject().value("body_text").toString().toUtf8()).object();
      EXPECT_EQ(body.value("device_id").toString(), kPhone);
      EXPECT_TRUE(body.contains("user_id") && body.value("user_id").isNull());
      sent = true;
    }
  EXPECT_TRUE(sent);
  screenshots("logged-in");
  // By keyboard: the log-off button.
  ASSERT_TRUE(tabTo(QStringLiteral("hotdesk-logout"), 10)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(shown("hotdesk-login"));
  EXPECT_EQ(message(), "You are logged off this phone.");
}

TEST_F(HotDeskWindow, EachRefusalSaysWhyAndAHangKeepsTheButtonBusy) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  struct Case {
    const char* name;
    QJsonObject state;
    QString device;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"busy", QJsonObject{{"hotdesk.busy", QJsonObject{{kPhone, "u-other"}}}}, kPhone,
       "Somebody else is logged in on this phone."},
      {"disabled", QJsonObject{{"hotdesk.disabled", true}}, kPhone, "This phone is not a shared desk phone."},
      {"not shared", QJsonObject{}, QStringLiteral("00000000-0000-4000-8000-000000000000"),
       "This phone is not a shared desk phone."},
  };
  const QJsonObject plain{{"hotdesk.busy", QJsonObject{}}, {"hotdesk.disabled", false}};
  for (const Case& c : cases) {
    QJsonObject state = plain;
    for (auto it = c.state.begin(); it != c.state.end(); ++it) state.insert(it.key(), it.value());
    server.setState(state);
    ASSERT_NO_FATAL_FAILURE(openFor(c.device));
    click("hotdesk-login");
    ASSERT_TRUE(tarn::test::waitUntil([&] { return message() == c.said; }))
        << c.name << ": " << message().toStdString();
    EXPECT_EQ(item("hotdesk-message")->property("tone").toString(), "warning") << c.name;
    EXPECT_TRUE(shown("hotdesk-login")) << c.name;
    key(Qt::Key_Escape);
    ASSERT_TRUE(gone("hotdesk-page"));
  }
  // A hanging server: busy, the button takes no second run; leaving the screen drops the run.
  server.setState(plain);
  server.addFault(QJsonObject{{"path", "/api/v1/hot-desk/login"}, {"mode", "hang"}});
  ASSERT_NO_FATAL_FAILURE(openFor(kPhone));
  click("hotdesk-login");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return item("hotdesk-login") && !item("hotdesk-login")->isEnabled(); }));
  EXPECT_TRUE(item("hotdesk-login")->property("loading").toBool());
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("hotdesk-page"));
  // No answer at all (the connection dropped, every retry too): the failure.
  server.addFault(QJsonObject{{"path", "/api/v1/hot-desk/login"}, {"mode", "drop"}, {"count", 10}});
  ASSERT_NO_FATAL_FAILURE(openFor(kPhone));
  EXPECT_FALSE(showsNow("hotdesk-message"));  // a new screen starts idle
  click("hotdesk-login");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return message() == u"That did not work. Try again."; }))
      << message().toStdString();
  EXPECT_EQ(item("hotdesk-message")->property("tone").toString(), "warning");
  screenshots("failed");
}
