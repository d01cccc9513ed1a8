/*
 * Drives the home shell's state objects directly, with no window, and checks which section is
 * shown, what is remembered and what is handed on. Tab requests and shell actions come in through
 * their own notifier objects and reach HomeShellState, which answers with signals, counters and
 * entry maps that the tests read back. A shared registry of four tabs and a fake last-tab store
 * feed the shell cases, and tasks are run to completion through the test support helpers. Most
 * shell cases follow one order: build the shell, start it, then select, request or post, because
 * several inputs are ignored before the start and after the end. The remaining cases check plain
 * functions: query parsing, action targets and the page transition's origin.
 */
#include "app/shell/home_shell.h"
#include "app/shell/home_actions.h"
#include "app/shell/home_notices.h"
#include "app/shell/page_transition.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "tests/support/qt_test_support.h"

using namespace tarn::shell;

namespace {

// The shell's sections as features would register them (out of order on purpose).
const FeatureRegistry& tabs() {
  // Built once and shared by the tests as const, so a test that needs a badge or a counter copies
  // it first. The fourth value is the sort order: 10, 20, 30, 40 gives calls, messages, people,
  // keypad. Only calls takes filters, and messages has no section URL.
  static const FeatureRegistry registry = [] {
    FeatureRegistry r;
    r.addTab({"people", "app.shell.tab.people", "people", 30, "qrc:/Tarn/People.qml", {}});
    r.addTab({"calls", "app.shell.tab.calls", "history", 10, "qrc:/Tarn/Calls.qml", {"all", "missed", "voicemail"}});
    r.addTab({"keypad", "app.shell.tab.keypad", "keypad", 40, "qrc:/Tarn/Keypad.qml", {}});
    r.addTab({"messages", "app.shell.tab.messages", "message", 20, QString(), {}});
    r.addAction({"newContact", "people"});
    r.addAction({"newMessage", "messages"});
    r.addAction({"callsSearch", "calls"});
    r.addAction({"lost", "garden"});  // a tab nobody registered
    return r;
  }();
  return registry;
}

// Fake storage for the last tab. The functions from load() and save() capture this object's
// address, so a Store has to outlive the shell that holds them; the tests declare it before the
// shell for that reason. With fail set, the load throws inside the coroutine, so the error
// surfaces when the task is awaited and value is never returned.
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
  // Keeps each saved id in call order, so a test can tell one save from two and also see that
  // nothing was saved.
  HomeShellState::SaveLastTab save() {
    return [this](const QString& v) { saved.append(v); };
  }
};

// A tab's count as a feature gives it (from a value the test sets), and its shown counter.
const tarn::platform::StateProvider<int> missedForTest(QStringLiteral("missedForTest"),
                                                       [](tarn::platform::Ref&) { return 0; });
// Wraps a plain number as a task, which is what the future provider has to return. The number is
// taken by value, so it lives in the coroutine's own frame.
QCoro::Task<int> countOf(int n) { co_return n; }
const tarn::platform::FutureProvider<int> callsCountForTest(QStringLiteral("callsCountForTest"),
                                                            [](tarn::platform::Ref& ref) {
                                                              // Watching, rather than just reading, ties the count
                                                              // to missedForTest: setting that provider to 4 makes
                                                              // this one compute again and yield 4.
                                                              return countOf(ref.watch(missedForTest));
                                                            });
// No test writes this provider. It rises only through the shell, once it is registered as a tab's
// shown counter, and each test's own container starts it at 0.
const tarn::platform::StateProvider<int> callsShownForTest(QStringLiteral("callsShownForTest"),
                                                           [](tarn::platform::Ref&) { return 0; });

}  // namespace

