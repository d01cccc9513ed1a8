// The supervisor console in the whole app's window against the stand-in server: the frame's
// navigation column at 1440 px and its drawer at 420 px, queue cards with agents, waiting and
// answered calls, log an agent out and resume one, listen, whisper and barge with the monitor
// box by pointer and keyboard; live calls with hang-up after its confirmation, the transfer
// picker (trimmed, confirm disabled while empty) and an emergency call without controls; the
// not-available page. Screenshots: tarn-supervisor-<step>-<light|dark>-<width>.png.
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonDocument>
#include <QtGui/QAccessible>

namespace {

using tarn::test::waitFor;

// Each test gets a new fixture object. The pattern is to set the server's state, sign in, drive
// the real window by item names and then check both what is shown and what the server received.
// The helpers ending in "Is" poll until the wanted text appears, while enabledNow, accessibleName
// and requestsTo look once, so wait for the screen to change before using them.
class SupervisorWindow : public tarn::test::SignInWindowTest {
 protected:
  SupervisorWindow() { shotPrefix = QStringLiteral("supervisor"); }
  // Writes the permissions of u-demo into the server's state, each with the reach "company". The
  // tests call it before startSignedIn, so the session begins with these grants.
  void grant(std::initializer_list<const char*> keys) {
    QJsonArray list;
    for (const char* k : keys) list.append(QJsonObject{{"key", k}, {"reach", "company"}});
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", list}}}});
  }
  ::testing::AssertionResult propIs(const QString& name, const char* prop, const QString& want) {
    // The item is looked up again on each poll, because a list may rebuild its rows while the test
    // waits. The value is compared as text, so a number such as 0.6 is matched with "0.6". A
    // property that does not exist reads as an empty string, so do not use an empty want to prove
    // that a property is there.
    return waitFor(name + " = " + want, [&] {
      QQuickItem* i = showsNow(name) ? item(name) : nullptr;
      return i && i->property(prop).toString() == want;
    });
  }
  ::testing::AssertionResult noticeIs(const QString& name, const QString& want) {
    // The item has to be visible as well as carry the text, so words left in a hidden notice do
    // not count.
    return waitFor(name + " = " + want, [&] { return showsNow(name) && noticeText(name) == want; });
  }
  // A missing item counts as not enabled. To prove that a control is there but disabled, also
  // check that it or its row is shown. isEnabled takes the parents into account, so a button in a
  // disabled container reads as disabled too.
  bool enabledNow(const QString& name) {
    QQuickItem* i = item(name);
    return i && i->isEnabled();
  }
  // Gives the name a screen reader would get, or an empty string when the item has no accessible
  // interface.
  QString accessibleName(const QString& name) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item(name));
    return a ? a->text(QAccessible::Name) : QString();
  }
  // Counts over the server's whole request log, so the numbers add up through a test and are not
  // counted from the last click. The path must match exactly as sent: an id with a slash such as
  // qc/10 appears as qc%2F10.
  int requestsTo(const QString& method, const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("method").toString() == method && v.toObject().value("path").toString() == path) ++n;
    return n;
  }
};

