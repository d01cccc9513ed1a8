// The flow-notifications page in the whole app against the stand-in server: a notice marked read
// by pointer and by keyboard, an approval answered with a comment (its buttons busy until the
// answer is back), a failed answer's toast, the list's failure with retry, and the badge count
// after each change. Screenshots: tarn-flownotify-*.png.
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/notify/public/flow_badge.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>

using tarn::test::waitUntil;

namespace {

QJsonObject approval(bool allowComment) {
  return {{"allow_comment", allowComment},
          {"buttons", QJsonArray{QJsonObject{{"id", "yes"}, {"label", "Approve"}},
                                 QJsonObject{{"id", "no"}, {"label", "Reject"}}}},
          {"expires_at", "2031-05-06T07:08:00Z"},
          {"state", "open"}};
}

QJsonObject notification(const QString& id, const QString& title, const QJsonValue& approvalValue = {}) {
  QJsonObject n{{"created_at", "2031-05-01T09:03:00Z"},
                {"flow_id", "f-1"},
                {"flow_name", "Refunds"},
                {"id", id},
                {"kind", approvalValue.isObject() ? "approval" : "notice"},
                {"message", "Customer 4711 asks for 40 EUR back."},
                {"title", title}};
  if (approvalValue.isObject()) n.insert("approval", approvalValue);
  return n;
}

class FlowNotificationsWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override {
    shotPrefix = QStringLiteral("flownotify");
    server.setState({{"flow.notifications", QJsonArray{notification("n1", "Nightly export finished"),
                                                       notification("n2", "Weekly report is ready"),
                                                       notification("a1", "Refund request", approval(true)),
                                                       notification("a2", "Overtime request", approval(false))}}});
  }
  void open() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/settings/flow-notifications")));
    ASSERT_TRUE(at("/settings/flow-notifications"));
    ASSERT_TRUE(shown("flow-notification-a2"));
  }
  std::optional<int> badge() {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::notify::flowNotificationsBadgeProvider);
  }
  bool badgeIs(int n) {
    return waitUntil([&] { return badge() == n; });
  }
  QJsonArray answers() { return server.state().value("flow.answers").toArray(); }
  bool unread(const QString& id) {
    QQuickItem* card = item("flow-notification-" + id);
    return card && card->property("unread").toBool();
  }
};

}  // namespace

TEST_F(FlowNotificationsWindow, NoticesAreMarkedReadByPointerAndKeyboard) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Two open approvals and four unread: the badge is four.
  ASSERT_TRUE(badgeIs(4));
  EXPECT_TRUE(textOf("flow-notification-meta-n1").endsWith("Unread"));
  ASSERT_NO_FATAL_FAILURE(screenshots("list"));

  click("flow-notification-n1");
  ASSERT_TRUE(waitUntil([&] { return !unread("n1"); }));
  EXPECT_FALSE(textOf("flow-notification-meta-n1").contains("Unread"));
  ASSERT_TRUE(badgeIs(3));

  ASSERT_TRUE(tabTo("flow-notification-n2", 30));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !unread("n2"); }));
  ASSERT_TRUE(badgeIs(2));
  // A read notice takes no focus; an approval card is not marked read by a click.
  click("flow-notification-a1");
  // A click's marking starts from its handler: once nothing is due, it would have begun.
  tarn::test::drainEvents();
  EXPECT_TRUE(unread("a1"));
  EXPECT_EQ(badge(), 2);
  ASSERT_NO_FATAL_FAILURE(screenshots("read"));
  for (const QJsonValue& r : server.requests())
    EXPECT_FALSE(r.toObject().value("path").toString().endsWith("/a1/read"));
}

TEST_F(FlowNotificationsWindow, AnApprovalIsAnsweredOnceWithItsComment) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(badgeIs(4));
  // No comment field where none is allowed.
  EXPECT_FALSE(showsNow("flow-notification-comment-a2"));
  ASSERT_NO_FATAL_FAILURE(clickAndType("flow-notification-comment-input-a1", "  fine this once "));
  // The answer is held long enough for the second tap and the picture, however slow the machine.
  server.setState({{"flow.answer_delay_ms", 3000}});
  const QPointer<QQuickItem> other = item("flow-answer-a1-no");
  ASSERT_NE(other, nullptr);
  click("flow-answer-a1-yes");
  // While the answer runs both buttons are off: a second tap sends nothing.
  ASSERT_TRUE(waitUntil([&] { return other && !other->isEnabled(); }));
  clickAt(other->mapToScene(QPointF(other->width() / 2, other->height() / 2)));
  ASSERT_NO_FATAL_FAILURE(screenshot("answering-light-1440"));
  ASSERT_TRUE(toastSays("Answer sent"));
  ASSERT_TRUE(shown("flow-notification-state-a1"));
  EXPECT_EQ(textOf("flow-notification-state-a1"), "Answered: Approve");
  ASSERT_EQ(answers().size(), 1);
  EXPECT_EQ(answers()[0].toObject().value("answer").toString(), "yes");
  EXPECT_EQ(answers()[0].toObject().value("comment").toString(), "fine this once");
  ASSERT_TRUE(badgeIs(3));
  ASSERT_NO_FATAL_FAILURE(screenshots("answered"));

  // A failed answer says so; the list is read again and the approval stays open.
  server.setState({{"flow.answer_delay_ms", 0}, {"flow.refuse_answer", true}});
  ASSERT_TRUE(tabTo("flow-answer-a2-no", 40));
  key(Qt::Key_Space);
  ASSERT_TRUE(toastSays("The answer could not be sent."));
  ASSERT_TRUE(waitUntil([&] { return item("flow-answer-a2-no") && item("flow-answer-a2-no")->isEnabled(); }));
  EXPECT_TRUE(answers().last().toObject().value("comment").isNull());

  // While the list read after an answer has not come back, the card shows the answer from the
  // reply and takes no second one.
  server.setState({{"flow.refuse_answer", false}});
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/me/flow-notifications"}, {"mode", "hang"}});
  click("flow-answer-a2-yes");
  ASSERT_TRUE(toastSays("Answer sent"));
  ASSERT_TRUE(shown("flow-notification-state-a2"));
  EXPECT_EQ(textOf("flow-notification-state-a2"), "Answered: Approve");
  EXPECT_FALSE(showsNow("flow-answer-a2-no") && item("flow-answer-a2-no")->isEnabled());
  EXPECT_EQ(answers().size(), 3);
}

TEST_F(FlowNotificationsWindow, AListThatCannotBeLoadedOffersARetry) {
  server.setState({{"flow.fail", 1}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/settings/flow-notifications")));
  ASSERT_TRUE(shown("flow-notifications-failed"));
  ASSERT_NO_FATAL_FAILURE(screenshots("failed"));
  click("flow-notifications-retry");
  ASSERT_TRUE(shown("flow-notification-n1"));
}
