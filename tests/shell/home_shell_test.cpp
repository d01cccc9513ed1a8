#include "app/shell/home_shell.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "tests/support/qt_test_support.h"

using namespace tarn::shell;
using tarn::types::CallsSegment;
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
