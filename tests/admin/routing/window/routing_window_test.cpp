// The queues and hours tabs in the whole app, in a real window against the stand-in server: the
// lists with waiting callers and agents, a queue's page in the pane (wide) and as a full page
// (narrow), agent pause, the takes-calls switch asked first and then made, a failed resume that
// changes nothing; the hours cards with a forced break (duration, question), back to auto, today
// as a holiday, and the day editor with the time picker. By pointer and keyboard, light and
// dark. Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-admin-routing-<step>-….
#include "app/admin/people/console/admin_confirm.h"
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

using tarn::test::waitUntil;

QJsonObject grant(const char* key) { return {{"key", key}, {"reach", "company"}}; }

QJsonObject liveAgent(const char* ext, const char* state, bool in) {
  return {{"extension_id", ext}, {"name", ext}, {"number", ext}, {"logged_in", in}, {"state", state}};
}

class AdminRoutingWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("admin-routing"); }
  void openTab(const char* tab, QJsonObject more = {}) {
    QJsonArray permissions;
    for (const char* k : {"queues:read", "queues:write", "queues:monitor", "ring_groups:read", "ring_groups:write",
                          "team:status", "settings:read", "settings:write"})
      permissions.append(grant(k));
    more.insert("me.profile.u-demo", QJsonObject{{"permissions", permissions}});
    // Two callers wait in Support; Radia is paused, Ken is logged out.
    QJsonObject support{
        {"id", "q-support"},
        {"name", "Support"},
        {"number", "600"},
        {"waiting", QJsonArray{QJsonObject{{"call_id", "w-1"}, {"caller", "1"}, {"joined_ms", 1}},
                               QJsonObject{{"call_id", "w-2"}, {"caller", "2"}, {"joined_ms", 2}}}},
        {"calls", QJsonArray{}},
        {"agents", QJsonArray{liveAgent("ext-204", "paused", true), liveAgent("ext-205", "logged_out", false)}}};
    more.insert("supervisor.panel", QJsonObject{{"live", true}, {"queues", QJsonArray{support}}});
    more.insert("schedules.now", "2026-12-31T09:00:00Z");  // 23:00 on Thursday at the head office
    server.setState(more);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
      return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
    }));
    ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=") + QLatin1String(tab)));
    ASSERT_TRUE(shown(QStringLiteral("admin-view-") + QLatin1String(tab)));
  }
  // Confirms with the password when the step-up asks, else goes on.
  void passStepUpIfAsked(const QString& doneToast) {
    ASSERT_TRUE(waitUntil(
        [&] {
          return showsNow(QStringLiteral("stepup-dialog")) ||
                 (showsNow(QStringLiteral("tarn-toast-message")) &&
                  tarn::test::visibleItem(window->contentItem(), QStringLiteral("tarn-toast-message"))
                          ->property("text")
                          .toString() == doneToast);
        },
        tarn::admin::kReauthCheckLimit + std::chrono::seconds(10)));  // the re-authentication check may take its limit
    if (!showsNow(QStringLiteral("stepup-dialog"))) return;
    ASSERT_TRUE(focused(QStringLiteral("stepup-password")));
    typeKeys(QStringLiteral("demo"));
    key(Qt::Key_Return);
  }
  // Resizes the window until the queues tab is `w` px wide.
  bool contentWidthIs(int w) {
    for (int tries = 0; tries < 4; ++tries) {
      QQuickItem* tab = item(QStringLiteral("admin-queues-tab"));
      if (!tab) return false;
      const int now = qRound(tab->width());
      if (now == w) return true;
      window->resize(window->width() + w - now, window->height());
      if (!waitUntil([&] { return qRound(tab->width()) != now; })) return false;
    }
    return false;
  }
  QJsonObject storedQueue(const char* id) {
    const tarn::test::DevServerProcess::Plain got =
        server.plain("GET", QStringLiteral("/api/v1/queues?limit=200"), {}, server.signIn());
    for (const QJsonValue& v : QJsonDocument::fromJson(got.body).object()["items"].toArray())
      if (v["id"].toString() == QLatin1String(id)) return v.toObject();
    return {};
  }
  QJsonObject storedSchedule(const char* id) {
    for (const QJsonValue& v : server.control("GET", "schedules").toObject()["schedules"].toArray())
      if (v["id"].toString() == QLatin1String(id)) return v.toObject();
    return {};
  }
};

}  // namespace

