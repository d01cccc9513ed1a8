// The keypad and calls tabs in the whole app against the stand-in server, by pointer and by
// keyboard: keys and typing build the grouped entry, letters are dropped, backspace and the call
// button work, a paste is cleaned, the recents list beside the keypad calls a row back (never a
// recorded number that fails the check), the missed segment narrows the list, and a row deleted
// after the confirmation comes back with undo. The call engine's side is a recording CallPlacer
// installed where the engine installs its own. Screenshots: tarn-recents-*.png in every look.
#include "tests/recents/recents_window.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_status.h"

using tarn::recents::test::RecentsWindow;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

TEST_F(RecentsWindow, DialerByPointerAndKeyboard) {
  signIn();
  click("shell-tab-keypad");
  ASSERT_NE(item("dialer-number"), nullptr);
  ASSERT_TRUE(shown("dialer-hint"));
  screenshots(QStringLiteral("dialer-empty"));

  for (const char* k : {"0", "3", "0"}) click(QStringLiteral("dialer-key-%1").arg(QLatin1String(k)));
  EXPECT_TRUE(waitUntil([&] { return display() == QStringLiteral("030"); })) << display().toStdString();
  // The keyboard: digits go in, letters and brackets do not.
  click("dialer-number");
  ASSERT_TRUE(focused("dialer-number"));
  key(Qt::Key_End);  // typing goes in at the caret, which the click put inside the number
  typeKeys(QStringLiteral("12a(34)567"));
  EXPECT_TRUE(waitUntil([&] { return display() == QStringLiteral("030 123 4567"); })) << display().toStdString();
  screenshots(QStringLiteral("dialer-number"));

  // The narrow look built a pad of its own: back into the field.
  click("dialer-number");
  ASSERT_TRUE(focused("dialer-number"));
  key(Qt::Key_End);
  key(Qt::Key_Backspace);
  EXPECT_TRUE(waitUntil([&] { return display() == QStringLiteral("030 123 456"); })) << display().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"030123456"}; }));
  EXPECT_TRUE(waitUntil([&] { return display().isEmpty(); }));
  EXPECT_TRUE(item("dialer-call")->property("label").toString().contains(QStringLiteral("030123456")));

  // The call button with an empty entry fills in the last number; pressing again dials it.
  click("dialer-call");
  EXPECT_TRUE(waitUntil([&] { return display() == QStringLiteral("030 123 456"); }));
  EXPECT_EQ(placer->dialled.size(), 1);
  click("dialer-call");
  EXPECT_TRUE(waitUntil([&] { return placer->dialled.size() == 2; }));

  // Typed digits suggest a colleague by extension or by the keypad letters of a name; a tap
  // takes the colleague's number, which then shows as the known name.
  click("dialer-key-2");
  click("dialer-key-0");
  ASSERT_TRUE(shown("dialer-match"));
  click("dialer-match");
  EXPECT_TRUE(waitUntil([&] { return display() == QStringLiteral("201"); })) << display().toStdString();
  ASSERT_TRUE(shown("dialer-match-name"));
  EXPECT_EQ(textOf("dialer-match-name"), QStringLiteral("Demo User"));
  click("dialer-backspace");
  click("dialer-backspace");
  click("dialer-backspace");
  ASSERT_TRUE(waitUntil([&] { return display().isEmpty(); }));

  // A paste is cleaned; text without a number leaves the entry alone.
  QGuiApplication::clipboard()->setText(QStringLiteral("+44 (0) 20 7946 0000"));
  ASSERT_TRUE(shown("dialer-paste"));
  click("dialer-paste");
  EXPECT_TRUE(waitUntil([&] { return display().remove(u' ') == QStringLiteral("+442079460000"); }))
      << display().toStdString();
  QGuiApplication::clipboard()->setText(QStringLiteral("Call me\ntomorrow"));
  click("dialer-number");
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(display().remove(u' '), QStringLiteral("+442079460000"));
  // The pointer's backspace drops the last character.
  click("dialer-backspace");
  EXPECT_TRUE(waitUntil([&] { return display().remove(u' ') == QStringLiteral("+44207946000"); }))
      << display().toStdString();
}

