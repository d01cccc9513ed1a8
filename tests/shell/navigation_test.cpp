// Opening a location with the pages beneath it, against a real router: which pages go beneath
// which location, the stack a sequence leaves, a step the router refuses at once, one that
// never arrives (given up after the step limit on the fake clock), and text that is no location.
#include "app/shell/navigation.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/router/router.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using tarn::shell::navigateSequence;
using tarn::shell::pagesBeneath;
using tarn::test::runTask;

namespace {

QStringList stackOf(const tarn::platform::Router& r) {
  QStringList out;
  for (const tarn::platform::RouteMatch& m : r.stack()) out.append(m.location.toString());
  return out;
}

std::unique_ptr<tarn::platform::Router> makeRouter(QStringList paths, tarn::platform::Router::Redirect redirect = {}) {
  tarn::platform::Router::Options o;
  for (const QString& p : paths) o.routes.push_back({p, QStringLiteral("qrc:/Page.qml")});
  o.initialLocation = QStringLiteral("/login");
  o.redirect = std::move(redirect);
  return std::make_unique<tarn::platform::Router>(std::move(o));
}

const QStringList kRoutes = {"/login", "/home", "/settings", "/settings/forwarding", "/ptt", "/ptt/:id", "/chat/:id"};

}  // namespace

TEST(PagesBeneath, EachPlaceHasTheParentsAUserExpects) {
  const QStringList none;
  const QStringList home = {"/home"};
  const QStringList settings = {"/home", "/settings"};
  const struct {
    const char* path;
    QStringList want;
  } cases[] = {
      {"/home", none},
      {"/call", none},
      {"/", none},
      {"/login", none},
      {"/hub", none},
      {"/hub/room/1", none},
      {"/onboarding", none},
      {"/onboarding/scan", none},
      {"/onboarding/diagnostics", none},
      {"/auth/sso", none},
      {"/settings", home},
      {"/settings/forwarding", settings},
      {"/readiness", settings},
      {"/admin", settings},
      {"/admin/users/7", settings},
      {"/supervisor", settings},
      {"/agent/queue", settings},
      {"/assistant/screened/4", {"/home", "/assistant"}},
      {"/assistant", home},
      {"/ptt/12", {"/home", "/ptt"}},
      {"/ptt", home},
      {"/chat/5", home},
      // Only whole path segments count.
      {"/administrator", home},
      {"/hubs", home},
      {"/authors", home},
      {"/settingsx", home},
  };
  for (const auto& c : cases) EXPECT_EQ(pagesBeneath(QLatin1String(c.path)), c.want) << c.path;
}

TEST(NavigateSequence, OpensTheLocationAboveItsParents) {
  tarn::platform::FakeClock clock;
  auto router = makeRouter(kRoutes);
  EXPECT_TRUE(runTask(navigateSequence(*router, QStringLiteral("/settings/forwarding"), clock)));
  EXPECT_EQ(stackOf(*router), QStringList({"/home", "/settings", "/settings/forwarding"}));
  EXPECT_TRUE(runTask(navigateSequence(*router, QStringLiteral("/ptt/3?talk=1"), clock)));
  EXPECT_EQ(stackOf(*router), QStringList({"/home", "/ptt", "/ptt/3?talk=1"}));
  // A place that stands alone replaces the stack.
  EXPECT_TRUE(runTask(navigateSequence(*router, QStringLiteral("/home"), clock)));
  EXPECT_EQ(stackOf(*router), QStringList({"/home"}));
}

TEST(NavigateSequence, AStepThatDoesNotArriveEndsTheSequence) {
  tarn::platform::FakeClock clock;
  // The settings list sends the user home instead (the router changes, but not to it).
  auto redirecting = makeRouter(kRoutes, [](tarn::platform::RedirectContext&, const tarn::platform::RouteMatch& t) {
    return t.location.path == u"/settings" ? std::optional<QString>(QStringLiteral("/home")) : std::nullopt;
  });
  EXPECT_FALSE(runTask(navigateSequence(*redirecting, QStringLiteral("/settings/forwarding"), clock)));
  EXPECT_FALSE(stackOf(*redirecting).contains("/settings/forwarding"));

  // No settings list at all: the router never moves, and the step gives up after its limit.
  auto router = makeRouter({"/login", "/home", "/settings/forwarding"});
  auto done = std::make_shared<std::optional<bool>>();
  auto run = [](tarn::platform::Router* r, tarn::platform::FakeClock* c,
                std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
    QCoro::Task<bool> opening = navigateSequence(*r, QStringLiteral("/settings/forwarding"), *c);
    *out = co_await std::move(opening);
  };
  tarn::platform::detach(run(router.get(), &clock, done), QStringLiteral("[test] sequence"));
  tarn::test::spin();
  EXPECT_FALSE(done->has_value());
  clock.advance(tarn::shell::kNavigationStepLimit - std::chrono::milliseconds(1));
  tarn::test::spin();
  EXPECT_FALSE(done->has_value());
  clock.advance(std::chrono::milliseconds(1));
  tarn::test::spin();
  ASSERT_TRUE(done->has_value());
  EXPECT_FALSE(**done);
  EXPECT_EQ(stackOf(*router), QStringList({"/home"}));
}

TEST(NavigateSequence, TextThatIsNoLocationOpensNothing) {
  tarn::platform::FakeClock clock;
  auto router = makeRouter(kRoutes);
  for (const char* text : {"", "settings/forwarding", "https://example.com/settings"}) {
    EXPECT_FALSE(runTask(navigateSequence(*router, QLatin1String(text), clock))) << text;
    EXPECT_EQ(stackOf(*router), QStringList({"/login"})) << text;
  }
}
