// The forwarding page in the whole app against the stand-in server, by pointer and keyboard: a
// status picked, a call target chosen per caller and condition with its number checked, saved
// and read back after the page is opened again; the office-hours link chosen and saved; the
// editor not offered for another saved account. Screenshots: tarn-recents-forwarding-*.png.
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::waitUntil;

namespace {

class ForwardingWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("recents-forwarding"); }
  void openPage() {
    ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/forwarding")));
    ASSERT_TRUE(at(QStringLiteral("/settings/forwarding")));
    ASSERT_TRUE(shown(QStringLiteral("fwd-status-st-available")));
    // The explanation above the editor has its height once its answer is in.
    ASSERT_TRUE(shown(QStringLiteral("fwd-preview-line-0-0")));
    tarn::test::spin(std::chrono::milliseconds(150));
  }
  void leavePage() {
    ASSERT_TRUE(shell->router().pop());
    ASSERT_TRUE(gone(QStringLiteral("forwarding-page")));
  }
  bool selected(const QString& name) {
    QQuickItem* i = item(name);
    return i && i->property("selected").toBool();
  }
  // The error line of the text field whose input is `input`.
  QString errorOf(const QString& input) {
    for (QQuickItem* p = item(input); p; p = p->parentItem())
      if (p->property("error").isValid()) return p->property("error").toString();
    return QStringLiteral("<no field>");
  }
  // Scrolls the page so that the item is in the window (the pointer only reaches what is shown).
  void scrollTo(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    for (QQuickItem* p = target->parentItem(); p; p = p->parentItem())
      if (p->property("contentY").isValid() && p->property("contentHeight").isValid()) {
        const qreal y = target->mapToItem(p->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        p->setProperty("contentY", std::max<qreal>(0, y - 100));
        tarn::test::spin(std::chrono::milliseconds(150));
        return;
      }
  }
  void clearField(int characters) {
    for (int i = 0; i < characters; ++i) QTest::keyClick(window, Qt::Key_Backspace);
    tarn::test::spin(std::chrono::milliseconds(20));
  }
};

}  // namespace

