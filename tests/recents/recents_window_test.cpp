// The keypad and calls tabs in the whole app against the stand-in server, by pointer and by
// keyboard: keys and typing build the grouped entry, letters are dropped, backspace and the call
// button work, a paste is cleaned, the recents list beside the keypad calls a row back (never a
// recorded number that fails the check), the missed segment narrows the list, and a row deleted
// after the confirmation comes back with undo. The call engine's side is a recording CallPlacer
// installed where the engine installs its own. Screenshots: tarn-recents-*.png in every look.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/call/phone/call_placer.h"
#include "app/call/phone/call_services.h"
#include "app/call/phone/deferred_dialer.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/captions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/call_blocks.h"
#include "app/core/history/recents_providers.h"
#include "app/core/support/flavor.h"
#include "app/platform/channels/channels.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/view_model.h"
#include "app/recents/call_detail.h"
#include "app/recents/calls_hub_state.h"
#include "app/recents/tray_feed.h"
#include "app/shell/links.h"
#include "app/shell/single_instance.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/recents/history_records.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtCore/QtEndian>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <cmath>
#include <thread>

using tarn::recents::test::historyCall;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

class RecordingPlacer : public tarn::recents::CallPlacer {
 public:
  QStringList dialled;
  bool readyNow = true;  // false: the line is still starting
  bool ready() const override { return readyNow; }
  QStringList callIds() const override { return calls_; }
  bool failing = false;  // a dial makes no call and the phone reports an error
  bool hasActionError() const override { return failing; }
  QStringList videoDialled;
  QCoro::Task<void> dial(QString number, bool video) override {
    dialled.append(number);
    if (failing) co_return;
    if (video) videoDialled.append(number);
    calls_.append(QStringLiteral("c%1").arg(calls_.size()));
    co_return;
  }
  QCoro::Task<void> hangUp(QString id) override {
    calls_.removeAll(id);
    co_return;
  }

 private:
  QStringList calls_;
};

class RecentsWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("recents"); }
  void signIn() {
    start();
    window->resize(1440, 860);
    QQuickItem* email = item("signin-email");
    ASSERT_NE(email, nullptr);
    email->setProperty("text", QStringLiteral("demo@example.com"));
    item("signin-password")->setProperty("text", QStringLiteral("demo"));
    // The call engine's place: the recording placer.
    auto* root = tarn::platform::ViewModel::defaultContainer();
    ASSERT_NE(root, nullptr);
    root->readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);
    click("signin-submit");
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
  }
  QString display() { return textOf("dialer-number"); }
  void rightClick(const QString& name) {
    clickOn(name, Qt::RightButton, [](QQuickItem* row) { return QPointF(row->width() / 3, row->height() - 20); });
  }
  QString titleOf(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("title").toString() : QString();
  }
  int rowCount() {
    QQuickItem* list = item("calls-list");
    return list ? list->property("count").toInt() : -1;
  }
  // The keys of the calls list's rows, top to bottom.
  QStringList rowKeys() {
    QQuickItem* list = item("calls-list");
    auto* model = list ? qobject_cast<QAbstractItemModel*>(list->property("model").value<QObject*>()) : nullptr;
    QStringList keys;
    const int role = model ? model->roleNames().key("rowKey", -1) : -1;
    for (int i = 0; model && i < model->rowCount(); ++i) keys << model->index(i, 0).data(role).toString();
    return keys;
  }

  // A pointer pressed on the named item and moved sideways by `fraction` of its width in small
  // steps, still down: let go with release().
  struct Drag {
    QPoint from;
    QPoint to;
  };
  Drag pressAndDrag(const QString& name, double fraction) {
    QQuickItem* target = item(name);
    EXPECT_NE(target, nullptr) << name.toStdString();
    if (!target) return {};
    EXPECT_TRUE(steady(name));
    const qreal w = target->width();
    const QPoint from = target->mapToScene(QPointF(w * (fraction > 0 ? 0.3 : 0.7), target->height() / 2)).toPoint();
    const QPoint to = from + QPoint(qRound(w * fraction), 0);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    moveSteps(from, to);
    return {from, to};
  }
  // Lets go where the drag went, or after moving back to where it began (`back`).
  void release(const Drag& drag, bool back = false) {
    if (back) moveSteps(drag.to, drag.from);
    QTest::mouseRelease(window, Qt::LeftButton, {}, back ? drag.from : drag.to);
    tarn::test::spin();
  }
  void swipe(const QString& name, double fraction) { release(pressAndDrag(name, fraction)); }
  void moveSteps(QPoint from, QPoint to) {
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
      QTest::mouseMove(window, from + (to - from) * i / kSteps);
      tarn::test::spin();
    }
  }
  qreal sceneX(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->mapToScene(QPointF(0, 0)).x() : -1;
  }
  // The form of a new contact, opened with the call's number, saved under this first name.
  void saveNewContact(const QString& firstName, const QString& number) {
    ASSERT_TRUE(shown("contact-editor"));
    ASSERT_TRUE(waitUntil([&] { return textOf("contact-phone-input") == number; }))
        << textOf("contact-phone-input").toStdString();
    clickAndType("contact-first-input", firstName);
    click("contact-save-button");
    ASSERT_TRUE(gone("contact-editor"));
  }
  // The calls list's row at `index` takes the keyboard, and the menu key opens its menu.
  void menuByKeyboard(int index) {
    QQuickItem* list = item("calls-list");
    ASSERT_NE(list, nullptr);
    list->setProperty("currentIndex", index);
    list->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
    key(Qt::Key_Menu);
  }
  // The SMS feature's sheet opened for the number, closed again.
  void textSheetFor(const QString& number) {
    ASSERT_TRUE(shown("sms-new-sheet"));
    EXPECT_EQ(item("sms-new-to")->property("text").toString(), number);
    click("sms-new-cancel");
    ASSERT_TRUE(gone("sms-new-sheet"));
  }
  // The swipe area whose action stop has the keyboard.
  QString swipeOfFocus() {
    QQuickItem* f = window->activeFocusItem();
    return f && f->parentItem() ? f->parentItem()->objectName() : QString();
  }

  std::shared_ptr<RecordingPlacer> placer = std::make_shared<RecordingPlacer>();
  int readinessAsks = 0;  // how often a deferred dial asked whether the line is ready
};

}  // namespace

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
  shell->netState().startProbe();
  ASSERT_TRUE(waitUntil([&] { return shell->netState().state() != tarn::types::NetState::online; }, 20s));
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
  shell->netState().startProbe();
  ASSERT_TRUE(waitUntil([&] { return shell->netState().state() == tarn::types::NetState::online; }, 20s));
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
  shell->links().handleIncoming(QStringLiteral("tel:+49-30-123456"));
  ASSERT_TRUE(shown("dialer-link-confirm"));
  EXPECT_EQ(display().remove(u' '), QStringLiteral("+4930123456"));
  // A call without the yes would come before the dismissal, after which the list is read again.
  EXPECT_TRUE(placer->dialled.isEmpty());  // never dialled without the user's yes
  screenshot(QStringLiteral("dialer-link"));
  click("dialer-link-dismiss");
  EXPECT_TRUE(gone("dialer-link-confirm"));
  EXPECT_TRUE(placer->dialled.isEmpty());

  shell->links().handleIncoming(QStringLiteral("sip:204@pbx.example"));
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
  shell->links().handleIncoming(QStringLiteral("tel:+49-30-123456"));
  ASSERT_TRUE(shown("dialer-link-confirm"));
  click("dialer-link-call");
  ASSERT_TRUE(gone("dialer-link-confirm"));
  shell->links().handleIncoming(QStringLiteral("sip:204@pbx.example"));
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
  shell->postShellAction(QStringLiteral("callsSearch"));
  ASSERT_TRUE(shown("calls-search"));
  click("calls-search-input");
  ASSERT_TRUE(focused("calls-search-input"));
  typeKeys(QStringLiteral("oliver"));
  EXPECT_TRUE(waitUntil([&] { return rowCount() == 1; })) << rowCount();
  // Alone in the list, the day's second row is its first shown: the heading moves to it.
  EXPECT_TRUE(textOf("calls-vm-day-vm-1").contains(QStringLiteral("1 Dec")));
  screenshot(QStringLiteral("calls-search-light-1440"));
  shell->postShellAction(QStringLiteral("callsSearch"));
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