TEST_F(AdminRoutingWindow, QueuesAgentsAndTheTakesCallsSwitch) {
  ASSERT_NO_FATAL_FAILURE(openTab("queues"));
  ASSERT_TRUE(shown(QStringLiteral("admin-queue-q-support")));
  EXPECT_EQ(item(QStringLiteral("admin-queue-q-support"))->property("title").toString(), "8002 · Support");
  EXPECT_EQ(item(QStringLiteral("admin-queue-q-support"))->property("extraLine").toString(), "2 callers waiting");
  EXPECT_EQ(item(QStringLiteral("admin-queue-q-billing"))->property("extraLine").toString(), "");
  screenshots(QStringLiteral("queues"));
  window->resize(1440, 900);

  // Wide: the page opens in the pane beside the list.
  click(QStringLiteral("admin-queue-q-support"));
  ASSERT_TRUE(shown(QStringLiteral("section-split-1")));
  ASSERT_TRUE(shown(QStringLiteral("admin-agent-ext-204")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-queue-q-billing")));
  EXPECT_EQ(textOf(QStringLiteral("admin-queue-title")), "8002 · Support");
  EXPECT_EQ(item(QStringLiteral("admin-agent-pause-ext-204"))->property("label").toString(), "Resume");
  EXPECT_FALSE(showsNow(QStringLiteral("admin-agent-pause-ext-205")));  // logged out: log-in only
  EXPECT_EQ(item(QStringLiteral("admin-agent-login-ext-205"))->property("label").toString(), "Log in");
  screenshots(QStringLiteral("queue-page"));
  window->resize(1440, 900);
  click(QStringLiteral("admin-agent-pause-ext-204"));
  ASSERT_TRUE(toastSays(QStringLiteral("The agent takes calls again.")));
  ASSERT_TRUE(waitUntil(
      [&] { return item(QStringLiteral("admin-agent-pause-ext-204"))->property("label").toString() == "Pause"; }));

  // Pausing asks first: Escape changes nothing; then confirmed.
  click(QStringLiteral("admin-queue-enabled"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-cancel")));
  EXPECT_EQ(textOf(QStringLiteral("admin-confirm-message")),
            "New callers are no longer queued here until you resume it.");
  screenshot(QStringLiteral("pause-question-light-1440"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("admin-confirm-cancel")));
  EXPECT_TRUE(item(QStringLiteral("admin-queue-enabled"))->property("value").toBool());
  EXPECT_EQ(storedQueue("q-support")["version"].toInt(), 3);
  click(QStringLiteral("admin-queue-enabled"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-ok")));
  click(QStringLiteral("admin-confirm-ok"));
  ASSERT_NO_FATAL_FAILURE(passStepUpIfAsked(QStringLiteral("Paused.")));
  ASSERT_TRUE(toastSays(QStringLiteral("Paused.")));
  ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("admin-queue-enabled"))->property("value").toBool(); }));
  EXPECT_FALSE(storedQueue("q-support")["enabled"].toBool());
  EXPECT_EQ(storedQueue("q-support")["name"].toString(), "Support");

  // A resume the server refuses: one error toast, the switch stays off, the busy mark clears.
  server.addFault(QJsonObject{{"method", "PATCH"}, {"path", "/api/v1/queues/q-support"}, {"status", 503}});
  click(QStringLiteral("admin-queue-enabled"));
  ASSERT_TRUE(waitUntil([&] {
    const QString t = textOf(QStringLiteral("tarn-toast-message"));
    return !t.isEmpty() && t != "Paused.";
  }));
  EXPECT_FALSE(item(QStringLiteral("admin-queue-enabled"))->property("value").toBool());
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("admin-queue-enabled"))->property("enabled").toBool(); }));
  EXPECT_FALSE(storedQueue("q-support")["enabled"].toBool());

  // Ring groups: the members by position.
  click(QStringLiteral("admin-queues-kind-groups"));
  ASSERT_TRUE(shown(QStringLiteral("admin-group-rg-sales")));
  click(QStringLiteral("admin-group-rg-sales"));
  ASSERT_TRUE(shown(QStringLiteral("admin-group-member-0")));
  EXPECT_EQ(item(QStringLiteral("admin-group-member-0"))->property("title").toString(), "Ada Lovelace");
  EXPECT_EQ(item(QStringLiteral("admin-group-member-2"))->property("title").toString(), "Edsger Dijkstra");
  // The group's page took the queue's place afresh, in a pane of its own.
  ASSERT_TRUE(shown(QStringLiteral("section-split-2")));
  EXPECT_FALSE(showsNow(QStringLiteral("section-split-1")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-queue-title")));
  screenshots(QStringLiteral("group-page"));

  // Narrow: a queue's page takes the tab, and its back button returns to the list.
  window->resize(640, 900);
  ASSERT_TRUE(shown(QStringLiteral("admin-group-back")));  // the open page takes the tab
  click(QStringLiteral("admin-group-back"));
  click(QStringLiteral("admin-queues-kind-queues"));
  ASSERT_TRUE(shown(QStringLiteral("admin-queue-q-billing")));
  click(QStringLiteral("admin-queue-q-billing"));
  ASSERT_TRUE(shown(QStringLiteral("admin-queues-page")));
  ASSERT_TRUE(shown(QStringLiteral("admin-queue-back")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-queue-q-support")));
  screenshot(QStringLiteral("queue-page-narrow-light-640"));
  click(QStringLiteral("admin-queue-back"));
  ASSERT_TRUE(shown(QStringLiteral("admin-queue-q-support")));

  // The console's content area decides: from 720 px the page opens beside the 360 px list.
  const struct {
    int contentWidth;
    const char* frame;
    bool listBeside;
  } widths[] = {{719, "admin-queues-page", false}, {720, "section-split-5", true}};
  for (const auto& c : widths) {
    SCOPED_TRACE(c.contentWidth);
    ASSERT_TRUE(contentWidthIs(c.contentWidth));
    click(QStringLiteral("admin-queue-q-billing"));
    ASSERT_TRUE(shown(QLatin1String(c.frame)));
    ASSERT_TRUE(shown(QStringLiteral("admin-queue-title")));
    EXPECT_EQ(showsNow(QStringLiteral("admin-queue-q-support")), c.listBeside);
    EXPECT_EQ(showsNow(QStringLiteral("admin-queue-back")), !c.listBeside);
    if (c.listBeside)
      EXPECT_EQ(item(QStringLiteral("admin-queues-list"))->width(), 360);
    else
      click(QStringLiteral("admin-queue-back"));
  }
}

TEST_F(AdminRoutingWindow, HoursCardsAndTheDayEditor) {
  ASSERT_NO_FATAL_FAILURE(openTab("hours"));
  ASSERT_TRUE(shown(QStringLiteral("admin-schedule-sch-hq")));
  EXPECT_EQ(textOf(QStringLiteral("admin-schedule-state-sch-hq")), "Closed");
  EXPECT_EQ(textOf(QStringLiteral("admin-schedule-why-sch-hq")), "Weekly hours");
  EXPECT_EQ(textOf(QStringLiteral("admin-schedule-state-sch-night")), "Open");  // 21:00 at UTC-12
  screenshots(QStringLiteral("hours"));
  window->resize(1440, 900);

  // A break for 8 hours: the duration, then the question, then it holds.
  click(QStringLiteral("admin-schedule-break-sch-hq"));
  ASSERT_TRUE(shown(QStringLiteral("admin-hours-for-480")));
  EXPECT_EQ(item(QStringLiteral("admin-hours-for-480"))->property("title").toString(), "8 hours");
  EXPECT_EQ(item(QStringLiteral("admin-hours-for-1440"))->property("title").toString(), "1 day");
  screenshot(QStringLiteral("durations-light-1440"));
  click(QStringLiteral("admin-hours-for-480"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-ok")));
  click(QStringLiteral("admin-confirm-ok"));
  ASSERT_NO_FATAL_FAILURE(passStepUpIfAsked(QStringLiteral("Set by hand.")));
  ASSERT_TRUE(toastSays(QStringLiteral("Set by hand.")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("admin-schedule-state-sch-hq")) == "On a break"; }));
  EXPECT_EQ(item(QStringLiteral("admin-schedule-mode-sch-hq"))->property("selected").toString(), "closed");
  EXPECT_TRUE(textOf(QStringLiteral("admin-schedule-why-sch-hq")).startsWith("Set by hand until"));

  // Back to auto asks nothing.
  click(QStringLiteral("admin-schedule-auto-sch-hq"));
  ASSERT_TRUE(toastSays(QStringLiteral("Back to the weekly hours.")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("admin-schedule-state-sch-hq")) == "Closed"; }));

  // Today as a holiday: the schedule's own date (31 December at UTC+14).
  click(QStringLiteral("admin-schedule-holiday-sch-hq"));
  ASSERT_TRUE(shown(QStringLiteral("admin-hours-holiday-ok")));
  EXPECT_EQ(textOf(QStringLiteral("admin-hours-holiday-message")),
            "2026-12-31 is added to Public holidays as a one-off holiday.");
  click(QStringLiteral("admin-hours-holiday-ok"));
  ASSERT_TRUE(toastSays(QStringLiteral("Today is a holiday.")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("admin-schedule-state-sch-hq")) == "Holiday"; }));
  EXPECT_EQ(textOf(QStringLiteral("admin-schedule-why-sch-hq")), "Holiday: Closed today");
  // A schedule without a holiday set says so and sends nothing.
  click(QStringLiteral("admin-schedule-holiday-sch-night"));
  ASSERT_TRUE(toastSays(QStringLiteral("This schedule has no holiday set.")));

  // Today's hours: the end picked on the time picker by keyboard, then saved for today only.
  click(QStringLiteral("admin-schedule-today-sch-hq"));
  ASSERT_TRUE(shown(QStringLiteral("admin-day-span-0")));
  EXPECT_EQ(item(QStringLiteral("admin-day-span-0"))->property("title").toString(), "09:00 – 17:00");
  EXPECT_EQ(textOf(QStringLiteral("admin-day-label")), "Thursday");
  screenshots(QStringLiteral("day-editor"));
  window->resize(1440, 900);
  click(QStringLiteral("admin-day-span-end-0"));
  ASSERT_TRUE(focused(QStringLiteral("admin-day-time-hour")));
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil(
      [&] { return item(QStringLiteral("admin-day-span-0"))->property("title").toString() == "09:00 – 18:00"; }));
  click(QStringLiteral("admin-day-span-add"));
  ASSERT_TRUE(shown(QStringLiteral("admin-day-span-1")));
  EXPECT_EQ(item(QStringLiteral("admin-day-span-1"))->property("title").toString(), "18:00 – 19:00");
  click(QStringLiteral("admin-day-save"));
  ASSERT_TRUE(toastSays(QStringLiteral("The hours are saved.")));
  ASSERT_TRUE(gone(QStringLiteral("admin-day-editor")));
  const QJsonObject hq = storedSchedule("sch-hq");
  ASSERT_EQ(hq["dated_hours"].toArray().size(), 1);
  EXPECT_EQ(hq["dated_hours"].toArray()[0].toObject()["date"].toString(), "2026-12-31");
  EXPECT_EQ(hq["dated_hours"].toArray()[0].toObject()["open"].toArray().size(), 2);
  EXPECT_EQ(hq["name"].toString(), "Head office");
  EXPECT_EQ(hq["timezone"].toString(), "Pacific/Kiritimati");
}

