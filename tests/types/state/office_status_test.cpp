// The office status holder on the fake clock: loaded at build and every 60 s, cleared by an
// online reply, kept through a failed load, and its timer gone with its last watcher.
#include "app/core/state/office_status.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::types;
using platform::Millis;
using test::waitUntil;

namespace {

TEST(OfficeStatus, LoadsEveryMinuteWhileWatched) {
  test::SignedInSession session;
  auto& c = *session.container;
  auto office = [&](bool offline, bool ringMobile) {
    session.server.setState(QJsonObject{{"office.offline", offline}, {"office.ring_mobile", ringMobile}});
  };
  office(true, true);
  session.signIn();
  platform::Subscription watch = c.listen(officeStatusProvider, [](const std::optional<OfficeOffline>&) {});
  ASSERT_TRUE(waitUntil([&] { return c.read(officeStatusProvider).has_value(); }));
  EXPECT_EQ(*c.read(officeStatusProvider), (OfficeOffline{true, true}));

  const auto loads = [&] {
    int n = 0;
    for (const auto& r : session.server.requests())
      if (r.toObject().value("path") == "/api/v1/me/office-status") ++n;
    return n;
  };
  const int loadsBefore = loads();
  office(false, true);
  session.clock.advance(Millis(59999));
  test::drainEvents();
  EXPECT_TRUE(c.read(officeStatusProvider).has_value());
  session.clock.advance(Millis(1));
  ASSERT_TRUE(waitUntil([&] { return !c.read(officeStatusProvider).has_value(); }));
  // A load a moment early would have been a second one.
  EXPECT_EQ(loads(), loadsBefore + 1);

  office(true, false);
  session.clock.advance(Millis(60000));
  ASSERT_TRUE(waitUntil([&] { return c.read(officeStatusProvider) == OfficeOffline{true, false}; }));
  session.server.addFault(QJsonObject{{"path", "/api/v1/me/office-status"}, {"mode", "fail"}, {"status", 503}});
  session.clock.advance(Millis(60000));
  ASSERT_TRUE(waitUntil(
      [&] { return session.server.requests().last().toObject().value("path") == "/api/v1/me/office-status"; }));
  EXPECT_TRUE(waitUntil([&] { return c.read(officeStatusProvider) == OfficeOffline{true, false}; }));

  const int timers = session.clock.pendingTimers();
  watch.cancel();
  ASSERT_TRUE(waitUntil([&] { return session.clock.pendingTimers() == timers - 1; }));
}

}  // namespace