// Captions the device kept of a call belong to that call's detail: the same party, started
// within two minutes of the record; a call of another party has none. (This host cannot
// summarise on the device, so the detail offers no summary of them.)
TEST_F(RecentsWindow, ACallsDetailFindsTheCaptionsKeptOfIt) {
  server.control("POST", QStringLiteral("calls/live"),
                 QJsonObject{{"sip_call_id", "sip-ines"}, {"call_id", "srv-ines"}, {"direction", "inbound"}});
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  ASSERT_TRUE(shown("call-detail-cdr-1001"));
  const auto detail = [&](const char* id) {
    QQuickItem* pane = item(QStringLiteral("call-detail-") + QLatin1String(id));
    return pane ? pane->property("d").value<tarn::recents::CallDetail>() : tarn::recents::CallDetail();
  };
  EXPECT_EQ(detail("cdr-1001").captionTranscript, QString());

  // Inès's call, captioned by the server, ends: the device keeps its captions.
  auto* root = tarn::platform::ViewModel::defaultContainer();
  ASSERT_NE(root, nullptr);
  const std::shared_ptr<tarn::call::captions::CaptionsController> captions =
      root->read(tarn::call::captions::captionsControllerProvider);
  ASSERT_TRUE(captions);
  tarn::call::CallInfo call;
  call.id = QStringLiteral("sip-ines");
  call.direction = tarn::call::CallDirection::incoming;
  call.state = tarn::call::CallState::active;
  call.remoteNumber = QStringLiteral("+49 30 123456");
  call.startedAt = QDateTime::fromString(QStringLiteral("2026-12-01T09:15:40Z"), Qt::ISODate);
  tarn::test::runTask(captions->start(call, QStringLiteral("en-GB")));
  tarn::call::captions::LiveCaptions* live = captions->captionsOf(call.id);
  ASSERT_NE(live, nullptr);
  ASSERT_TRUE(waitUntil([&] { return live->state().on && !live->state().starting; }));
  server.control("POST", QStringLiteral("events/publish"),
                 QJsonObject{{"type", "caption.line"},
                             {"data", QJsonObject{{"call_id", "srv-ines"},
                                                  {"seq", 0},
                                                  {"channel", 0},
                                                  {"text", "About the support contract"},
                                                  {"is_final", true}}}});
  ASSERT_TRUE(waitUntil([&] { return live->state().lines.size() == 1; }));
  captions->syncCalls({});
  ASSERT_EQ(captions->recentTranscripts().size(), 1);

  EXPECT_TRUE(waitUntil([&] { return detail("cdr-1001").captionTranscript == "sip-ines"; }));
  EXPECT_FALSE(detail("cdr-1001").onDeviceSummary);
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_EQ(detail("cdr-1003").captionTranscript, QString());
}

TEST_F(RecentsWindow, CallDetailBesideTheList) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // Wide: the newest call is offered as the detail until the user picks one.
  ASSERT_TRUE(shown("call-detail-cdr-1001"));
  EXPECT_EQ(textOf("call-detail-title"), QString::fromUtf8("Inès Moreau"));
  // The assistant's summary of a call stands under its row's meta line; a call without one has none.
  EXPECT_EQ(
      textOf("call-summary-cdr-1001"),
      QString::fromUtf8("Assistant: Inès asked for the updated support contract; a copy goes out by e-mail today."));
  EXPECT_TRUE(gone("call-summary-cdr-1003"));
  // The avatar opens the detail too, and calls no one.
  click("call-person-cdr-1004");
  ASSERT_TRUE(shown("call-detail-cdr-1004"));
  EXPECT_TRUE(placer->dialled.isEmpty());
  // A colleague known from the directory is named in the pane as in the list.
  EXPECT_TRUE(waitUntil([&] { return textOf("call-detail-title") == textOf("call-title-cdr-1004"); }))
      << textOf("call-detail-title").toStdString() << " / " << textOf("call-title-cdr-1004").toStdString();
  EXPECT_NE(textOf("call-detail-title"), QStringLiteral("Ext. 204"));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_EQ(textOf("call-detail-title"), QStringLiteral("+1 555 555 0100"));
  screenshots(QStringLiteral("call-detail"));
  // The narrow look built the section anew: pick the call again.
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  ASSERT_TRUE(shown("call-detail-call"));
  click("call-detail-call");
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+15555550100"}; }));
  click("call-detail-copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+15555550100"));
}

// A call's server transcript shows in its detail (its summary, action items and words); a call
// without one shows no section, and a read the server fails or refuses hides it too.
TEST_F(RecentsWindow, ACallsDetailShowsTheServersTranscriptOfIt) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  ASSERT_TRUE(shown("call-detail-cdr-1001"));
  ASSERT_TRUE(shown("call-detail-transcript"));
  const auto line = [&](const char* name) {
    QQuickItem* i = item(QLatin1String(name));
    return i ? i->property("title").toString() : QString();
  };
  EXPECT_EQ(line("call-detail-transcript-summary"),
            QString::fromUtf8("Inès asked for the updated support contract; a copy goes out by e-mail today."));
  EXPECT_TRUE(line("call-detail-transcript-item").contains(QStringLiteral("Send the updated support contract")));
  const QString first = line("call-detail-transcript-segment");
  EXPECT_TRUE(first.startsWith(QStringLiteral("0:00")) &&
              first.endsWith(QString::fromUtf8("Hello, this is Inès Moreau from Moreau Conseil.")))
      << first.toStdString();
  screenshots(QStringLiteral("call-detail-transcript"));
  // The detail is read again at each change of the hub; the lines it still shows stay the same
  // items (a new list made every line anew, losing the screen reader's place).
  QPointer<QQuickItem> summary = item("call-detail-transcript-summary");
  QObject* hub = item("call-detail-cdr-1001")->property("hub").value<QObject*>();
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(QMetaObject::invokeMethod(hub, "changed"));
  tarn::test::drainEvents();
  EXPECT_TRUE(summary && summary == item("call-detail-transcript-summary"));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_FALSE(showsNow("call-detail-transcript"));

  const auto asked = [&](const char* id) {
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() ==
          QStringLiteral("/api/v1/me/calls/%1/transcript").arg(QLatin1String(id)))
        return true;
    return false;
  };
  const QJsonObject some{{"id", "tr-x"},
                         {"call_id", QJsonValue()},
                         {"source", "call"},
                         {"status", "done"},
                         {"summary", "Kept"},
                         {"summary_status", "done"},
                         {"action_items", QJsonArray()},
                         {"segments", QJsonArray()},
                         {"text", ""},
                         {"updated_at", "2026-12-01T09:20:00Z"}};
  server.setState(QJsonObject{{"calls.transcripts", QJsonObject{{"cdr-1004", some}, {"cdr-1007", some}}},
                              {"calls.transcript_fail", 4}});
  click("call-info-cdr-1004");
  ASSERT_TRUE(shown("call-detail-cdr-1004"));
  ASSERT_TRUE(waitUntil([&] { return asked("cdr-1004"); }));
  EXPECT_FALSE(showsNow("call-detail-transcript"));
  server.setState(QJsonObject{{"calls.transcript_fail", 0}, {"calls.transcript_forbidden", true}});
  click("call-info-cdr-1007");
  ASSERT_TRUE(shown("call-detail-cdr-1007"));
  ASSERT_TRUE(waitUntil([&] { return asked("cdr-1007"); }));
  EXPECT_FALSE(showsNow("call-detail-transcript"));
}