TEST(HomeTabRequests, NumbersGrowSoARepeatedRequestIsTakenAgain) {
  HomeTabRequestNotifier n;
  EXPECT_FALSE(n.take());
  n.request({QStringLiteral("people"), std::nullopt});
  // Taking uses the request up: the next take is empty until something new is requested.
  EXPECT_EQ(n.take(), (HomeTabRequest{QStringLiteral("people"), std::nullopt}));
  EXPECT_FALSE(n.take());
  n.request({QStringLiteral("people"), std::nullopt});
  // The second request has the same content as the first, so only its number, 2, shows that it is
  // new and may be taken.
  EXPECT_EQ(n.state()->number, 2u);
  EXPECT_TRUE(n.take());
  n.request({QStringLiteral("keypad"), std::nullopt});
  // Marking the current request as taken has the same effect as take() for later callers, without
  // handing the request back.
  n.markTaken(*n.state());
  EXPECT_FALSE(n.take());
}

TEST(HomeTabRequests, FromQuery) {
  EXPECT_EQ(homeTabRequestFromQuery("calls", "missed", tabs()),
            (HomeTabRequest{QStringLiteral("calls"), QStringLiteral("missed")}));
  // An empty filter text becomes no filter at all, not a filter with an empty name.
  EXPECT_EQ(homeTabRequestFromQuery("people", "", tabs()), (HomeTabRequest{QStringLiteral("people"), std::nullopt}));
  // Without a tab there is no request, even when a filter is given.
  EXPECT_EQ(homeTabRequestFromQuery("", "missed", tabs()), std::nullopt);
  // Tab ids are matched with case, so "Calls" is not "calls".
  EXPECT_EQ(homeTabRequestFromQuery("Calls", "", tabs()), std::nullopt);
  // A filter the tab does not take is dropped.
  EXPECT_EQ(homeTabRequestFromQuery("people", "missed", tabs()),
            (HomeTabRequest{QStringLiteral("people"), std::nullopt}));
  EXPECT_EQ(homeTabRequestFromQuery("calls", "everything", tabs()),
            (HomeTabRequest{QStringLiteral("calls"), std::nullopt}));
}

// Falls back to calls in three ways: nothing stored, a stored tab that is no longer registered,
// and a load that throws. In the last case "messages" is stored but never arrives, and start() has
// to absorb the error rather than pass it on.
TEST(HomeShell, StartsOnTheRememberedSectionElseCalls) {
  struct Case {
    std::optional<QString> stored;
    bool fail;
    QString expected;
  } cases[] = {
      {QStringLiteral("people"), false, QStringLiteral("people")},
      {std::nullopt, false, QStringLiteral("calls")},
      {QStringLiteral("garden"), false, QStringLiteral("calls")},
      {QStringLiteral("messages"), true, QStringLiteral("calls")},
  };
  for (const auto& c : cases) {
    HomeTabRequestNotifier requests;
    Store store{c.stored, c.fail, {}};
    HomeShellState shell(requests, store.load(), store.save(), tabs());
    tarn::test::runTask(shell.start(std::nullopt));
    EXPECT_EQ(shell.currentTab(), c.expected) << c.stored.value_or("none").toStdString();
    EXPECT_TRUE(shell.visited().contains(c.expected));
    // Landing on a section at start does not count as the user's pick, even when it was the
    // remembered one.
    EXPECT_FALSE(shell.pickedHere());
  }
}

TEST(HomeShell, TabsComeInTheirRegisteredOrder) {
  HomeTabRequestNotifier requests;
  Store store;
  HomeShellState shell(requests, store.load(), store.save(), tabs());
  EXPECT_EQ(shell.tabIds(), (QStringList{"calls", "messages", "people", "keypad"}));
  tarn::test::runTask(shell.start(HomeTabRequest{QStringLiteral("people"), std::nullopt}));
  // People was registered first but has order 30, so it stands third, at index 2.
  EXPECT_EQ(shell.currentIndex(), 2);
  EXPECT_EQ(shell.currentEntry().value("section"), "qrc:/Tarn/People.qml");
  // Index 1 is messages, registered with a null URL; its entry gives an empty section.
  EXPECT_EQ(shell.tabEntries().value(1).toMap().value("section"), "");
  shell.select("garden");
  EXPECT_EQ(shell.currentTab(), "people");
}

