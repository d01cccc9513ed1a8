#include "app/platform/state/provider.h"
#include "app/platform/async/promise.h"
#include "tests/platform/async/launch.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

using namespace tarn::platform;
using tarn::test::spin;

namespace {

// A build log shared by the providers of one test.
QStringList gLog;

class Counter : public Notifier<int> {
 public:
  int build(Ref&) override {
    gLog << "build counter";
    return 0;
  }
  void increment() { setState(state() + 1); }
};

struct Fixture : ::testing::Test {
  void SetUp() override { gLog.clear(); }
};

using StateProviders = Fixture;

}  // namespace

TEST_F(StateProviders, ValueProviderIsBuiltLazilyAndOnce) {
  int builds = 0;
  Provider<int> answer("answer", [&](Ref&) {
    ++builds;
    return 42;
  });
  ProviderContainer c;
  EXPECT_EQ(builds, 0);
  EXPECT_FALSE(c.exists(answer));
  EXPECT_EQ(c.read(answer), 42);
  EXPECT_EQ(c.read(answer), 42);
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(c.exists(answer));
}

TEST_F(StateProviders, DiamondRebuildsEachHolderOnceAfterItsDependencies) {
  NotifierProvider<Counter> a("a");
  Provider<int> b("b", [&](Ref& ref) {
    gLog << "build b";
    return ref.watch(a) + 1;
  });
  Provider<int> cc("c", [&](Ref& ref) {
    gLog << "build c";
    return ref.watch(a) * 10;
  });
  Provider<QString> d("d", [&](Ref& ref) {
    gLog << "build d";
    int vb = ref.watch(b);
    int vc = ref.watch(cc);
    return QString::number(vb) + "/" + QString::number(vc);
  });
  ProviderContainer c;
  QStringList seen;
  auto sub = c.listen(d, [&](const QString& v) { seen << v; });
  EXPECT_EQ(c.read(d), "1/0");
  gLog.clear();
  c.readNotifier(a).increment();
  // Synchronous: done before setState returned; d once, after both b and c.
  EXPECT_EQ(gLog, (QStringList{"build b", "build c", "build d"}));
  EXPECT_EQ(seen, (QStringList{"2/10"}));
}

TEST_F(StateProviders, ReleaseRunsBeforeTheRebuildInRegistrationOrder) {
  NotifierProvider<Counter> a("a");
  Provider<int> b("b", [&](Ref& ref) {
    int v = ref.watch(a);
    gLog << QString("build b %1").arg(v);
    ref.onDispose([v] { gLog << QString("first release b %1").arg(v); });
    ref.listen(a, [v](const int& next) { gLog << QString("listener of build %1 saw %2").arg(v).arg(next); });
    ref.onDispose([v] { gLog << QString("second release b %1").arg(v); });
    return v;
  });
  ProviderContainer c;
  auto sub = c.listen(b, [](const int&) {});
  gLog.clear();
  c.readNotifier(a).increment();
  // The old build's listener was subscribed after b's watch, so it still sees the change;
  // then b is released in order and rebuilt.
  EXPECT_EQ(gLog, (QStringList{"first release b 0", "second release b 0", "build b 1"}));
  gLog.clear();
  c.readNotifier(a).increment();
  EXPECT_EQ(gLog, (QStringList{"first release b 1", "second release b 1", "build b 2"}));
}

TEST_F(StateProviders, ListenerRegisteredBeforeTheWatchSeesTheChangeFirst) {
  NotifierProvider<Counter> a("a");
  Provider<int> b("b", [&](Ref& ref) {
    ref.listen(a, [](const int& next) { gLog << QString("listener saw %1").arg(next); });
    int v = ref.watch(a);
    gLog << QString("build b %1").arg(v);
    ref.onDispose([v] { gLog << QString("release b %1").arg(v); });
    return v;
  });
  ProviderContainer c;
  auto sub = c.listen(b, [](const int&) {});
  gLog.clear();
  c.readNotifier(a).increment();
  EXPECT_EQ(gLog, (QStringList{"listener saw 1", "release b 0", "build b 1"}));
}

TEST_F(StateProviders, UnobservedDirtyHolderRebuildsAtItsNextRead) {
  NotifierProvider<Counter> a("a");
  int builds = 0;
  Provider<int> b("b", [&](Ref& ref) {
    ++builds;
    return ref.watch(a) * 2;
  });
  ProviderContainer c;
  EXPECT_EQ(c.read(b), 0);
  c.readNotifier(a).increment();
  c.readNotifier(a).increment();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(c.read(b), 4);
  EXPECT_EQ(builds, 2);
}