TEST_F(RecentsWindow, CallDetailAsAPageWhenNarrow) {
  signIn();
  window->resize(420, 860);
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  EXPECT_TRUE(gone("call-detail-cdr-1001"));  // no detail beside the list
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-page"));
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_EQ(textOf("call-detail-title"), QStringLiteral("+1 555 555 0100"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-detail-page-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("call-detail-call");
  EXPECT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+15555550100"}; }));
  click("call-detail-video");
  EXPECT_TRUE(waitUntil([&] { return placer->videoDialled == QStringList{"+15555550100"}; }));
  // Back by pointer, then again by Esc.
  click("call-detail-back");
  ASSERT_TRUE(gone("call-detail-page"));
  click("call-info-cdr-1001");
  ASSERT_TRUE(shown("call-detail-cdr-1001"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("call-detail-page"));
  EXPECT_EQ(rowCount(), 9);
}

TEST_F(RecentsWindow, VoicemailRowsAndTheirPane) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("calls-seg-voicemail");
  // The user's own mailbox only, newest first; the shared mailbox has its own screen.
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  EXPECT_TRUE(shown("calls-vm-vm-3"));
  EXPECT_TRUE(gone("calls-vm-vm-s1"));
  EXPECT_EQ(item("calls-vm-vm-1")->property("title").toString(), QStringLiteral("Voicemail from Oliver Grant"));
  // The finished transcript's line follows the message's urgency.
  ASSERT_TRUE(waitUntil([&] {
    return item("calls-vm-vm-1")
        ->property("subtitle")
        .toString()
        .endsWith(QString::fromUtf8(" · Urgent · “Hello, this is Oliver. Please call me back about the order.”"));
  })) << item("calls-vm-vm-1")->property("subtitle").toString().toStdString();
  // A message without a transcript has no line.
  EXPECT_FALSE(item("calls-vm-vm-3")->property("subtitle").toString().contains(u'\u201C'));
  EXPECT_EQ(item("calls-vm-vm-2")->property("title").toString(), QString::fromUtf8("Voicemail from Inès Moreau"));
  EXPECT_EQ(item("calls-vm-vm-3")->property("title").toString(), QStringLiteral("Voicemail from Unknown"));

  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_EQ(textOf("calls-vm-detail-title"), QStringLiteral("Oliver Grant"));
  // Among the detail's neutral actions the delete looks like them, only its label in red.
  {
    QQuickItem* menu = tarn::test::visibleItem(window->contentItem(), "calls-vm-detail-menu-vm-1");
    ASSERT_NE(menu, nullptr);
    QQuickItem* remove = tarn::test::visibleItem(menu, "calls-vm-delete-vm-1");
    ASSERT_NE(remove, nullptr);
    QQuickItem* other = nullptr;
    for (QQuickItem* c : menu->childItems())
      if (c != remove && c->isVisible() && c->property("destructive").isValid()) other = c;
    ASSERT_NE(other, nullptr);
    const auto colourOf = [](QQuickItem* button, const char* part) {
      QQuickItem* p = button->findChild<QQuickItem*>(QLatin1String(part));
      return p ? p->property("color").value<QColor>() : QColor();
    };
    EXPECT_EQ(colourOf(remove, "tarn-button-background"), colourOf(other, "tarn-button-background"));
    EXPECT_NE(colourOf(remove, "tarn-button-label"), colourOf(other, "tarn-button-label"));
  }
  click("calls-vm-detail-transcript-vm-1");
  ASSERT_TRUE(waitUntil([&] {
    return item("calls-vm-detail-transcript-vm-1")
        ->property("subtitle")
        .toString()
        .contains(QStringLiteral("call me back"));
  }));
  // A message in the "new" folder offers heard and keep, not new.
  EXPECT_TRUE(shown("calls-vm-listened-vm-1"));
  EXPECT_TRUE(shown("calls-vm-keep-vm-1"));
  EXPECT_TRUE(gone("calls-vm-new-vm-1"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-detail-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("calls-vm-detail-call");
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+441632960123"}; }));

  // Heard: the server moves it and the pane closes.
  click("calls-vm-listened-vm-1");
  ASSERT_TRUE(gone("calls-vm-detail-vm-1"));
  ASSERT_TRUE(waitUntil([&] {
    return server.control("GET", QStringLiteral("state"))
               .toObject()
               .value(QStringLiteral("vm.folders"))
               .toObject()
               .value(QStringLiteral("vm-1"))
               .toString() == QStringLiteral("old");
  }));

  // Narrow: the pane as a page; a message without a number offers no call back.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shown("calls-vm-vm-3"));
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  EXPECT_TRUE(gone("calls-vm-detail-call"));
  click("call-detail-back");
  ASSERT_TRUE(gone("calls-vm-detail-vm-3"));
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-detail-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
}

namespace {
// 16-bit PCM at 8 kHz: two channels of a 440 Hz tone.
QByteArray stereoToneWav(int ms) {
  const int frames = ms * 8;
  QByteArray out(44 + 4 * frames, '\0');
  auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, out.data() + at); };
  auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, out.data() + at); };
  out.replace(0, 4, "RIFF");
  put32(4, quint32(out.size() - 8));
  out.replace(8, 8, "WAVEfmt ");
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, 8000);
  put32(28, 32000);
  put16(32, 4);
  put16(34, 16);
  out.replace(36, 4, "data");
  put32(40, quint32(4 * frames));
  for (int i = 0; i < 2 * frames; ++i)
    put16(44 + 2 * i, quint16(qint16(std::lround(9000 * std::sin(2 * M_PI * 440 * (i / 2) / 8000.0)))));
  return out;
}
}  // namespace

TEST_F(RecentsWindow, VoicemailPanePlaysPausesSeeksAndShowsWhatCannotBePlayed) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  server.setState(
      QJsonObject{{QStringLiteral("vm.audio"),
                   QJsonObject{{QStringLiteral("vm-1"), QString::fromLatin1(stereoToneWav(8000).toBase64())},
                               {QStringLiteral("vm-3"), QStringLiteral("PGh0bWw+")}}}});
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("calls-seg-voicemail");
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  QQuickItem* bar = item("calls-vm-detail-scrub-vm-1");
  ASSERT_NE(bar, nullptr);
  // Before it plays, the bar shows the message's own length.
  EXPECT_EQ(bar->property("duration").toReal(), 42000);
  EXPECT_EQ(bar->property("position").toReal(), 0);
  EXPECT_EQ(item("calls-vm-detail-play")->property("label").toString(), QStringLiteral("Play"));

  click("calls-vm-detail-play");
  ASSERT_TRUE(waitUntil([&] { return bar->property("playing").toBool() && bar->property("position").toReal() > 200; },
                        std::chrono::seconds(10)));
  EXPECT_NEAR(bar->property("duration").toReal(), 8000, 50);
  EXPECT_EQ(item("calls-vm-detail-play")->property("label").toString(), QStringLiteral("Pause"));
  // Paused by the bar's own button, then moved to the middle by a click on the track.
  click("tarn-audio-play");
  ASSERT_TRUE(waitUntil([&] { return !bar->property("playing").toBool(); }));
  EXPECT_EQ(item("calls-vm-detail-play")->property("label").toString(), QStringLiteral("Play"));
  EXPECT_GT(bar->property("position").toReal(), 0);
  click("tarn-audio-slider");
  ASSERT_TRUE(waitUntil([&] { return std::abs(bar->property("position").toReal() - 4000) < 150; }))
      << bar->property("position").toReal();
  // Playing a new message marks it heard.
  ASSERT_TRUE(waitUntil([&] {
    return server.control("GET", QStringLiteral("state"))
               .toObject()
               .value(QStringLiteral("vm.folders"))
               .toObject()
               .value(QStringLiteral("vm-1"))
               .toString() == QStringLiteral("old");
  }));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-paused-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // Resumed, it plays to its end and the bar goes back to the start.
  click("calls-vm-detail-play");
  ASSERT_TRUE(waitUntil([&] { return bar->property("playing").toBool(); }));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-playing-%1-1440").arg(dark ? "dark" : "light"),
               std::chrono::milliseconds(150));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  ASSERT_TRUE(waitUntil([&] { return !bar->property("playing").toBool(); }, std::chrono::seconds(10)));
  EXPECT_EQ(bar->property("position").toReal(), 0);
  EXPECT_TRUE(gone("calls-vm-detail-play-error"));

  // Leaving a message that plays stops it: back on it, its bar is at rest.
  click("calls-vm-detail-play");
  ASSERT_TRUE(waitUntil([&] { return bar->property("playing").toBool(); }));
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  QQuickItem* again = item("calls-vm-detail-scrub-vm-1");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->property("playing").toBool());
  EXPECT_EQ(again->property("position").toReal(), 0);

  // What is not a recording shows its text in the pane.
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  click("calls-vm-detail-play");
  ASSERT_TRUE(waitUntil([&] { return textOf("calls-vm-detail-play-error") != QString(); }));
  EXPECT_EQ(textOf("calls-vm-detail-play-error"), QStringLiteral("This file is not a sound recording."));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-play-error-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
}

