/*
 * Checks the router without a window or a QML engine: how paths match and locations parse, and how
 * navigation, redirects and scopes change what the router reports. Most router cases build one on
 * the same route table, navigate with go, push or pop, then read the location, the stack and the
 * signals. Where a redirect uses a provider container, the container is declared before the router
 * and so outlives it. Signal spies are attached after construction, so their counts leave out the
 * initial navigation.
 */
#include "app/platform/router/router.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace tarn::platform;

namespace {

std::vector<RouteDef> table() {
  return {{"/home", "qrc:/Tarn/HomePage.qml"},
          {"/login", "qrc:/Tarn/LoginPage.qml"},
          {"/chat/:id", "qrc:/Tarn/ChatRoomPage.qml"},
          {"/chat/:id/thread/:thread", "qrc:/Tarn/ThreadPage.qml"},
          {"/settings", "qrc:/Tarn/SettingsPage.qml"}};
}

}  // namespace

TEST(RouterPaths, PatternMatching) {
  struct Case {
    QString pattern, path;
    bool matches;
    QMap<QString, QString> params;
  };
  // The escaped slash in a%20b%2Fc shows that the path is split before it is decoded: decoded
  // first, it would be /chat/a b/c, one segment too many for /chat/:id.
  const std::vector<Case> cases{
      {"/home", "/home", true, {}},
      {"/home", "/home/", true, {}},
      {"/home", "/Home", false, {}},
      {"/chat/:id", "/chat/r1", true, {{"id", "r1"}}},
      {"/chat/:id", "/chat/a%20b%2Fc", true, {{"id", "a b/c"}}},
      {"/chat/:id", "/chat", false, {}},
      {"/chat/:id", "/chat/r1/x", false, {}},
      {"/chat/:id/thread/:thread", "/chat/r1/thread/t9", true, {{"id", "r1"}, {"thread", "t9"}}},
      {"/", "/", true, {}},
  };
  for (const auto& c : cases) {
    auto m = matchPath(c.pattern, c.path);
    EXPECT_EQ(m.has_value(), c.matches) << c.pattern.toStdString() << " " << c.path.toStdString();
    if (m) {
      EXPECT_EQ(*m, c.params) << c.path.toStdString();
    }
  }
}

TEST(RouterPaths, LocationParsingKeepsQueryOrderAndRepeats) {
  auto loc = Location::parse("/home?tab=calls&filter=missed&tab=people&q=a%26b");
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc->path, "/home");
  // Of the repeated tab values the single getter gives the first, calls; the list getter keeps
  // both in their order.
  EXPECT_EQ(loc->queryValue("tab"), "calls");
  EXPECT_EQ(loc->queryValues("tab"), (QStringList{"calls", "people"}));
  // The query is split at & before decoding. Decoded first, q=a%26b would become q=a and a stray
  // b.
  EXPECT_EQ(loc->queryValue("q"), "a&b");
  EXPECT_EQ(Location::parse(loc->toString()), loc);
  // The last one starts with a slash and still fails: two leading slashes introduce a host in a
  // URL, so one leading slash is not enough to make a path.
  for (const char* bad : {"home", "", "https://evil.example/x", "//evil.example/x"}) {
    EXPECT_FALSE(Location::parse(bad).has_value()) << bad;
  }
}

TEST(Router, GoPushPopAndCanPop) {
  ProviderContainer c;
  Router r({.routes = table(), .initialLocation = "/home", .container = &c});
  QSignalSpy locations(&r, &Router::locationChanged);
  EXPECT_EQ(r.location(), "/home");
  EXPECT_FALSE(r.canPop());
  EXPECT_FALSE(r.pop());
  EXPECT_TRUE(r.push("/chat/r1?focus=m5"));
  EXPECT_EQ(r.current().param("id"), "r1");
  EXPECT_EQ(r.current().location.queryValue("focus"), "m5");
  EXPECT_EQ(r.current().page, "qrc:/Tarn/ChatRoomPage.qml");
  EXPECT_TRUE(r.push("/chat/r1/thread/t2"));
  EXPECT_EQ(r.stack().size(), 3u);
  EXPECT_TRUE(r.canPop());
  EXPECT_EQ(c.read(currentLocationProvider), "/chat/r1/thread/t2");
  EXPECT_TRUE(r.pop());
  EXPECT_EQ(r.location(), "/chat/r1?focus=m5");
  EXPECT_TRUE(r.go("/settings"));
  EXPECT_EQ(r.stack().size(), 1u);
  EXPECT_FALSE(r.canPop());
  EXPECT_EQ(c.read(currentLocationProvider), "/settings");
  // Two pushes, one pop and one go make four; the pop refused at the start emits nothing.
  EXPECT_EQ(locations.count(), 4);
  // Each entry has its own key, also for the same location twice.
  r.push("/settings");
  EXPECT_NE(r.stack()[0].key, r.stack()[1].key);
}