TEST(HomeShell, TheRouteRequestWinsOverTheRememberedSection) {
  HomeTabRequestNotifier requests;
  Store store{QStringLiteral("people"), false, {}};
  HomeShellState shell(requests, store.load(), store.save(), tabs());
  // The stored "people" would win if start() got no request. The request's filter is handed on as
  // well, and raises the filter counter to 1.
  tarn::test::runTask(shell.start(HomeTabRequest{QStringLiteral("calls"), QStringLiteral("voicemail")}));
  EXPECT_EQ(shell.currentTab(), QStringLiteral("calls"));
  EXPECT_EQ(shell.pendingFilter(), QStringLiteral("voicemail"));
  EXPECT_EQ(shell.filterRequests(), 1);
}

TEST(HomeShell, PickingRemembersTheSection) {
  HomeTabRequestNotifier requests;
  Store store;
  HomeShellState shell(requests, store.load(), store.save(), tabs());
  tarn::test::runTask(shell.start(std::nullopt));
  shell.select("messages");
  shell.select("garden");
  EXPECT_EQ(shell.currentTab(), QStringLiteral("messages"));
  EXPECT_TRUE(shell.pickedHere());
  // One entry only: neither the start on calls nor the refused pick of "garden" is saved.
  EXPECT_EQ(store.saved, QStringList{"messages"});
  // Calls from the start and messages from the pick; an unknown id is not added.
  EXPECT_EQ(shell.visited().size(), 2);
}

TEST(HomeShell, APageOpenedInTheSectionTakesItsPlaceUntilASectionIsShown) {
  HomeTabRequestNotifier requests;
  Store store;
  HomeShellState shell(requests, store.load(), store.save(), tabs());
  // Not shown yet: nothing opens.
  shell.openPage("/chat/r1", "qrc:/Tarn/Room.qml", {{"roomId", "r1"}});
  EXPECT_EQ(shell.openedLocation(), "");
  tarn::test::runTask(shell.start(std::nullopt));
  ASSERT_EQ(shell.currentTab(), "calls");

  // Each change of the shown page is one change of the entry, except that a page of the one
  // already shown passes through an empty section (so the view builds a new page).
  QStringList sections;
  // Connected after the start, so only page changes are recorded. The entry is read inside the
  // handler, so it must already hold the new page when the signal goes out.
  QObject::connect(&shell, &HomeShellState::currentTabChanged,
                   [&] { sections.append(shell.currentEntry().value("section").toString()); });
  shell.openPage("/chat/r1", "qrc:/Tarn/Room.qml", {{"roomId", "r1"}});
  EXPECT_EQ(shell.openedLocation(), "/chat/r1");
  QVariantMap entry = shell.currentEntry();
  EXPECT_EQ(entry.value("id").toString(), "calls");
  EXPECT_EQ(entry.value("location").toString(), "/chat/r1");
  EXPECT_EQ(entry.value("props").toMap().value("roomId").toString(), "r1");
  shell.openPage("/chat/r2", "qrc:/Tarn/Room.qml", {{"roomId", "r2"}});
  EXPECT_EQ(shell.currentEntry().value("props").toMap().value("roomId").toString(), "r2");
  shell.openPage("/contacts/c1", "qrc:/Tarn/Contact.qml");
  // Trace: r1 gives Room; r2 uses the same QML file, so an empty section comes first and then Room
  // again; the contact page has another file and follows directly. Three openings make four
  // changes.
  EXPECT_EQ(sections, (QStringList{"qrc:/Tarn/Room.qml", "", "qrc:/Tarn/Room.qml", "qrc:/Tarn/Contact.qml"}));

  // Picking the same section again closes the page; so does a tab request.
  shell.select("calls");
  // Calls was already the current tab, so select() must not return early just because the id is
  // unchanged while a page is open.
  EXPECT_EQ(shell.openedLocation(), "");
  EXPECT_EQ(shell.currentEntry().value("section").toString(), "qrc:/Tarn/Calls.qml");
  // The location key is there only while a page is open, so its absence tells a plain section from
  // an opened page.
  EXPECT_FALSE(shell.currentEntry().contains("location"));
  shell.openPage("/chat/r1", "qrc:/Tarn/Room.qml");
  shell.applyTabRequest({"people", std::nullopt});
  EXPECT_EQ(shell.openedLocation(), "");
  EXPECT_EQ(shell.currentEntry().value("section").toString(), "qrc:/Tarn/People.qml");
  // Once the screen ended nothing opens.
  shell.end();
  shell.openPage("/chat/r1", "qrc:/Tarn/Room.qml");
  EXPECT_EQ(shell.openedLocation(), "");
}