TEST_F(RecentsWindow, AVoicemailRowPlaysAndPausesItsMessageByPointerAndKeyboard) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  server.setState(
      QJsonObject{{QStringLiteral("vm.audio"),
                   QJsonObject{{QStringLiteral("vm-2"), QString::fromLatin1(stereoToneWav(8000).toBase64())},
                               {QStringLiteral("vm-3"), QStringLiteral("PGh0bWw+")}}}});
  signIn();
  click("shell-tab-calls");
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-play-vm-2"));
  // A new message stands out.
  EXPECT_EQ(item("calls-vm-vm-1")->property("titleStyle").toString(), QStringLiteral("headline"));
  EXPECT_EQ(item("calls-vm-vm-2")->property("titleStyle").toString(), QStringLiteral("bodyLarge"));
  // The button is read out by its label, which says what a press does.
  const auto tooltipOf = [&](const QString& name) {
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(item(name));
    return spoken && spoken->role() == QAccessible::Button ? spoken->text(QAccessible::Name) : QString();
  };
  EXPECT_EQ(tooltipOf("calls-vm-play-vm-2"), QStringLiteral("Play"));
  EXPECT_EQ(item("calls-vm-play-vm-2")->width(), 44);
  EXPECT_EQ(item("calls-vm-play-vm-2")->height(), 44);

  // By pointer: the button plays and pauses the message; the row's detail does not open.
  click("calls-vm-play-vm-2");
  ASSERT_TRUE(waitUntil([&] { return tooltipOf("calls-vm-play-vm-2") == u"Pause"; }, std::chrono::seconds(10)));
  EXPECT_FALSE(showsNow("calls-vm-detail-vm-2"));
  screenshots(QStringLiteral("voicemail-row-playing"));
  click("calls-vm-play-vm-2");
  ASSERT_TRUE(waitUntil([&] { return tooltipOf("calls-vm-play-vm-2") == u"Play"; }));

  // By keyboard: Return on the focused button resumes, again pauses.
  QQuickItem* play = item("calls-vm-play-vm-2");
  ASSERT_NE(play, nullptr);
  play->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("calls-vm-play-vm-2"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return tooltipOf("calls-vm-play-vm-2") == u"Pause"; }, std::chrono::seconds(10)));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return tooltipOf("calls-vm-play-vm-2") == u"Play"; }));

  // What is not a recording says so in a toast.
  click("calls-vm-play-vm-3");
  ASSERT_TRUE(toastSays(QStringLiteral("This file is not a sound recording.")));
  EXPECT_EQ(tooltipOf("calls-vm-play-vm-3"), QStringLiteral("Play"));
}

// The voicemail segment counts the new messages without losing the keyboard's place when the
// count changes; a message's tap calls its caller back (its detail opens when there is no number),
// its info button opens it; the same by keyboard.
TEST_F(RecentsWindow, TheVoicemailSegmentCountsNewMessagesAndARowOpensByPointerAndKeyboard) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // The count shown after the segment's label ("" when none).
  const auto badge = [&] {
    QQuickItem* segment = item("calls-seg-voicemail");
    if (!segment) return QStringLiteral("?");
    std::function<QString(QQuickItem*)> find = [&](QQuickItem* in) {
      const QString text = in->property("text").toString();
      if (in->isVisible() && text.startsWith(QStringLiteral("  "))) return text.trimmed();
      for (QQuickItem* c : in->childItems())
        if (const QString found = find(c); !found.isEmpty()) return found;
      return QString();
    };
    return find(segment);
  };
  // Read in the segment "all" already: one message is new.
  ASSERT_TRUE(waitUntil([&] { return badge() == u"1"; })) << badge().toStdString();
  QQuickItem* all = item("calls-seg-all");
  ASSERT_NE(all, nullptr);
  all->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  ASSERT_TRUE(focused("calls-seg-voicemail"));
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  screenshots(QStringLiteral("voicemail-rows"));
  // Heard elsewhere: at the next refresh the count goes, the segment keeps the keyboard.
  server.setState(
      QJsonObject{{QStringLiteral("vm.folders"), QJsonObject{{QStringLiteral("vm-1"), QStringLiteral("old")}}}});
  auto& counter =
      tarn::platform::ViewModel::defaultContainer()->readNotifier(tarn::recents::recentsRefreshCounterProvider);
  counter.setState(counter.state() + 1);
  ASSERT_TRUE(waitUntil([&] { return badge().isEmpty(); })) << badge().toStdString();
  EXPECT_TRUE(focused("calls-seg-voicemail"));
  key(Qt::Key_Left);
  EXPECT_TRUE(focused("calls-seg-missed"));
  EXPECT_TRUE(gone("calls-vm-list"));
  key(Qt::Key_Right);
  ASSERT_TRUE(shown("calls-vm-vm-1"));

  // The search narrows the messages by caller and number.
  shell->postShellAction(QStringLiteral("callsSearch"));
  ASSERT_TRUE(shown("calls-search"));
  click("calls-search-input");
  typeKeys(QStringLiteral("204"));
  ASSERT_TRUE(waitUntil([&] { return gone("calls-vm-vm-1"); }));
  EXPECT_TRUE(shown("calls-vm-vm-2"));
  typeKeys(QStringLiteral("9"));
  ASSERT_TRUE(shown("calls-vm-empty"));
  EXPECT_EQ(titleOf("calls-vm-empty"), QStringLiteral("No calls match \u201C2049\u201D"));
  shell->postShellAction(QStringLiteral("callsSearch"));
  ASSERT_TRUE(gone("calls-search"));
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  EXPECT_TRUE(shown("calls-vm-vm-3"));

  // The row names the caller, the day stands above the day's first message, the time at the end.
  EXPECT_EQ(titleOf("calls-vm-vm-1"), QStringLiteral("Voicemail from Oliver Grant"));
  // Its meta line starts with the voicemail icon, which call rows do not carry.
  EXPECT_NE(tarn::test::visibleItem(item("calls-vm-vm-1"), QStringLiteral("tarn-list-tile-subtitle-icon")), nullptr);
  EXPECT_EQ(titleOf("calls-vm-vm-3"), QStringLiteral("Voicemail from Unknown"));
  EXPECT_TRUE(item("calls-vm-vm-1")->property("subtitle").toString().startsWith(QString::fromUtf8("0:42 · Urgent")))
      << item("calls-vm-vm-1")->property("subtitle").toString().toStdString();
  EXPECT_TRUE(shown("calls-vm-day-vm-1"));
  EXPECT_TRUE(shown("calls-vm-day-vm-2"));
  EXPECT_EQ(textOf("calls-vm-time-vm-1"),
            QDateTime::fromString(QStringLiteral("2026-12-01T08:41:00Z"), Qt::ISODate).toLocalTime().toString("HH:mm"));
  EXPECT_EQ(item("calls-vm-info-vm-1")->property("tooltip").toString(), QStringLiteral("Message details"));

  // By pointer: a tap opens the message and calls nobody; its call button calls back.
  click("calls-vm-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_TRUE(placer->dialled.isEmpty()) << placer->dialled.join(',').toStdString();
  click("calls-vm-detail-call");
  ASSERT_TRUE(waitUntil([&] { return placer->dialled == QStringList{"+441632960123"}; }))
      << placer->dialled.join(',').toStdString();
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  EXPECT_EQ(placer->dialled.size(), 1);
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_EQ(placer->dialled.size(), 1);

  // By keyboard: Return on a row opens it, as does Return on its info button.
  QQuickItem* list = item("calls-vm-list");
  ASSERT_NE(list, nullptr);
  list->forceActiveFocus(Qt::TabFocusReason);
  list->setProperty("currentIndex", 0);
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("calls-vm-detail-vm-2"));
  EXPECT_EQ(placer->dialled.size(), 1);
  QQuickItem* info = item("calls-vm-info-vm-2");
  ASSERT_NE(info, nullptr);
  info->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("calls-vm-info-vm-2"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("calls-vm-detail-vm-2"));
  EXPECT_EQ(placer->dialled.size(), 1);

  // Narrow: the detail is a page named for a message.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shown("calls-vm-info-vm-1"));
  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  EXPECT_TRUE(shown("call-detail-back"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-page-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
}

// Voicemail that cannot be read: the segment says so with a retry (the calls stay); the retry
// reads it again, by keyboard while it still fails, by pointer once it is back.
TEST_F(RecentsWindow, VoicemailThatCannotBeReadShowsItsFailureAndARetry) {
  server.setState(QJsonObject{{QStringLiteral("vm.unavailable"), true}});
  signIn();
  click("shell-tab-calls");
  // Without the messages every call shows as a call, Oliver's missed call too.
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 7; })) << rowCount();
  EXPECT_TRUE(shown("call-cdr-1002"));
  EXPECT_TRUE(gone("calls-error-panel"));
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-error-panel"));
  EXPECT_EQ(titleOf("calls-error-panel"), QStringLiteral("Your voicemail could not be loaded."));
  EXPECT_TRUE(gone("calls-vm-empty"));
  screenshots(QStringLiteral("voicemail-failed"));
  QQuickItem* retry = item("calls-error-retry");
  ASSERT_NE(retry, nullptr);
  retry->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("calls-error-retry"));
  const auto mailboxReads = [&] {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == u"/api/v1/voicemail/mailboxes") ++n;
    return n;
  };
  const int readsBefore = mailboxReads();
  key(Qt::Key_Return);
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the retry's read of the mailboxes"),
                                  [&] { return mailboxReads() > readsBefore; }));
  EXPECT_TRUE(shown("calls-error-panel"));
  // The calls' segment is not touched by the messages' failure.
  click("calls-seg-all");
  EXPECT_TRUE(gone("calls-error-panel"));
  ASSERT_TRUE(shown("calls-list"));
  // Showing the segment again reads the messages again: that read meets the failing server
  // before it recovers, or its answer could take the error (and the retry) away first.
  const int readsOnReturn = mailboxReads();
  click("calls-seg-voicemail");
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the segment's read of the mailboxes"),
                                  [&] { return mailboxReads() > readsOnReturn; }));
  ASSERT_TRUE(shown("calls-error-panel"));
  server.setState(QJsonObject{{QStringLiteral("vm.unavailable"), false}});
  click("calls-error-retry");
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  EXPECT_TRUE(gone("calls-error-panel"));
}