TEST(Router, UnknownPathsAndNonPathsFailAndStay) {
  Router r({.routes = table(), .initialLocation = "/home"});
  QSignalSpy failed(&r, &Router::navigationFailed);
  EXPECT_FALSE(r.go("/nowhere"));
  EXPECT_FALSE(r.push("https://evil.example/"));
  EXPECT_EQ(r.location(), "/home");
  ASSERT_EQ(failed.count(), 2);
  EXPECT_EQ(failed[0][1].toString(), "no route");
  EXPECT_EQ(failed[1][1].toString(), "not a path");

  Router withFallback({.routes = table(), .initialLocation = "/home", .notFoundPage = "qrc:/Tarn/NotFound.qml"});
  EXPECT_TRUE(withFallback.go("/nowhere"));
  // The fallback entry has a page but a null route, so code that handles a match must check route
  // before using it.
  EXPECT_EQ(withFallback.current().route, nullptr);
  EXPECT_EQ(withFallback.current().page, "qrc:/Tarn/NotFound.qml");
}

TEST(Router, RedirectRunsOnEveryNavigationIncludingTheFirst) {
  StateProvider<bool> signedIn("signedIn", [](Ref&) { return false; });
  ProviderContainer c;
  int runs = 0;
  Router r({.routes = table(),
            .initialLocation = "/home",
            .redirect = [&](RedirectContext& ctx, const RouteMatch& to) -> std::optional<QString> {
              ++runs;
              bool in = ctx.read(signedIn);
              if (!in && to.location.path != "/login") return QString("/login");
              if (in && to.location.path == "/login") return QString("/home");
              return std::nullopt;
            },
            .container = &c});
  EXPECT_EQ(r.location(), "/login");
  // Passes whether push reports success or failure, as long as a success ended on /login; the next
  // line then requires /login in either case.
  EXPECT_FALSE(r.push("/chat/x") && r.location() != "/login");
  EXPECT_EQ(r.location(), "/login");
  c.readNotifier(signedIn).setState(true);
  EXPECT_EQ(r.location(), "/login");  // read, not watched: no re-run
  EXPECT_TRUE(r.go("/chat/x"));
  EXPECT_EQ(r.location(), "/chat/x");
  // A lower bound: the start and the push each ask about their target and again about /login, and
  // go asks once more.
  EXPECT_GT(runs, 3);
}

TEST(Router, WatchedProviderChangeRunsTheRedirectAgain) {
  StateProvider<bool> signedIn("signedIn", [](Ref&) { return false; });
  ProviderContainer c;
  Router r({.routes = table(),
            .initialLocation = "/home",
            .redirect = [&](RedirectContext& ctx, const RouteMatch& to) -> std::optional<QString> {
              bool in = ctx.watch(signedIn);
              if (!in && to.location.path != "/login") return QString("/login");
              if (in && to.location.path == "/login") return QString("/home");
              return std::nullopt;
            },
            .container = &c});
  QSignalSpy stackChanges(&r, &Router::stackChanged);
  EXPECT_EQ(r.location(), "/login");
  c.readNotifier(signedIn).setState(true);
  // No navigation call was made: the change of a watched provider asks again for /login, the
  // current location, and the answer /home is applied before setState returns.
  EXPECT_EQ(r.location(), "/home");
  r.push("/chat/a");
  c.readNotifier(signedIn).setState(false);  // sign-out: the whole stack goes
  EXPECT_EQ(r.location(), "/login");
  EXPECT_EQ(r.stack().size(), 1u);
  c.readNotifier(signedIn).setState(false);  // same answer: nothing moves
  // Sign-in, the push and the sign-out count one each; the repeated false adds nothing.
  EXPECT_EQ(stackChanges.count(), 3);
  tarn::test::spin();  // retired watches are freed
  // The watch in use must survive the clean-up of the retired ones, or this sign-in would leave
  // the router on /login.
  c.readNotifier(signedIn).setState(true);
  EXPECT_EQ(r.location(), "/home");
}

TEST(Router, RedirectLoopIsStoppedAndTheRouterStays) {
  Router r({.routes = table(),
            .initialLocation = "/home",
            .redirect = [](RedirectContext&, const RouteMatch& to) -> std::optional<QString> {
              // /home gets no redirect, so the router can start; only /login and /settings send to
              // each other. From /login the second hop returns to /login, and the repeat ends the
              // chain.
              if (to.location.path == "/login") return QString("/settings");
              if (to.location.path == "/settings") return QString("/login");
              return std::nullopt;
            }});
  QSignalSpy failed(&r, &Router::navigationFailed);
  EXPECT_FALSE(r.go("/login"));
  EXPECT_EQ(r.location(), "/home");
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(failed[0][0].toString(), "/login");
  EXPECT_EQ(failed[0][1].toString(), "redirect loop");
}