TEST_F(StateProviders, SelectWakesTheWatcherOnlyWhenTheProjectionChanges) {
  struct Auth {
    bool signedIn = false;
    QString login;
    bool operator==(const Auth&) const = default;
  };
  StateProvider<Auth> auth("auth", [](Ref&) { return Auth{}; });
  int builds = 0;
  Provider<bool> session("session", [&](Ref& ref) {
    ++builds;
    return ref.watch(select(auth, [](const Auth& a) { return a.signedIn; }));
  });
  ProviderContainer c;
  auto sub = c.listen(session, [](const bool&) {});
  EXPECT_EQ(builds, 1);
  c.readNotifier(auth).setState(Auth{false, "ann"});
  EXPECT_EQ(builds, 1);
  c.readNotifier(auth).setState(Auth{true, "ann"});
  EXPECT_EQ(builds, 2);
  EXPECT_TRUE(c.read(session));
  c.readNotifier(auth).setState(Auth{true, "bob"});
  EXPECT_EQ(builds, 2);

  // listen(select(...)) fires with (previous, next) projections only on a change.
  std::vector<std::pair<QString, QString>> changes;
  auto s2 = c.listen(select(auth, [](const Auth& a) { return a.login; }),
                     [&](const QString* prev, const QString& next) { changes.emplace_back(prev ? *prev : "-", next); });
  c.readNotifier(auth).setState(Auth{false, "bob"});
  c.readNotifier(auth).setState(Auth{false, "cy"});
  EXPECT_EQ(changes, (std::vector<std::pair<QString, QString>>{{"bob", "cy"}}));
}

TEST_F(StateProviders, ListenWithAndWithoutFiringAtOnce) {
  NotifierProvider<Counter> a("a");
  ProviderContainer c;
  std::vector<std::pair<int, int>> calls;  // previous (-1: none), next
  auto record = [&](const int* prev, const int& next) { calls.emplace_back(prev ? *prev : -1, next); };
  auto quiet = c.listen(a, record);
  EXPECT_TRUE(calls.empty());
  auto loud = c.listen(a, record, {.fireImmediately = true});
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{-1, 0}}));
  c.readNotifier(a).increment();
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{-1, 0}, {0, 1}, {0, 1}}));
  quiet.cancel();
  c.readNotifier(a).increment();
  EXPECT_EQ(calls.size(), 4u);
}

TEST_F(StateProviders, SetStateAlwaysNotifiesAndSetStateIfChangedCompares) {
  StateProvider<QString> text("text", [](Ref&) { return QString("x"); });
  int dependentBuilds = 0;
  Provider<int> length("length", [&](Ref& ref) {
    ++dependentBuilds;
    return static_cast<int>(ref.watch(text).size());
  });
  Provider<int> doubled("doubled", [&](Ref& ref) { return ref.watch(length) * 2; });
  ProviderContainer c;
  int notified = 0, doubledNotified = 0;
  auto s1 = c.listen(text, [&](const QString&) { ++notified; });
  auto s2 = c.listen(doubled, [&](const int&) { ++doubledNotified; });
  auto& n = c.readNotifier(text);
  n.setState("x");
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(n.setStateIfChanged("x"));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(n.setStateIfChanged("y"));
  EXPECT_EQ(notified, 2);
  // length rebuilt to the same value 1: doubled is not woken.
  EXPECT_EQ(dependentBuilds, 3);
  EXPECT_EQ(doubledNotified, 0);
}

TEST_F(StateProviders, NotifierInstanceSurvivesRebuilds) {
  StateProvider<int> epoch("epoch", [](Ref&) { return 0; });
  struct Holder : Notifier<int> {
    int builds = 0;
    int build(Ref& ref) override {
      ++builds;
      return ref.watch(epoch) * 100;
    }
    const StateProvider<int>& epoch;
    explicit Holder(const StateProvider<int>& e) : epoch(e) {}
  };
  NotifierProvider<Holder> holder("holder", [&] { return std::make_unique<Holder>(epoch); });
  ProviderContainer c;
  auto* first = &c.readNotifier(holder);
  c.readNotifier(epoch).setState(1);
  EXPECT_EQ(c.read(holder), 100);
  EXPECT_EQ(&c.readNotifier(holder), first);
  EXPECT_EQ(first->builds, 2);
}