TEST_F(RecentsWindow, CallDetailOfAColleagueMessagesAndStars) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // An external party has neither; the colleague at extension 204 has both.
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  EXPECT_TRUE(gone("call-detail-message"));
  click("call-info-cdr-1004");
  ASSERT_TRUE(shown("call-detail-cdr-1004"));
  ASSERT_TRUE(shown("call-detail-fav"));
  EXPECT_FALSE(item("call-detail-fav")->property("selected").toBool());
  click("call-detail-fav");
  ASSERT_TRUE(waitUntil([&] { return item("call-detail-fav")->property("selected").toBool(); }));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-detail-colleague-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("call-detail-message");
  ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/chat/")); }, std::chrono::seconds(10)))
      << location().toStdString();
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
      tarn::test::runTask(root->readNotifier(tarn::call::phoneControllerProvider).hangUp(c.id));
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

TEST_F(RecentsWindow, TheDetailOfAnOutsideCallerSavesAndOpensItsContact) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  // No book holds the number: the detail offers to save it.
  ASSERT_TRUE(shown("call-detail-save"));
  EXPECT_TRUE(gone("call-detail-open-contact"));
  // The form of a new personal contact opens with the number (no name came with the outgoing
  // call); saved, it goes back to the calls, and the contact names the call.
  click("call-detail-save");
  ASSERT_TRUE(shown("contact-editor"));
  EXPECT_TRUE(location().startsWith(QStringLiteral("/contacts/personal/new"))) << location().toStdString();
  EXPECT_EQ(textOf("contact-first-input"), QString());
  ASSERT_NO_FATAL_FAILURE(saveNewContact(QStringLiteral("Ana"), QStringLiteral("+15555550100")));
  EXPECT_TRUE(toastSays(QStringLiteral("Contact saved")));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-open-contact"));
  EXPECT_TRUE(gone("call-detail-save"));
  ASSERT_TRUE(waitUntil([&] { return textOf("call-detail-title") == QStringLiteral("Ana"); }))
      << textOf("call-detail-title").toStdString();
  screenshots(QStringLiteral("call-detail-contact"));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-open-contact"));
  click("call-detail-open-contact");
  ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/contacts/personal/")); }))
      << location().toStdString();
  ASSERT_TRUE(shown("contact-page"));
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
  shell->signOut();
  ASSERT_TRUE(waitUntil([&] { return menus.last().isEmpty(); }, std::chrono::seconds(15)));
}

