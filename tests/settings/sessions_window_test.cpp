// The sessions page in a real window against the stand-in server: this device first without a
// way to end it, another device's sign-in beside it, signed out by keyboard after the question
// (its tokens stop working, the app's own go on), then the page says no other device is signed in.
// Screenshots: tarn-sessions-*.png.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

namespace {

class SessionsWindow : public tarn::test::SignInWindowTest {
 protected:
  SessionsWindow() { shotPrefix = QStringLiteral("sessions"); }
  // The ids of the user's sessions as the device of `token` sees them: its own, then another.
  std::pair<QString, QString> sessionIds(const QByteArray& token) {
    const auto reply = server.plain("GET", QStringLiteral("/api/v1/me/sessions"), {}, token);
    QString own, other;
    for (const QJsonValue& v : QJsonDocument::fromJson(reply.body).object().value("items").toArray())
      (v.toObject().value("current").toBool() ? own : other) = v.toObject().value("id").toString();
    return {own, other};
  }
  bool works(const QByteArray& token) {
    return server.plain("GET", QStringLiteral("/api/v1/me"), {}, token).status == 200;
  }
};

}  // namespace

TEST_F(SessionsWindow, AnotherDevicesSessionIsSignedOutByKeyboardAfterTheQuestion) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  const QByteArray laptop = server.signIn();
  const auto [laptopId, appId] = sessionIds(laptop);
  ASSERT_FALSE(laptopId.isEmpty());
  ASSERT_FALSE(appId.isEmpty());

  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/settings/sessions")));
  ASSERT_TRUE(at(QStringLiteral("/settings/sessions")));
  ASSERT_TRUE(shown(QStringLiteral("session-") + laptopId));
  ASSERT_TRUE(shown(QStringLiteral("session-") + appId));
  EXPECT_EQ(item(QStringLiteral("session-") + appId)->property("subtitle").toString(), "This device");
  EXPECT_EQ(showsNow(QStringLiteral("session-end-") + appId), false);
  EXPECT_FALSE(showsNow(QStringLiteral("sessions-none-other")));
  screenshots(QStringLiteral("two"));

  ASSERT_TRUE(tabTo(QStringLiteral("session-end-") + laptopId, 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("session-end-question")));
  ASSERT_TRUE(tarn::test::waitFor("the question's answer to have the focus",
                                  [&] { return focusName() == "session-end-confirm"; }));
  // Esc keeps the session.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("session-end-question")));
  EXPECT_TRUE(works(laptop));
  ASSERT_TRUE(tabTo(QStringLiteral("session-end-") + laptopId, 30));
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitFor("the question's answer to have the focus",
                                  [&] { return focusName() == "session-end-confirm"; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("session-") + laptopId));
  EXPECT_FALSE(works(laptop));
  EXPECT_TRUE(showsNow(QStringLiteral("session-") + appId));
  EXPECT_TRUE(shown(QStringLiteral("sessions-none-other")));
  EXPECT_EQ(location(), "/settings/sessions");  // the app's own session goes on
  screenshots(QStringLiteral("one"));
}
