// The supervisor's insight pages in the whole app's window against the stand-in server: the
// recordings panel (the newest recordings, a transcript search by keyboard, a hit played into a
// null sink, an export through Save as) and the ring-group report (presets by pointer, a range
// picked on the month grid by keyboard and by pointer, a group's members, the CSV export), the key
// figures, the wallboard and the shared voicemail (claim by pointer, release by keyboard).
// Screenshots: tarn-insights-<step>-<light|dark>-<width>.png.
#include "app/contactcentre/supervisor/recordings_panel.h"
#include "app/contactcentre/supervisor/ring_group_report.h"
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/chat/room/pulse_null_sink.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>

namespace {

using tarn::test::waitFor;

class InsightsWindow : public tarn::test::SignInWindowTest {
 protected:
  InsightsWindow() { shotPrefix = QStringLiteral("insights"); }
  void grant(std::initializer_list<const char*> keys) {
    QJsonArray list;
    for (const char* k : keys) list.append(QJsonObject{{"key", k}, {"reach", "company"}});
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", list}}}});
  }
  void openConsole(const char* scope) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(waitFor("the grants", [&] {
      return tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).has(scope);
    }));
    click(QStringLiteral("shell-settings"));
    click(QStringLiteral("shell-settings-open-supervisor"));
    ASSERT_TRUE(at(QStringLiteral("/supervisor")));
  }
  QString accessibleName(const QString& name) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item(name));
    return a ? a->text(QAccessible::Name) : QString();
  }
  template <class T>
  T* state(const char* page) {
    QQuickItem* i = item(QLatin1String(page));
    return i ? i->findChild<T*>() : nullptr;
  }
};

TEST_F(InsightsWindow, RecordingsAreSearchedPlayedAndSaved) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  grant({"recordings:read"});
  ASSERT_NO_FATAL_FAILURE(openConsole("recordings:read"));
  ASSERT_TRUE(shown(QStringLiteral("supervisor-view-recordings")));
  ASSERT_TRUE(shown(QStringLiteral("rec-rec-1")));
  EXPECT_TRUE(shown(QStringLiteral("rec-hold-rec-2")));
  EXPECT_FALSE(item(QStringLiteral("rec-play-rec-3"))->isEnabled());  // still recording
  EXPECT_TRUE(accessibleName("rec-play-rec-1").startsWith("Play, Ada Lovelace"));
  screenshots(QStringLiteral("recordings"));

  // Keyboard: the search field's own action.
  clickAndType(QStringLiteral("rec-search"), QStringLiteral("contract"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("hit-tr-1")));
  EXPECT_FALSE(showsNow("hit-play-tr-2"));  // a voicemail hit plays nothing here
  screenshots(QStringLiteral("hits"));
  // Pointer: play the hit's recording.
  auto* st = state<tarn::contactcentre::RecordingsPanelState>("supervisor-view-recordings");
  ASSERT_NE(st, nullptr);
  click(QStringLiteral("hit-play-tr-1"));
  ASSERT_TRUE(waitFor("played", [&] { return st->busyId().isEmpty(); }));
  EXPECT_FALSE(showsNow("rec-error"));

  // Back to the recordings (one character), then Save as.
  clickAndType(QStringLiteral("rec-search"), QStringLiteral("\b\b\b\b\b\b\b\bx"));
  click(QStringLiteral("rec-search-go"));
  ASSERT_TRUE(shown(QStringLiteral("rec-rec-1")));
  QSignalSpy ready(st, &tarn::contactcentre::RecordingsPanelState::exportReady);
  click(QStringLiteral("rec-export-rec-1"));
  ASSERT_TRUE(waitFor("the file chooser", [&] { return ready.size() == 1; }));
  QTemporaryDir dir;
  st->saveExport(QUrl::fromLocalFile(dir.filePath(QStringLiteral("call.wav"))));
  QFile saved(dir.filePath(QStringLiteral("call.wav")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().startsWith("RIFF"));
}

