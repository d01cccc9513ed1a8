#include "app/shell/home_shell.h"
#include "app/shell/page_transition.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "tests/support/qt_test_support.h"

using namespace tarn::shell;
using tarn::types::CallsSegment;
using tarn::types::ShellAction;
using tarn::types::ShellTab;

namespace {

struct Store {
  std::optional<QString> value;
  bool fail = false;
  QStringList saved;
  HomeShellState::LoadLastTab load() {
    return [this]() -> QCoro::Task<std::optional<QString>> {
      if (fail) throw std::runtime_error("store down");
      co_return value;
    };
  }
  HomeShellState::SaveLastTab save() {
    return [this](const QString& v) { saved.append(v); };
  }
};

}  // namespace

TEST(HomeTabRequests, NumbersGrowSoARepeatedRequestIsTakenAgain) {
  HomeTabRequestNotifier n;
  EXPECT_FALSE(n.take());
  n.request({ShellTab::people, std::nullopt});
  EXPECT_EQ(n.take(), (HomeTabRequest{ShellTab::people, std::nullopt}));
  EXPECT_FALSE(n.take());
  n.request({ShellTab::people, std::nullopt});
  EXPECT_EQ(n.state()->number, 2u);
  EXPECT_TRUE(n.take());
  n.request({ShellTab::keypad, std::nullopt});
  n.markTaken(*n.state());
  EXPECT_FALSE(n.take());
}

TEST(HomeTabRequests, FromQuery) {
  EXPECT_EQ(homeTabRequestFromQuery("calls", "missed"), (HomeTabRequest{ShellTab::calls, CallsSegment::missed}));
  EXPECT_EQ(homeTabRequestFromQuery("people", ""), (HomeTabRequest{ShellTab::people, std::nullopt}));
  EXPECT_EQ(homeTabRequestFromQuery("", "missed"), std::nullopt);
  EXPECT_EQ(homeTabRequestFromQuery("Calls", ""), std::nullopt);
}

TEST(HomeShell, StartsOnTheRememberedSectionElseCalls) {
  struct Case {
    std::optional<QString> stored;
    bool fail;
    ShellTab expected;
  } cases[] = {
      {QStringLiteral("people"), false, ShellTab::people},
      {std::nullopt, false, ShellTab::calls},
      {QStringLiteral("garden"), false, ShellTab::calls},
      {QStringLiteral("messages"), true, ShellTab::calls},
  };
  for (const auto& c : cases) {
    HomeTabRequestNotifier requests;
    Store store{c.stored, c.fail, {}};
    HomeShellState shell(requests, store.load(), store.save());
    tarn::test::runTask(shell.start(std::nullopt));
    EXPECT_EQ(shell.currentTab(), c.expected) << c.stored.value_or("none").toStdString();
    EXPECT_TRUE(shell.visited().contains(c.expected));
    EXPECT_FALSE(shell.pickedHere());
  }
}

TEST(HomeShell, TheRouteRequestWinsOverTheRememberedSection) {
  HomeTabRequestNotifier requests;
  Store store{QStringLiteral("people"), false, {}};
  HomeShellState shell(requests, store.load(), store.save());
  tarn::test::runTask(shell.start(HomeTabRequest{ShellTab::calls, CallsSegment::voicemail}));
  EXPECT_EQ(shell.currentTab(), ShellTab::calls);
  EXPECT_EQ(shell.pendingFilter(), CallsSegment::voicemail);
  EXPECT_EQ(shell.filterRequests(), 1);
}

TEST(HomeShell, PickingRemembersTheSection) {
  HomeTabRequestNotifier requests;
  Store store;
  HomeShellState shell(requests, store.load(), store.save());
  tarn::test::runTask(shell.start(std::nullopt));
  shell.select("messages");
  shell.select("garden");
  EXPECT_EQ(shell.currentTab(), ShellTab::messages);
  EXPECT_TRUE(shell.pickedHere());
  EXPECT_EQ(store.saved, QStringList{"messages"});
  EXPECT_EQ(shell.visited().size(), 2);
}

TEST(HomeShell, TabRequestsWhileShownSwitchAndHandTheFilterOn) {
  HomeTabRequestNotifier requests;
  Store store;
  HomeShellState shell(requests, store.load(), store.save());
  tarn::test::runTask(shell.start(std::nullopt));
  QSignalSpy callsShown(&shell, &HomeShellState::callsTabShown);
  QSignalSpy focusDrops(&shell, &HomeShellState::focusDropRequested);
  requests.request({ShellTab::people, std::nullopt});
  EXPECT_EQ(shell.currentTab(), ShellTab::people);
  requests.request({ShellTab::calls, CallsSegment::missed});
  requests.request({ShellTab::calls, CallsSegment::missed});
  EXPECT_EQ(shell.currentTab(), ShellTab::calls);
  EXPECT_EQ(shell.filterRequests(), 2);
  EXPECT_EQ(callsShown.size(), 2);  // switching to calls, and asking for it again while shown
  EXPECT_EQ(focusDrops.size(), 3);
  EXPECT_TRUE(store.saved.isEmpty());  // requests are not picks
}

