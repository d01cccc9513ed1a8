// The calls tab's badge in the running app against the stand-in server: unseen missed calls and
// new messages of the user's own mailbox; read again when the calls come into view (by pointer
// and by keyboard), when the window comes back in front, when a call ends on this device and
// after a message was heard.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QJsonObject>
#include <QtGui/QAccessible>

using tarn::test::waitUntil;

namespace {

class TabBadgeEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  TabBadgeEndToEnd() { shotPrefix = QStringLiteral("tab-badge"); }
  QString badge() {
    QQuickItem* b = tarn::test::visibleItem(window->contentItem(), QStringLiteral("shell-tab-badge-calls"));
    return b ? b->property("text").toString() : QString();
  }
  bool badgeIs(const QString& text) {
    return waitUntil([&] { return badge() == text; }, std::chrono::seconds(15));
  }
  void rightClick(const QString& name) {
    clickOn(name, Qt::RightButton, [](QQuickItem* tab) { return QPointF(tab->width() / 3, tab->height() / 2); });
  }
};

}  // namespace

TEST_F(TabBadgeEndToEnd, TheCallsTabCountsUnseenMissedCallsAndNewMessages) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  // Two missed calls (no mark yet) and the one new message of the user's own box; the shared
  // box's new message does not count.
  ASSERT_TRUE(badgeIs(QStringLiteral("3"))) << badge().toStdString();
  screenshots(QStringLiteral("three"));
  // The narrow window's bottom bar shows it too, and its tab says it.
  window->resize(420, 860);
  ASSERT_TRUE(waitUntil([&] { return item("tarn-tab-bar") != nullptr; }));
  ASSERT_TRUE(badgeIs(QStringLiteral("3"))) << badge().toStdString();
  QAccessibleInterface* calls = QAccessible::queryAccessibleInterface(item("shell-tab-calls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(calls->text(QAccessible::Name), QStringLiteral("Calls, 3"));
  window->resize(1440, 860);

  // Another device saw the missed calls: the calls coming into view read the count again.
  server.control("POST", QStringLiteral("state"), QJsonObject{{"calls.seen_at", "2026-12-01T12:00:00Z"}});
  click("shell-tab-keypad");
  ASSERT_TRUE(shown("dialer-number"));
  click("shell-tab-calls");
  ASSERT_TRUE(badgeIs(QStringLiteral("1"))) << badge().toStdString();

  // A call missed on this device counts until the calls come into view again, by keyboard.
  auto* root = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(root, nullptr);
  tarn::recents::EndedCall missed;
  missed.id = QStringLiteral("sip-missed-1");
  missed.direction = tarn::recents::CallDirection::incoming;
  missed.remoteNumber = QStringLiteral("+4930555111");
  missed.startedAt = QDateTime::currentDateTimeUtc().addSecs(-30);
  missed.endReason = tarn::recents::CallEndReason::noAnswer;
  root->read(tarn::recents::localCallLogProvider)
      ->recordEndedCall(missed, root->read(tarn::core::activeAccountIdProvider));
  ASSERT_TRUE(badgeIs(QStringLiteral("2"))) << badge().toStdString();
  click("shell-tab-keypad");
  ASSERT_TRUE(shown("dialer-number"));
  // Opened by pointer, the keypad has the keyboard in its number; the tabs lie before it.
  ASSERT_TRUE(tabTo(QStringLiteral("shell-tab-calls"), 40, Qt::Key_Backtab)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil(
      [&] { return item("home-screen")->property("home").value<QObject*>()->property("currentTab") == "calls"; }));
  ASSERT_TRUE(badgeIs(QStringLiteral("1"))) << badge().toStdString();

  // The new message heard from its menu: no count is left, and no badge.
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  rightClick("calls-vm-vm-1");
  ASSERT_TRUE(shown("calls-vm-listened-vm-1"));
  click("calls-vm-listened-vm-1");
  ASSERT_TRUE(waitUntil([&] { return badge().isEmpty(); }, std::chrono::seconds(15))) << badge().toStdString();
  EXPECT_TRUE(gone("shell-tab-badge-calls"));
  screenshots(QStringLiteral("none"));
}

TEST_F(TabBadgeEndToEnd, WithoutTheServersHistoryTheMissedCallsOfThisDeviceCount) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(badgeIs(QStringLiteral("3"))) << badge().toStdString();
  click("shell-tab-keypad");
  ASSERT_TRUE(shown("dialer-number"));
  window->resize(420, 860);  // the keypad alone: no list beside it reads the history
  ASSERT_TRUE(waitUntil([&] { return item("tarn-tab-bar") != nullptr; }));
  ASSERT_TRUE(badgeIs(QStringLiteral("3"))) << badge().toStdString();

  // The next read of the history fails; a call missed here is counted from the device alone
  // (with the server's history it would be 2 + 1, and the message: 4).
  const int next = server.control("GET", QStringLiteral("state")).toObject().value("calls.requests").toInt() + 1;
  server.control("POST", QStringLiteral("state"), QJsonObject{{"calls.fail_request", next}});
  auto* root = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(root, nullptr);
  tarn::recents::EndedCall missed;
  missed.id = QStringLiteral("sip-missed-2");
  missed.direction = tarn::recents::CallDirection::incoming;
  missed.remoteNumber = QStringLiteral("+4930555222");
  missed.startedAt = QDateTime::currentDateTimeUtc().addSecs(-30);
  missed.endReason = tarn::recents::CallEndReason::noAnswer;
  root->read(tarn::recents::localCallLogProvider)
      ->recordEndedCall(missed, root->read(tarn::core::activeAccountIdProvider));
  ASSERT_TRUE(badgeIs(QStringLiteral("2"))) << badge().toStdString();
  EXPECT_EQ(server.control("GET", QStringLiteral("state")).toObject().value("calls.requests").toInt(), next);
  screenshots(QStringLiteral("device-only"));
}

TEST_F(TabBadgeEndToEnd, BackInFrontTheShownCallsTabReadsItsCountAgain) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_TRUE(badgeIs(QStringLiteral("3"))) << badge().toStdString();
  // Another device saw the missed calls while this window was away; coming back shows it.
  server.control("POST", QStringLiteral("state"), QJsonObject{{"calls.seen_at", "2026-12-01T12:00:00Z"}});
  tarn::platform::AppLifecycleHub::instance().post(tarn::platform::AppLifecycle::hidden);
  tarn::platform::AppLifecycleHub::instance().post(tarn::platform::AppLifecycle::resumed);
  ASSERT_TRUE(badgeIs(QStringLiteral("1"))) << badge().toStdString();
  screenshots(QStringLiteral("back-in-front"));
}