TEST_F(StateProviders, SetStateInsideBuildIsRefused) {
  struct Bad : Notifier<int> {
    int build(Ref&) override {
      setState(3);
      return 1;
    }
  };
  NotifierProvider<Bad> bad("bad");
  ProviderContainer c;
  EXPECT_THROW(c.read(bad), ProviderError);
}

TEST_F(StateProviders, AutoDisposeReleasesWhenTheLastListenerGoes) {
  int disposed = 0;
  Provider<int> tmp(
      "tmp",
      [&](Ref& ref) {
        ref.onDispose([&] { ++disposed; });
        return 7;
      },
      Retention::autoDispose);
  ProviderContainer c;
  auto sub = c.listen(tmp, [](const int&) {});
  spin();
  EXPECT_TRUE(c.exists(tmp));  // a listener keeps it alive
  sub.cancel();
  EXPECT_TRUE(c.exists(tmp));  // released at the next turn, not inside cancel()
  spin();
  EXPECT_FALSE(c.exists(tmp));
  EXPECT_EQ(disposed, 1);

  // A plain read does not keep it either.
  EXPECT_EQ(c.read(tmp), 7);
  spin();
  EXPECT_FALSE(c.exists(tmp));
  EXPECT_EQ(disposed, 2);
}

TEST_F(StateProviders, AutoDisposeCascadesAndKeptProvidersStay) {
  int builds = 0;
  Provider<int> kept("kept", [&](Ref&) {
    ++builds;
    return 1;
  });
  Provider<int> inner(
      "inner", [&](Ref& ref) { return ref.watch(kept) + 1; }, Retention::autoDispose);
  Provider<int> outer(
      "outer", [&](Ref& ref) { return ref.watch(inner) + 1; }, Retention::autoDispose);
  ProviderContainer c;
  {
    auto sub = c.listen(outer, [](const int&) {});
    EXPECT_EQ(c.read(outer), 3);
  }
  c.collectUnused();
  EXPECT_FALSE(c.exists(outer));
  EXPECT_FALSE(c.exists(inner));
  EXPECT_TRUE(c.exists(kept));
  EXPECT_EQ(c.read(outer), 3);
  EXPECT_EQ(builds, 1);
}

TEST_F(StateProviders, AutoDisposeDependencyThatIsWatchedAgainAfterARebuildSurvives) {
  StateProvider<int> src("src", [](Ref&) { return 0; });
  int innerBuilds = 0;
  Provider<int> inner(
      "inner",
      [&](Ref&) {
        ++innerBuilds;
        return 5;
      },
      Retention::autoDispose);
  Provider<int> outer("outer", [&](Ref& ref) { return ref.watch(src) + ref.watch(inner); });
  ProviderContainer c;
  auto sub = c.listen(outer, [](const int&) {});
  c.readNotifier(src).setState(1);
  spin();
  EXPECT_TRUE(c.exists(inner));
  EXPECT_EQ(innerBuilds, 1);
}

TEST_F(StateProviders, InvalidateReleasesAtOnceAndRebuilds) {
  int builds = 0;
  Provider<int> p("p", [&](Ref& ref) {
    int n = ++builds;
    ref.onDispose([n] { gLog << QString("release %1").arg(n); });
    return n;
  });
  ProviderContainer c;
  EXPECT_EQ(c.read(p), 1);
  c.invalidate(p);
  EXPECT_EQ(gLog, (QStringList{"release 1"}));
  EXPECT_EQ(builds, 1);  // nobody observes: rebuilt at the next read
  EXPECT_EQ(c.read(p), 2);
  EXPECT_EQ(c.refresh(p), 3);
}

TEST_F(StateProviders, BuildErrorIsStoredRethrownAndRecoverable) {
  StateProvider<bool> fail("fail", [](Ref&) { return true; });
  Provider<int> p("p", [&](Ref& ref) {
    if (ref.watch(fail)) throw std::runtime_error("boom");
    return 1;
  });
  Provider<int> dependent("dependent", [&](Ref& ref) { return ref.watch(p) + 1; });
  ProviderContainer c;
  EXPECT_THROW(c.read(p), std::runtime_error);
  EXPECT_THROW(c.read(dependent), std::runtime_error);
  int errors = 0;
  std::vector<int> values;
  auto sub = c.listen(dependent, [&](const int& v) { values.push_back(v); },
                      {.fireImmediately = true, .onError = [&](std::exception_ptr) { ++errors; }});
  EXPECT_EQ(errors, 1);
  c.readNotifier(fail).setState(false);
  EXPECT_EQ(c.read(dependent), 2);
  EXPECT_EQ(values, (std::vector<int>{2}));
}