// A call that cannot start while the server is away says so, with the readiness check one key
// away; back online, a start that fails is told as the plain failure.
TEST_F(RecentsWindow, ACallStartedOfflineSaysSoAndOffersTheReadinessCheck) {
  signIn();
  placer->failing = true;
  ASSERT_NO_FATAL_FAILURE(takeServerAway());
  shell->status()->netState().startProbe();
  ASSERT_TRUE(waitUntil([&] { return shell->status()->netState().state() != tarn::types::NetState::online; }, 20s));
  click("shell-tab-keypad");
  ASSERT_TRUE(focused("dialer-number")) << focusName().toStdString();
  typeKeys(QStringLiteral("600"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return toastKey() == QStringLiteral("call-start-offline"); }))
      << toastKey().toStdString();
  EXPECT_EQ(textOf("tarn-toast-message"), QStringLiteral("You are offline, so the call could not be started."));
  ASSERT_TRUE(shown("call-start-offline-readiness"));
  screenshots(QStringLiteral("call-start-offline"));
  pressOnFocused("call-start-offline-readiness");
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/readiness"; }))
      << shell->router().location().toStdString();

  server.setAvailable(true);
  shell->status()->netState().startProbe();
  ASSERT_TRUE(waitUntil([&] { return shell->status()->netState().state() == tarn::types::NetState::online; }, 20s));
  ASSERT_TRUE(shell->router().go(QStringLiteral("/home")));
  click("shell-tab-keypad");
  ASSERT_TRUE(focused("dialer-number")) << focusName().toStdString();
  ASSERT_TRUE(waitUntil([&] { return display() == QStringLiteral("600"); })) << display().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return toastKey() == QStringLiteral("call-start-failed"); })) << toastKey().toStdString();
  EXPECT_EQ(placer->dialled, (QStringList{"600", "600"}));
}

// Text copied in another program while the app was away is found when it comes back: the
// paste control shows, and pastes by keyboard.
TEST_F(RecentsWindow, TheDialPadAsksTheClipboardAgainWhenTheAppReturns) {
  signIn();
  QGuiApplication::clipboard()->clear();
  click("shell-tab-keypad");
  ASSERT_TRUE(shown("dialer-hint"));
  ASSERT_TRUE(gone("dialer-paste"));
  auto& lifecycle = tarn::platform::AppLifecycleHub::instance();
  lifecycle.post(tarn::platform::AppLifecycle::hidden);
  {
    // Another program's copy: this app is not told of it.
    const QSignalBlocker unheard(QGuiApplication::clipboard());
    QGuiApplication::clipboard()->setText(QStringLiteral("+49 30 123456"));
  }
  lifecycle.post(tarn::platform::AppLifecycle::resumed);
  ASSERT_TRUE(shown("dialer-paste"));
  item("dialer-paste")->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("dialer-paste"));
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] { return display().remove(u' ') == QStringLiteral("+4930123456"); }))
      << display().toStdString();
  EXPECT_TRUE(gone("dialer-paste"));  // only offered on an empty entry
}

// At the window's first size (720 high), wide beside the recents and narrow alone: opening the
// tab puts the keyboard in the number, and the whole pad down to its call button is in sight.
TEST_F(RecentsWindow, TheKeypadTabTakesTypedDigitsAndShowsItsCallButtonAtTheFirstHeight) {
  signIn();
  for (const int width : {1100, 420}) {
    SCOPED_TRACE(width);
    window->resize(width, 720);
    ASSERT_TRUE(settle());
    click("shell-tab-calls");
    ASSERT_TRUE(gone("dial-pad"));
    click("shell-tab-keypad");
    ASSERT_TRUE(shown("dial-pad"));
    ASSERT_TRUE(focused("dialer-number")) << focusName().toStdString();
    typeKeys(QStringLiteral("600"));
    EXPECT_TRUE(waitUntil([&] { return display() == QStringLiteral("600"); })) << display().toStdString();
    // Wide, the pad fits as it is; narrow, above the tab bar, it scrolls to the button.
    if (width == 1100) {
      EXPECT_TRUE(tarn::test::wholeInSight(window, item("dialer-call")));
    }
    tarn::test::scrollIntoView(window, item("dialer-call"));
    EXPECT_TRUE(tarn::test::wholeInSight(window, item("dialer-call")));
    screenshot(QStringLiteral("keypad-720-%1").arg(width));
    // Nothing lies over it (a tab bar floating at the window's foot would take the press).
    click("dialer-call");
    ASSERT_TRUE(waitUntil([&] { return placer->dialled.size() == (width == 1100 ? 1 : 2); }));
    EXPECT_EQ(placer->dialled.back(), QStringLiteral("600"));
  }
}

TEST_F(RecentsWindow, ADialLinkFromOutsideFillsTheEntryAndAsks) {
  signIn();
  click("shell-tab-keypad");
  ASSERT_NE(item("dialer-number"), nullptr);
  shell->navigation()->links().handleIncoming(QStringLiteral("tel:+49-30-123456"));
  ASSERT_TRUE(shown("dialer-link-confirm"));
  EXPECT_EQ(display().remove(u' '), QStringLiteral("+4930123456"));
  // A call without the yes would come before the dismissal, after which the list is read again.
  EXPECT_TRUE(placer->dialled.isEmpty());  // never dialled without the user's yes
  screenshot(QStringLiteral("dialer-link"));
  click("dialer-link-dismiss");
  EXPECT_TRUE(gone("dialer-link-confirm"));
  EXPECT_TRUE(placer->dialled.isEmpty());

  shell->navigation()->links().handleIncoming(QStringLiteral("sip:204@pbx.example"));
  ASSERT_TRUE(shown("dialer-link-confirm"));
  click("dialer-link-call");
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"204"}; }));
}

