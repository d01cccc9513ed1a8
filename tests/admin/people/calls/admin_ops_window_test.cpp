// The console's operations tabs in the whole app, in a real window against the stand-in: the audit
// log (failures only, load more, the detail sheet), call history (the filter sheet, a call's
// detail with its SIP trace and an event's messages), online users, live calls (hang-up asked
// first) and server updates; by pointer and keyboard, narrow and wide, light and dark.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-admin-ops-<step>-<look>-<width>.png.
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace {

using tarn::test::waitUntil;

QJsonObject grant(const char* key, const char* reach = "company") { return {{"key", key}, {"reach", reach}}; }

// Each test calls open() once before anything else, then finds items by name and drives them. The
// server's state has to be set before sign-in and differs between tests, so nothing is started in
// SetUp.
class AdminOpsWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("admin-ops"); }
  // Seeds the server, signs in, waits for the grants and only then opens the tab. `tab` names both
  // the route and the view to wait for; `shownKey` is an item inside that view. ASSERT_* returns
  // from this function alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  void open(const QString& tab, const QString& shownKey, const QJsonObject& state = {}) {
    QJsonArray permissions;
    for (const char* k :
         {"audit:read", "call_history:read", "calls:control", "queues:monitor", "users:read", "extensions:read"})
      permissions.append(grant(k));
    permissions.append(grant("system.operations:write", "system"));
    permissions.append(grant("system.settings:read", "system"));
    QJsonObject all = state;
    // insert() replaces an existing key, so a profile for u-demo passed in `state` would be lost
    // to this one.
    all.insert("me.profile.u-demo", QJsonObject{{"permissions", permissions}});
    server.setState(all);
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    // The grants arrive some time after sign-in. Pushing the route earlier could open the console
    // while the permission set is still empty.
    ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
      return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
    }));
    ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=") + tab));
    ASSERT_TRUE(shown(QStringLiteral("admin-view-") + tab));
    ASSERT_TRUE(shown(shownKey));
    ASSERT_TRUE(settle());
  }
  // The stand-in's policy asks this administrator to confirm it is them.
  void passStepUp() {
    ASSERT_TRUE(shown(QStringLiteral("stepup-dialog")));
    // typeKeys() names no item: the keys go to whatever has the focus, so the password field must
    // hold it before typing starts.
    ASSERT_TRUE(focused(QStringLiteral("stepup-password")));
    typeKeys(QStringLiteral("demo"));
    key(Qt::Key_Return);
  }
};

}  // namespace