TEST_F(StateProviders, ThrowingListenerIsReportedAndOthersStillRun) {
  QStringList reported;
  auto previous = setUnhandledErrorHook(
      [&](std::exception_ptr e, const QString& ctx) { reported << ctx + ": " + describeError(e); });
  NotifierProvider<Counter> a("a");
  ProviderContainer c;
  int second = 0;
  auto s1 = c.listen(a, [](const int&) { throw std::runtime_error("listener failed"); });
  auto s2 = c.listen(a, [&](const int&) { ++second; });
  c.readNotifier(a).increment();
  setUnhandledErrorHook(previous);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(reported, (QStringList{"listener of a: listener failed"}));
}

TEST_F(StateProviders, CycleIsAnError) {
  extern const Provider<int> cycleB;
  static const Provider<int> cycleA("cycleA", [](Ref& ref) { return ref.watch(cycleB); });
  ProviderContainer c;
  EXPECT_THROW(c.read(cycleA), ProviderError);
}
const Provider<int> cycleB("cycleB", [](Ref& ref) {
  extern const Provider<int>& cycleAFor();
  return ref.watch(cycleAFor());
});
const Provider<int>& cycleAFor() {
  static const Provider<int> p("cycleA2", [](Ref& ref) { return ref.watch(cycleB); });
  return p;
}

TEST_F(StateProviders, RootOverrides) {
  Provider<bool> isDesktop("isDesktop", [](Ref&) { return false; });
  Provider<QString> label("label",
                          [&](Ref& ref) { return ref.watch(isDesktop) ? QString("desk") : QString("mobile"); });
  struct FakeCounter : Counter {
    int build(Ref&) override { return 40; }
  };
  NotifierProvider<Counter> counter("counter");
  ProviderContainer c(
      {isDesktop.overrideWithValue(true), counter.overrideWith([] { return std::make_unique<FakeCounter>(); })});
  EXPECT_EQ(c.read(label), "desk");
  EXPECT_EQ(c.read(counter), 40);
  c.readNotifier(counter).increment();
  EXPECT_EQ(c.read(counter), 41);
}

// A scope as AccountScope uses it: another account's server URL and fresh per-account holders.
TEST_F(StateProviders, ScopedChildContainerOverridesASubtree) {
  StateProvider<QString> serverUrl("serverUrl", [](Ref&) { return QString("https://a.example"); });
  int clientBuilds = 0;
  Provider<QString> client("client", [&](Ref& ref) {
    ++clientBuilds;
    return "client@" + ref.watch(serverUrl);
  });
  Family<QString, Provider<QString>> preview(
      "preview", [&](const QString& id) { return [&, id](Ref& ref) { return ref.watch(client) + "/" + id; }; });
  Provider<int> global("global", [](Ref&) { return 1; });

  ProviderContainer root;
  EXPECT_EQ(root.read(preview("s1")), "client@https://a.example/s1");
  int disposedInScope = 0;
  {
    ProviderContainer scope(root, {serverUrl.overrideWith([](Ref&) { return QString("https://b.example"); }),
                                   client.overrideWith([&](Ref& ref) {
                                     ref.onDispose([&] { ++disposedInScope; });
                                     return "client@" + ref.watch(serverUrl);
                                   }),
                                   preview.fresh()});
    EXPECT_EQ(scope.read(preview("s1")), "client@https://b.example/s1");
    EXPECT_EQ(scope.read(global), 1);
    EXPECT_TRUE(root.exists(global));  // not overridden: lives in the root, shared
    // Changing the scope's server rebuilds only the scope's holders.
    auto sub = scope.listen(preview("s1"), [](const QString&) {});
    scope.readNotifier(serverUrl).setState("https://c.example");
    EXPECT_EQ(scope.read(preview("s1")), "client@https://c.example/s1");
    EXPECT_EQ(root.read(preview("s1")), "client@https://a.example/s1");
    root.readNotifier(serverUrl).setState("https://z.example");
    EXPECT_EQ(scope.read(preview("s1")), "client@https://c.example/s1");
    EXPECT_EQ(root.read(preview("s1")), "client@https://z.example/s1");
  }
  EXPECT_EQ(disposedInScope, 2);  // one rebuild and the scope's end
  EXPECT_TRUE(root.exists(client));
  EXPECT_EQ(clientBuilds, 2);
}