TEST(HomeShell, ARequestPostedBeforeTheShellStartsIsAppliedAtStart) {
  HomeTabRequestNotifier requests;
  requests.request({ShellTab::keypad, std::nullopt});
  Store store{QStringLiteral("people"), false, {}};
  HomeShellState shell(requests, store.load(), store.save());
  tarn::test::runTask(shell.start(std::nullopt));
  EXPECT_EQ(shell.currentTab(), ShellTab::keypad);
}

TEST(ShellActions, TheSameActionPostedTwiceIsSeenTwice) {
  ShellActionRequests actions;
  QList<ShellActionRequest> seen;
  QObject::connect(&actions, &ShellActionRequests::posted, [&](const ShellActionRequest& r) { seen.append(r); });
  EXPECT_FALSE(actions.state());
  actions.post(ShellAction::newMessage);
  actions.post(ShellAction::newMessage);
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].serial, 1u);
  EXPECT_EQ(seen[1].serial, 2u);
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(actions.state(), seen[1]);
}

TEST(ShellActions, TheHomeShellShowsTheActionsSectionEveryTime) {
  HomeTabRequestNotifier requests;
  ShellActionRequests actions;
  Store store;
  HomeShellState shell(requests, store.load(), store.save());
  shell.followActions(actions);
  actions.post(ShellAction::newContact);  // before the shell has started: not performed
  EXPECT_EQ(shell.actionRequests(), 0);
  tarn::test::runTask(shell.start(std::nullopt));
  EXPECT_EQ(shell.currentTab(), ShellTab::calls);

  QSignalSpy handedOn(&shell, &HomeShellState::actionHandedOn);
  actions.post(ShellAction::newContact);
  EXPECT_EQ(shell.currentTab(), ShellTab::people);
  shell.select("calls");
  actions.post(ShellAction::newContact);
  EXPECT_EQ(shell.currentTab(), ShellTab::people);
  EXPECT_EQ(shell.pendingAction(), ShellAction::newContact);
  EXPECT_EQ(shell.actionRequests(), 2);
  EXPECT_EQ(handedOn.size(), 2);
  actions.post(ShellAction::newMessage);
  EXPECT_EQ(shell.currentTab(), ShellTab::messages);
  EXPECT_EQ(shell.lastTarget(), (ShellTarget{ShellTab::messages, ShellAction::newMessage}));
  EXPECT_EQ(store.saved, QStringList{"calls"});  // only the pick is remembered
}

TEST(ShellTarget, TextFormAndTheSectionOfEachAction) {
  struct Case {
    ShellTarget target;
    const char* text;
  } cases[] = {
      {shellTargetFor(ShellAction::newContact), "ShellTarget(people, newContact)"},
      {shellTargetFor(ShellAction::newMessage), "ShellTarget(messages, newMessage)"},
      {shellTargetFor(ShellAction::callsSearch), "ShellTarget(calls, callsSearch)"},
      {ShellTarget{ShellTab::keypad, std::nullopt}, "ShellTarget(keypad, null)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.target.toString(), c.text);
  EXPECT_NE((ShellTarget{ShellTab::calls, std::nullopt}), (ShellTarget{ShellTab::calls, ShellAction::callsSearch}));
  EXPECT_EQ(qHash(ShellTarget{ShellTab::people, ShellAction::newContact}), qHash(shellTargetFor(ShellAction::newContact)));
}

TEST(HomeShell, TheKeypadSplitsFrom680Wide) {
  EXPECT_FALSE(HomeShellState::keypadSplit(679.5));
  EXPECT_TRUE(HomeShellState::keypadSplit(680));
  EXPECT_TRUE(HomeShellState::keypadSplit(1200));
}

TEST(PageGrowTransition, GrowsFromARecentPressElseFromTheBottomCentre) {
  const QSizeF view(1000, 500);
  struct Case {
    const char* what;
    std::optional<QPointF> press;
    QSizeF size;
    bool reduceMotion;
    PageTransition expected;
  } cases[] = {
      {"centre", QPointF(500, 250), view, false, {true, true, {0, 0}}},
      {"top left", QPointF(0, 0), view, false, {true, true, {-1, -1}}},
      {"three quarters", QPointF(750, 375), view, false, {true, true, {0.5, 0.5}}},
      {"outside is clamped", QPointF(-300, 900), view, false, {true, true, {-1, 1}}},
      {"no recent press", std::nullopt, view, false, {true, false, {0, 1}}},
      {"zero width", QPointF(10, 10), QSizeF(0, 500), false, {true, false, {0, 1}}},
      {"zero height", QPointF(10, 10), QSizeF(1000, 0), false, {true, false, {0, 1}}},
      {"reduced motion", QPointF(500, 250), view, true, {false, false, {0, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(pageGrowTransition(c.press, c.size, c.reduceMotion), c.expected) << c.what;
  EXPECT_EQ(pageGrowTransition(QPointF(750, 375), view, false).originIn(view), QPointF(750, 375));
  EXPECT_EQ(pageGrowTransition(std::nullopt, view, false).originIn(view), QPointF(500, 500));
}