TEST(Router, RedirectChainLongerThanTheLimitFails) {
  // /chat/1 -> /chat/2 -> ... never repeats, so only the limit stops it.
  Router r({.routes = table(),
            .initialLocation = "/home",
            .redirect = [](RedirectContext&, const RouteMatch& to) -> std::optional<QString> {
              if (!to.route || to.location.path.startsWith("/chat/") == false) return std::nullopt;
              int n = to.param("id").toInt();
              // The chain ends at 100, so the start number sets its length: 97 needs three hops,
              // exactly the limit, while 1 is still redirecting after 2, 3 and 4.
              if (n >= 100) return std::nullopt;
              return QString("/chat/%1").arg(n + 1);
            },
            .redirectLimit = 3});
  QSignalSpy failed(&r, &Router::navigationFailed);
  EXPECT_TRUE(r.go("/chat/97"));  // three hops: allowed
  EXPECT_EQ(r.location(), "/chat/100");
  EXPECT_FALSE(r.go("/chat/1"));
  EXPECT_EQ(r.location(), "/chat/100");
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(failed[0][1].toString(), "too many redirects");
}

TEST(Router, StackForQmlCarriesParamsAndQuery) {
  Router r({.routes = table(), .initialLocation = "/chat/r7?focus=m1&focus=m2"});
  auto entries = r.stackForQml();
  ASSERT_EQ(entries.size(), 1);
  auto e = entries[0].toMap();
  EXPECT_EQ(e["page"].toString(), "qrc:/Tarn/ChatRoomPage.qml");
  EXPECT_EQ(e["params"].toMap()["id"].toString(), "r7");
  EXPECT_EQ(e["query"].toMap()["focus"].toString(), "m1");
  EXPECT_FALSE(e["key"].toString().isEmpty());
}

TEST(Router, OfFindsTheNearestScopeThenTheAppRouter) {
  Router app({.routes = table(), .initialLocation = "/home"});
  Router inner({.routes = table(), .initialLocation = "/settings"});
  // Parents are declared before their children, so the children are destroyed first and leave
  // their parents. In the other order a parent would try to delete an object on the stack.
  QObject page;
  QObject scope(&page);
  QObject view(&scope);
  EXPECT_EQ(Router::of(&view), nullptr);
  Router::setAppRouter(&app);
  EXPECT_EQ(Router::of(&view), &app);
  Router::attachScope(&scope, &inner);
  EXPECT_EQ(Router::of(&view), &inner);
  EXPECT_EQ(Router::of(&page), &app);
  // The app router is kept in a static place that outlives this test; left set, it would point to
  // a destroyed router.
  Router::setAppRouter(nullptr);
}

TEST(Router, EntryForResolvesLikeAPushButLeavesTheStackAndWhatTheRedirectWatches) {
  StateProvider<bool> signedIn("signedIn", [](Ref&) { return true; });
  StateProvider<bool> threadsOn("threadsOn", [](Ref&) { return false; });
  ProviderContainer c;
  Router r({.routes = table(),
            .initialLocation = "/home",
            .redirect = [&](RedirectContext& ctx, const RouteMatch& to) -> std::optional<QString> {
              if (to.location.path.contains("/thread/")) {
                // For /chat/r7/thread/t1 this gives /chat/r7. The query is not carried over, since
                // the new location is built from the id alone; the result then goes through the
                // redirect again and passes the sign-in check.
                if (!ctx.watch(threadsOn)) return "/chat/" + to.param("id");
                return std::nullopt;
              }
              if (!ctx.watch(signedIn) && to.location.path != "/login") return QString("/login");
              return std::nullopt;
            },
            .container = &c});
  QSignalSpy stackChanges(&r, &Router::stackChanged);
  const QVariantMap entry = r.entryFor("/chat/r7/thread/t1?focus=m1");
  EXPECT_EQ(entry["location"].toString(), "/chat/r7");
  EXPECT_EQ(entry["page"].toString(), "qrc:/Tarn/ChatRoomPage.qml");
  EXPECT_EQ(entry["params"].toMap()["id"].toString(), "r7");
  EXPECT_NE(entry["key"].toString(), r.stackForQml()[0].toMap()["key"].toString());
  EXPECT_TRUE(r.entryFor("/nowhere").isEmpty());
  EXPECT_TRUE(r.entryFor("not a path").isEmpty());
  EXPECT_EQ(stackChanges.count(), 0);
  EXPECT_EQ(r.location(), "/home");
  // The current location's watch still holds, and the entry's did not join it.
  c.readNotifier(threadsOn).setState(true);
  EXPECT_EQ(stackChanges.count(), 0);
  // The router still holds the watch from its start on /home. Had entryFor replaced it, this
  // sign-out would leave the location unchanged.
  c.readNotifier(signedIn).setState(false);
  EXPECT_EQ(r.location(), "/login");
}