TEST_F(StateProviders, FamilyMembersAreOnePerArgumentWithTheirOwnState) {
  Family<QString, StateProvider<int>> counts(
      "counts", [](const QString& id) { return [id](Ref&) { return static_cast<int>(id.size()); }; },
      Retention::autoDispose);
  ProviderContainer c;
  EXPECT_EQ(&counts("ab"), &counts("ab"));
  EXPECT_NE(&counts("ab"), &counts("abc"));
  EXPECT_EQ(counts("ab").name(), "counts(ab)");
  auto s1 = c.listen(counts("ab"), [](const int&) {});
  auto s2 = c.listen(counts("abc"), [](const int&) {});
  c.readNotifier(counts("ab")).setState(9);
  EXPECT_EQ(c.read(counts("ab")), 9);
  EXPECT_EQ(c.read(counts("abc")), 3);
  s1.cancel();
  spin();
  EXPECT_FALSE(c.exists(counts("ab")));
  EXPECT_TRUE(c.exists(counts("abc")));
  EXPECT_EQ(c.read(counts("ab")), 2);  // fresh state after disposal
}

TEST_F(StateProviders, ContainerDisposesDependentsFirst) {
  Provider<int> base("base", [](Ref& ref) {
    ref.onDispose([] { gLog << "dispose base"; });
    return 1;
  });
  Provider<int> mid("mid", [&](Ref& ref) {
    ref.onDispose([] { gLog << "dispose mid"; });
    return ref.watch(base);
  });
  Provider<int> top("top", [&](Ref& ref) {
    ref.onDispose([] { gLog << "dispose top"; });
    return ref.watch(mid);
  });
  {
    ProviderContainer c;
    c.read(base);
    c.read(top);
  }
  EXPECT_EQ(gLog, (QStringList{"dispose top", "dispose mid", "dispose base"}));
}

TEST_F(StateProviders, KeptResourcesAndAliveGuardEndWithTheBuild) {
  NotifierProvider<Counter> a("a");
  AliveGuard firstBuild;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> weak = token;
  Provider<int> p("p", [&](Ref& ref) {
    int v = ref.watch(a);
    if (v == 0) {
      firstBuild = ref.alive();
      ref.keep(std::move(token));
    }
    return v;
  });
  ProviderContainer c;
  auto sub = c.listen(p, [](const int&) {});
  EXPECT_TRUE(firstBuild.isAlive());
  EXPECT_FALSE(weak.expired());
  c.readNotifier(a).increment();
  EXPECT_FALSE(firstBuild.isAlive());
  EXPECT_TRUE(weak.expired());
}

// ---- asynchronous kinds ----

TEST_F(StateProviders, FutureProviderLoadsThenHoldsDataAndKeepsItOnError) {
  Promise<int> gate;
  bool failNext = false;
  FutureProvider<int> remote("remote", [&](Ref&) -> QCoro::Task<int> {
    Promise<int> g = gate;
    int v = co_await g;
    if (failNext) throw std::runtime_error("offline");
    co_return v;
  });
  ProviderContainer c;
  std::vector<QString> states;
  auto sub = c.listen(remote, [&](const AsyncValue<int>& v) {
    states.push_back(v.isLoading() ? "loading" : v.hasError() ? "error" : "data");
  });
  EXPECT_TRUE(c.read(remote).isLoading());
  EXPECT_FALSE(c.read(remote).hasValue());
  gate.resolve(5);
  auto v = c.read(remote);
  EXPECT_TRUE(v.isData());
  EXPECT_EQ(v.value(), 5);

  gate = Promise<int>();
  failNext = true;
  c.invalidate(remote);
  EXPECT_TRUE(c.read(remote).isLoading());
  EXPECT_EQ(c.read(remote).value(), 5);  // previous data stays visible while loading
  gate.resolve(0);
  v = c.read(remote);
  EXPECT_TRUE(v.hasError());
  EXPECT_EQ(v.value(), 5);  // and after the error
  EXPECT_EQ(states, (std::vector<QString>{"data", "loading", "error"}));
  EXPECT_THROW(tarn::test::runTask(c.future(remote)), std::runtime_error);
}