TEST_F(RecentsWindow, ACallRowsMenuByPointerAndKeyboard) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // A colleague's call: call back, message, favourite and delete; nothing to save.
  rightClick("call-cdr-1004");
  ASSERT_TRUE(shown("call-row-menu"));
  ASSERT_TRUE(shown("call-menu-call"));
  EXPECT_TRUE(shown("call-menu-message"));
  EXPECT_TRUE(shown("calls-call-delete-cdr-1004"));
  EXPECT_TRUE(gone("call-menu-save"));
  EXPECT_TRUE(gone("call-menu-sms"));  // a colleague is messaged, not texted
  EXPECT_EQ(titleOf("call-menu-fav"), QStringLiteral("Add to favourites"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-menu-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("call-menu-fav");
  ASSERT_TRUE(gone("call-row-menu"));
  rightClick("call-cdr-1004");
  ASSERT_TRUE(waitUntil([&] { return titleOf("call-menu-fav") == QStringLiteral("Remove from favourites"); }))
      << titleOf("call-menu-fav").toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("call-row-menu"));

  // By keyboard, on an outside caller's row: the menu key opens it on its first entry; the
  // arrows move; Return opens the form of a new contact with the number; once it is saved the
  // menu offers the contact instead.
  ASSERT_NO_FATAL_FAILURE(menuByKeyboard(2));  // cdr-1003
  ASSERT_TRUE(shown("call-menu-save"));
  EXPECT_TRUE(focused("call-menu-call"));
  EXPECT_TRUE(gone("call-menu-message"));
  key(Qt::Key_Down);
  ASSERT_TRUE(focused("call-menu-sms"));
  key(Qt::Key_Down);
  ASSERT_TRUE(focused("call-menu-save"));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("call-row-menu"));
  ASSERT_NO_FATAL_FAILURE(saveNewContact(QStringLiteral("Ana"), QStringLiteral("+15555550100")));
  QQuickItem* list = item("calls-list");
  ASSERT_NE(list, nullptr);
  list->setProperty("currentIndex", 2);
  list->forceActiveFocus();
  // The saved contact reaches the row a moment later: open the menu, and again until it offers it.
  ASSERT_TRUE(waitUntil(
      [&] {
        key(Qt::Key_F10, Qt::ShiftModifier);
        if (!waitUntil([&] { return tarn::test::visibleItem(window->contentItem(), "call-menu-call") != nullptr; }))
          return false;
        const bool offered = tarn::test::visibleItem(window->contentItem(), "call-menu-open_contact") != nullptr;
        if (!offered) {
          key(Qt::Key_Escape);
          if (!waitUntil([&] { return tarn::test::visibleItem(window->contentItem(), "call-row-menu") == nullptr; }))
            ADD_FAILURE() << "the row menu stayed open after Escape";
        }
        return offered;
      },
      std::chrono::seconds(60)));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("call-row-menu"));

  // Narrow, by pointer.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  rightClick("call-cdr-1005");
  ASSERT_TRUE(shown("call-menu-save"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-menu-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // The menu's delete asks first, as the bin does.
  click("calls-call-delete-cdr-1005");
  ASSERT_TRUE(shown("call-delete-confirm"));
  click("calls-call-delete-cdr-1005");
  EXPECT_TRUE(waitUntil([&] { return rowCount() == 8; })) << rowCount();
}

// An outside caller's menu texts the number in the SMS sheet, by pointer and by keyboard.
TEST_F(RecentsWindow, AnOutsideCallersMenuTextsTheNumber) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  rightClick("call-cdr-1003");
  ASSERT_TRUE(shown("call-menu-sms"));
  EXPECT_EQ(titleOf("call-menu-sms"), QStringLiteral("Send a text"));
  click("call-menu-sms");
  ASSERT_TRUE(gone("call-row-menu"));
  ASSERT_NO_FATAL_FAILURE(textSheetFor(QStringLiteral("+15555550100")));

  ASSERT_NO_FATAL_FAILURE(menuByKeyboard(2));  // cdr-1003
  ASSERT_TRUE(focused("call-menu-call"));
  key(Qt::Key_Down);
  ASSERT_TRUE(focused("call-menu-sms"));
  key(Qt::Key_Return);
  ASSERT_NO_FATAL_FAILURE(textSheetFor(QStringLiteral("+15555550100")));
  EXPECT_EQ(shell->router().location(), "/home");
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
  int before = reads(u"/api/v1/me/calls");
  ASSERT_NO_FATAL_FAILURE(dragDown(QStringLiteral("calls-list"), 40, 16));
  ASSERT_TRUE(shown("tarn-refresh-indicator"));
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

TEST_F(RecentsWindow, AMessageRowsMenuMovesItAndACallWithoutANumberOpensItsDetail) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // The recorded number of this call fails the check: a tap shows the call, it dials nothing.
  click("call-cdr-1006");
  ASSERT_TRUE(shown("call-detail-cdr-1006"));
  EXPECT_TRUE(placer->dialled.isEmpty());
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  // A new message offers heard and keep; kept, it offers new instead of keep.
  rightClick("calls-vm-vm-1");
  ASSERT_TRUE(shown("call-row-menu"));
  ASSERT_TRUE(shown("calls-vm-listened-vm-1"));
  EXPECT_TRUE(gone("call-menu-new"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-menu-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("calls-vm-keep-vm-1");
  ASSERT_TRUE(gone("call-row-menu"));
  ASSERT_TRUE(waitUntil([&] {
    rightClick("calls-vm-vm-1");
    if (!shown("call-row-menu")) return false;
    const bool moved = showsNow("call-menu-new");
    key(Qt::Key_Escape);
    EXPECT_TRUE(gone("call-row-menu"));
    return moved;
  }));
  EXPECT_TRUE(gone("call-row-menu"));
  // Narrow, the same menu over the list.
  window->resize(420, 860);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  rightClick("calls-vm-vm-1");
  ASSERT_TRUE(shown("call-menu-new"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-menu-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // The menu's delete removes the message on the server and says so.
  click("calls-vm-delete-vm-1");
  EXPECT_TRUE(gone("calls-vm-vm-1"));
  EXPECT_TRUE(toastSays(QStringLiteral("Message deleted")));
  EXPECT_TRUE(shown("calls-vm-vm-2"));
}

TEST_F(RecentsWindow, ACallersNumberIsBlockedFromTheRowMenuAndTheDetail) {
  signIn();
  auto* root = tarn::platform::ViewModel::defaultContainer();
  const auto stored = [root] {
    return tarn::test::runTask(root->read(tarn::core::apiClientProvider)->group<tarn::recents::CallBlocksApi>().list());
  };
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  // By pointer, from the row's menu: the sheet is filled in for the caller; nothing is sent yet.
  rightClick("call-cdr-1003");
  ASSERT_TRUE(shown("call-menu-block"));
  click("call-menu-block");
  ASSERT_TRUE(shown("block-editor"));
  EXPECT_TRUE(textOf("block-number").contains(QStringLiteral("555"))) << textOf("block-number").toStdString();
  ASSERT_TRUE(shown("block-response-rejected"));
  EXPECT_TRUE(stored().isEmpty());
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-block-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // Silence hides what a blocked caller hears; block shows it again.
  click("block-action-silence");
  ASSERT_TRUE(gone("block-response-busy"));
  click("block-action-block");
  ASSERT_TRUE(shown("block-response-busy"));
  // A number of two digits is refused under the form, and nothing goes out.
  click("block-number-input");
  ASSERT_TRUE(focused("block-number-input"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("12"));
  click("block-save");
  ASSERT_TRUE(waitUntil([&] {
    return textOf("block-error") == QStringLiteral("Enter a number with at least three digits.");
  })) << textOf("block-error").toStdString();
  EXPECT_TRUE(stored().isEmpty());
  // From then on the check follows the typing: a third digit clears it.
  click("block-number-input");
  ASSERT_TRUE(focused("block-number-input"));
  key(Qt::Key_End);
  typeKeys(QStringLiteral("3"));
  ASSERT_TRUE(gone("block-error"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("block-editor"));
  EXPECT_TRUE(stored().isEmpty());

  // By keyboard, from the detail: Return on the block row, Tab to Save, Return.
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-cdr-1003"));
  pressOnFocused("call-detail-block");
  ASSERT_TRUE(shown("block-editor"));
  ASSERT_TRUE(focused("block-cancel"));
  // The sheet starts afresh: the number of the call, not the one typed before.
  EXPECT_TRUE(textOf("block-number").contains(QStringLiteral("555")));
  ASSERT_TRUE(tabTo(QStringLiteral("block-save"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("block-editor"));
  EXPECT_TRUE(toastSays(QStringLiteral("Number blocked")));
  const QList<tarn::recents::CallBlock> blocks = stored();
  ASSERT_EQ(blocks.size(), 1);
  EXPECT_EQ(blocks[0].kind, tarn::types::BlockKind::number);
  EXPECT_TRUE(blocks[0].pattern.value_or(QString()).contains(QStringLiteral("555")));
  EXPECT_TRUE(blocks[0].sms);
  EXPECT_EQ(blocks[0].response, tarn::types::BlockResponse::rejected);

  // A refusal keeps the sheet open with its reason; narrow, light and dark.
  window->resize(420, 860);
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  server.setState(QJsonObject{{QStringLiteral("call_blocks.fail"), 1}});
  rightClick("call-cdr-1005");
  ASSERT_TRUE(shown("call-menu-block"));
  click("call-menu-block");
  ASSERT_TRUE(shown("block-save"));
  click("block-save");
  ASSERT_TRUE(waitUntil([&] { return textOf("block-error") == QStringLiteral("The block could not be saved."); }))
      << textOf("block-error").toStdString();
  EXPECT_TRUE(shown("block-editor"));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("call-block-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("block-save");
  ASSERT_TRUE(gone("block-editor"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 2; }));
}

TEST_F(RecentsWindow, AContactsCallIsStarredFromItsDetailAndItsMenu) {
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-save"));
  // No contact yet: nothing to star.
  EXPECT_TRUE(gone("call-detail-fav"));
  click("call-detail-save");
  ASSERT_NO_FATAL_FAILURE(saveNewContact(QStringLiteral("Ana"), QStringLiteral("+15555550100")));
  click("call-info-cdr-1003");
  ASSERT_TRUE(shown("call-detail-open-contact"));
  ASSERT_TRUE(shown("call-detail-fav"));
  EXPECT_FALSE(item("call-detail-fav")->property("selected").toBool());
  click("call-detail-fav");
  ASSERT_TRUE(waitUntil([&] { return item("call-detail-fav")->property("selected").toBool(); }));
  const auto starredContacts = [&] {
    int n = 0;
    const QJsonArray items = server.control("GET", QStringLiteral("state"))
                                 .toObject()
                                 .value(QStringLiteral("favourites.items.u-demo"))
                                 .toArray();
    for (const QJsonValue& v : items) n += v.toObject().value(QStringLiteral("kind")).toString() == u"contact";
    return n;
  };
  ASSERT_TRUE(waitUntil([&] { return starredContacts() == 1; }));
  screenshots(QStringLiteral("call-detail-contact-starred"));
  // The row's menu offers to take the star off, and does.
  window->resize(1440, 860);
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  rightClick("call-cdr-1003");
  ASSERT_TRUE(waitUntil([&] { return titleOf("call-menu-fav") == QStringLiteral("Remove from favourites"); }))
      << titleOf("call-menu-fav").toStdString();
  click("call-menu-fav");
  ASSERT_TRUE(waitUntil([&] { return starredContacts() == 0; }));
}

namespace {

// The demo user may make Jira issues for the whole company.
QJsonObject jiraProfile() {
  return QJsonObject{
      {QStringLiteral("permissions"), QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("jira:issues")},
                                                             {QStringLiteral("reach"), QStringLiteral("company")}}}}};
}

}  // namespace

TEST_F(RecentsWindow, ACallGetsAJiraIssueAndAQueueCallItsDisposition) {
  server.setState(QJsonObject{{QStringLiteral("me.profile.u-demo"), jiraProfile()},
                              {QStringLiteral("calls.records"), QJsonArray{historyCall(QStringLiteral("cdr-q1"), 12000),
                                                                           historyCall(QStringLiteral("cdr-d1"), 0)}}});
  signIn();
  click("shell-tab-calls");
  // The two calls and the mailbox's three messages.
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 5; })) << rowCount();
  // A call that did not come through a queue has no disposition.
  click("call-info-cdr-d1");
  ASSERT_TRUE(shown("call-detail-cdr-d1"));
  ASSERT_TRUE(shown("call-detail-jira"));
  EXPECT_TRUE(gone("call-detail-disposition"));

  // Jira by pointer: a new issue, the same one again, then a company without Jira.
  click("call-detail-jira");
  ASSERT_TRUE(toastSays(QStringLiteral("Jira issue SUP-101 created")));
  click("call-detail-jira");
  ASSERT_TRUE(toastSays(QStringLiteral("Already in Jira as SUP-101")));
  server.setState(QJsonObject{{QStringLiteral("jira.issues.refuse"), QStringLiteral("not_connected")}});
  click("call-detail-jira");
  ASSERT_TRUE(toastSays(QStringLiteral("Jira is not connected for your company.")));
  const QJsonArray made =
      server.control("GET", QStringLiteral("state")).toObject().value(QStringLiteral("jira.issues.made")).toArray();
  ASSERT_EQ(made.size(), 1);
  EXPECT_EQ(made[0].toObject().value(QStringLiteral("source")).toString(), QStringLiteral("call"));
  EXPECT_EQ(made[0].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("cdr-d1"));

  // The queue call's disposition: the codes as chips; a second tap clears the choice.
  click("call-info-cdr-q1");
  ASSERT_TRUE(shown("call-detail-cdr-q1"));
  click("call-detail-disposition");
  ASSERT_TRUE(shown("disposition-code-sale"));
  EXPECT_EQ(item("disposition-code-callback")->property("label").toString(), QStringLiteral("callback"));
  EXPECT_TRUE(shown("disposition-code-no_interest"));  // inactive codes are offered too
  EXPECT_FALSE(item("disposition-save")->isEnabled());
  const QPointer<QQuickItem> saleChip = item("disposition-code-sale");
  click("disposition-code-sale");
  ASSERT_TRUE(waitUntil([&] { return item("disposition-save")->isEnabled(); }));
  EXPECT_EQ(item("disposition-code-sale"), saleChip.data());  // the chosen chip is the same one
  click("disposition-code-sale");
  ASSERT_TRUE(waitUntil([&] { return !item("disposition-save")->isEnabled(); }));
  click("disposition-code-sale");
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("disposition-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  // By keyboard: a note of blanks, Save; the server is not ready yet, so the sheet stays.
  server.setState(QJsonObject{{QStringLiteral("agent.dispositions.pending"), 1}});
  click("disposition-note-input");
  ASSERT_TRUE(focused("disposition-note-input"));
  typeKeys(QStringLiteral("   "));
  ASSERT_TRUE(tabTo(QStringLiteral("disposition-save"), 12)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    return textOf("disposition-message") ==
           QStringLiteral("The call is not wrapped up on the server yet. Try again in a moment.");
  })) << textOf("disposition-message").toStdString();
  EXPECT_TRUE(shown("disposition-picker"));
  ASSERT_TRUE(tabTo(QStringLiteral("disposition-save"), 12)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("disposition-picker"));
  ASSERT_TRUE(toastSays(QStringLiteral("Disposition saved")));
  const QJsonObject set = server.control("GET", QStringLiteral("state"))
                              .toObject()
                              .value(QStringLiteral("agent.dispositions.set"))
                              .toObject()
                              .value(QStringLiteral("cdr-q1"))
                              .toObject();
  EXPECT_EQ(set, (QJsonObject{{QStringLiteral("code"), QStringLiteral("sale")},
                              {QStringLiteral("note"), QJsonValue()},
                              {QStringLiteral("queue_id"), QJsonValue()}}));

  // Narrow: the sheet again, with a failed read of the codes; closing it says nothing.
  window->resize(420, 860);
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 5; }));
  server.setState(QJsonObject{{QStringLiteral("agent.dispositions.fail"), 1}});
  click("call-info-cdr-q1");
  ASSERT_TRUE(shown("call-detail-disposition"));
  click("call-detail-disposition");
  ASSERT_TRUE(shown("disposition-none"));
  EXPECT_EQ(textOf("disposition-message"), QStringLiteral("The disposition could not be saved."));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("disposition-failed-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone("disposition-picker"));
}

