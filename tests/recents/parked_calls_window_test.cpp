// The calls tab's parked calls (ParkedCalls) in the whole app against the stand-in server.
#include "tests/recents/recents_window.h"

using tarn::recents::test::RecentsWindow;
using tarn::test::waitUntil;

TEST_F(RecentsWindow, AParkedCallIsPickedUpFromTheCallsList) {
  server.control("POST", QStringLiteral("calls/park"),
                 QJsonObject{{QStringLiteral("orbit"), 2}, {QStringLiteral("parker"), QStringLiteral("Anna")}});
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  ASSERT_TRUE(shown("calls-parked"));
  EXPECT_EQ(textOf("calls-parked-text"), QStringLiteral("1 parked call"));
  screenshots(QStringLiteral("calls-parked"));
  // Only the segment of all calls shows it.
  click("calls-seg-missed");
  ASSERT_TRUE(gone("calls-parked"));
  click("calls-seg-all");
  ASSERT_TRUE(shown("calls-parked"));

  // By pointer: the sheet lists the orbit; a choice dials its code.
  click("calls-parked-pick-up");
  ASSERT_TRUE(shown("calls-parked-2"));
  EXPECT_EQ(titleOf("calls-parked-2"), QStringLiteral("Anna"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("calls-parked-sheet-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("calls-parked-2");
  ASSERT_TRUE(gone("calls-parked-sheet"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{QStringLiteral("*12")}; }))
      << placer->dialled.join(u',').toStdString();

  // By keyboard: Return on the button, Tab to the orbit, Return.
  pressOnFocused("calls-parked-pick-up");
  ASSERT_TRUE(shown("calls-parked-sheet"));
  ASSERT_TRUE(tabTo(QStringLiteral("calls-parked-2"), 6)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("calls-parked-sheet"));
  ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == 2; }));
  EXPECT_EQ(placer->dialled.last(), QStringLiteral("*12"));
}
