// The screen base: its four moments, the release order at the end, timer slots, results that
// arrive after the end, the kept-state tables and the bottom-bar registry.
#include "app/platform/screens/screen_state.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/screens/async_load.h"
#include "app/platform/screens/bottom_bar_registry.h"
#include "app/platform/screens/clipboard_check.h"
#include "app/platform/screens/kept_state.h"
#include "app/platform/screens/screen_states.h"

#include <QtCore/QSet>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/qt_test_support.h"

#include <stdexcept>

using namespace tarn::platform;
using namespace std::chrono_literals;

namespace {

// A screen that records what it is told and owns one of each kind, registered out of order.
class RecordingScreen : public ScreenState {
 public:
  explicit RecordingScreen(QStringList& log) : ScreenState(QStringLiteral("RecordingScreen")), log_(log) {}
  ~RecordingScreen() override { end(); }

  void ownEverything() {
    own(ScreenResource::controller, QStringLiteral("textField"), [this] { note("controller:textField"); });
    own(ScreenResource::animation, QStringLiteral("driver"), [this] { note("animation:driver"); });
    own(ScreenResource::subscription, QStringLiteral("events"), Subscription([this] { note("subscription:events"); }));
    own(ScreenResource::registryEntry, QStringLiteral("bottomBars"), [this] { note("registryEntry:bottomBars"); });
    own(ScreenResource::observer, QStringLiteral("lifecycle"), [this] { note("observer:lifecycle"); });
    own(ScreenResource::controller, QStringLiteral("focus"), [this] { note("controller:focus"); });
    armOnce(QStringLiteral("dismiss"), 8s, [this] { note("fired:dismiss"); });
  }

  int starts = 0;
  std::vector<QVariantMap> previous;

 protected:
  void onStart() override {
    ++starts;
    log_ << QStringLiteral("start:") + configuration().value("id").toString();
  }
  void onChange(const QVariantMap& before) override { previous.push_back(before); }
  void onEnd() override { note("own:end"); }

 private:
  void note(const char* what) {
    // Every release runs after the ended flag was set.
    log_ << QString::fromLatin1(what) + (isShown() ? QStringLiteral(" (shown!)") : QString());
  }
  QStringList& log_;
};

class ScreenBase : public ::testing::Test {
 protected:
  void SetUp() override { ScreenState::setDefaultTimersForTesting(&clock); }
  void TearDown() override { ScreenState::setDefaultTimersForTesting(nullptr); }
  FakeClock clock;
};

}  // namespace

TEST_F(ScreenBase, FourMomentsEachOnceInOrder) {
  QStringList log;
  RecordingScreen s(log);
  EXPECT_EQ(s.phase(), ScreenPhase::created);
  s.change({{"id", "a"}});  // before the start: only the configuration
  EXPECT_TRUE(s.previous.empty());
  s.start();
  s.start();
  EXPECT_EQ(s.starts, 1);
  EXPECT_EQ(log, QStringList{"start:a"});
  EXPECT_TRUE(s.isShown());

  s.change({{"id", "b"}});
  s.change({{"id", "c"}});
  ASSERT_EQ(s.previous.size(), 2u);
  EXPECT_EQ(s.previous[0].value("id"), "a");
  EXPECT_EQ(s.previous[1].value("id"), "b");
  EXPECT_EQ(s.configuration().value("id"), "c");

  s.end();
  s.change({{"id", "d"}});
  s.start();
  EXPECT_EQ(s.phase(), ScreenPhase::ended);
  EXPECT_EQ(s.starts, 1);
  EXPECT_EQ(s.previous.size(), 2u);
  EXPECT_EQ(s.configuration().value("id"), "c");
}

TEST_F(ScreenBase, EndReleasesInTheFixedOrder) {
  QStringList log;
  RecordingScreen s(log);
  s.start();
  s.ownEverything();
  QStringList steps;
  QObject::connect(&s, &ScreenState::released, [&](const QString& step) { steps << step; });
  log.clear();
  s.end();
  s.end();  // once only
  EXPECT_EQ(log, (QStringList{"observer:lifecycle", "registryEntry:bottomBars", "subscription:events", "own:end",
                              "controller:textField", "controller:focus", "animation:driver"}));
  EXPECT_EQ(steps,
            (QStringList{"observer:lifecycle", "registryEntry:bottomBars", "timer:dismiss", "subscription:events",
                         "screenStep:end", "controller:textField", "controller:focus", "animation:driver"}));
  clock.advance(10s);
  EXPECT_FALSE(log.contains("fired:dismiss"));
}

