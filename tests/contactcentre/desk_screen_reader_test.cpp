// What a screen reader reads of the contact centre's screens, over AT-SPI as Orca reads them, at
// 420 and 1440 px: "/agent" with its queue cards, "/settings/follow-ups" with its groups, and the
// supervisor console's queues panel name every control and every row; the rows say what a
// sighted user reads in them.
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/support/screen_reader_window_test.h"

using tarn::test::Tree;
using tarn::test::waitFor;

namespace {

class DeskScreenReader : public tarn::test::ScreenReaderWindowTest {
 protected:
  DeskScreenReader() { shotPrefix = QStringLiteral("desk-screen-reader"); }
};

QJsonObject followUp(const char* id, const char* text, const QDateTime& due) {
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  return QJsonObject{
      {"id", id},         {"call_id", "cdr-1"}, {"text", text},      {"due_at", due.toUTC().toString(Qt::ISODate)},
      {"overdue", false}, {"created_at", now},  {"updated_at", now}, {"version", 1}};
}

TEST_F(DeskScreenReader, TheAgentDeskFollowUpsAndTheConsoleNameTheirControlsAndRows) {
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
  const QDateTime now = QDateTime::currentDateTime();
  QJsonArray grants;
  for (const char* k : {"self:read", "self:call", "queues:monitor", "calls:control"})
    grants.append(QJsonObject{{"key", k}, {"reach", "company"}});
  server.setState(QJsonObject{{"follow_ups.items", QJsonArray{followUp("f-over", "Call back", now.addSecs(-3600)),
                                                              followUp("f-up", "Send the quote", now.addDays(3))}},
                              {"me.profile.u-demo", QJsonObject{{"permissions", grants}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitFor("the grants", [&] {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).has("queues:monitor");
  }));

  ASSERT_TRUE(shell->router().push(QStringLiteral("/agent")));
  ASSERT_TRUE(shown(QStringLiteral("agent-queue-q-sales")));
  Tree agent = check(QStringLiteral("agent"));
  EXPECT_TRUE(agent.has(QStringLiteral("push button"), QRegularExpression(QStringLiteral("\\S"))))
      << agent.names(QStringLiteral("push button")).join(" | ").toStdString();

  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/follow-ups")));
  ASSERT_TRUE(shown(QStringLiteral("follow-up-f-over")));
  Tree followUps = check(QStringLiteral("follow-ups"));
  EXPECT_FALSE(followUps.names(QStringLiteral("push button")).isEmpty());

  ASSERT_TRUE(shell->router().push(QStringLiteral("/supervisor")));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-queue-q-sales")));
  check(QStringLiteral("supervisor"));
}

}  // namespace