TEST_F(SupervisorWindow, QueueCardsAgentsAndMonitoringByPointerAndKeyboard) {
  grant({"queues:monitor", "calls:control"});
  // A fatal assertion inside startSignedIn returns only from that function. The wrapper makes the
  // test stop as well, before it touches a window that may not be ready.
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  // From the settings entry, once the grants are in; the first allowed panel is the queues.
  ASSERT_TRUE(waitFor("the grants", [&] {
    // Reads the permissions from the default container, where the grants arrive some time after
    // the sign-in; hence the polling.
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).has("queues:monitor");
  }));
  click(QStringLiteral("shell-settings"));
  click(QStringLiteral("shell-settings-open-supervisor"));
  ASSERT_TRUE(at(QStringLiteral("/supervisor")));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-nav-column")));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-view-queues")));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-queue-q-sales")));
  EXPECT_EQ(accessibleName("supervisor-queue-q-sales"), QStringLiteral("Sales · 8001, 2 of 3 agents logged in"));
  EXPECT_TRUE(propIs("supervisor-agent-state-ext-201", "text", "Available"));
  EXPECT_TRUE(propIs("supervisor-agent-state-ext-202", "text", "On a call"));
  EXPECT_TRUE(propIs("supervisor-agent-state-ext-203", "text", "Logged out"));
  // A logged-out agent has no pause control, unlike the paused ext-204 further down. The state
  // text was awaited just before, so the row is already drawn when this looks once.
  EXPECT_FALSE(showsNow("supervisor-pause-ext-203"));
  EXPECT_TRUE(propIs("supervisor-waiting-q-sales", "title", "2 callers waiting"));
  EXPECT_TRUE(propIs("supervisor-waiting-q-sales", "subtitle", "+44 20 7946 0018 · Grace Hopper"));
  EXPECT_TRUE(propIs("supervisor-call-qc/10", "title", "+44 20 7946 0991 · Alan Turing"));
  // Another supervisor's call offers no modes; a call whose agent is not listed is the caller alone.
  EXPECT_TRUE(shown(QStringLiteral("supervisor-other-qc-11")));
  EXPECT_FALSE(showsNow("supervisor-listen-qc-11"));
  EXPECT_TRUE(propIs("supervisor-call-qc-11", "title", "Barbara Liskov"));
  EXPECT_TRUE(shown(QStringLiteral("supervisor-no-calls-q-night")));
  // The waiting badge of the navigation follows the panel.
  EXPECT_TRUE(waitFor("the waiting badge", [&] {
    return showsNow("supervisor-tab-queues") && accessibleName("supervisor-tab-queues").contains("2 callers waiting");
  })) << accessibleName("supervisor-tab-queues").toStdString();
  // The window is resized again after the pictures, so the next steps run in the wide layout
  // whatever size the pictures leave behind.
  screenshots(QStringLiteral("queues"));

  // Pointer: listen is a new supervision, still ringing.
  window->resize(1440, 900);
  // The id contains a slash on purpose: item names carry it as it is, while the request path must
  // encode it to stay one segment.
  click(QStringLiteral("supervisor-listen-qc/10"));
  ASSERT_TRUE(noticeIs("supervisor-notice", "Your phone rings to join the call"));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-hears")));
  EXPECT_TRUE(propIs("hears-summary", "text", "Not connected yet"));
  // The level belongs to a connected supervision. It is absent while the phone rings and is read
  // as 50% once whisper is connected.
  EXPECT_FALSE(showsNow("hears-level"));
  // Keyboard: on to whisper, a change of the own supervision.
  item(QStringLiteral("supervisor-listen-qc/10"))->forceActiveFocus();
  // Focus starts on listen and reaches whisper by Tab, which proves that the button is in the tab
  // order and not merely clickable.
  ASSERT_TRUE(tabTo(QStringLiteral("supervisor-whisper-qc/10")));
  key(Qt::Key_Return);
  ASSERT_TRUE(noticeIs("supervisor-notice", "Connected"));
  EXPECT_TRUE(propIs("hears-summary", "text", "The agent hears you"));
  EXPECT_TRUE(propIs("hears-level-text", "text", "50%"));
  EXPECT_EQ(accessibleName("supervisor-hears"), QStringLiteral("Who hears you: The agent hears you"));
  click(QStringLiteral("supervisor-barge-qc/10"));
  ASSERT_TRUE(propIs("hears-summary", "text", "The agent and the caller hear you"));
  // Listen made the one POST; whisper and then barge made the two PUTs. A second POST would mean
  // that a change of mode had started another supervision instead of changing the running one.
  EXPECT_EQ(requestsTo("POST", "/api/v1/supervisor/calls/qc%2F10/monitor"), 1);
  EXPECT_EQ(requestsTo("PUT", "/api/v1/supervisor/calls/qc%2F10/monitor"), 2);
  screenshots(QStringLiteral("barge"));

  // Agents: log one out by pointer, resume a paused one by keyboard.
  window->resize(1440, 900);
  // The same control serves both directions: for an agent who is logged in it logs out.
  click(QStringLiteral("supervisor-login-ext-201"));
  ASSERT_TRUE(noticeIs("supervisor-notice", "Ada Lovelace is logged out"));
  EXPECT_TRUE(propIs("supervisor-agent-state-ext-201", "text", "Logged out"));
  item(QStringLiteral("supervisor-login-ext-204"))->forceActiveFocus();
  ASSERT_TRUE(tabTo(QStringLiteral("supervisor-pause-ext-204")));
  // Space is used here and Return for whisper above, so both activation keys are covered.
  key(Qt::Key_Space);
  ASSERT_TRUE(noticeIs("supervisor-notice", "Radia Perlman takes calls again"));
  EXPECT_TRUE(propIs("supervisor-agent-state-ext-204", "text", "Available"));
  // A refused command says so and keeps the cards.
  server.addFault(QJsonObject{
      {"method", "PUT"}, {"path", "/api/v1/supervisor/agents/:id/status"}, {"mode", "fail"}, {"status", 500}});
  // The fault's path has a placeholder for the id, so it is not tied to one agent. It is added
  // after the successful commands above because they use the same kind of request. Radia Perlman
  // was just resumed, so this click asks for a pause.
  click(QStringLiteral("supervisor-pause-ext-204"));
  ASSERT_TRUE(noticeIs("supervisor-error", "That did not work for Radia Perlman."));
  EXPECT_TRUE(shown(QStringLiteral("supervisor-queue-q-sales")));

  // Narrow: the navigation is in the drawer.
  window->resize(420, 860);
  ASSERT_TRUE(shown(QStringLiteral("supervisor-menu")));
  EXPECT_FALSE(showsNow("supervisor-nav-column"));
  click(QStringLiteral("supervisor-menu"));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-nav-drawer")));
  screenshot(QStringLiteral("drawer-light-420"));
  // Choosing a panel in the drawer has to open it just as the wide column does.
  click(QStringLiteral("supervisor-tab-live"));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-view-live")));
}

