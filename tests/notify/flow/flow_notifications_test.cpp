#include "app/notify/flow/flow_notifications.h"
#include "app/notify/public/flow_badge.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include "tests/ai/assistant/test_auth.h"
#include "tests/support/signed_in_account.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn::notify;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

QString text(const QString& key, const QVariantMap& args) {
  QString out = key;
  for (auto it = args.begin(); it != args.end(); ++it)
    out += QStringLiteral(" %1=%2").arg(it.key(), it.value().toString());
  return out;
}

QJsonObject approval(const QString& state, bool allowComment = true, const QJsonValue& answer = {}) {
  QJsonObject a{{"allow_comment", allowComment},
                {"buttons", QJsonArray{QJsonObject{{"id", "yes"}, {"label", "Approve"}},
                                       QJsonObject{{"id", "no"}, {"label", "Reject"}}}},
                {"expires_at", "2031-05-06T07:08:00Z"},
                {"state", state}};
  if (!answer.isUndefined()) a.insert("answer", answer);
  return a;
}

QJsonObject notification(const QString& id, const QJsonValue& approvalValue = {}, bool read = false) {
  QJsonObject n{{"created_at", "2031-05-01T09:03:00Z"},
                {"flow_id", "f-1"},
                {"flow_name", "Refunds"},
                {"id", id},
                {"kind", "approval"},
                {"message", "Refund 40 EUR?"},
                {"title", "Refund request"}};
  if (approvalValue.isObject()) n.insert("approval", approvalValue);
  if (read) n.insert("read_at", "2031-05-01T10:00:00Z");
  return n;
}

FlowNotification decoded(const QJsonObject& o) { return FlowNotification::fromJson(o); }

}  // namespace

TEST(FlowNotifications, RecordsAreStrictAboutRequiredKeysAndKinds) {
  const FlowNotification n = decoded(notification("n1", approval("open")));
  ASSERT_TRUE(n.approval);
  EXPECT_EQ(n.approval->buttons.size(), 2);
  EXPECT_TRUE(n.unread());
  const struct {
    const char* what;
    std::function<void(QJsonObject&)> change;
  } bad[] = {
      {"no title", [](QJsonObject& o) { o.remove("title"); }},
      {"message not text", [](QJsonObject& o) { o.insert("message", 3); }},
      {"approval without buttons",
       [](QJsonObject& o) {
         QJsonObject a = approval("open");
         a.remove("buttons");
         o.insert("approval", a);
       }},
      {"button without label",
       [](QJsonObject& o) {
         QJsonObject a = approval("open");
         a.insert("buttons", QJsonArray{QJsonObject{{"id", "x"}}});
         o.insert("approval", a);
       }},
      {"allow_comment not bool",
       [](QJsonObject& o) {
         QJsonObject a = approval("open");
         a.insert("allow_comment", "yes");
         o.insert("approval", a);
       }},
  };
  for (const auto& c : bad) {
    QJsonObject o = notification("n1", approval("open"));
    c.change(o);
    EXPECT_THROW(decoded(o), std::exception) << c.what;
  }
  EXPECT_THROW(NotificationCounts::fromJson(QJsonObject{{"open_approvals", 1}}), std::exception);
}