TEST_F(RecentsWindow, AVoicemailsCallerIsBlockedAndTheMessageGetsAJiraIssue) {
  server.setState(QJsonObject{{QStringLiteral("me.profile.u-demo"), jiraProfile()}});
  signIn();
  click("shell-tab-calls");
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 9; })) << rowCount();
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-vm-3"));
  // A message without a number offers no block.
  click("calls-vm-vm-3");
  ASSERT_TRUE(shown("calls-vm-detail-vm-3"));
  EXPECT_TRUE(gone("vm-detail-block"));

  click("calls-vm-info-vm-1");
  ASSERT_TRUE(shown("calls-vm-detail-vm-1"));
  click("vm-detail-jira");
  ASSERT_TRUE(toastSays(QStringLiteral("Jira issue SUP-101 created")));
  const QJsonObject issue = server.control("GET", QStringLiteral("state"))
                                .toObject()
                                .value(QStringLiteral("jira.issues.made"))
                                .toArray()
                                .at(0)
                                .toObject();
  EXPECT_EQ(issue.value(QStringLiteral("source")).toString(), QStringLiteral("voicemail"));
  EXPECT_EQ(issue.value(QStringLiteral("id")).toString(), QStringLiteral("vm-1"));

  // By keyboard: Return on the block row opens the sheet for the caller; Tab to Save.
  pressOnFocused("vm-detail-block");
  ASSERT_TRUE(shown("block-editor"));
  EXPECT_TRUE(textOf("block-number").contains(QStringLiteral("1632960123"))) << textOf("block-number").toStdString();
  ASSERT_TRUE(tabTo(QStringLiteral("block-save"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(gone("block-editor"));
  ASSERT_TRUE(toastSays(QStringLiteral("Number blocked")));
  auto* root = tarn::platform::ViewModel::defaultContainer();
  const QList<tarn::recents::CallBlock> blocks =
      tarn::test::runTask(root->read(tarn::core::apiClientProvider)->group<tarn::recents::CallBlocksApi>().list());
  ASSERT_EQ(blocks.size(), 1);
  EXPECT_EQ(blocks[0].pattern, QStringLiteral("+441632960123"));
}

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

namespace {

QJsonObject takenMessage(const QString& id, const QString& caller, const QJsonValue& readAt) {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("call_id"), QStringLiteral("call-") + id},
                     {QStringLiteral("message"), QStringLiteral("Please call back about the invoice")},
                     {QStringLiteral("created_at"), QStringLiteral("2026-12-01T09:15:00Z")},
                     {QStringLiteral("caller_name"), caller},
                     {QStringLiteral("caller_number"), QStringLiteral("+15550142")},
                     {QStringLiteral("callback_number"), QStringLiteral("+15550199")},
                     {QStringLiteral("read_at"), readAt}};
}

QJsonObject selfReadProfile() {
  return QJsonObject{
      {QStringLiteral("permissions"), QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("self:read")},
                                                             {QStringLiteral("reach"), QStringLiteral("company")}}}}};
}

}  // namespace

