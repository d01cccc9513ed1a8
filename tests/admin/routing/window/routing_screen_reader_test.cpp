// What a screen reader reads of the routing console, over AT-SPI as Orca reads it, at 420 and
// 1440 px: the queues and ring-groups lists with a queue's agents and a group's members, the
// hours cards, the numbers, the greetings, the mailboxes and the recordings, a colleague's
// forwarding and the blocklist name every control and every row; the rows say what a sighted user
// reads in them.
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/support/screen_reader_window_test.h"

using tarn::test::Tree;

namespace {

QJsonObject liveAgent(const char* ext, const char* state, bool in) {
  return {{"extension_id", ext}, {"name", ext}, {"number", ext}, {"logged_in", in}, {"state", state}};
}

class RoutingScreenReader : public tarn::test::ScreenReaderWindowTest {
 protected:
  RoutingScreenReader() { shotPrefix = QStringLiteral("routing-screen-reader"); }
  // The console's tab, reached by its route; the screen walked once its first row shows.
  Tree openAndCheck(const char* tab, const QString& firstRow, const QString& screen) {
    EXPECT_TRUE(shell->router().push(QStringLiteral("/admin?tab=") + QLatin1String(tab)));
    EXPECT_TRUE(shown(QStringLiteral("admin-view-") + QLatin1String(tab))) << tab;
    EXPECT_TRUE(shown(firstRow)) << firstRow.toStdString();
    return check(screen);
  }
  // Rows that open a page are buttons, the others list items: either says what the row shows.
  static bool reads(const Tree& t, const char* pattern) {
    const QRegularExpression re(QString::fromUtf8(pattern));
    return t.has(QStringLiteral("list item"), re) || t.has(QStringLiteral("push button"), re);
  }
  static std::string rows(const Tree& t) {
    return (t.names(QStringLiteral("list item")) + t.names(QStringLiteral("push button"))).join(" | ").toStdString();
  }
};

TEST_F(RoutingScreenReader, EveryRoutingTabNamesItsControlsAndRows) {
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
  QJsonArray grants;
  for (const char* k :
       {"queues:read", "queues:write", "queues:monitor", "ring_groups:read", "ring_groups:write", "team:status",
        "settings:read", "settings:write", "dial_plans:read", "call_flows:read", "voicemail:read", "recordings:read"})
    grants.append(QJsonObject{{"key", k}, {"reach", "company"}});
  // Two callers wait in Support; one agent is paused, one logged out.
  const QJsonObject support{
      {"id", "q-support"},
      {"name", "Support"},
      {"number", "600"},
      {"waiting", QJsonArray{QJsonObject{{"call_id", "w-1"}, {"caller", "1"}, {"joined_ms", 1}},
                             QJsonObject{{"call_id", "w-2"}, {"caller", "2"}, {"joined_ms", 2}}}},
      {"calls", QJsonArray{}},
      {"agents", QJsonArray{liveAgent("ext-204", "paused", true), liveAgent("ext-205", "logged_out", false)}}};
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", grants}}},
                              {"supervisor.panel", QJsonObject{{"live", true}, {"queues", QJsonArray{support}}}},
                              {"schedules.now", "2026-12-31T09:00:00Z"}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).has("dial_plans:read");
  }));

  // Each tab's rows say what a sighted user reads in them.
  Tree queues = openAndCheck("queues", QStringLiteral("admin-queue-q-support"), QStringLiteral("queues"));
  EXPECT_TRUE(reads(queues, "^8002 · Support, 1 of 2 agents logged in, 2 callers waiting$")) << rows(queues);
  EXPECT_TRUE(reads(queues, "^8099 · Old queue, .*, Paused$")) << rows(queues);
  click(QStringLiteral("admin-queue-q-support"));
  ASSERT_TRUE(shown(QStringLiteral("admin-agent-ext-204")));
  Tree queuePage = check(QStringLiteral("queue-page"));
  // An agent's buttons name the agent they act on.
  EXPECT_TRUE(reads(queuePage, "^Resume, Radia Perlman$")) << rows(queuePage);
  EXPECT_TRUE(reads(queuePage, "^Log in, Ken Thompson$")) << rows(queuePage);

  click(QStringLiteral("admin-queues-kind-groups"));
  ASSERT_TRUE(shown(QStringLiteral("admin-group-rg-sales")));
  click(QStringLiteral("admin-group-rg-sales"));
  ASSERT_TRUE(shown(QStringLiteral("admin-group-member-0")));
  Tree groups = check(QStringLiteral("ring-groups"));
  EXPECT_TRUE(reads(groups, "^701 · Night, 0 members, Paused$")) << rows(groups);
  EXPECT_TRUE(reads(groups, "^Ada Lovelace, 221$")) << rows(groups);
  EXPECT_TRUE(groups.has(QStringLiteral("check box"), QRegularExpression(QStringLiteral("^Takes calls$"))));

  // A card's actions name the schedule they act on.
  Tree hours = openAndCheck("hours", QStringLiteral("admin-schedule-sch-hq"), QStringLiteral("hours"));
  EXPECT_TRUE(reads(hours, "^Head office, Closed, Weekly hours$")) << rows(hours);
  EXPECT_TRUE(reads(hours, "^Break, Head office$")) << rows(hours);

  Tree numbers = openAndCheck("ivr", QStringLiteral("admin-route-rt-main"), QStringLiteral("numbers"));
  EXPECT_TRUE(reads(numbers, "^Old fax, Rejected, Off$")) << rows(numbers);
  click(QStringLiteral("admin-ivr-tab-greetings"));
  ASSERT_TRUE(shown(QStringLiteral("admin-greeting-pr-welcome")));
  check(QStringLiteral("greetings"));

  Tree media = openAndCheck("media", QStringLiteral("admin-mailbox-mbx-support"), QStringLiteral("media"));
  EXPECT_TRUE(reads(media, "^Mailbox 240, 1 new, 1 old, Shared$")) << rows(media);
  click(QStringLiteral("admin-mailbox-mbx-support"));
  ASSERT_TRUE(shown(QStringLiteral("admin-vm-vm-t1")));
  Tree mailbox = check(QStringLiteral("mailbox"));
  EXPECT_TRUE(reads(mailbox, ", Urgent$")) << rows(mailbox);
  click(QStringLiteral("admin-media-recordings"));
  ASSERT_TRUE(shown(QStringLiteral("admin-rec-period-week")));
  ASSERT_TRUE(tarn::test::waitUntil(
      [&] { return showsNow(QStringLiteral("admin-rec-list")) || showsNow(QStringLiteral("admin-rec-empty")); }));
  check(QStringLiteral("recordings"));

  Tree forwarding = openAndCheck("forwarding", QStringLiteral("admin-fwd-u-anna"), QStringLiteral("forwarding"));
  EXPECT_TRUE(reads(forwarding, "^Anna Berg, 230$")) << rows(forwarding);
  click(QStringLiteral("admin-fwd-u-anna"));
  ASSERT_TRUE(shown(QStringLiteral("admin-fwd-status-away")));
  check(QStringLiteral("colleague-status"));

  Tree blocklist = openAndCheck("blocklist", QStringLiteral("admin-blocklist-ib-spam"), QStringLiteral("blocklist"));
  EXPECT_TRUE(reads(blocklist, "^Hidden numbers, Block · Calls · Declined \\(603\\)$")) << rows(blocklist);
}

}  // namespace