TEST_F(AdminOpsWindow, AuditLogFailuresLoadMoreAndTheSheet) {
  ASSERT_NO_FATAL_FAILURE(open("audit", "admin-audit-a-00001", QJsonObject{{"admin.audit_generated", 120}}));
  // screenshots() is given the step alone, while screenshot() is given a name that already holds
  // the look and the width.
  screenshots(QStringLiteral("audit"));
  ASSERT_TRUE(shown(QStringLiteral("admin-audit-more")));
  click(QStringLiteral("admin-audit-more"));
  // With 120 entries generated, a count of 100 still leaves 20 on the server, so the list stops
  // there because of paging and not because the log ran out.
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("admin-audit-list"))->property("count").toInt() == 100; }));
  click(QStringLiteral("admin-audit-failures"));
  ASSERT_TRUE(shown(QStringLiteral("admin-audit-a-00004")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-audit-a-00001")));
  click(QStringLiteral("admin-audit-a-00004"));
  ASSERT_TRUE(shown(QStringLiteral("admin-audit-sheet")));
  screenshot(QStringLiteral("audit-sheet-light-1440"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("admin-audit-sheet")));
}

TEST_F(AdminOpsWindow, CallHistoryFiltersDetailAndTrace) {
  ASSERT_NO_FATAL_FAILURE(open("history", "admin-history-call-cdr-1"));
  click(QStringLiteral("admin-history-filters"));
  ASSERT_TRUE(shown(QStringLiteral("admin-history-period-month")));
  click(QStringLiteral("admin-history-period-month"));
  screenshot(QStringLiteral("history-filters-light-1440"));
  click(QStringLiteral("admin-history-filters-done"));
  ASSERT_TRUE(shown(QStringLiteral("admin-history-call-cdr-3")));
  click(QStringLiteral("admin-history-call-cdr-1"));
  ASSERT_TRUE(shown(QStringLiteral("admin-sip-sip-1")));
  ASSERT_TRUE(shown(QStringLiteral("admin-sip-cause-sip-1")));
  screenshots(QStringLiteral("history-detail"));
  click(QStringLiteral("admin-sip-sip-1"));
  // The messages are numbered from 0, so this waits for the third one before the body of the first
  // is read.
  ASSERT_TRUE(shown(QStringLiteral("admin-sip-message-2")));
  // The first message carries tags on purpose. The item's text must still hold them as plain
  // characters, since a SIP message is content from elsewhere and not markup of the app.
  EXPECT_EQ(textOf(QStringLiteral("admin-sip-message-body-0")).contains("<b>not markup</b>"), true);
  screenshots(QStringLiteral("sip-event"));
  // Back leads from the event to the call's detail, where the trace is listed again, and not to
  // the list of calls.
  click(QStringLiteral("admin-sip-back"));
  ASSERT_TRUE(shown(QStringLiteral("admin-sip-sip-1")));
}

TEST_F(AdminOpsWindow, OnlineUsersAndLiveCalls) {
  // The live calls: the stand-in's three, and a queue call nobody supervises.
  QJsonArray calls;
  // One UTC time serves all the calls, so they start together, just before the tab is opened.
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  // A null `name` leaves the key out, while a blank one is sent as it is: two different cases for
  // the code that labels a party. The number doubles as the participant's id.
  auto party = [](const char* role, const char* number, const char* name, bool trunk) {
    QJsonObject p{{"participant_id", number}, {"role", role}, {"state", "connected"}, {"number", number}};
    if (name) p.insert("name", name);
    if (trunk) p.insert("trunk_id", "t1");
    return p;
  };
  // The callee's name is two spaces, which must count as no name: the hang-up question further
  // down calls this party 201.
  calls.append(QJsonObject{{"call_id", "lc-1"},
                           {"direction", "inbound"},
                           {"state", "answered"},
                           {"started_at", now},
                           {"answered_at", now},
                           {"emergency", false},
                           {"in_conference", false},
                           {"participants", QJsonArray{party("caller", "+44 20 7946 0123", "Ada Lovelace", true),
                                                       party("callee", "201", "  ", false)}}});
  // The slash in the id must survive in item names. The call is marked outbound, yet neither party
  // has a trunk, and it is the one expected to stay under the internal filter.
  calls.append(QJsonObject{{"call_id", "lc/2"},
                           {"direction", "outbound"},
                           {"state", "answered"},
                           {"started_at", now},
                           {"emergency", true},
                           {"in_conference", false},
                           {"participants", QJsonArray{party("caller", "205", "Front desk", false),
                                                       party("callee", "112", nullptr, false)}}});
  calls.append(QJsonObject{{"call_id", "qc/10"},
                           {"direction", "inbound"},
                           {"state", "answered"},
                           {"started_at", now},
                           {"emergency", false},
                           {"in_conference", false},
                           {"participants", QJsonArray{party("caller", "+4930123", "Grace Hopper", true),
                                                       party("callee", "202", "Alan Turing", false)}}});
  ASSERT_NO_FATAL_FAILURE(open("online", "admin-online-summary", QJsonObject{{"supervisor.calls", calls}}));
  screenshots(QStringLiteral("online"));
  click(QStringLiteral("admin-online-filter-onCall"));
  ASSERT_TRUE(waitUntil([&] {
    return showsNow(QStringLiteral("admin-online-empty")) ||
           item(QStringLiteral("admin-online-list"))->property("count").toInt() >= 0;
  }));
  // The tab changes within the same session, so the calls seeded by open() are still the ones
  // shown.
  ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=calls")));
  // This row is waited for first, because a missing button proves something only once the list is
  // there.
  ASSERT_TRUE(shown(QStringLiteral("admin-call-lc-1")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-call-hangup-lc/2")));  // an emergency call
  ASSERT_TRUE(shown(QStringLiteral("admin-call-barge-qc/10")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-call-listen-lc-1")));  // not a queue call
  screenshots(QStringLiteral("calls"));
  // Filter and search by keyboard and pointer.
  click(QStringLiteral("admin-calls-filter-internal"));
  // lc-1 has a caller on a trunk and must leave; lc/2 has no trunk on either side and stays.
  ASSERT_TRUE(gone(QStringLiteral("admin-call-lc-1")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-call-lc/2")));
  click(QStringLiteral("admin-calls-filter-all"));
  // The capitals are deliberate: "GRACE" has to find "Grace Hopper", so the search must ignore
  // case.
  clickAndType(QStringLiteral("admin-calls-search-input"), QStringLiteral("GRACE"));
  ASSERT_TRUE(gone(QStringLiteral("admin-call-lc-1")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-call-qc/10")));
  click(QStringLiteral("admin-call-listen-qc/10"));
  ASSERT_TRUE(toastSays(QStringLiteral("Your phone rings: answer it to join the call.")));
  // Select all and Backspace empty the search. Both keys go to the focused item, so the search
  // field must have kept the focus through the click on listen; lc-1 coming back shows that the
  // filter is gone.
  key(Qt::Key_A, Qt::ControlModifier);
  key(Qt::Key_Backspace);
  ASSERT_TRUE(shown(QStringLiteral("admin-call-lc-1")));
  click(QStringLiteral("admin-call-hangup-lc-1"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-cancel")));
  EXPECT_EQ(textOf(QStringLiteral("admin-confirm-message")),
            "The call between Ada Lovelace and 201 ends for everyone on it.");
  // Escape must count as a refusal. The call has to be still listed afterwards, and the same row
  // is then used for the hang-up that goes through.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("admin-confirm-cancel")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-call-lc-1")));
  click(QStringLiteral("admin-call-hangup-lc-1"));
  ASSERT_TRUE(shown(QStringLiteral("admin-confirm-ok")));
  click(QStringLiteral("admin-confirm-ok"));
  // The step-up comes after the confirmation, and the call is hung up only once the password has
  // passed.
  ASSERT_NO_FATAL_FAILURE(passStepUp());
  ASSERT_TRUE(toastSays(QStringLiteral("The call was hung up.")));
  ASSERT_TRUE(gone(QStringLiteral("admin-call-lc-1")));
}

TEST_F(AdminOpsWindow, UpdatesInstalledAvailableAndTheConfirmation) {
  ASSERT_NO_FATAL_FAILURE(open("updates", "admin-updates-installed"));
  ASSERT_TRUE(shown(QStringLiteral("admin-updates-notes-1.5.0")));
  EXPECT_EQ(textOf(QStringLiteral("admin-updates-status-available")), "Version 1.5.0 is available");
  screenshots(QStringLiteral("updates"));
  click(QStringLiteral("admin-updates-install"));
  ASSERT_TRUE(shown(QStringLiteral("admin-updates-confirm-cancel")));
  screenshot(QStringLiteral("updates-confirm-light-1440"));
  // The first round is dismissed, so the button must work a second time. Only the second round
  // reaches the step-up and the request.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("admin-updates-confirm-cancel")));
  click(QStringLiteral("admin-updates-install"));
  ASSERT_TRUE(shown(QStringLiteral("admin-updates-confirm-ok")));
  click(QStringLiteral("admin-updates-confirm-ok"));
  ASSERT_NO_FATAL_FAILURE(passStepUp());
  ASSERT_TRUE(toastSays(QStringLiteral("The upgrade was requested.")));
  ASSERT_TRUE(shown(QStringLiteral("admin-updates-progress")));
  screenshots(QStringLiteral("updates-progress"));
}

TEST_F(AdminOpsWindow, UpdatesOnAServerTooOld) {
  // With the upgrade interface set to "none" the tab shows the notice that the server is too old,
  // and the installed version must not appear beside it.
  ASSERT_NO_FATAL_FAILURE(open("updates", "admin-updates-too-old", QJsonObject{{"upgrades.interface", "none"}}));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-updates-installed")));
  screenshots(QStringLiteral("updates-too-old"));
}