// The app opened by a link while its line still starts: the number the user said yes to waits
// for the line, and of two confirmed meanwhile only the newer is dialled.
TEST_F(RecentsWindow, ALinkConfirmedBeforeTheLineIsReadyIsDialledOnceItIs) {
  testOverrides = [this] {
    auto dialer = std::make_shared<tarn::call::DeferredDialer>(
        [this] {
          ++readinessAsks;
          return placer->readyNow;
        },
        [this](QString number, bool video) -> QCoro::Task<void> {
          auto dialling = placer->dial(std::move(number), video);
          co_await std::move(dialling);
        },
        tarn::platform::systemTimers());
    return std::vector<tarn::platform::Override>{tarn::call::deferredDialerProvider.overrideWithValue(dialer)};
  };
  signIn();
  click("shell-tab-keypad");
  ASSERT_NE(item("dialer-number"), nullptr);
  placer->readyNow = false;
  shell->navigation()->links().handleIncoming(QStringLiteral("tel:+49-30-123456"));
  ASSERT_TRUE(shown("dialer-link-confirm"));
  click("dialer-link-call");
  ASSERT_TRUE(gone("dialer-link-confirm"));
  shell->navigation()->links().handleIncoming(QStringLiteral("sip:204@pbx.example"));
  ASSERT_TRUE(shown("dialer-link-confirm"));
  pressOnFocused("dialer-link-call");  // the second one by keyboard
  ASSERT_TRUE(gone("dialer-link-confirm"));
  // Each waiting number asks for the line once a poll: four asks after the second yes are at
  // least three polls, so the older number has seen the newer one and given up, and the newer
  // one has found the line not ready.
  const int asked = readinessAsks;
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("four asks for the line after the second yes"),
                                  [&] { return readinessAsks >= asked + 4; }));
  EXPECT_TRUE(placer->dialled.isEmpty()) << "nothing goes out before the line is ready";
  placer->readyNow = true;
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"204"}; }))
      << placer->dialled.join(",").toStdString();
  EXPECT_EQ(placer->dialled, QStringList{"204"});
}

// A second start with a link hands it to the running app, which asks as for any link from
// outside: nothing is dialled before the yes, a link let go is not dialled, the one said yes to is.
TEST_F(RecentsWindow, ALinkFromASecondInstanceIsAskedBeforeItIsDialled) {
  singleInstance = true;
  instanceUser = QStringLiteral("links-%1").arg(QCoreApplication::applicationPid());
  signIn();
  click("shell-tab-keypad");
  ASSERT_NE(item("dialer-number"), nullptr);
  const QString socket = tarn::shell::instanceSocketPath(
      tarn::shell::instanceKey(*instanceUser, tarn::shell::flavourName(tarn::core::appFlavor())));
  // The second instance's side runs in another thread, as in another process.
  const auto secondStart = [&](const QString& link) {
    tarn::shell::HandoverResult result = tarn::shell::HandoverResult::primary;
    bool done = false;
    std::thread t([&] {
      result = tarn::shell::handOverToRunningInstance(socket, link);
      done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; }));
    t.join();
    return result;
  };
  ASSERT_EQ(secondStart(QStringLiteral("tel:+49-30-123456")), tarn::shell::HandoverResult::handedOver);
  ASSERT_TRUE(shown("dialer-link-confirm"));
  EXPECT_EQ(display().remove(u' '), QStringLiteral("+4930123456"));
  EXPECT_TRUE(placer->dialled.isEmpty());
  screenshot(QStringLiteral("second-instance-link"));
  click("dialer-link-dismiss");
  ASSERT_TRUE(gone("dialer-link-confirm"));
  EXPECT_TRUE(placer->dialled.isEmpty());

  ASSERT_EQ(secondStart(QStringLiteral("sip:204@pbx.example")), tarn::shell::HandoverResult::handedOver);
  ASSERT_TRUE(shown("dialer-link-confirm"));
  EXPECT_TRUE(placer->dialled.isEmpty());
  pressOnFocused("dialer-link-call");
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"204"}; }))
      << placer->dialled.join(",").toStdString();
}