TEST(HomeShell, TabRequestsWhileShownSwitchAndHandTheFilterOn) {
  HomeTabRequestNotifier requests;
  Store store;
  HomeShellState shell(requests, store.load(), store.save(), tabs());
  tarn::test::runTask(shell.start(std::nullopt));
  QStringList shown;
  QObject::connect(&shell, &HomeShellState::tabShown, [&](const QString& tab) { shown.append(tab); });
  // Counts how often the shell asks for focus to be dropped; one is expected per request,
  // including the repeated one that switches no tab.
  QSignalSpy focusDrops(&shell, &HomeShellState::focusDropRequested);
  // Nobody calls an apply method here: the running shell follows the notifier by itself.
  requests.request({QStringLiteral("people"), std::nullopt});
  EXPECT_EQ(shell.currentTab(), QStringLiteral("people"));
  requests.request({QStringLiteral("calls"), QStringLiteral("missed")});
  requests.request({QStringLiteral("calls"), QStringLiteral("missed")});
  EXPECT_EQ(shell.currentTab(), QStringLiteral("calls"));
  // The request for people carried no filter, so only the two for calls count. An equal filter
  // asked for twice still counts twice.
  EXPECT_EQ(shell.filterRequests(), 2);
  // switching to calls, and asking for it again while shown
  EXPECT_EQ(shown, (QStringList{"people", "calls", "calls"}));
  EXPECT_EQ(focusDrops.size(), 3);
  EXPECT_TRUE(store.saved.isEmpty());  // requests are not picks
}

// The request is older than the shell, so no signal can deliver it. start() has to look for a
// waiting request itself, and that request also beats the remembered "people".
TEST(HomeShell, ARequestPostedBeforeTheShellStartsIsAppliedAtStart) {
  HomeTabRequestNotifier requests;
  requests.request({QStringLiteral("keypad"), std::nullopt});
  Store store{QStringLiteral("people"), false, {}};
  HomeShellState shell(requests, store.load(), store.save(), tabs());
  tarn::test::runTask(shell.start(std::nullopt));
  EXPECT_EQ(shell.currentTab(), QStringLiteral("keypad"));
}

TEST(ShellActions, TheSameActionPostedTwiceIsSeenTwice) {
  ShellActionRequests actions;
  QList<ShellActionRequest> seen;
  QObject::connect(&actions, &ShellActionRequests::posted, [&](const ShellActionRequest& r) { seen.append(r); });
  EXPECT_FALSE(actions.state());
  actions.post(QStringLiteral("newMessage"));
  actions.post(QStringLiteral("newMessage"));
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].serial, 1u);
  EXPECT_EQ(seen[1].serial, 2u);
  // Both carry the same action; the serial alone sets them apart, so a comparison cannot swallow
  // the repeat.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(actions.state(), seen[1]);
}