TEST_F(ScreenBase, WhatIsOwnedAfterTheEndIsReleasedAtOnce) {
  QStringList log;
  RecordingScreen s(log);
  s.start();
  s.end();
  bool released = false;
  s.own(ScreenResource::controller, QStringLiteral("late"), [&] { released = true; });
  EXPECT_TRUE(released);
  s.armOnce(QStringLiteral("late"), 1s, [&] { log << "late timer"; });
  clock.advance(2s);
  EXPECT_FALSE(log.contains("late timer"));
}

TEST_F(ScreenBase, ATimerSlotHoldsOneTimer) {
  QStringList log;
  RecordingScreen s(log);
  s.start();
  int fired = 0;
  s.armOnce(QStringLiteral("notice"), 8s, [&] { ++fired; });
  clock.advance(7s);
  s.armOnce(QStringLiteral("notice"), 8s, [&] { fired += 10; });  // a new notice 7 s later
  clock.advance(7s);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(s.timerActive(QStringLiteral("notice")));
  clock.advance(1s);
  EXPECT_EQ(fired, 10);
  EXPECT_FALSE(s.timerActive(QStringLiteral("notice")));

  int ticks = 0;
  s.armPeriodic(QStringLiteral("paused"), 30s, [&] { ++ticks; });
  clock.advance(61s);
  EXPECT_EQ(ticks, 2);
  s.cancelTimer(QStringLiteral("paused"));
  clock.advance(60s);
  EXPECT_EQ(ticks, 2);
  s.armPeriodic(QStringLiteral("paused"), 30s, [&] { ++ticks; });
  s.end();
  clock.advance(60s);
  EXPECT_EQ(ticks, 2);
}

TEST_F(ScreenBase, AResultAfterTheEndIsDropped) {
  QStringList log;
  RecordingScreen s(log);
  s.start();
  Promise<int> reply;
  int applied = 0;
  int failures = 0;
  s.applyWhileShown(
      reply.task(), [&](int v) { applied = v; }, [&](std::exception_ptr) { ++failures; });
  Promise<int> failing;
  s.applyWhileShown(
      failing.task(), [&](int v) { applied = v; }, [&](std::exception_ptr) { ++failures; });
  s.end();
  reply.resolve(7);
  failing.reject(std::make_exception_ptr(std::runtime_error("late")));
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(failures, 0);
}

TEST_F(ScreenBase, AsyncLoadViewForms) {
  Promise<QVariant> first;
  Promise<QVariant> second;
  int calls = 0;
  AsyncLoadState s([&]() -> QCoro::Task<QVariant> {
    ++calls;
    return calls == 1 ? first.task() : second.task();
  });
  EXPECT_EQ(s.form(), "loading");
  EXPECT_EQ(calls, 0);  // nothing before the start
  s.start();
  EXPECT_EQ(s.form(), "loading");
  EXPECT_FALSE(s.done());
  s.retry();  // not in the error form: nothing
  EXPECT_EQ(calls, 1);
  first.reject(std::make_exception_ptr(std::runtime_error("server said no")));
  EXPECT_EQ(s.form(), "error");
  EXPECT_EQ(s.failure(), "server said no");
  s.change({{"k", 1}});  // a change does not reload
  EXPECT_EQ(calls, 1);
  s.retry();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(s.form(), "loading");
  second.resolve(QVariant(QStringLiteral("rows")));
  EXPECT_EQ(s.form(), "data");
  EXPECT_EQ(s.value(), "rows");
  EXPECT_TRUE(s.done());
}

TEST_F(ScreenBase, AsyncLoadViewEndedInFlightAppliesNothing) {
  Promise<QVariant> reply;
  AsyncLoadState s([&] { return reply.task(); });
  QStringList steps;
  QObject::connect(&s, &ScreenState::released, [&](const QString& step) { steps << step; });
  QSignalSpy forms(&s, &AsyncLoadState::formChanged);
  s.start();
  s.end();
  reply.resolve(QVariant(42));
  EXPECT_EQ(forms.count(), 0);
  EXPECT_FALSE(s.done());
  EXPECT_FALSE(s.value().isValid());
  EXPECT_EQ(steps, QStringList{"screenStep:end"});
}

TEST_F(ScreenBase, ALoaderThatThrowsAtOnceShowsTheErrorForm) {
  AsyncLoadState s([]() -> QCoro::Task<QVariant> { throw std::runtime_error("no route"); });
  s.start();
  EXPECT_EQ(s.form(), "error");
  EXPECT_EQ(s.failure(), "no route");
}