TEST_F(RecentsWindow, TheVoicemailSegmentLeadsToTheMessagesAgentsTookWhichAreMarkedReadByPointerAndKeyboard) {
  server.setState(QJsonObject{{QStringLiteral("me.profile.u-demo"), selfReadProfile()},
                              {QStringLiteral("ai.messages"),
                               QJsonArray{takenMessage(QStringLiteral("m1"), QStringLiteral("Rita Moss"), QJsonValue()),
                                          takenMessage(QStringLiteral("m2"), QString(), QJsonValue()),
                                          takenMessage(QStringLiteral("m3"), QStringLiteral("Ola Berg"),
                                                       QStringLiteral("2026-12-01T10:00:00Z"))}}});
  signIn();
  click("shell-tab-calls");
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-agent-messages"));
  ASSERT_TRUE(waitUntil([&] { return item("calls-agent-messages")->property("subtitle").toString() == u"2 unread"; }))
      << item("calls-agent-messages")->property("subtitle").toString().toStdString();
  // Only the voicemail segment has the row.
  click("calls-seg-all");
  ASSERT_TRUE(gone("calls-agent-messages"));
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-agent-messages"));
  screenshots(QStringLiteral("calls-agent-messages-row"));

  click("calls-agent-messages");
  ASSERT_TRUE(at(QStringLiteral("/settings/agent-messages"))) << location().toStdString();
  ASSERT_TRUE(shown("agent-message-m1"));
  EXPECT_EQ(titleOf("agent-message-m1"), QStringLiteral("Rita Moss  \u2022"));
  EXPECT_EQ(titleOf("agent-message-m2"), QStringLiteral("+15550142  \u2022"));
  EXPECT_EQ(titleOf("agent-message-m3"), QStringLiteral("Ola Berg"));
  EXPECT_TRUE(item("agent-message-m1")
                  ->property("subtitle")
                  .toString()
                  .startsWith(QStringLiteral("Please call back about the invoice\nCall back on +15550199\n")));
  screenshots(QStringLiteral("agent-messages"));

  const auto marked = [&] {
    QStringList out;
    for (const QJsonValue& v : server.control("GET", QStringLiteral("state"))
                                   .toObject()
                                   .value(QStringLiteral("ai.messages.marked"))
                                   .toArray())
      out.append(v.toString());
    return out;
  };
  // By pointer: an unread message is marked read and shows so; a read one does nothing.
  click("agent-message-m1");
  ASSERT_TRUE(waitUntil([&] { return titleOf("agent-message-m1") == u"Rita Moss"; }))
      << titleOf("agent-message-m1").toStdString();
  click("agent-message-m3");
  // By keyboard: Return on the focused row.
  pressOnFocused("agent-message-m2");
  ASSERT_TRUE(waitUntil([&] { return titleOf("agent-message-m2") == u"+15550142"; }));
  EXPECT_EQ(marked(), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));

  // The count was read again: back on the calls list the row has no count left.
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return location() != u"/settings/agent-messages"; }));
  ASSERT_TRUE(shown("calls-agent-messages"));
  ASSERT_TRUE(waitUntil([&] { return item("calls-agent-messages")->property("subtitle").toString().isEmpty(); }));

  // A list that cannot be read says so; Retry by keyboard reads it again.
  window->resize(420, 860);
  server.setState(QJsonObject{{QStringLiteral("ai.messages.fail"), 1},
                              {QStringLiteral("ai.messages"),
                               QJsonArray{takenMessage(QStringLiteral("m4"), QStringLiteral("Kim"), QJsonValue())}}});
  click("calls-agent-messages");
  ASSERT_TRUE(at(QStringLiteral("/settings/agent-messages")));
  ASSERT_TRUE(shown("agent-messages-failed"));
  EXPECT_EQ(item("agent-messages-failed")->property("title").toString(),
            QStringLiteral("The messages could not be loaded."));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("agent-messages-failed-%1-420").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  pressOnFocused("agent-messages-retry");
  ASSERT_TRUE(shown("agent-message-m4"));

  // A message the server will not mark stays unread, with a toast.
  server.setState(QJsonObject{{QStringLiteral("ai.messages.refuse_read"), true}});
  click("agent-message-m4");
  ASSERT_TRUE(toastSays(QStringLiteral("The message could not be marked as read.")));
  EXPECT_EQ(titleOf("agent-message-m4"), QStringLiteral("Kim  \u2022"));
}

TEST_F(RecentsWindow, WithoutTheRightToReadItsOwnTheVoicemailSegmentHasNoAgentMessagesRow) {
  signIn();
  click("shell-tab-calls");
  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-list"));
  EXPECT_FALSE(showsNow("calls-agent-messages"));
}

TEST_F(RecentsWindow, AScreenedCallsDetailLinksToItsScreeningByPointerAndKeyboard) {
  QJsonObject outbound = historyCall(QStringLiteral("cdr-o1"), 0);
  outbound.insert(QStringLiteral("direction"), QStringLiteral("outbound"));
  outbound.insert(QStringLiteral("start_time"), QStringLiteral("2026-11-30T08:00:00Z"));
  const auto screening = [](const QString& id, const QString& callId) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("call_id"), callId},
                       {QStringLiteral("peer"), QStringLiteral("+4930123456")},
                       {QStringLiteral("peer_name"), QStringLiteral("Ines Moreau")},
                       {QStringLiteral("matched_contact"), QString()},
                       {QStringLiteral("intent"), QStringLiteral("delivery")},
                       {QStringLiteral("summary"), QStringLiteral("A parcel needs a signature.")},
                       {QStringLiteral("action_taken"), QStringLiteral("take_message")},
                       {QStringLiteral("connected"), false},
                       {QStringLiteral("duration_secs"), 41},
                       {QStringLiteral("started_at"), QStringLiteral("2026-12-01T09:15:00Z")},
                       {QStringLiteral("is_read"), true},
                       {QStringLiteral("feedback"), QJsonValue()}};
  };
  server.setState(
      QJsonObject{{QStringLiteral("calls.records"), QJsonArray{historyCall(QStringLiteral("cdr-s1"), 0), outbound}},
                  // The outbound call has a screening too: the detail never asks for an outbound call's.
                  {QStringLiteral("assistant.sessions"),
                   QJsonArray{screening(QStringLiteral("scr 1"), QStringLiteral("cdr-s1")),
                              screening(QStringLiteral("scr-2"), QStringLiteral("cdr-o1")),
                              screening(QStringLiteral("scr-3"), QStringLiteral("cdr-1002"))}}});
  signIn();
  click("shell-tab-calls");
  // The two calls and the mailbox's three messages.
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 5; })) << rowCount();
  click("call-info-cdr-s1");
  ASSERT_TRUE(shown("screened-link-cdr-s1"));
  EXPECT_EQ(titleOf("screened-link-cdr-s1"), QStringLiteral("Screened by your assistant"));
  EXPECT_EQ(item("screened-link-cdr-s1")->property("subtitle").toString(),
            QStringLiteral("Delivery \u00b7 A parcel needs a signature."));
  screenshots(QStringLiteral("call-detail-screened"));

  click("call-info-cdr-o1");
  ASSERT_TRUE(shown("call-detail-cdr-o1"));
  EXPECT_FALSE(showsNow("screened-link-cdr-o1"));
  for (const QJsonValue& v : server.requests()) {
    const QJsonObject r = v.toObject();
    if (r.value(QStringLiteral("path")).toString() == u"/api/v1/me/assistant/sessions") {
      EXPECT_FALSE(r.value(QStringLiteral("query")).toString().contains(QStringLiteral("cdr-o1")));
    }
  }

  // By pointer: the screening's page, its id as one segment.
  click("call-info-cdr-s1");
  click("screened-link-cdr-s1");
  ASSERT_TRUE(at(QStringLiteral("/assistant/screened/scr%201"))) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return location() != u"/assistant/screened/scr%201"; }));

  // By keyboard: Return on the focused link.
  click("call-info-cdr-s1");
  QQuickItem* link = item("screened-link-cdr-s1");
  ASSERT_NE(link, nullptr);
  link->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused("screened-link-cdr-s1"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at(QStringLiteral("/assistant/screened/scr%201"))) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return location() != u"/assistant/screened/scr%201"; }));

  // A voice message's transcript comes with the screening of the message's call.
  click("calls-seg-voicemail");
  click("calls-vm-info-vm-1");
  click("calls-vm-detail-transcript-vm-1");
  ASSERT_TRUE(shown("screened-link-vm-1"));
  EXPECT_EQ(item("screened-link-vm-1")->property("subtitle").toString(),
            QStringLiteral("Delivery \u00b7 A parcel needs a signature."));
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    screenshot(QStringLiteral("voicemail-screened-%1-1440").arg(dark ? "dark" : "light"));
  }
  tarn::design::TarnThemeQml::instance().setDark(false);
  click("screened-link-vm-1");
  ASSERT_TRUE(at(QStringLiteral("/assistant/screened/scr-3"))) << location().toStdString();
}
