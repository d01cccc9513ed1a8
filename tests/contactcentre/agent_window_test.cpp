// The agent desk in the whole app's window against the stand-in server: "/agent" from the
// settings entry, one card per queue, log in and out for one queue by pointer and for all by
// keyboard, a refused log-in that says so, the status-out banner and a queue paused for missed
// calls, and the home screen's toast after a missed-calls event.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-agent-<step>-<light|dark>-<width>.png.
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtGui/QAccessible>

namespace {

using tarn::test::waitFor;

class AgentWindow : public tarn::test::SignInWindowTest {
 protected:
  AgentWindow() { shotPrefix = QStringLiteral("agent"); }
  ::testing::AssertionResult textIs(const QString& name, const QString& want) {
    return waitFor(name + " = " + want, [&] { return showsNow(name) && textOf(name) == want; });
  }
  ::testing::AssertionResult noticeIs(const QString& name, const QString& want) {
    return waitFor(name + " = " + want, [&] { return showsNow(name) && noticeText(name) == want; });
  }
  QString toast() { return showsNow("tarn-toast-message") ? textOf("tarn-toast-message") : QString(); }
  // The toasts on the overlay, leaving ones included.
  int toastsShown() {
    int n = 0;
    for (QQuickItem* i : item("tarn-overlay-layer")->childItems()) n += i->objectName() == u"tarn-toast-slot-area";
    return n;
  }
};

TEST_F(AgentWindow, QueuesAreLoggedInAndOutByPointerAndKeyboard) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  click(QStringLiteral("shell-settings"));
  click(QStringLiteral("shell-settings-open-agent"));
  ASSERT_TRUE(at(QStringLiteral("/agent")));
  ASSERT_TRUE(shown(QStringLiteral("agent-queue-q-sales")));
  EXPECT_TRUE(textIs("agent-state-q-sales", "Available"));
  EXPECT_TRUE(textIs("agent-state-q-support", "Logged out"));
  EXPECT_TRUE(textIs("agent-today-q-support", "Today: 5 answered, – missed"));
  EXPECT_TRUE(textIs("agent-waiting-q-sales", "2 callers waiting"));
  EXPECT_TRUE(textIs("agent-waiting-q-support", "Nobody waiting"));
  EXPECT_FALSE(showsNow("agent-status-out"));
  EXPECT_FALSE(showsNow("agent-paused-q-sales"));
  // A screen reader hears a card as the sighted user reads it.
  QAccessibleInterface* card = QAccessible::queryAccessibleInterface(item("agent-queue-q-sales"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Sales · 8001, Available, 2 callers waiting"));
  screenshots(QStringLiteral("queues"));

  // Pointer: one queue's own button.
  window->resize(1440, 900);
  click(QStringLiteral("agent-login-q-support"));
  ASSERT_TRUE(noticeIs("agent-notice", "Logged in"));
  EXPECT_TRUE(textIs("agent-state-q-support", "Available"));

  // Keyboard: log out of all.
  item(QStringLiteral("agent-login-all"))->forceActiveFocus();
  ASSERT_TRUE(tabTo(QStringLiteral("agent-logout-all")));
  key(Qt::Key_Return);
  ASSERT_TRUE(noticeIs("agent-notice", "Logged out"));
  EXPECT_TRUE(textIs("agent-state-q-sales", "Logged out"));
  EXPECT_TRUE(textIs("agent-state-q-support", "Logged out"));

  // A log-in the server refuses says so, and the cards keep the server's state.
  server.addFault(
      QJsonObject{{"method", "PUT"}, {"path", "/api/v1/me/agent/login"}, {"mode", "fail"}, {"status", 500}});
  click(QStringLiteral("agent-login-all"));
  ASSERT_TRUE(noticeIs("agent-notice", "Logging in did not work. This is your state now."));
  EXPECT_TRUE(textIs("agent-state-q-sales", "Logged out"));
  screenshots(QStringLiteral("refused"));
}

TEST_F(AgentWindow, TheStatusOutBannerAPausedQueueAndTheHomeScreensToast) {
  QJsonObject paused{{"queue_id", "q-sales"}, {"name", "Sales"},       {"number", "8001"},
                     {"logged_in", true},     {"available", false},    {"paused_reason", "missed_calls"},
                     {"agents", 4},           {"agents_available", 0}, {"waiting", QJsonArray{}}};
  QJsonObject odd{{"queue_id", "q-night"}, {"name", "Night <b>line</b>"}, {"number", "8009"},
                  {"logged_in", true},     {"available", false},          {"paused_reason", "coffee"},
                  {"agents", 1},           {"agents_available", 0},       {"waiting", QJsonArray{}}};
  server.setState(QJsonObject{
      {"agent.status", QJsonObject{{"live", true}, {"queues", QJsonArray{paused, odd}}, {"status_logged_out", true}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());

  // On the home screen: a missed-calls pause from the events socket comes as a toast.
  ASSERT_TRUE(waitFor("the events socket", [&] {
    auto hub = tarn::platform::ViewModel::defaultContainer()->read(tarn::core::eventHubProvider);
    return hub && hub->stats().connected;
  }));
  server.control("POST", "agent/pause",
                 QJsonObject{{"user_id", "u-demo"}, {"queue_id", "q-sales"}, {"reason", "missed_calls"}});
  ASSERT_TRUE(waitFor("the home screen's toast", [&] {
    return toast() == "You were paused in Sales after missed calls";
  })) << toast().toStdString();
  screenshots(QStringLiteral("home-toast"));
  ASSERT_TRUE(gone("tarn-toast-message"));
  // The same queue paused again is told again.
  server.control("POST", "agent/pause",
                 QJsonObject{{"user_id", "u-demo"}, {"queue_id", "q-sales"}, {"reason", "missed_calls"}});
  ASSERT_TRUE(waitFor("the home screen's second toast", [&] {
    return toast() == "You were paused in Sales after missed calls";
  })) << toast().toStdString();
  ASSERT_TRUE(gone("tarn-toast-message"));

  window->resize(420, 860);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/agent")));
  ASSERT_TRUE(shown(QStringLiteral("agent-status-out")));
  EXPECT_TRUE(noticeIs("agent-status-out",
                       "Your status has taken you out of queue work. Change it to take queue calls again."));
  EXPECT_TRUE(textIs("agent-state-q-sales", "Logged in, out by your status"));
  EXPECT_TRUE(textIs("agent-paused-q-sales", "Paused after missed calls"));
  EXPECT_TRUE(textIs("agent-paused-q-night", "Paused: coffee"));
  EXPECT_FALSE(showsNow("agent-today-q-sales"));
  // The panel announces the pause it finds once.
  ASSERT_TRUE(waitFor("the panel's toast", [&] { return toast() == "You were paused in Sales after missed calls"; }));
  screenshots(QStringLiteral("paused"));
}

// A pause told while the previous one still shows takes its place, on the home screen
// ("auto-pause-toast") and on the panel, which tells each paused queue under its own key.
TEST_F(AgentWindow, ANewerPauseToastTakesThePlaceOfTheShownOne) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(waitFor("the events socket", [&] {
    auto hub = tarn::platform::ViewModel::defaultContainer()->read(tarn::core::eventHubProvider);
    return hub && hub->stats().connected;
  }));
  server.control("POST", "agent/pause",
                 QJsonObject{{"user_id", "u-demo"}, {"queue_id", "q-sales"}, {"reason", "missed_calls"}});
  ASSERT_TRUE(waitFor("the first toast", [&] { return toast() == "You were paused in Sales after missed calls"; }))
      << toast().toStdString();
  EXPECT_EQ(toastKey(), "auto-pause-toast");
  server.control("POST", "agent/pause",
                 QJsonObject{{"user_id", "u-demo"}, {"queue_id", "q-support"}, {"reason", "missed_calls"}});
  ASSERT_TRUE(waitFor("the second toast in its place",
                      [&] { return toast() == "You were paused in Support after missed calls" && toastsShown() == 1; }))
      << toast().toStdString() << " / " << toastsShown();
  EXPECT_EQ(toastKey(), "auto-pause-toast");
  screenshots(QStringLiteral("home-toast-replaced"));

  window->resize(420, 860);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/agent")));
  ASSERT_TRUE(shown(QStringLiteral("agent-paused-q-support")));
  // Both queues are told in their order; the later one is what shows.
  QStringList seen;  // what showed meanwhile, for the failure's message
  ASSERT_TRUE(waitFor("the panel's toast of the second queue",
                      [&] {
                        if (seen.isEmpty() || seen.last() != toastKey()) seen << toastKey();
                        return toastKey() == "agent-pause-toast-q-support" && toastsShown() == 1;
                      }))
      << seen.join(", ").toStdString() << " / " << toastsShown();
  EXPECT_EQ(toast(), "You were paused in Support after missed calls");
  screenshots(QStringLiteral("panel-toast-replaced"));
}

TEST_F(AgentWindow, APreviewLeadIsCalledItsOutcomeSavedAndOthersSkippedAndRemoved) {
  server.setState(
      QJsonObject{{"me.profile.u-demo",
                   QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "self:call"}, {"reach", "company"}}}}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/agent")));
  ASSERT_TRUE(shown(QStringLiteral("preview-empty")));
  click(QStringLiteral("preview-next"));
  ASSERT_TRUE(textIs("preview-name", "Ada Lovelace"));
  EXPECT_TRUE(textIs("preview-campaign", "Winter renewals · 1 attempt"));
  // Lead data as plain lines; blanks left out, a nested value as its JSON text.
  ASSERT_TRUE(shown(QStringLiteral("preview-data-history")));
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(item("preview-data-history"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(QAccessible::Name), QStringLiteral(R"(history: {"renewed":2021})"));
  EXPECT_FALSE(showsNow("preview-data-empty"));
  EXPECT_FALSE(showsNow("preview-data-owner"));
  screenshots(QStringLiteral("preview-lead"));

  // A refused call keeps the lead and its three buttons.
  window->resize(1440, 900);
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/me/campaign-preview/:id/dial"}, {"mode", "fail"}, {"status", 500}});
  click(QStringLiteral("preview-dial"));
  ASSERT_TRUE(shown(QStringLiteral("preview-error")));
  EXPECT_TRUE(shown(QStringLiteral("preview-skip")));
  click(QStringLiteral("preview-dial"));
  ASSERT_TRUE(textIs("preview-notice", "Calling. Your phone rings first."));
  ASSERT_TRUE(shown(QStringLiteral("preview-outcome-form")));
  EXPECT_FALSE(showsNow("preview-error"));
  click(QStringLiteral("preview-outcome-no_answer"));
  click(QStringLiteral("preview-note-input"));
  typeKeys(QStringLiteral("call back"));
  screenshots(QStringLiteral("preview-outcome"));
  window->resize(1440, 900);
  // Save by keyboard.
  item(QStringLiteral("preview-note-input"))->forceActiveFocus();
  ASSERT_TRUE(tabTo(QStringLiteral("preview-save")));
  key(Qt::Key_Return);
  ASSERT_TRUE(textIs("preview-notice", "Outcome saved"));
  const QJsonArray written = server.state().value("agent.preview.set").toArray();
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(written[0].toObject().value("outcome").toString(), QStringLiteral("no_answer"));
  EXPECT_EQ(written[0].toObject().value("note").toString(), QStringLiteral("call back"));
  EXPECT_TRUE(written[0].toObject().value("code").isNull());

  // The next lead has no name: its number stands in. Skipped it comes back; removed it is gone.
  click(QStringLiteral("preview-next"));
  ASSERT_TRUE(shown(QStringLiteral("preview-skip")));
  EXPECT_EQ(textOf("preview-name"), textOf("preview-number"));
  click(QStringLiteral("preview-skip"));
  ASSERT_TRUE(textIs("preview-notice", "Lead skipped"));
  click(QStringLiteral("preview-next"));
  ASSERT_TRUE(shown(QStringLiteral("preview-never")));
  click(QStringLiteral("preview-never"));
  ASSERT_TRUE(textIs("preview-notice", "Lead removed"));
  click(QStringLiteral("preview-next"));
  ASSERT_TRUE(textIs("preview-notice", "No lead is due now."));
}

QJsonObject followUp(const char* id, const char* text, const QDateTime& due) {
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  return QJsonObject{
      {"id", id},         {"call_id", "cdr-1"}, {"text", text},      {"due_at", due.toUTC().toString(Qt::ISODate)},
      {"overdue", false}, {"created_at", now},  {"updated_at", now}, {"version", 1}};
}

QString accessibleName(QQuickItem* item) {
  QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  return a ? a->text(QAccessible::Name) : QString();
}

TEST_F(AgentWindow, FollowUpsAreGroupedDoneAndSnoozedAndAStaleOneSaysSo) {
  // The groups are the local day's: a run in its last minutes waits for the next day, so that
  // "today" still has a time to come while the test runs.
  ASSERT_TRUE(waitFor(
      "a time of day with minutes left in it", [] { return QDateTime::currentDateTime().time() < QTime(23, 58); },
      std::chrono::minutes(3)));
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime lastSecond(now.date(), QTime(23, 59, 59));
  server.setState(
      QJsonObject{{"follow_ups.items", QJsonArray{followUp("f-over", "Call back about the invoice", now.addSecs(-3600)),
                                                  followUp("f-today", "Ring the <i>supplier</i>", lastSecond),
                                                  followUp("f-up", "Send the renewal quote", now.addDays(3))}},
                  // The settings list the follow-ups for users who may read their own things.
                  {"me.profile.u-demo",
                   QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "self:read"}, {"reach", "company"}}}}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  click(QStringLiteral("shell-settings"));
  click(QStringLiteral("shell-settings-open-follow-ups"));
  ASSERT_TRUE(at(QStringLiteral("/settings/follow-ups")));
  ASSERT_TRUE(shown(QStringLiteral("follow-up-f-over")));
  EXPECT_EQ(accessibleName(item("follow-ups-group-overdue")), QStringLiteral("Overdue (1)"));
  EXPECT_EQ(accessibleName(item("follow-ups-group-upcoming")), QStringLiteral("Upcoming (1)"));
  EXPECT_TRUE(accessibleName(item("follow-up-f-up")).startsWith(QStringLiteral("Send the renewal quote, Due ")));
  screenshots(QStringLiteral("follow-ups"));
  window->resize(1440, 900);

  // Done by pointer.
  click(QStringLiteral("follow-up-done-f-over"));
  ASSERT_TRUE(waitFor("the done toast", [&] { return toast() == "Follow-up done"; }));
  ASSERT_TRUE(gone(QStringLiteral("follow-up-f-over")));
  EXPECT_FALSE(showsNow("follow-ups-group-overdue"));

  // Snoozed for an hour by keyboard.
  item(QStringLiteral("follow-up-done-f-up"))->forceActiveFocus();
  ASSERT_TRUE(tabTo(QStringLiteral("follow-up-hour-f-up")));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor("the snooze toast", [&] { return toast() == "Follow-up snoozed"; }));

  // Changed on another device meanwhile: the stale tag is refused, said, and the list read again.
  server.setState(QJsonObject{{"follow_ups.bump", QJsonObject{{"f-up", 1}}}});
  const QJsonArray before = server.requests();
  const auto listReads = [](const QJsonArray& log) {
    return std::count_if(log.begin(), log.end(), [](const QJsonValue& v) {
      return v.toObject().value("path").toString() == "/api/v1/me/follow-ups";
    });
  };
  const auto reads = listReads(before);
  click(QStringLiteral("follow-up-tomorrow-f-up"));
  ASSERT_TRUE(waitFor("the stale toast", [&] {
    return toast() == "This follow-up was changed elsewhere. The list shows it as it is now.";
  })) << toast().toStdString();
  EXPECT_TRUE(waitFor("the list read again", [&] { return listReads(server.requests()) > reads; }));
  EXPECT_TRUE(shown(QStringLiteral("follow-up-done-f-up")));
  screenshots(QStringLiteral("follow-ups-after"));
}

}  // namespace