TEST_F(RecentsWindow, RecentsBesideTheKeypadCallBack) {
  signIn();
  click("shell-tab-keypad");
  ASSERT_NE(item("keypad-recents"), nullptr);
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // The message Oliver left stands for his missed call; its tap opens the message, whose call
  // button calls him back.
  EXPECT_TRUE(gone("call-cdr-1002"));
  click("calls-vm-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_TRUE(placer->dialled.isEmpty()) << placer->dialled.join(",").toStdString();
  screenshot(QStringLiteral("keypad-voicemail-opened"));
  click("calls-vm-detail-call");
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+441632960123"}; }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("calls-vm-detail-vm-1"));
  // Its recorded number carries SIP parameters: the row dials nothing, and shows the call instead
  // (in the tap that would have dialled).
  click("call-cdr-1006");
  ASSERT_TRUE(shown("call-detail-cdr-1006"));
  EXPECT_EQ(placer->dialled.size(), 1);
}

TEST_F(RecentsWindow, CallsTabSegmentsDeleteAndUndo) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // Oliver's missed call is shown by the message he left, in the call's place; the messages
  // stand among the calls by their time, the oldest last.
  EXPECT_TRUE(gone("call-cdr-1002"));
  EXPECT_EQ(rowKeys(), (QStringList{"call:cdr-1001", "vm:vm-1", "call:cdr-1003", "vm:vm-2", "call:cdr-1004",
                                    "call:cdr-1005", "call:cdr-1006", "call:cdr-1007", "vm:vm-3"}));
  EXPECT_TRUE(titleOf("calls-vm-vm-1").contains(u"Oliver Grant")) << titleOf("calls-vm-vm-1").toStdString();
  // The first row of each day carries the day above it; the day's later rows do not.
  EXPECT_TRUE(textOf("call-day-cdr-1001").contains(QStringLiteral("1 Dec")))
      << textOf("call-day-cdr-1001").toStdString();
  EXPECT_TRUE(textOf("call-day-cdr-1003").contains(QStringLiteral("30 Nov")));
  EXPECT_TRUE(gone("calls-vm-day-vm-1"));
  EXPECT_TRUE(gone("calls-vm-day-vm-2"));
  EXPECT_TRUE(gone("call-day-cdr-1004"));
  screenshots(QStringLiteral("calls-all"));

  click("calls-seg-missed");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 2; })) << rowCount();
  screenshots(QStringLiteral("calls-missed"));
  // The list built for the other width kept the segment.
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 2; })) << rowCount();
  click("calls-seg-all");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();

  // The delete asks first: keeping the call changes nothing.
  click("call-delete-cdr-1003");
  ASSERT_TRUE(shown("call-delete-confirm"));
  screenshot(QStringLiteral("calls-delete-confirm-light-1440"));
  click("call-delete-cancel");
  ASSERT_TRUE(gone("call-delete-confirm"));
  EXPECT_EQ(rowCount(), 9);
  click("call-delete-cdr-1003");
  click("calls-call-delete-cdr-1003");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 8; })) << rowCount();
  ASSERT_TRUE(shown("call-undo-delete-cdr-1003"));
  click("call-undo-delete-cdr-1003");
  EXPECT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();

  // The shell's search action shows the field; typing narrows the list; again hides and clears.
  shell->navigation()->postShellAction(QStringLiteral("callsSearch"));
  ASSERT_TRUE(shown("calls-search"));
  click("calls-search-input");
  ASSERT_TRUE(focused("calls-search-input"));
  typeKeys(QStringLiteral("oliver"));
  EXPECT_TRUE(waitUntil([&] { return rowCount() == 1; })) << rowCount();
  // Alone in the list, the day's second row is its first shown: the heading moves to it.
  EXPECT_TRUE(textOf("calls-vm-day-vm-1").contains(QStringLiteral("1 Dec")));
  screenshot(QStringLiteral("calls-search-light-1440"));
  shell->navigation()->postShellAction(QStringLiteral("callsSearch"));
  EXPECT_TRUE(gone("calls-search"));
  EXPECT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();

  // The keyboard: into the list, down to the second row (Oliver's message), Return opens it as
  // a tap would; the menu key opens the message's menu, Esc closes it.
  // (Focused, not clicked: a click at the list's middle would tap a row.)
  QQuickItem* list = item("calls-list");
  ASSERT_NE(list, nullptr);
  list->setProperty("currentIndex", 0);
  list->forceActiveFocus();
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  EXPECT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_TRUE(placer->dialled.isEmpty()) << placer->dialled.join(",").toStdString();
  list->forceActiveFocus();
  key(Qt::Key_Menu);
  ASSERT_TRUE(shown("call-row-menu"));
  key(Qt::Key_Escape);
  EXPECT_TRUE(gone("call-row-menu"));
}