TEST_F(ForwardingWindow, AStatusFormIsEditedCheckedSavedAndReadBack) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_NO_FATAL_FAILURE(openPage());
  // The status in force is the one edited; the stand-in's statuses send voicemail on no answer.
  EXPECT_TRUE(selected(QStringLiteral("fwd-status-st-available")));
  EXPECT_TRUE(selected(QStringLiteral("fwd-kind-internal.no_answer-voicemail")));
  EXPECT_TRUE(selected(QStringLiteral("fwd-kind-external.busy-none")));
  EXPECT_FALSE(item(QStringLiteral("fwd-save"))->isEnabled());
  screenshots(QStringLiteral("page"));

  click(QStringLiteral("fwd-status-st-away"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwd-status-st-away")); }));
  scrollTo(QStringLiteral("fwd-kind-external.busy-extension"));
  click(QStringLiteral("fwd-kind-external.busy-extension"));
  ASSERT_TRUE(shown(QStringLiteral("fwd-number-external.busy")));
  ASSERT_NO_FATAL_FAILURE(clickAndType(QStringLiteral("fwd-number-external.busy"), QStringLiteral("20a")));
  EXPECT_TRUE(item(QStringLiteral("fwd-save"))->isEnabled());
  EXPECT_TRUE(shown(QStringLiteral("fwd-preview-unsaved")));
  // A number that is not an extension stops the save and says why.
  scrollTo(QStringLiteral("fwd-save"));
  click(QStringLiteral("fwd-save"));
  ASSERT_TRUE(waitUntil([&] { return !errorOf(QStringLiteral("fwd-number-external.busy")).isEmpty(); }));
  EXPECT_EQ(errorOf(QStringLiteral("fwd-number-external.busy")),
            QStringLiteral("Enter an extension of up to 16 digits."));
  scrollTo(QStringLiteral("fwd-number-external.busy"));
  screenshots(QStringLiteral("number-error"));

  scrollTo(QStringLiteral("fwd-number-external.busy"));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("fwd-number-external.busy")));
  QTest::keyClick(window, Qt::Key_End);
  clearField(3);
  typeKeys(QStringLiteral("201"));
  ASSERT_TRUE(waitUntil([&] { return errorOf(QStringLiteral("fwd-number-external.busy")).isEmpty(); }));
  scrollTo(QStringLiteral("fwd-save"));
  click(QStringLiteral("fwd-save"));
  ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("fwd-save"))->isEnabled(); }));

  // Opened again, the page reads the saved rule from the server; other rules kept.
  ASSERT_NO_FATAL_FAILURE(leavePage());
  ASSERT_NO_FATAL_FAILURE(openPage());
  click(QStringLiteral("fwd-status-st-away"));
  scrollTo(QStringLiteral("fwd-kind-external.busy-extension"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwd-kind-external.busy-extension")); }));
  EXPECT_TRUE(selected(QStringLiteral("fwd-kind-internal.no_answer-voicemail")));
  EXPECT_EQ(item(QStringLiteral("fwd-number-external.busy"))->property("text").toString(), QStringLiteral("201"));
  // The status left alone has no such rule.
  scrollTo(QStringLiteral("fwd-status-st-available"));
  click(QStringLiteral("fwd-status-st-available"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwd-kind-external.busy-none")); }));
}

TEST_F(ForwardingWindow, TheOfficeHoursLinkIsChosenAndSaved) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_NO_FATAL_FAILURE(openPage());
  scrollTo(QStringLiteral("fwdsched-schedule-sch-main"));
  EXPECT_TRUE(selected(QStringLiteral("fwdsched-schedule-none")));
  EXPECT_TRUE(selected(QStringLiteral("fwdsched-holiday-none")));
  EXPECT_FALSE(item(QStringLiteral("fwdsched-save"))->isEnabled());
  click(QStringLiteral("fwdsched-schedule-sch-main"));
  scrollTo(QStringLiteral("fwdsched-closed-st-away"));
  click(QStringLiteral("fwdsched-closed-st-away"));
  scrollTo(QStringLiteral("fwdsched-holiday-st-dnd"));
  click(QStringLiteral("fwdsched-holiday-st-dnd"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwdsched-holiday-st-dnd")); }));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("office-hours-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  scrollTo(QStringLiteral("fwdsched-save"));
  click(QStringLiteral("fwdsched-save"));
  ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("fwdsched-save"))->isEnabled(); }));

  ASSERT_NO_FATAL_FAILURE(leavePage());
  ASSERT_NO_FATAL_FAILURE(openPage());
  scrollTo(QStringLiteral("fwdsched-holiday-st-dnd"));
  ASSERT_TRUE(waitUntil([&] { return selected(QStringLiteral("fwdsched-holiday-st-dnd")); }));
  EXPECT_TRUE(selected(QStringLiteral("fwdsched-schedule-sch-main")));
  EXPECT_TRUE(selected(QStringLiteral("fwdsched-closed-st-away")));
  EXPECT_TRUE(selected(QStringLiteral("fwdsched-open-none")));

  // A failed read says so and retries.
  server.setState(QJsonObject{{QStringLiteral("schedule.fail"), true}});
  ASSERT_NO_FATAL_FAILURE(leavePage());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/forwarding")));
  ASSERT_TRUE(shown(QStringLiteral("fwd-load-failed")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-status-st-available")));
  server.setState(QJsonObject{{QStringLiteral("schedule.fail"), false}});
  click(QStringLiteral("panel-retry"));
  ASSERT_TRUE(shown(QStringLiteral("fwd-status-st-available")));

  // For an id that names no saved account nothing is read or offered.
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/forwarding?account=other")));
  tarn::test::spin(std::chrono::milliseconds(300));
  EXPECT_TRUE(gone(QStringLiteral("fwd-statuses")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-preview")));
  EXPECT_TRUE(gone(QStringLiteral("fwd-load-failed")));
}