TEST(ShellActions, TheHomeShellShowsTheActionsSectionEveryTime) {
  HomeTabRequestNotifier requests;
  ShellActionRequests actions;
  Store store;
  HomeShellState shell(requests, store.load(), store.save(), tabs());
  shell.actions()->follow(actions);
  actions.post(QStringLiteral("newContact"));  // before the shell has started: not performed
  // Unlike a tab request, an early action is dropped and not kept for the start, which is why the
  // shell then opens on calls and not on people.
  EXPECT_EQ(shell.actions()->requests(), 0);
  tarn::test::runTask(shell.start(std::nullopt));
  EXPECT_EQ(shell.currentTab(), QStringLiteral("calls"));

  QSignalSpy handedOn(shell.actions(), &HomeActions::changed);
  actions.post(QStringLiteral("newContact"));
  EXPECT_EQ(shell.currentTab(), QStringLiteral("people"));
  // Moves away from people so that the second, identical action has a real switch to make. This is
  // also the one pick the store sees.
  shell.select("calls");
  actions.post(QStringLiteral("newContact"));
  EXPECT_EQ(shell.currentTab(), QStringLiteral("people"));
  EXPECT_EQ(shell.actions()->pendingAction(), QStringLiteral("newContact"));
  EXPECT_EQ(shell.actions()->requests(), 2);
  EXPECT_EQ(handedOn.size(), 2);
  actions.post(QStringLiteral("newMessage"));
  EXPECT_EQ(shell.currentTab(), QStringLiteral("messages"));
  EXPECT_EQ(shell.actions()->lastTarget(), (ShellTarget{QStringLiteral("messages"), QStringLiteral("newMessage")}));
  EXPECT_EQ(store.saved, QStringList{"calls"});  // only the pick is remembered
  // Actions nobody registered, or whose tab nobody registered, change nothing.
  actions.post(QStringLiteral("lost"));
  actions.post(QStringLiteral("unknown"));
  EXPECT_EQ(shell.currentTab(), QStringLiteral("messages"));
  // Two newContact and one newMessage were performed; the two refused actions leave the counter
  // alone.
  EXPECT_EQ(shell.actions()->requests(), 3);
}

TEST(ShellTarget, TextFormAndTheSectionOfEachAction) {
  struct Case {
    ShellTarget target;
    const char* text;
  } cases[] = {
      {*shellTargetFor(QStringLiteral("newContact"), tabs()), "ShellTarget(people, newContact)"},
      {*shellTargetFor(QStringLiteral("newMessage"), tabs()), "ShellTarget(messages, newMessage)"},
      {*shellTargetFor(QStringLiteral("callsSearch"), tabs()), "ShellTarget(calls, callsSearch)"},
      {ShellTarget{QStringLiteral("keypad"), std::nullopt}, "ShellTarget(keypad, null)"},
  };
  // The text form names the section first and the action second, with "null" where there is no
  // action.
  for (const Case& c : cases) EXPECT_EQ(c.target.toString(), c.text);
  EXPECT_NE((ShellTarget{QStringLiteral("calls"), std::nullopt}),
            (ShellTarget{QStringLiteral("calls"), QStringLiteral("callsSearch")}));
  // Equal targets must hash alike whether built by hand or looked up, or they could not be found
  // again as hash keys.
  EXPECT_EQ(qHash(ShellTarget{QStringLiteral("people"), QStringLiteral("newContact")}),
            qHash(*shellTargetFor(QStringLiteral("newContact"), tabs())));
  EXPECT_EQ(shellTargetFor(QStringLiteral("unknown"), tabs()), std::nullopt);
}

// The origin is given from -1 to 1 on each axis, with 0 at the centre. A press at 750 of 1000
// gives 750 / 1000 * 2 - 1 = 0.5. A press at (-300, 900) in a 1000 by 500 view would give (-1.6,
// 2.6) and is clamped to (-1, 1). A view with no width or height cannot be divided by, so it is
// treated like a missing press: bottom centre, (0, 1). Reduced motion ignores the press too.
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
  // originIn() turns the fraction back into view coordinates: (0.5 + 1) / 2 * 1000 = 750. An
  // unclamped press therefore comes back unchanged.
  EXPECT_EQ(pageGrowTransition(QPointF(750, 375), view, false).originIn(view), QPointF(750, 375));
  EXPECT_EQ(pageGrowTransition(std::nullopt, view, false).originIn(view), QPointF(500, 500));
}