// A call row dragged past 0.3 of its width from the start edge calls the party back, from the
// end edge it asks to delete as the bin does; a shorter drag does nothing, and the row always
// slides back. A recorded number that cannot be called has only the delete; the call shown
// beside the list does not swipe. By keyboard each action is a stop at its row's edge.
TEST_F(RecentsWindow, ACallRowSwipesToCallBackOrDeleteByPointerAndKeyboard) {
  int ticks = 0;
  testOverrides = [&ticks] {
    auto haptics = std::make_shared<tarn::call::Haptics>();
    haptics->impact = [&ticks] { ++ticks; };
    return std::vector<tarn::platform::Override>{tarn::call::hapticsProvider.overrideWithValue(haptics)};
  };
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  ASSERT_TRUE(steady(QStringLiteral("call-title-cdr-1003")));  // the tab's transition ends
  const qreal rest = sceneX("call-title-cdr-1003");
  const auto slidBack = [&](const char* name, qreal x) {
    return waitUntil([&] { return qAbs(sceneX(QString::fromLatin1(name)) - x) < 0.5; });
  };
  swipe("call-swipe-cdr-1003", 0.2);
  EXPECT_TRUE(slidBack("call-title-cdr-1003", rest));
  // A call from the short drag would come before the next swipe's, awaited as the only one.
  EXPECT_TRUE(placer->dialled.isEmpty());
  EXPECT_FALSE(showsNow("call-delete-confirm"));

  swipe("call-swipe-cdr-1003", 0.45);
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+15555550100"}; }))
      << placer->dialled.join(",").toStdString();
  EXPECT_TRUE(slidBack("call-title-cdr-1003", rest));
  EXPECT_EQ(rowCount(), 9);
  EXPECT_EQ(ticks, 1);  // a tick before the action; none for the short drag

  // The delete asks first: kept, nothing changes; confirmed, the row leaves until the undo.
  swipe("call-swipe-cdr-1003", -0.45);
  ASSERT_TRUE(shown("call-delete-confirm"));
  EXPECT_TRUE(slidBack("call-title-cdr-1003", rest));
  click("call-delete-cancel");
  ASSERT_TRUE(gone("call-delete-confirm"));
  EXPECT_EQ(rowCount(), 9);
  swipe("call-swipe-cdr-1003", -0.45);
  ASSERT_TRUE(shown("call-delete-confirm"));
  click("calls-call-delete-cdr-1003");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 8; })) << rowCount();
  EXPECT_EQ(ticks, 4);  // each swipe, and the confirmed delete
  click("call-undo-delete-cdr-1003");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  EXPECT_EQ(placer->dialled.size(), 1);

  // Its recorded number carries SIP parameters: no call back, only the delete.
  const qreal restSip = sceneX("call-title-cdr-1006");
  swipe("call-swipe-cdr-1006", 0.45);
  EXPECT_TRUE(slidBack("call-title-cdr-1006", restSip));
  swipe("call-swipe-cdr-1006", -0.45);
  ASSERT_TRUE(shown("call-delete-confirm"));
  click("call-delete-cancel");
  ASSERT_TRUE(gone("call-delete-confirm"));
  // The call back would have gone before the next swipe asked.
  EXPECT_EQ(placer->dialled.size(), 1);

  // The newest call is the detail beside the list: its row stays put under the pointer.
  ASSERT_TRUE(shown("call-detail-cdr-1001"));
  const qreal restFirst = sceneX("call-title-cdr-1001");
  const Drag held = pressAndDrag("call-swipe-cdr-1001", -0.45);
  EXPECT_EQ(sceneX("call-title-cdr-1001"), restFirst);
  release(held, true);
  // A question from it would still show after the drags below, where it is looked for again.
  EXPECT_FALSE(showsNow("call-delete-confirm"));

  // Both actions half drawn, in every look (let go where they began: nothing runs).
  const qsizetype dialled = placer->dialled.size();
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    for (const int width : {420, 1440}) {
      window->resize(width, 860);
      ASSERT_TRUE(settle());
      ASSERT_TRUE(shown("call-swipe-cdr-1003"));
      for (const double fraction : {0.25, -0.25}) {
        const Drag drag = pressAndDrag("call-swipe-cdr-1003", fraction);
        ASSERT_TRUE(shown("tarn-swipe-background"));
        screenshot(QStringLiteral("calls-swipe-%1-%2-%3")
                       .arg(fraction > 0 ? "call-back" : "delete", dark ? "dark" : "light")
                       .arg(width),
                   std::chrono::milliseconds(100));
        release(drag, true);
      }
    }
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  EXPECT_EQ(placer->dialled.size(), dialled);
  EXPECT_FALSE(showsNow("call-delete-confirm"));

  // By keyboard, narrow: Tab from the list reaches the first row's call back (the row slides
  // over to show it), Space calls; further on, its delete asks and Return on the danger button
  // hides the call.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  const qreal restNarrow = sceneX("call-title-cdr-1001");
  QQuickItem* list = item("calls-list");
  ASSERT_NE(list, nullptr);
  list->setProperty("currentIndex", 0);
  list->forceActiveFocus();
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
  ASSERT_TRUE(tabTo("tarn-swipe-start-action")) << focusName().toStdString();
  EXPECT_EQ(swipeOfFocus(), QStringLiteral("call-swipe-cdr-1001"));
  EXPECT_TRUE(waitUntil([&] { return sceneX("call-title-cdr-1001") > restNarrow + 50; }));
  screenshot(QStringLiteral("calls-swipe-keyboard-light-420"));
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] { return placer->dialled.size() == dialled + 1; }));
  EXPECT_EQ(placer->dialled.value(dialled), QStringLiteral("+4930123456"));
  ASSERT_TRUE(tabTo("tarn-swipe-end-action")) << focusName().toStdString();
  EXPECT_EQ(swipeOfFocus(), QStringLiteral("call-swipe-cdr-1001"));
  EXPECT_TRUE(waitUntil([&] { return sceneX("call-title-cdr-1001") < restNarrow - 50; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("call-delete-confirm"));
  ASSERT_TRUE(focused("call-delete-cancel"));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("calls-call-delete-cdr-1001"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 8; })) << rowCount();
  click("call-undo-delete-cdr-1001");
  EXPECT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
}