TEST(KeptState, CreatedWithTheTableValues) {
  struct Case {
    const char* screen;
    const char* field;
    QVariant initial;
  };
  const Case cases[] = {
      {"ForgotPasswordScreen", "step", "ask"},
      {"ForgotPasswordScreen", "codeLength", 8},
      {"ForgotPasswordScreen", "codeExpirySeconds", 1800},
      {"PeopleScreen", "segment", "team"},
      {"PeopleScreen", "addressBook", "notAsked"},
      {"MessagesListScreen", "filter", "all"},
      {"BottomBarReporter", "reporting", true},
      {"AppRoot", "catalogueRevision", 0},
      {"HomeShell", "filterHandOvers", 0},
      {"ChatRoomScreen", "markedReadSeq", -1},
      {"ChatRoomScreen", "editWindowHours", 96},
      {"ChatRoomScreen", "firstLoad", true},
      {"SmsConversationScreen", "loading", true},
      {"AdminAuditScreen", "period", "week"},
      {"AdminAddUserForm", "sendOnboardingMail", true},
      {"InboundBlockRuleForm", "saving", false},
      {"RingGroupReportPanel", "periodDays", 7},
      {"AssistantModePicker", "mode", "screen"},
      {"AutomationsScreen", "loading", true},
      {"CaptionsList", "following", true},
      {"PttColleaguePicker", "busy", false},
      {"ForwardingProfileEditor", "temporaryMinutes", 60},
      {"ForwardingPreviewSheet", "callerKind", "valueExternal"},
      {"VoicemailListScreen", "folder", "new"},
      {"audioDeviceSettingsPage", "echoCancellation", true},
      {"PhonebookImportSheet", "vendor", "yealink"},
      {"InboxTargetKindPicker", "targetKind", "user"},
  };
  for (const Case& c : cases) {
    ScreenState s(QString::fromLatin1(c.screen));
    EXPECT_EQ(s.kept(QString::fromLatin1(c.field)), c.initial) << c.screen << "." << c.field;
  }
}

TEST(KeptState, AFirstUseValueReadEarlyIsAProgramFault) {
  ScreenState s(QStringLiteral("HomeShell"));
  EXPECT_FALSE(s.hasKept(QStringLiteral("currentSection")));
  EXPECT_THROW(s.kept(QStringLiteral("currentSection")), std::logic_error);
  s.setKept(QStringLiteral("currentSection"), QStringLiteral("calls"));
  EXPECT_EQ(s.kept(QStringLiteral("currentSection")), "calls");
  // Each new state starts afresh: a state is never reused.
  ScreenState again(QStringLiteral("HomeShell"));
  EXPECT_FALSE(again.hasKept(QStringLiteral("currentSection")));
}

TEST(KeptState, ScreenNamesAreUniqueAndFieldsDeclaredOnce) {
  QSet<QString> names;
  for (const KeptStateTable& t : keptStateTables()) {
    EXPECT_FALSE(names.contains(t.screen)) << t.screen.toStdString();
    names.insert(t.screen);
    QSet<QString> fields;
    for (const KeptField& f : t.fields) {
      EXPECT_FALSE(fields.contains(f.name)) << t.screen.toStdString() << "." << f.name.toStdString();
      fields.insert(f.name);
      if (f.firstUse) {
        EXPECT_FALSE(f.initial.isValid()) << t.screen.toStdString() << "." << f.name.toStdString();
      }
    }
  }
  EXPECT_TRUE(names.contains("HomeShell"));
}

TEST(ScreenStates, FactoryByNameElseAPlainState) {
  registerScreenState(QStringLiteral("FactoryTestScreen"), [] {
    auto* s = new ScreenState(QStringLiteral("FactoryTestScreen"));
    s->setObjectName(QStringLiteral("made"));
    return s;
  });
  std::unique_ptr<ScreenState> made(createScreenState(QStringLiteral("FactoryTestScreen")));
  EXPECT_EQ(made->objectName(), "made");
  std::unique_ptr<ScreenState> plain(createScreenState(QStringLiteral("PeopleScreen")));
  EXPECT_EQ(plain->phase(), ScreenPhase::created);
  EXPECT_EQ(plain->kept(QStringLiteral("segment")), "team");
}

TEST(BottomBars, OneNotificationPerFrameAndTheTopmostLaidOutBar) {
  BottomBarRegistry r;
  std::vector<std::function<void()>> frame;  // callbacks waiting for the end of the frame
  r.setFrameHook([&](std::function<void()> f) { frame.push_back(std::move(f)); });
  QSignalSpy changed(&r, &BottomBarRegistry::changed);
  std::optional<double> composer = 700, rail = 740, collapsed;
  int a = 0, b = 0, c = 0;
  Subscription ma = r.join(&a, [&] { return composer; });
  Subscription mb = r.join(&b, [&] { return rail; });
  Subscription mc = r.join(&c, [&] { return collapsed; });  // height 0: not counted
  r.request();
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(changed.count(), 0);  // not before the frame ends
  auto end = [&] {
    auto f = std::move(frame);
    frame.clear();
    for (auto& cb : f) cb();
  };
  end();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(r.topEdge(), 700);

  ma.cancel();
  EXPECT_EQ(frame.size(), 1u);
  end();
  EXPECT_EQ(r.topEdge(), 740);
  mb.cancel();
  mc.cancel();
  end();
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(r.topEdge(), std::nullopt);  // the toast goes back above the window's padding
  EXPECT_EQ(r.size(), 0);
}