TEST(FlowNotifications, AnswerBodyWritesEveryKeyWithATrimmedCommentOrNull) {
  const struct {
    const char* comment;
    const char* expected;
  } cases[] = {
      {"", R"({"answer":"yes","comment":null,"via":"app"})"},
      {"   \n ", R"({"answer":"yes","comment":null,"via":"app"})"},
      {"  fine by me ", R"({"answer":"yes","comment":"fine by me","via":"app"})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        QString::fromUtf8(QJsonDocument(approvalAnswer("yes", c.comment).toJson()).toJson(QJsonDocument::Compact)),
        QString::fromUtf8(c.expected));
}

TEST(FlowNotifications, CardLinesByState) {
  const QString time = flowTime(QDateTime::fromString("2031-05-01T09:03:00Z", Qt::ISODate));
  EXPECT_EQ(time.size(), 16);  // "2031-05-01 11:03" in any zone
  QJsonObject nameless = notification("n", {}, true);
  nameless.remove("flow_name");
  const struct {
    const char* what;
    QJsonObject n;
    QString meta;
    QString state;
  } cases[] = {
      {"unread notice", notification("n"), "Refunds · " + time + " · app.flownotify.unread", ""},
      {"read without a flow name", nameless, time, ""},
      {"open approval", notification("n", approval("open")), "Refunds · " + time + " · app.flownotify.unread", ""},
      {"answered with a button", notification("n", approval("answered", true, "no"), true), "Refunds · " + time,
       "app.flownotify.answered answer=Reject"},
      {"answered with an unknown id", notification("n", approval("answered", true, "maybe"), true), "Refunds · " + time,
       "app.flownotify.answered answer=maybe"},
      {"answered without an answer", notification("n", approval("answered"), true), "Refunds · " + time,
       "app.flownotify.answered answer="},
      {"timed out", notification("n", approval("timed_out"), true), "Refunds · " + time, "app.flownotify.timed_out"},
      {"another state", notification("n", approval("withdrawn"), true), "Refunds · " + time, "app.flownotify.closed"},
  };
  for (const auto& c : cases) {
    const FlowNotification n = decoded(c.n);
    EXPECT_EQ(flowMetaLine(n, text), c.meta) << c.what;
    EXPECT_EQ(flowStateLine(n, text), c.state) << c.what;
  }
}

class FlowNotificationsServer : public tarn::test::SignedInServerTest {
 protected:
  void give(const QJsonArray& items) { server.setState({{"flow.notifications", items}}); }
  FlowNotificationsService service() { return FlowNotificationsService(container.read(tarn::core::apiClientProvider)); }
  std::optional<int> badge() { return container.read(flowNotificationsBadgeProvider); }
};

TEST_F(FlowNotificationsServer, ListsMarksReadAndAnswersOnTheServer) {
  give({notification("n1"), notification("n2", approval("open")), notification("n3", approval("open", false))});
  const QList<FlowNotification> list = runTask(service().list());
  ASSERT_EQ(list.size(), 3);
  const QJsonObject asked = server.requests().last().toObject();
  EXPECT_EQ(asked.value("path").toString(), "/api/v1/me/flow-notifications");
  EXPECT_EQ(asked.value("query").toString(), "limit=50");

  runTask(service().markRead("n1"));
  EXPECT_FALSE(runTask(service().list()).first().unread());

  const FlowNotification answered = runTask(service().answer("n2", "no", "  not this month "));
  ASSERT_TRUE(answered.approval);
  EXPECT_EQ(answered.approval->state, "answered");
  const QJsonArray answers = server.state().value("flow.answers").toArray();
  ASSERT_EQ(answers.size(), 1);
  EXPECT_EQ(answers[0].toObject().value("comment").toString(), "not this month");
  EXPECT_EQ(answers[0].toObject().value("via").toString(), "app");

  // Blanks only are no comment, so an approval that allows none takes them.
  runTask(service().answer("n3", "yes", "   "));
  EXPECT_TRUE(server.state().value("flow.answers").toArray().last().toObject().value("comment").isNull());
  // An approval answered already is refused; the failure reaches the caller.
  EXPECT_THROW(runTask(service().answer("n2", "yes", {})), std::exception);
  EXPECT_THROW(runTask(service().markRead("nope")), std::exception);
}

// Read first while signed in (the app's start with a kept session): the count comes from the
// server by itself.
TEST_F(FlowNotificationsServer, TheBadgeReadWhileSignedInAsksTheServerByItself) {
  tarn::test::HandAuth::instance();  // signed in from the start
  give({notification("a", approval("open")), notification("b"), notification("c")});
  // Followed, as the tab's badge follows it.
  const tarn::platform::Subscription shown =
      container.listen(flowNotificationsBadgeProvider, [](const std::optional<int>&) {});
  ASSERT_TRUE(waitUntil([&] { return badge() == 3; })) << badge().value_or(-1);
}

TEST_F(FlowNotificationsServer, TheBadgeIsTheLargerCountAndAFailureKeepsIt) {
  EXPECT_EQ(badge(), std::nullopt);
  // Three open approvals, five unread: five, not eight.
  QJsonArray items;
  for (int i = 0; i < 3; ++i) items.append(notification(QStringLiteral("a%1").arg(i), approval("open")));
  for (int i = 0; i < 2; ++i) items.append(notification(QStringLiteral("u%1").arg(i)));
  give(items);
  runTask(badgeCountFromServer(container));
  EXPECT_EQ(badge(), 5);

  server.addFault({{"path", "/api/v1/me/flow-notifications/counts"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  runTask(badgeCountFromServer(container));
  EXPECT_EQ(badge(), 5);

  give({});
  runTask(badgeCountFromServer(container));
  EXPECT_EQ(badge(), 0);
}