TEST_F(RecentsWindow, TheDialPadTakesOverACallFromAnotherDevice) {
  server.control("POST", QStringLiteral("calls/live"),
                 QJsonObject{{"sip_call_id", "x-9"},
                             {"call_id", "srv-x9"},
                             {"device_id", "dev-desk"},
                             {"device_name", "Desk phone"},
                             {"other_number", "+4930123"}});
  signIn();
  click("shell-tab-keypad");
  ASSERT_TRUE(shown("dialer-pull-here"));
  EXPECT_EQ(item("dialer-pull-here")->property("tooltip").toString(),
            QStringLiteral("Take call here: from your other device"));
  screenshots(QStringLiteral("dialer-pull"));
  // Typing hides it (the video button takes its place); clearing brings it back.
  click("dialer-key-5");
  ASSERT_TRUE(gone("dialer-pull-here"));
  click("dialer-backspace");
  ASSERT_TRUE(shown("dialer-pull-here"));
  click("dialer-pull-here");
  // The server's pull code, dialled as it is: the entry stays empty and nothing is redialled.
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"*84"}; }))
      << placer->dialled.join(",").toStdString();
  EXPECT_TRUE(display().isEmpty());
}

TEST_F(RecentsWindow, TheCallsTabOffersACallTheUserHasOnAnotherDeviceByPointerAndKeyboard) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  server.control("POST", QStringLiteral("calls/live"),
                 QJsonObject{{"sip_call_id", "x-8"},
                             {"call_id", "srv-x8"},
                             {"device_id", "dev-desk"},
                             {"device_name", "Desk phone"},
                             {"other_number", "+4930123"}});
  // Until the user's presence says on a call, nothing is offered.
  EXPECT_FALSE(showsNow("handover-banner"));
  const auto ownPresence = [&](bool onCall) {
    server.control(
        "POST", QStringLiteral("events/publish"),
        QJsonObject{{"type", "presence.changed"},
                    {"data", QJsonObject{{"user_id", "u-demo"}, {"status", "available"}, {"on_call", onCall}}}});
  };
  ownPresence(true);
  ASSERT_TRUE(shown("handover-banner"));
  screenshots(QStringLiteral("handover-banner"));

  // Take it here dials the server's pull code on this device's phone; by pointer, then by
  // keyboard once the banner is back (it goes while this device has a call).
  auto* root = tarn::platform::ViewModel::defaultContainer();
  QSet<QString> pulls;
  tarn::platform::Subscription phoneWatch =
      root->listen(tarn::call::phoneControllerProvider, [&](const tarn::call::PhoneState& p) {
        for (const tarn::call::CallInfo& c : p.calls)
          if (c.remoteNumber == u"*84") pulls.insert(c.id);
      });
  const auto noCallHere = [&] {
    for (const tarn::call::CallInfo& c : root->read(tarn::call::phoneControllerProvider).calls)
      tarn::test::runTask(root->readNotifier(tarn::call::phoneControllerProvider).actions().hangUp(c.id));
    return waitUntil([&] { return root->read(tarn::call::phoneControllerProvider).calls.isEmpty(); });
  };
  click("handover-take-here");
  ASSERT_TRUE(waitUntil([&] { return pulls.size() == 1; }));
  ASSERT_TRUE(noCallHere());
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; })) << location().toStdString();
  click("shell-tab-calls");
  ASSERT_TRUE(shown("handover-banner"));
  ASSERT_TRUE(tabTo(QStringLiteral("handover-take-here"), 40)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return pulls.size() == 2; }));
  ASSERT_TRUE(noCallHere());
  ASSERT_TRUE(shown("handover-banner"));

  // The call elsewhere ended: the offer goes (the stand-in's presence follows its live calls).
  server.setState(QJsonObject{{"calls.live", QJsonArray()}});
  ownPresence(false);
  EXPECT_TRUE(gone("handover-banner"));
}

TEST_F(RecentsWindow, ACallIsNamedAfterThePersonalContactOfItsNumber) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  EXPECT_EQ(textOf("call-title-cdr-1003"), QStringLiteral("+1 555 555 0100"));
  auto* root = tarn::platform::ViewModel::defaultContainer();
  tarn::contacts::ContactFormValues sam;
  sam.phone = QStringLiteral("+1 (555) 555-0100");
  sam.firstName = QStringLiteral("Sam");
  sam.lastName = QStringLiteral("Supplier");
  tarn::test::runTask(tarn::contacts::createContact(root->read(tarn::core::apiClientProvider), sam,
                                                    tarn::contacts::ContactBook::personal));
  root->readNotifier(tarn::contacts::personalContactsProvider).bump();
  ASSERT_TRUE(waitUntil([&] { return textOf("call-title-cdr-1003") == QStringLiteral("Sam Supplier"); }))
      << textOf("call-title-cdr-1003").toStdString();
  // A colleague's or the server's name of another row is not touched.
  EXPECT_TRUE(titleOf("calls-vm-vm-1").contains(u"Oliver Grant")) << titleOf("calls-vm-vm-1").toStdString();
  screenshots(QStringLiteral("calls-named-by-contact"));
}