TEST_F(StateProviders, StaleAsyncResultOfAnEarlierBuildIsDropped) {
  StateProvider<int> query("query", [](Ref&) { return 1; });
  std::map<int, Promise<QString>> gates;
  FutureProvider<QString> search("search", [&](Ref& ref) -> QCoro::Task<QString> {
    int q = ref.watch(query);
    Promise<QString> g = gates[q];
    co_return co_await g;
  });
  ProviderContainer c;
  auto sub = c.listen(search, [](const AsyncValue<QString>&) {});
  c.readNotifier(query).setState(2);
  gates[2].resolve("second");
  gates[1].resolve("first");  // arrives late: dropped
  EXPECT_EQ(c.read(search).value(), "second");
}

TEST_F(StateProviders, FutureAwaitsTheSettledValueAndWatchFutureChains) {
  Promise<int> gate;
  FutureProvider<int> base("base", [&](Ref&) -> QCoro::Task<int> {
    Promise<int> g = gate;
    co_return co_await g;
  });
  FutureProvider<int> derived("derived", [&](Ref& ref) -> QCoro::Task<int> {
    int b = co_await ref.watchFuture(base);
    co_return b * 2;
  });
  ProviderContainer c;
  auto sub = c.listen(derived, [](const AsyncValue<int>&) {});
  std::optional<int> got;
  auto waiter = tarn::test::launch([&]() -> QCoro::Task<void> { got = co_await c.future(derived); });
  EXPECT_FALSE(got);
  gate.resolve(21);
  EXPECT_EQ(got, 42);
  gate = Promise<int>();
  gate.resolve(5);
  c.invalidate(base);
  EXPECT_EQ(c.read(derived).value(), 10);
}

TEST_F(StateProviders, AsyncNotifierSetsDataAndErrorKeepingPrevious) {
  struct Rooms : AsyncNotifier<QStringList> {
    QCoro::Task<QStringList> build(Ref&) override { co_return QStringList{"lobby"}; }
    void add(const QString& r) {
      auto cur = state().value();
      cur << r;
      setData(cur);
    }
  };
  AsyncNotifierProvider<Rooms> rooms("rooms");
  ProviderContainer c;
  EXPECT_EQ(c.read(rooms).value(), QStringList{"lobby"});  // a task that did not suspend
  c.readNotifier(rooms).add("ops");
  EXPECT_EQ(c.read(rooms).value(), (QStringList{"lobby", "ops"}));
  c.readNotifier(rooms).setError(std::make_exception_ptr(std::runtime_error("x")));
  EXPECT_TRUE(c.read(rooms).hasError());
  EXPECT_EQ(c.read(rooms).value(), (QStringList{"lobby", "ops"}));
}

TEST_F(StateProviders, StreamProviderFollowsItsSinkAndDropsAReleasedOne) {
  StateProvider<int> topic("topic", [](Ref&) { return 1; });
  std::vector<StreamSink<int>> sinks;
  StreamProvider<int> events("events", [&](Ref& ref, StreamSink<int> sink) {
    ref.watch(topic);
    sinks.push_back(sink);
    ref.onDispose([] { gLog << "closed"; });
  });
  ProviderContainer c;
  std::vector<int> seen;
  auto sub = c.listen(events, [&](const AsyncValue<int>& v) {
    if (v.isData()) seen.push_back(v.value());
  });
  EXPECT_TRUE(c.read(events).isLoading());
  sinks[0].add(10);
  sinks[0].add(11);
  c.readNotifier(topic).setState(2);
  EXPECT_EQ(gLog, QStringList{"closed"});
  EXPECT_FALSE(sinks[0].isAlive());
  sinks[0].add(99);  // dropped
  sinks[1].add(20);
  EXPECT_EQ(seen, (std::vector<int>{10, 11, 20}));
}