TEST_F(SupervisorWindow, LiveCallsHangUpAfterTheConfirmationAndTransferThroughThePicker) {
  // This one grant is enough for the live panel, which is opened directly by its address instead
  // of through the settings.
  grant({"calls:control"});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/supervisor?tab=live")));
  ASSERT_TRUE(shown(QStringLiteral("live-call-lc-1")));
  // The duration keeps running, so only its beginning is compared: "For 0:3" accepts 0:30 to 0:39
  // and leaves room for a slow start.
  EXPECT_TRUE(accessibleName("live-call-lc-1").startsWith("Ada Lovelace · 201, For 0:3"));
  // The emergency call shows its mark and no controls; a call without people cannot be moved.
  EXPECT_TRUE(shown(QStringLiteral("live-emergency-lc/2")));
  // The emergency mark was awaited first, so the row exists and the missing buttons are a property
  // of that row, not of a list still loading.
  EXPECT_FALSE(showsNow("live-hangup-lc/2"));
  EXPECT_FALSE(showsNow("live-transfer-lc/2"));
  EXPECT_TRUE(enabledNow(QStringLiteral("live-hangup-lc-3")));
  // Here the control is disabled rather than left out as for the emergency call, and hanging up
  // stays possible.
  EXPECT_FALSE(enabledNow(QStringLiteral("live-transfer-lc-3")));
  screenshots(QStringLiteral("live"));

  // The picker: confirm stays off with spaces only; the number goes trimmed, for the one chosen.
  window->resize(1440, 900);
  click(QStringLiteral("live-transfer-lc-1"));
  ASSERT_TRUE(shown(QStringLiteral("live-transfer-dialog")));
  EXPECT_FALSE(enabledNow(QStringLiteral("live-transfer-confirm")));
  clickAndType(QStringLiteral("live-transfer-to"), QStringLiteral("   "));
  EXPECT_FALSE(enabledNow(QStringLiteral("live-transfer-confirm")));
  // The keys go on after the three spaces already typed, so the field holds "   2001 " and the
  // request below must carry "2001", trimmed at both ends.
  typeKeys(QStringLiteral("2001 "));
  ASSERT_TRUE(waitFor("confirm on", [&] { return enabledNow(QStringLiteral("live-transfer-confirm")); }));
  // A participant is picked explicitly so that the participant_id in the request can be traced to
  // this choice.
  click(QStringLiteral("live-who-p-2"));
  screenshot(QStringLiteral("picker-light-1440"));
  click(QStringLiteral("live-transfer-confirm"));
  ASSERT_TRUE(noticeIs("live-notice", "The participant was transferred."));
  // The log is read after the notice, when the request has certainly reached the server.
  const QJsonArray log = server.requests();
  QJsonObject sent;
  // The body is logged as text and has to be parsed again. If several transfers matched, the last
  // would win; if none did, sent stays empty and both checks below fail.
  for (const QJsonValue& v : log)
    if (v.toObject().value("path").toString() == u"/api/v1/call-control/calls/lc-1/transfer")
      sent = QJsonDocument::fromJson(v.toObject().value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(sent.value("destination").toString(), QStringLiteral("2001"));
  EXPECT_EQ(sent.value("participant_id").toString(), QStringLiteral("p-2"));

  // Hang-up: cancelling sends nothing; confirming by keyboard ends the call.
  click(QStringLiteral("live-hangup-lc-1"));
  ASSERT_TRUE(shown(QStringLiteral("live-hangup-dialog")));
  click(QStringLiteral("live-hangup-cancel"));
  ASSERT_TRUE(gone(QStringLiteral("live-hangup-dialog")));
  // Counted after the dialog has gone, so that a request sent on closing would have had its chance
  // to show up.
  EXPECT_EQ(requestsTo("POST", "/api/v1/call-control/calls/lc-1/drop"), 0);
  click(QStringLiteral("live-hangup-lc-1"));
  ASSERT_TRUE(shown(QStringLiteral("live-hangup-confirm")));
  // Focus is set on the confirm button explicitly, so Return confirms whichever button the dialog
  // focuses by itself.
  item(QStringLiteral("live-hangup-confirm"))->forceActiveFocus();
  key(Qt::Key_Return);
  ASSERT_TRUE(noticeIs("live-notice", "The call was hung up."));
  ASSERT_TRUE(gone(QStringLiteral("live-call-lc-1")));
  // One request in total, counted over both the cancelled and the confirmed attempt.
  EXPECT_EQ(requestsTo("POST", "/api/v1/call-control/calls/lc-1/drop"), 1);
}

TEST_F(SupervisorWindow, CallbacksAreRetriedAndCancelledOnlyAfterTheConfirmation) {
  // This grant opens the callbacks panel by itself. In the item names "approve" stands for trying
  // again and "reject" for cancelling, while the request path says cancel.
  grant({"callbacks:approve"});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/supervisor?tab=callbacks")));
  ASSERT_TRUE(shown(QStringLiteral("cb-queue-q-support")));
  EXPECT_TRUE(shown(QStringLiteral("cb-approve-cb/2")));
  EXPECT_TRUE(shown(QStringLiteral("cb-reject-cb-1")));
  // Checked after the q-support queue is shown, so the list is loaded and the absence means
  // something.
  EXPECT_FALSE(showsNow("cb-queue-q-billing"));
  EXPECT_TRUE(waitFor("the callbacks badge", [&] {
    return accessibleName("supervisor-tab-callbacks").contains("3 callbacks");
  })) << accessibleName("supervisor-tab-callbacks").toStdString();
  screenshots(QStringLiteral("callbacks"));

  // Pointer: try a failed one again.
  window->resize(1440, 900);
  click(QStringLiteral("cb-approve-cb/2"));
  ASSERT_TRUE(noticeIs("cb-notice", "The callback will be tried again."));
  // A callback that is tried again can still be cancelled, so its cancel control has to be there
  // afterwards.
  ASSERT_TRUE(shown(QStringLiteral("cb-reject-cb/2")));
  // Cancelling asks first; the answer "cancel" sends nothing.
  click(QStringLiteral("cb-reject-cb-1"));
  ASSERT_TRUE(shown(QStringLiteral("cb-reject-dialog")));
  click(QStringLiteral("cb-reject-cancel"));
  ASSERT_TRUE(gone(QStringLiteral("cb-reject-dialog")));
  // The dialog is opened twice for cb-1; the count must be 0 after the first time and 1 after the
  // second.
  EXPECT_EQ(requestsTo("POST", "/api/v1/queues/q-support/callbacks/cb-1/cancel"), 0);
  // Keyboard: confirm.
  click(QStringLiteral("cb-reject-cb-1"));
  ASSERT_TRUE(shown(QStringLiteral("cb-reject-confirm")));
  item(QStringLiteral("cb-reject-confirm"))->forceActiveFocus();
  key(Qt::Key_Return);
  ASSERT_TRUE(noticeIs("cb-notice", "The callback was cancelled."));
  ASSERT_TRUE(gone(QStringLiteral("cb-cb-1")));
  EXPECT_EQ(requestsTo("POST", "/api/v1/queues/q-support/callbacks/cb-1/cancel"), 1);
}

TEST_F(SupervisorWindow, WithoutASupervisorScopeTheConsoleIsNotAvailable) {
  // The user does hold a permission, but one that opens no supervisor panel. That is a different
  // case from holding none.
  grant({"users:read"});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/supervisor")));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-not-available")));
  // The page replaces the whole console, so not even an empty frame may be drawn.
  EXPECT_FALSE(showsNow("supervisor-console-frame"));
  click(QStringLiteral("supervisor-back"));
  ASSERT_TRUE(gone(QStringLiteral("supervisor-not-available")));
}