TEST_F(RecentsWindow, ACallNoBookNamedIsLookedUpInTheCompanyBook) {
  signIn();
  auto* root = tarn::platform::ViewModel::defaultContainer();
  tarn::contacts::ContactFormValues office;
  office.phone = QStringLiteral("030 1234567");
  office.company = QStringLiteral("Berlin Office");
  tarn::test::runTask(tarn::contacts::createContact(root->read(tarn::core::apiClientProvider), office,
                                                    tarn::contacts::ContactBook::company));
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // The list hands the numbers it cannot name to the company book; the answer names the row.
  ASSERT_TRUE(waitUntil([&] { return textOf("call-title-cdr-1007") == QStringLiteral("Berlin Office"); }))
      << textOf("call-title-cdr-1007").toStdString();
  EXPECT_EQ(textOf("call-title-cdr-1003"), QStringLiteral("+1 555 555 0100"));
  EXPECT_TRUE(titleOf("calls-vm-vm-1").contains(u"Oliver Grant")) << titleOf("calls-vm-vm-1").toStdString();
}

TEST_F(RecentsWindow, TheTrayShowsTheLatestCallsAndCountsAndActsOnThem) {
  // The host's tray service: the recents' part of each menu App gives it is recorded (the work
  // group, after "New message…").
  QList<QVariantList> menus;
  const QString channel = QStringLiteral("com.quorvane.velk/plugins/tray");
  auto& hub = tarn::platform::ChannelHub::instance();
  hub.setMethodHandler(channel, [&menus](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    if (method != u"setContextMenu") co_return QVariant();
    QVariantList part;
    bool inPart = false;
    for (const QVariant& v : args.toMap().value(QStringLiteral("items")).toList()) {
      const QVariantMap item = v.toMap();
      if (inPart && item.value(QStringLiteral("type")).toString() == u"separator") break;
      // The unread total after the part is the desktop shell's own entry.
      if (inPart && item.value(QStringLiteral("key")).toString() == u"count.unread") continue;
      if (inPart) part.append(item);
      if (item.value(QStringLiteral("key")).toString() == u"new.message") inPart = true;
    }
    menus.append(part);
    co_return false;
  });
  struct Unregister {
    tarn::platform::ChannelHub& hub;
    QString channel;
    ~Unregister() { hub.setMethodHandler(channel, {}); }
  } unregister{hub, channel};
  QStringList trayDialled;
  testOverrides = [&trayDialled] {
    auto dialer =
        std::make_shared<tarn::call::DeferredDialer>([] { return true; },
                                                     [&trayDialled](QString number, bool) -> QCoro::Task<void> {
                                                       trayDialled.append(number);
                                                       co_return;
                                                     },
                                                     tarn::platform::systemTimers());
    return std::vector<tarn::platform::Override>{tarn::call::deferredDialerProvider.overrideWithValue(dialer)};
  };
  signIn();
  const auto labelsOf = [](const QVariantList& items) {
    QStringList out;
    for (const QVariant& v : items) out.append(v.toMap().value(QStringLiteral("label")).toString());
    return out;
  };
  ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty() && menus.last().size() == 3; }, std::chrono::seconds(15)))
      << menus.size();
  const QVariantList shown = menus.last();
  EXPECT_EQ(labelsOf(shown), (QStringList{"Recent", "2 missed", "1 voicemail"}));
  const QVariantList recents = shown[0].toMap().value(QStringLiteral("items")).toList();
  ASSERT_EQ(recents.size(), 7);  // five calls, a separator and "Show all"
  EXPECT_EQ(recents[1].toMap().value(QStringLiteral("label")).toString(),
            QString::fromUtf8("\u2199 Oliver Grant (missed)"));
  EXPECT_EQ(recents[6].toMap().value(QStringLiteral("key")).toString(), QStringLiteral("recent.all"));
  const QString dana = recents[2].toMap().value(QStringLiteral("key")).toString();
  ASSERT_TRUE(dana.startsWith(QStringLiteral("recent.call:+"))) << dana.toStdString();

  // The counter opens the calls tab on the missed calls, also from a page over the home screen
  // (which goes, and takes no request with it); a recent call is dialled.
  click("shell-tab-keypad");
  ASSERT_TRUE(shell->router().push(QStringLiteral("/about")));
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/about"; }));
  tarn::test::runTask(hub.invokeApp(channel, QStringLiteral("onTrayMenuItemClick"),
                                    QVariantMap{{QStringLiteral("key"), QStringLiteral("count.missed")}}));
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 2; })) << rowCount();
  tarn::test::runTask(
      hub.invokeApp(channel, QStringLiteral("onTrayMenuItemClick"), QVariantMap{{QStringLiteral("key"), dana}}));
  ASSERT_TRUE(waitUntil([&] { return trayDialled.size() == 1; }));
  EXPECT_EQ(QStringLiteral("recent.call:") + trayDialled[0], dana);
  tarn::test::runTask(hub.invokeApp(channel, QStringLiteral("onTrayMenuItemClick"),
                                    QVariantMap{{QStringLiteral("key"), QStringLiteral("recent.all")}}));
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();

  // A colleague starred in the app shows in the favourites submenu, with a lamp, and is dialled.
  auto* root = tarn::platform::ViewModel::defaultContainer();
  ASSERT_TRUE(waitUntil([&] { return root->read(tarn::contacts::favouritesProvider).loaded; }));
  root->readNotifier(tarn::contacts::favouritesProvider).toggleColleague(QStringLiteral("u-ines"));
  ASSERT_TRUE(waitUntil([&] {
    return !server.control("GET", QStringLiteral("state"))
                .toObject()
                .value(QStringLiteral("favourites.items.u-demo"))
                .toArray()
                .isEmpty();
  }));
  // The tray reads its summary again with the recents.
  auto& refresh = root->readNotifier(tarn::recents::recentsRefreshCounterProvider);
  refresh.setState(refresh.state() + 1);
  ASSERT_TRUE(waitUntil([&] { return menus.last().size() == 4; }, std::chrono::seconds(15))) << menus.last().size();
  const QVariantMap favourites = menus.last()[1].toMap();
  EXPECT_EQ(favourites.value(QStringLiteral("label")).toString(), QStringLiteral("Favorites"));
  const QVariantList starred = favourites.value(QStringLiteral("items")).toList();
  ASSERT_EQ(starred.size(), 1);
  EXPECT_EQ(starred[0].toMap().value(QStringLiteral("key")).toString(), QStringLiteral("fav.call:204"));
  EXPECT_TRUE(
      starred[0].toMap().value(QStringLiteral("label")).toString().endsWith(QString::fromUtf8(" In\u00e8s Moreau")))
      << starred[0].toMap().value(QStringLiteral("label")).toString().toStdString();
  tarn::test::runTask(hub.invokeApp(channel, QStringLiteral("onTrayMenuItemClick"),
                                    QVariantMap{{QStringLiteral("key"), QStringLiteral("fav.call:204")}}));
  ASSERT_TRUE(waitUntil([&] { return trayDialled.size() == 2; }));
  EXPECT_EQ(trayDialled[1], QStringLiteral("204"));

  // Signed out, the tray shows none of it.
  shell->accounts()->signOut();
  ASSERT_TRUE(waitUntil([&] { return menus.last().isEmpty(); }, std::chrono::seconds(15)));
}