TEST(BottomBars, WithoutAHookTheNextTurnOfTheLoopNotifies) {
  BottomBarRegistry r;
  QSignalSpy changed(&r, &BottomBarRegistry::changed);
  int bar = 0;
  Subscription m = r.join(&bar, [] { return std::optional<double>(600); });
  r.join(&bar, [] { return std::optional<double>(500); }).cancel();  // the same bar again, then gone
  EXPECT_EQ(changed.count(), 0);
  ASSERT_TRUE(tarn::test::waitFor("the deferred change signal", [&] { return changed.count() > 0; }));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(r.size(), 0);
}

TEST_F(ScreenBase, LifecycleObserversEndWithTheScreen) {
  AppLifecycleHub hub;
  QStringList log;
  RecordingScreen s(log);
  s.start();
  std::vector<AppLifecycle> seen;
  s.observeLifecycle(
      QStringLiteral("lifecycle"), [&](AppLifecycle l) { seen.push_back(l); }, &hub);
  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::hidden);  // the same state is told once
  hub.post(AppLifecycle::resumed);
  EXPECT_EQ(seen, (std::vector<AppLifecycle>{AppLifecycle::hidden, AppLifecycle::resumed}));
  s.end();
  hub.post(AppLifecycle::paused);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(lifecycleOf(Qt::ApplicationInactive), AppLifecycle::inactive);
  EXPECT_EQ(lifecycleOf(Qt::ApplicationSuspended), AppLifecycle::paused);
}

// A view-model that lives as long as its screen: asked at once and on each return, and an
// answer that comes after it went is dropped.
TEST_F(ScreenBase, ClipboardOfAViewModelIsAskedWhileItLives) {
  AppLifecycleHub hub;
  std::vector<Promise<bool>> answers(3);
  int asked = 0;
  auto owner = std::make_unique<QObject>();
  auto* check = new ClipboardTextCheck(
      *owner, [&]() -> QCoro::Task<bool> { return answers[asked++].task(); }, &hub);
  QSignalSpy changed(check, &ClipboardTextCheck::changed);
  EXPECT_EQ(asked, 1);
  answers[0].resolve(true);
  EXPECT_TRUE(check->hasText());
  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::resumed);
  EXPECT_EQ(asked, 2);
  answers[1].resolve(false);
  EXPECT_FALSE(check->hasText());
  EXPECT_EQ(changed.count(), 2);
  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::resumed);
  owner.reset();  // the check goes with it
  answers[2].resolve(true);
  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::resumed);
  EXPECT_EQ(asked, 3);
}

TEST_F(ScreenBase, ClipboardIsAskedAtStartAndOnEachReturn) {
  AppLifecycleHub hub;
  QStringList log;
  RecordingScreen s(log);
  s.start();
  std::vector<Promise<bool>> answers(4);
  int asked = 0;
  ClipboardTextCheck check(
      s, [&]() -> QCoro::Task<bool> { return answers[asked++].task(); }, &hub);
  QSignalSpy changed(&check, &ClipboardTextCheck::changed);
  EXPECT_EQ(asked, 1);
  answers[0].resolve(true);
  EXPECT_TRUE(check.hasText());
  EXPECT_EQ(changed.count(), 1);

  hub.post(AppLifecycle::hidden);  // leaving asks nothing
  EXPECT_EQ(asked, 1);
  hub.post(AppLifecycle::resumed);
  EXPECT_EQ(asked, 2);
  answers[1].resolve(true);  // the same answer: nothing to redraw
  EXPECT_EQ(changed.count(), 1);

  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::resumed);
  answers[2].reject(std::make_exception_ptr(std::runtime_error("no clipboard")));
  EXPECT_FALSE(check.hasText());  // a failing question counts as no text
  EXPECT_EQ(changed.count(), 2);

  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::resumed);
  s.end();
  answers[3].resolve(true);  // after the end: dropped
  EXPECT_FALSE(check.hasText());
  hub.post(AppLifecycle::hidden);
  hub.post(AppLifecycle::resumed);
  EXPECT_EQ(asked, 4);
}