TEST_F(SupervisorWindow, CampaignsOfBothKindsWithProgressAndTheStopConfirmation) {
  // Call campaigns (cmp) follow queues:read and message campaigns (mc) follow messaging:read.
  // Write access is granted for messages alone, so the two kinds can be compared side by side in
  // one list.
  grant({"queues:read", "messaging:read", "messaging:write"});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  // Waits for the write grant in particular, because the command buttons checked below depend on
  // it.
  ASSERT_TRUE(waitFor("the grants", [&] {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).has("messaging:write");
  }));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/supervisor?tab=campaigns")));
  ASSERT_TRUE(shown(QStringLiteral("campaigns-control")));
  ASSERT_TRUE(shown(QStringLiteral("campaign-mc/1")));
  EXPECT_TRUE(propIs("campaign-progress-cmp/1", "text", "50 of 200"));
  EXPECT_TRUE(propIs("campaign-progress-mc/1", "text", "6 of 10"));
  EXPECT_TRUE(propIs("campaign-failures-mc/1", "text", "2 failed"));
  // The bar takes a fraction: 6 of 10 gives 0.6, in step with the text above.
  EXPECT_TRUE(propIs("campaign-bar-mc/1", "value", "0.6"));
  // A campaign with a total of zero still needs readable progress, where a plain division would
  // have no result.
  EXPECT_TRUE(propIs("campaign-progress-cmp-3", "text", "0 of 0"));
  // Without failures the label is left out instead of reading "0 failed".
  EXPECT_FALSE(showsNow("campaign-failures-cmp/1"));
  // A status this client has no text for is shown as it came.
  EXPECT_EQ(accessibleName("campaign-cmp-4"), QStringLiteral("Robot test, Calls · archived, 0 of 0"));
  // Commands only on the kind whose write scope is held.
  EXPECT_FALSE(showsNow("campaign-pause-cmp/1"));
  EXPECT_TRUE(shown(QStringLiteral("campaign-pause-mc/1")));
  EXPECT_TRUE(shown(QStringLiteral("campaign-stop-mc/1")));
  // The commands follow the status: mc/1 offers pause and stop, while the scheduled mc-2 offers
  // start.
  EXPECT_TRUE(shown(QStringLiteral("campaign-start-mc-2")));
  screenshots(QStringLiteral("campaigns"));

  // Stop asks first; cancelling sends nothing.
  window->resize(1440, 900);
  click(QStringLiteral("campaign-stop-mc/1"));
  ASSERT_TRUE(shown(QStringLiteral("campaign-stop-dialog")));
  screenshot(QStringLiteral("campaign-stop-light-1440"));
  click(QStringLiteral("campaign-stop-cancel"));
  ASSERT_TRUE(gone(QStringLiteral("campaign-stop-dialog")));
  EXPECT_EQ(requestsTo("POST", "/api/v1/message-campaigns/mc%2F1/stop"), 0);
  EXPECT_FALSE(showsNow("campaign-notice"));
  // Pointer: start the scheduled one.
  click(QStringLiteral("campaign-start-mc-2"));
  ASSERT_TRUE(noticeIs("campaign-notice", "Opening hours was started."));
  // Starting changes the status, so the row now offers pause, which the refused command further
  // down relies on.
  ASSERT_TRUE(shown(QStringLiteral("campaign-pause-mc-2")));
  // Keyboard: stop after the confirmation.
  item(QStringLiteral("campaign-pause-mc/1"))->forceActiveFocus();
  ASSERT_TRUE(tabTo(QStringLiteral("campaign-stop-mc/1")));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("campaign-stop-confirm")));
  item(QStringLiteral("campaign-stop-confirm"))->forceActiveFocus();
  key(Qt::Key_Return);
  ASSERT_TRUE(noticeIs("campaign-notice", "Spring offers was stopped."));
  // The buttons may go a moment after the notice appears, so their absence is awaited and not
  // checked once.
  ASSERT_TRUE(waitFor("no commands left", [&] { return !showsNow("campaign-pause-mc/1"); }));
  EXPECT_EQ(requestsTo("POST", "/api/v1/message-campaigns/mc%2F1/stop"), 1);
  // A refused command says so and keeps the list.
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/message-campaigns/:id/:command"}, {"mode", "fail"}, {"status", 500}});
  // The fault matches by pattern, the command included, so it would also hit start and stop; it is
  // added once those have succeeded.
  click(QStringLiteral("campaign-pause-mc-2"));
  ASSERT_TRUE(noticeIs("campaign-error", "That did not work."));
  EXPECT_TRUE(shown(QStringLiteral("campaign-mc-2")));

  // Narrow: the list in the drawer layout.
  window->resize(420, 860);
  ASSERT_TRUE(shown(QStringLiteral("supervisor-menu")));
  ASSERT_TRUE(shown(QStringLiteral("campaign-mc-2")));
  screenshot(QStringLiteral("campaigns-narrow-light-420"));
}