// Pulling the calls down reads them again, on the list and on a state without rows; F5 does
// the same from the keyboard.
TEST_F(RecentsWindow, TheCallsListPullsToRefreshAlsoWithoutRows) {
  server.setState(QJsonObject{{QStringLiteral("vm.unavailable"), true}});
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 7; })) << rowCount();
  const auto reads = [&](QStringView path) {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == path) ++n;
    return n;
  };
  const auto refreshing = [&] {
    QQuickItem* pull = item("history-refresh");
    return pull && pull->property("refreshing").toBool();
  };
  // The indicator shows while the list is pulled and while it reads; a quick read hides it
  // again at once, so each time it shows is noted.
  QQuickItem* pull = item("history-refresh");
  ASSERT_NE(pull, nullptr);
  auto* indicator = pull->findChild<QQuickItem*>(QStringLiteral("tarn-refresh-indicator"));
  ASSERT_NE(indicator, nullptr);
  bool indicatorShown = false;
  QObject::connect(indicator, &QQuickItem::visibleChanged, indicator,
                   [&] { indicatorShown = indicatorShown || indicator->isVisible(); });
  int before = reads(u"/api/v1/me/calls");
  ASSERT_NO_FATAL_FAILURE(dragDown(QStringLiteral("calls-list"), 40, 16));
  ASSERT_TRUE(waitUntil([&] { return indicatorShown; }));
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the pull's read of the calls"),
                                  [&] { return reads(u"/api/v1/me/calls") > before; }));
  ASSERT_TRUE(waitUntil([&] { return !refreshing(); }));
  EXPECT_EQ(rowCount(), 7);

  // The voicemail segment's error has no list: the pull works on it too.
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-error-panel"));
  before = reads(u"/api/v1/voicemail/mailboxes");
  ASSERT_NO_FATAL_FAILURE(dragDown(QStringLiteral("calls-error-panel"), 40, 16));
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the pull's read of the mailboxes"),
                                  [&] { return reads(u"/api/v1/voicemail/mailboxes") > before; }));
  ASSERT_TRUE(waitUntil([&] { return !refreshing(); }));

  // By keyboard, once the server is back.
  server.setState(QJsonObject{{QStringLiteral("vm.unavailable"), false}});
  key(Qt::Key_F5);
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  EXPECT_TRUE(gone("calls-error-panel"));
}