TEST(HomeShell, BackInFrontTheShownTabRaisesItsCounterAgain) {
  // A copy, because the shared registry is const and other tests must not see this counter.
  FeatureRegistry registry = tabs();
  registry.addTabShownCounter(QStringLiteral("calls"), callsShownForTest);
  tarn::platform::ProviderContainer container;
  HomeTabRequestNotifier requests;
  Store store;
  HomeShellState shell(requests, store.load(), store.save(), registry);
  // Set before start(), since showing the first tab already raises its counter in this container.
  shell.setContainer(&container);
  tarn::test::runTask(shell.start(std::nullopt));
  ASSERT_EQ(shell.currentTab(), QStringLiteral("calls"));
  // Starting has raised the counter already, so later checks are made relative to this value.
  const int atStart = container.read(callsShownForTest);
  // Posts hidden and then resumed on the process-wide lifecycle hub, then drains events so that
  // queued reactions have run before the counter is read.
  const auto awayAndBack = [&] {
    tarn::platform::AppLifecycleHub::instance().post(tarn::platform::AppLifecycle::hidden);
    tarn::platform::AppLifecycleHub::instance().post(tarn::platform::AppLifecycle::resumed);
    tarn::test::drainEvents();
  };
  awayAndBack();
  EXPECT_EQ(container.read(callsShownForTest), atStart + 1);
  // Away and back on another tab, or under a page opened in the section: nothing rises.
  shell.select(QStringLiteral("people"));
  awayAndBack();
  EXPECT_EQ(container.read(callsShownForTest), atStart + 1);
  shell.select(QStringLiteral("calls"));
  shell.openPage(QStringLiteral("/about"), QStringLiteral("qrc:/Tarn/Shell/AboutPage.qml"), {});
  // Read only now, because selecting calls again raises the counter by itself; the check is about
  // the return alone.
  const int underPage = container.read(callsShownForTest);
  awayAndBack();
  EXPECT_EQ(container.read(callsShownForTest), underPage);
  // Once the screen ended, a return raises nothing either.
  shell.closePage();
  // Closing the page leaves calls in plain view, where a return would count, so the unchanged
  // value below is down to end() and not to the page.
  const int ended = container.read(callsShownForTest);
  shell.end();
  awayAndBack();
  EXPECT_EQ(container.read(callsShownForTest), ended);
}

TEST(HomeShell, ATabShowsItsCountAndRaisesItsCounterBeforeItsSectionIsBuilt) {
  FeatureRegistry registry = tabs();
  registry.addTabBadge(QStringLiteral("calls"), callsCountForTest);
  registry.addTabShownCounter(QStringLiteral("calls"), callsShownForTest);
  tarn::platform::ProviderContainer container;
  HomeTabRequestNotifier requests;
  Store store;
  HomeShellState shell(requests, store.load(), store.save(), registry);
  shell.setContainer(&container);
  // What the section would read when it is built for the new tab.
  QList<int> seenBySection;
  // Connected before the start to catch the first change too. Reading the counter inside the
  // handler checks the order: a 1 here means it rose before the signal, so a section built on that
  // signal sees the new value.
  QObject::connect(&shell, &HomeShellState::currentTabChanged,
                   [&] { seenBySection.append(container.read(callsShownForTest)); });
  tarn::test::runTask(shell.start(std::nullopt));
  ASSERT_EQ(shell.currentTab(), QStringLiteral("calls"));
  EXPECT_EQ(seenBySection, QList<int>{1});
  EXPECT_TRUE(shell.notices()->badges().isEmpty());  // a count of 0 shows none

  // The new value travels from this provider through the watching count, which is a task, to the
  // badges, so the result is waited for.
  container.readNotifier(missedForTest).setState(4);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shell.notices()->badges().value("calls").toInt() == 4; }));
  EXPECT_EQ(shell.notices()->badges().size(), 1);

  // Other tabs raise nothing; the tab shown again, or asked for again while shown, raises it.
  shell.select(QStringLiteral("people"));
  EXPECT_EQ(container.read(callsShownForTest), 1);
  shell.select(QStringLiteral("calls"));
  EXPECT_EQ(container.read(callsShownForTest), 2);
  EXPECT_EQ(seenBySection.last(), 2);
  shell.applyTabRequest({QStringLiteral("calls"), QStringLiteral("missed")});
  // The tab did not change, yet the request counts as showing it again: 2 becomes 3.
  EXPECT_EQ(container.read(callsShownForTest), 3);

  // Back at 0 the badge entry is removed, not kept with a zero.
  container.readNotifier(missedForTest).setState(0);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shell.notices()->badges().isEmpty(); }));
}