TEST_F(AdminRoutingWindow, AColleaguesStatusAndForwarding) {
  ASSERT_NO_FATAL_FAILURE(openTab("forwarding"));
  ASSERT_TRUE(shown(QStringLiteral("admin-fwd-u-anna")));
  clickAndType(QStringLiteral("admin-fwd-search-input"), QStringLiteral(" ANNA "));
  ASSERT_TRUE(gone(QStringLiteral("admin-fwd-u-bram")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-fwd-u-anna")));
  screenshots(QStringLiteral("forwarding"));
  window->resize(1440, 900);

  click(QStringLiteral("admin-fwd-u-anna"));
  ASSERT_TRUE(shown(QStringLiteral("admin-fwd-status-away")));
  EXPECT_EQ(textOf(QStringLiteral("admin-fwd-source")), "Chosen status");
  EXPECT_EQ(item(QStringLiteral("admin-fwd-status-away"))->property("subtitle").toString(),
            "When not answered → 201 (outside callers)\nAlways → voicemail (colleagues)");
  EXPECT_EQ(item(QStringLiteral("admin-fwd-status-trip"))->property("subtitle").toString(), "Also rings the mobile");
  EXPECT_FALSE(showsNow(QStringLiteral("admin-fwd-end")));

  // Away becomes the chosen status, by keyboard in the sheet.
  click(QStringLiteral("admin-fwd-status-away"));
  ASSERT_TRUE(focused(QStringLiteral("admin-fwd-make-current")));
  screenshot(QStringLiteral("fwd-sheet-light-1440"));
  key(Qt::Key_Return);
  ASSERT_TRUE(toastSays(QStringLiteral("Anna Berg has a new status.")));

  // Do not disturb for 14 days: in force, the chosen one named, and it can end now.
  click(QStringLiteral("admin-fwd-status-dnd"));
  ASSERT_TRUE(shown(QStringLiteral("admin-fwd-for-336")));
  EXPECT_EQ(item(QStringLiteral("admin-fwd-for-4"))->property("title").toString(), "4 hours");
  EXPECT_EQ(item(QStringLiteral("admin-fwd-for-336"))->property("title").toString(), "14 days");
  click(QStringLiteral("admin-fwd-for-336"));
  ASSERT_TRUE(toastSays(QStringLiteral("Anna Berg has this status for a while.")));
  ASSERT_TRUE(shown(QStringLiteral("admin-fwd-end")));
  EXPECT_TRUE(textOf(QStringLiteral("admin-fwd-source")).endsWith(", then Away"));
  const QJsonObject anna = server.control("GET", "user-status/u-anna").toObject();
  EXPECT_EQ(anna["in_force"].toObject()["status_id"].toString(), "dnd");
  EXPECT_EQ(anna["current_status_id"].toString(), "away");
  screenshots(QStringLiteral("fwd-temporary"));
  window->resize(1440, 900);
  click(QStringLiteral("admin-fwd-end"));
  ASSERT_TRUE(toastSays(QStringLiteral("Anna Berg is back on the chosen status.")));
  ASSERT_TRUE(gone(QStringLiteral("admin-fwd-end")));
}