TEST_F(SupervisorWindow, ReadOnlyCampaignsOfferNoCommands) {
  // The counterpart of the test above: with queues:read alone the call campaigns can be read, the
  // message campaigns are missing and no commands are offered.
  grant({"queues:read"});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 860);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/supervisor?tab=campaigns")));
  ASSERT_TRUE(shown(QStringLiteral("campaigns-view-only")));
  ASSERT_TRUE(shown(QStringLiteral("campaign-cmp/1")));
  EXPECT_FALSE(showsNow("campaign-mc/1"));
  EXPECT_FALSE(showsNow("campaign-pause-cmp/1"));
  // cmp-3 is checked for start and cmp/1 for pause, so more than one command is covered.
  EXPECT_FALSE(showsNow("campaign-start-cmp-3"));
}

TEST_F(SupervisorWindow, AlertsWithTheBadgeOfTheLast24Hours) {
  grant({"trunks:read"});
  // The first alert is an ordinary one. The second has an unknown kind, a time that cannot be
  // parsed and an empty name, so it goes through the fallbacks. The count for the last 24 hours is
  // 3 although the list has two entries, which shows whether the panel uses the server's count or
  // the length of the list.
  server.setState(QJsonObject{{"admin.app_alerts", QJsonArray{QJsonObject{{"id", "aa-1"},
                                                                          {"kind", "trunk_down"},
                                                                          {"created_at", "2026-12-28T08:15:00Z"},
                                                                          {"subject_id", "t-1"},
                                                                          {"subject_name", "Main trunk"}},
                                                              QJsonObject{{"id", "aa-9"},
                                                                          {"kind", "meteor"},
                                                                          {"created_at", "not a time"},
                                                                          {"subject_id", "x"},
                                                                          {"subject_name", ""}}}},
                              {"admin.app_alerts_last_24h", 3}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  // Only "trunks:read": the alerts are the one panel, opened first.
  ASSERT_TRUE(shell->router().push(QStringLiteral("/supervisor")));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-view-alerts")));
  ASSERT_TRUE(propIs("alerts-24h", "text", "3 alerts in the last 24 hours"));
  EXPECT_TRUE(propIs("alert-aa-1", "title", "Trunk down: Main trunk"));
  // The unknown kind "meteor" becomes the general word "Alert" and the empty name becomes "someone
  // unnamed", so the row never has an empty title.
  EXPECT_TRUE(propIs("alert-aa-9", "title", "Alert: someone unnamed"));
  // A time that cannot be parsed is shown as it came, not dropped.
  EXPECT_TRUE(propIs("alert-aa-9", "subtitle", "not a time"));
  EXPECT_TRUE(waitFor("the alerts badge", [&] { return accessibleName("supervisor-tab-alerts").contains("3 alerts"); }))
      << accessibleName("supervisor-tab-alerts").toStdString();
  screenshots(QStringLiteral("alerts"));
  // Narrow: the same list beside the drawer button.
  window->resize(420, 860);
  ASSERT_TRUE(shown(QStringLiteral("supervisor-menu")));
  ASSERT_TRUE(shown(QStringLiteral("alert-aa-1")));
}

}  // namespace

// At the window's first size (720 high), wide and narrow: the way out of the console is in
// sight with many panels listed, and Esc leaves as it does.
TEST_F(SupervisorWindow, TheWayOutIsInSightAtTheFirstHeightAndEscLeaves) {
  // The many grants are there to make the navigation long; with few panels the exit would be in
  // sight at this height anyway.
  grant({"queues:monitor", "calls:control", "callbacks:approve", "team:status", "reports:read", "recordings:read",
         "voicemail:read", "messaging:read"});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_TRUE(waitFor("the grants", [&] {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).has("queues:monitor");
  }));
  // Both widths run in one session. Each pass has to end at /home, because the next one begins
  // with the settings entry of the shell.
  for (const int width : {1100, 420}) {
    SCOPED_TRACE(width);
    window->resize(width, 720);
    // Lets the new layout come to rest first, since a click aimed at a moving item could miss it.
    ASSERT_TRUE(settle());
    click(QStringLiteral("shell-settings"));
    click(QStringLiteral("shell-settings-open-supervisor"));
    ASSERT_TRUE(at(QStringLiteral("/supervisor")));
    ASSERT_TRUE(shown(QStringLiteral("supervisor-view-queues")));
    // The wide layout has its exit under another item name than the narrow one, where a back
    // button does the same job.
    const QString way = width == 1100 ? QStringLiteral("supervisor-exit") : QStringLiteral("supervisor-back");
    // The whole item must be inside the window; a button cut off at the bottom edge would not
    // pass.
    EXPECT_TRUE(tarn::test::wholeInSight(window, item(way)));
    screenshot(QStringLiteral("way-out-%1").arg(width));
    // Esc is pressed without clicking the exit first, so leaving by keyboard is tested separately
    // from the button.
    key(Qt::Key_Escape);
    ASSERT_TRUE(at(QStringLiteral("/home"))) << location().toStdString();
  }
}