TEST_F(InsightsWindow, TheRingGroupReportByPointerAndKeyboard) {
  grant({"reports:read", "queues:monitor"});
  ASSERT_NO_FATAL_FAILURE(openConsole("reports:read"));
  click(QStringLiteral("supervisor-tab-ring-groups"));
  ASSERT_TRUE(at(QStringLiteral("/supervisor/ring-groups")));
  ASSERT_TRUE(shown(QStringLiteral("rg-members-rg/sales")));
  EXPECT_TRUE(shown(QStringLiteral("rg-rg-support")));  // no members: no page of its own
  EXPECT_EQ(textOf(QStringLiteral("rg-period-label")), QStringLiteral("Last 7 days"));
  EXPECT_EQ(accessibleName("rg-members-rg/sales"),
            QStringLiteral("Sales · 700, 26 offered · 22 answered · 4 missed, 85 % answered · talk 3:05 on average"));
  screenshots(QStringLiteral("ring-groups"));

  // Pointer: a preset.
  click(QStringLiteral("rg-period-30"));
  ASSERT_TRUE(waitFor("30 days", [&] { return textOf(QStringLiteral("rg-period-label")) == "Last 30 days"; }));

  // Keyboard on the month grid: today, then three days earlier; the range comes in order.
  click(QStringLiteral("rg-period-custom"));
  ASSERT_TRUE(steady(QStringLiteral("rg-range-picker")));
  screenshots(QStringLiteral("range-picker"));
  item(QStringLiteral("rg-range-grid"))->forceActiveFocus();
  key(Qt::Key_Return);
  for (int i = 0; i < 3; ++i) key(Qt::Key_Left);
  key(Qt::Key_Return);
  const QDate today = QDate::currentDate();
  const QString expected = today.addDays(-3).toString(Qt::ISODate) + " to " + today.toString(Qt::ISODate);
  click(QStringLiteral("rg-range-ok"));
  ASSERT_TRUE(waitFor("the keyboard range", [&] { return textOf(QStringLiteral("rg-period-label")) == expected; }))
      << textOf(QStringLiteral("rg-period-label")).toStdString();

  // Pointer on the month grid: the first and the last day of a range in this month.
  click(QStringLiteral("rg-period-custom"));
  ASSERT_TRUE(steady(QStringLiteral("rg-range-picker")));
  const QDate first(today.year(), today.month(), 1);
  // The grid opens on the month the last range began in: in a month's first days, the one
  // before, from which the next month is still reached.
  if (!showsNow(QStringLiteral("rg-day-") + first.toString(Qt::ISODate))) click(QStringLiteral("rg-range-next"));
  click(QStringLiteral("rg-day-") + first.toString(Qt::ISODate));
  click(QStringLiteral("rg-day-") + today.toString(Qt::ISODate));
  click(QStringLiteral("rg-range-ok"));
  const QString picked = first.toString(Qt::ISODate) + " to " + today.toString(Qt::ISODate);
  ASSERT_TRUE(waitFor("the pointer range", [&] { return textOf(QStringLiteral("rg-period-label")) == picked; }));

  // A group's members, and back by keyboard.
  click(QStringLiteral("rg-members-rg/sales"));
  ASSERT_TRUE(shown(QStringLiteral("rg-members-page")));
  ASSERT_TRUE(shown(QStringLiteral("rg-other-answered")));
  screenshots(QStringLiteral("members"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor("the report again", [&] { return showsNow("rg-report-page"); }));

  // The CSV export from the menu.
  auto* st = state<tarn::contactcentre::RingGroupReportState>("ring-group-report");
  ASSERT_NE(st, nullptr);
  QSignalSpy ready(st, &tarn::contactcentre::RingGroupReportState::exportReady);
  click(QStringLiteral("rg-export"));
  click(QStringLiteral("rg-export-csv"));
  ASSERT_TRUE(waitFor("the file chooser", [&] { return ready.size() == 1; }));
  EXPECT_EQ(ready.first().first().toUrl().fileName(),
            QStringLiteral("ring-groups-") + today.toString(Qt::ISODate) + QStringLiteral(".csv"));
}

TEST_F(InsightsWindow, KeyFiguresWallboardAndSharedVoicemail) {
  grant({"reports:read", "queues:monitor", "voicemail:read"});
  ASSERT_NO_FATAL_FAILURE(openConsole("voicemail:read"));
  click(QStringLiteral("supervisor-tab-kpis"));
  ASSERT_TRUE(shown(QStringLiteral("kpi-queue-q-sales")));
  EXPECT_FALSE(showsNow("kpi-queue-q-old"));  // deleted
  EXPECT_EQ(accessibleName("kpi-wait"), QStringLiteral("Mean wait, 1:00"));
  EXPECT_TRUE(waitFor("the missed badge", [&] {
    return accessibleName("supervisor-tab-kpis").contains("3 missed calls");
  })) << accessibleName("supervisor-tab-kpis").toStdString();
  screenshots(QStringLiteral("kpis"));

  click(QStringLiteral("supervisor-tab-wallboard"));
  ASSERT_TRUE(shown(QStringLiteral("wall-queue-q-sales")));
  EXPECT_TRUE(accessibleName("wall-waiting-q-sales").startsWith("Waiting, 2"));
  screenshots(QStringLiteral("wallboard"));

  click(QStringLiteral("supervisor-tab-voicemail"));
  ASSERT_TRUE(shown(QStringLiteral("vm-message-vm-s1")));
  EXPECT_EQ(textOf(QStringLiteral("vm-state-vm-t2")), QStringLiteral("Handled"));
  screenshots(QStringLiteral("voicemail"));
  // Pointer: claim; keyboard: release it again.
  click(QStringLiteral("vm-claim-vm-s1"));
  ASSERT_TRUE(waitFor("the claim", [&] { return showsNow("vm-notice") && showsNow("vm-release-vm-s1"); }));
  EXPECT_EQ(noticeText(QStringLiteral("vm-notice")), QStringLiteral("The message is yours to handle."));
  item(QStringLiteral("vm-release-vm-s1"))->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitFor("the release", [&] { return showsNow("vm-claim-vm-s1"); }));
  EXPECT_EQ(noticeText(QStringLiteral("vm-notice")), QStringLiteral("The message was released."));
}