TEST_F(StateProviders, AwaitedAutoDisposeHolderStaysUntilSettledAndDisposalRejectsWaiters) {
  Promise<int> gate;
  FutureProvider<int> slow(
      "slow",
      [&](Ref&) -> QCoro::Task<int> {
        Promise<int> g = gate;
        co_return co_await g;
      },
      Retention::autoDispose);
  auto c = std::make_unique<ProviderContainer>();
  std::optional<int> got;
  auto first = tarn::test::launch([&]() -> QCoro::Task<void> { got = co_await c->future(slow); });
  spin();
  EXPECT_TRUE(c->exists(slow));  // the waiter keeps it
  gate.resolve(3);
  EXPECT_EQ(got, 3);
  spin();
  EXPECT_FALSE(c->exists(slow));

  gate = Promise<int>();
  bool rejected = false;
  auto second = tarn::test::launch([&]() -> QCoro::Task<void> {
    try {
      co_await c->future(slow);
    } catch (const ProviderError&) {
      rejected = true;
    }
  });
  c.reset();
  EXPECT_TRUE(rejected);
  gate.resolve(0);  // lets the orphaned build finish (its result is dropped)
}

TEST_F(StateProviders, AsyncBuildThatThrowsBeforeItsTaskIsAnErrorValue) {
  StateProvider<bool> fail("fail", [](Ref&) { return false; });
  FutureProvider<int> p("p", [&](Ref& ref) -> QCoro::Task<int> {
    if (ref.watch(fail)) throw std::runtime_error("no client");
    return []() -> QCoro::Task<int> { co_return 4; }();
  });
  ProviderContainer c;
  auto sub = c.listen(p, [](const AsyncValue<int>&) {});
  EXPECT_EQ(c.read(p).value(), 4);
  c.readNotifier(fail).setState(true);
  auto v = c.read(p);
  EXPECT_TRUE(v.hasError());
  EXPECT_EQ(v.value(), 4);
}

TEST_F(StateProviders, NotifierAliveGuardEndsWithTheHolderNotAtRebuild) {
  StateProvider<int> epoch("epoch", [](Ref&) { return 0; });
  struct Loader : Notifier<int> {
    const StateProvider<int>* epoch = nullptr;
    int build(Ref& ref) override { return ref.watch(*epoch); }
  };
  NotifierProvider<Loader> loader(
      "loader",
      [&] {
        auto l = std::make_unique<Loader>();
        l->epoch = &epoch;
        return l;
      },
      Retention::autoDispose);
  ProviderContainer c;
  auto sub = c.listen(loader, [](const int&) {});
  AliveGuard notifierAlive = c.readNotifier(loader).alive();
  AliveGuard buildAlive = c.readNotifier(loader).ref().alive();
  c.readNotifier(epoch).setState(1);
  EXPECT_FALSE(buildAlive);
  EXPECT_TRUE(notifierAlive);
  sub.cancel();
  spin();
  EXPECT_FALSE(notifierAlive);
}

TEST_F(StateProviders, AsyncBuildOutlivingItsHolderKeepsItsClosureAndADeadRef) {
  Promise<int> gate;
  std::optional<bool> aliveAfter;
  QString captured;
  auto label = std::make_shared<QString>("kept");
  FutureProvider<int> p(
      "p",
      [label, &gate, &aliveAfter, &captured](Ref& ref) -> QCoro::Task<int> {
        Promise<int> g = gate;
        int v = co_await g;
        aliveAfter = ref.isAlive();
        captured = *label;  // the closure is still there
        if (!ref.isAlive()) co_return v;
        co_return v;
      },
      Retention::autoDispose);
  {
    ProviderContainer c;
    auto sub = c.listen(p, [](const AsyncValue<int>&) {});
  }  // holder disposed while its build waits
  label.reset();
  gate.resolve(1);
  EXPECT_EQ(aliveAfter, false);
  EXPECT_EQ(captured, "kept");
}

TEST_F(StateProviders, FamilyOverrideReplacesEveryMembersBuild) {
  Family<int, Provider<QString>> serverUrl(
      "serverUrl", [](const int& id) { return [id](Ref&) { return QString("https://real/%1").arg(id); }; });
  ProviderContainer real;
  ProviderContainer fake({serverUrl.overrideWith(
      [](const int& id) { return [id](Ref&) { return QString("http://127.0.0.1/%1").arg(id); }; })});
  EXPECT_EQ(real.read(serverUrl(1)), "https://real/1");
  EXPECT_EQ(fake.read(serverUrl(1)), "http://127.0.0.1/1");
  EXPECT_EQ(fake.read(serverUrl(2)), "http://127.0.0.1/2");
}