TEST_F(InsightsWindow, TheTeamPanelSwitchesAStatusAndForcesTheHours) {
  grant({"team:status"});
  ASSERT_NO_FATAL_FAILURE(openConsole("team:status"));
  click(QStringLiteral("supervisor-tab-team"));
  ASSERT_TRUE(shown(QStringLiteral("team-person-u-anna")));
  ASSERT_TRUE(shown(QStringLiteral("team-schedule-sch-hq")));
  EXPECT_EQ(accessibleName("team-person-u-cara"), QStringLiteral("cara@example.com, cara@example.com"));
  EXPECT_FALSE(showsNow("team-clear-sch-hq"));
  screenshots(QStringLiteral("team"));

  // Pointer: close the head office for an hour.
  click(QStringLiteral("team-closed-sch-hq"));
  ASSERT_TRUE(waitFor("the forced hours", [&] { return showsNow("team-notice") && showsNow("team-clear-sch-hq"); }));
  EXPECT_EQ(noticeText(QStringLiteral("team-notice")), QStringLiteral("Head office is forced for an hour."));
  EXPECT_EQ(textOf(QStringLiteral("team-schedule-state-sch-hq")), QStringLiteral("Forced closed"));
  // Keyboard: back to the plan.
  item(QStringLiteral("team-clear-sch-hq"))->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitFor("the plan again", [&] { return !showsNow("team-clear-sch-hq"); }));
  EXPECT_EQ(noticeText(QStringLiteral("team-notice")), QStringLiteral("Head office follows its plan again."));

  // A colleague's status from the sheet.
  click(QStringLiteral("team-person-u-anna"));
  ASSERT_TRUE(shown(QStringLiteral("team-status-away")));
  screenshots(QStringLiteral("team-status"));
  click(QStringLiteral("team-status-away"));
  ASSERT_TRUE(waitFor("the new status", [&] { return noticeText(QStringLiteral("team-notice")).contains("Away"); }));
  EXPECT_EQ(noticeText(QStringLiteral("team-notice")), QStringLiteral("Anna Berg is now Away."));
}

TEST_F(InsightsWindow, TheTeamInboxPanelAssignsAndClosesAfterTheQuestion) {
  grant({"messaging:write"});
  ASSERT_NO_FATAL_FAILURE(openConsole("messaging:write"));
  click(QStringLiteral("supervisor-tab-inboxes"));
  ASSERT_TRUE(shown(QStringLiteral("inbox-row-c-wa-1")));
  EXPECT_TRUE(textOf(QStringLiteral("inbox-who-c-wa-1")).startsWith("whatsapp · nobody yet · 2 unread"));
  EXPECT_EQ(accessibleName("inbox-filter-waiting"), QStringLiteral("Waiting (3)"));
  screenshots(QStringLiteral("inbox"));

  // Keyboard: the assigned ones.
  item(QStringLiteral("inbox-filter-assigned"))->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitFor("the assigned list", [&] { return showsNow("inbox-row-c-tg-1"); }));
  EXPECT_FALSE(showsNow("inbox-row-c-wa-1"));
  click(QStringLiteral("inbox-filter-waiting"));
  ASSERT_TRUE(waitFor("the waiting list", [&] { return showsNow("inbox-row-c-wa-1"); }));

  // Pointer: give a conversation to somebody from the sheet.
  click(QStringLiteral("inbox-assign-c-wa-1"));
  ASSERT_TRUE(shown(QStringLiteral("inbox-assign-u-anna")));
  click(QStringLiteral("inbox-assign-u-anna"));
  ASSERT_TRUE(waitFor("the assignment", [&] { return showsNow("inbox-notice") && !showsNow("inbox-row-c-wa-1"); }));
  EXPECT_EQ(noticeText(QStringLiteral("inbox-notice")), QStringLiteral("Given to Anna Berg."));

  // Close after the question; cancelling it sends nothing.
  click(QStringLiteral("inbox-close-c-del-1"));
  ASSERT_TRUE(shown(QStringLiteral("inbox-close-dialog")));
  screenshots(QStringLiteral("inbox-close"));
  click(QStringLiteral("inbox-close-cancel"));
  ASSERT_TRUE(waitFor("the dialog gone", [&] { return !showsNow("inbox-close-dialog"); }));
  EXPECT_TRUE(showsNow("inbox-row-c-del-1"));
  click(QStringLiteral("inbox-close-c-del-1"));
  click(QStringLiteral("inbox-close-confirm"));
  ASSERT_TRUE(waitFor("the closed row", [&] { return !showsNow("inbox-row-c-del-1"); }));
  EXPECT_EQ(noticeText(QStringLiteral("inbox-notice")), QStringLiteral("The conversation was closed."));

  // Answer opens the conversation itself.
  click(QStringLiteral("inbox-answer-c-lc-1"));
  ASSERT_TRUE(at(QStringLiteral("/inbox/c-lc-1")));
}

}  // namespace
