// Which condition the home shell's status strip shows, on which tab, and in what order.
#include "app/status/status_strip.h"

#include <gtest/gtest.h>

using namespace tarn::status;
using tarn::call::CallInfo;
using tarn::call::PhoneState;
using tarn::types::CallState;
using tarn::types::LineProblem;
using tarn::types::NetState;
using tarn::types::PhoneSetup;
using tarn::types::RegistrationState;
using tarn::types::SipSetupFailureKind;

namespace {

// A phone with its set-up done and its line registered, the one from which the tables below expect
// no line item. Cases about the line break this state on their own copy.
PhoneState registeredPhone() {
  PhoneState p;
  p.phase = PhoneSetup::ready;
  p.registration.state = RegistrationState::registered;
  return p;
}

tarn::core::AppUpdate optionalUpdate(const char* version = "2.1.0") {
  tarn::core::AppUpdate u;
  u.version = QString::fromLatin1(version);
  return u;
}

// Runs both steps, building the items and picking the one for a tab, and reduces the result to its
// id. No item becomes "-", so absence is compared as a plain string and a failure prints both
// sides readably.
QString shown(const StatusStripInputs& in, const char* place) {
  const auto item = stripItemFor(statusStripItems(in), QString::fromLatin1(place));
  return item ? item->id : QStringLiteral("-");
}

}  // namespace

TEST(StatusStrip, OneItemShowsByOrderAndPlace) {
  struct Case {
    const char* name;
    StatusStripInputs in;
    const char* calls;  // what the calls tab shows
    const char* messages;
  };
  StatusStripInputs quiet;
  quiet.phone = registeredPhone();
  // Captures quiet by reference but copies it on each call, so a row differs from the quiet phone
  // only by what its own lambda sets, and no row affects another.
  auto with = [&](auto change) {
    StatusStripInputs in = quiet;
    change(in);
    return in;
  };
  const QList<Case> cases{
      {"nothing to say", quiet, "-", "-"},
      {"offline while an update is offered", with([&](StatusStripInputs& in) {
         // Two conditions hold at once, so the expected id checks their order. The next row drops
         // the offline state and expects the update that waited behind it.
         in.net = NetState::offline;
         in.update = optionalUpdate();
       }),
       "offline", "offline"},
      {"back online with the update", with([&](StatusStripInputs& in) { in.update = optionalUpdate(); }), "update",
       "update"},
      {"a required update never shows", with([&](StatusStripInputs& in) {
         // The update has to be assigned before its flag can be set, since the arrow reaches into
         // an optional that is empty until then.
         in.update = optionalUpdate();
         in.update->mandatory = true;
       }),
       "-", "-"},
      {"an optional update waits for the call to end", with([&](StatusStripInputs& in) {
         in.update = optionalUpdate();
         CallInfo call;
         call.state = CallState::active;
         in.phone.calls = {call};
       }),
       "-", "-"},
      {"push issues only", with([&](StatusStripInputs& in) { in.readiness.blockingPush = true; }), "readiness-push",
       "-"},
      {"push issues and the office closed", with([&](StatusStripInputs& in) {
         // The same inputs give two answers: the push item on the calls tab and the office on
         // messages. An item that comes first but is not meant for a tab must let the next one
         // through.
         in.readiness.blockingPush = true;
         in.office = StripOffice{};
       }),
       "readiness-push", "office"},
      {"reconnecting before a line problem", with([&](StatusStripInputs& in) {
         in.net = NetState::reconnecting;
         in.phone.registration.state = RegistrationState::failed;
       }),
       "reconnecting", "reconnecting"},
      {"a line problem before readiness", with([&](StatusStripInputs& in) {
         in.phone.registration.state = RegistrationState::failed;
         in.readiness.blockingOther = true;
       }),
       "line", "line"},
      {"a blocking issue that is not a push issue", with([&](StatusStripInputs& in) {
         // With both flags set the general item is expected on both tabs, whereas the push flag
         // alone gives its own item on the calls tab only.
         in.readiness.blockingOther = true;
         in.readiness.blockingPush = true;
       }),
       "readiness", "readiness"},
  };
  for (const Case& c : cases) {
    // The checks are shared by all rows, so the trace puts the row's name into a failure message.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(c.in, "calls"), QString::fromLatin1(c.calls));
    EXPECT_EQ(shown(c.in, "messages"), QString::fromLatin1(c.messages));
  }
}

TEST(StatusStrip, TheLineNeedsAttentionOnlyWhenItCannotTakeCalls) {
  struct Case {
    const char* name;
    PhoneSetup phase;
    RegistrationState registration;
    std::optional<LineProblem> problem;
    bool attention;
  };
  // The unreachable problem appears twice: it is ignored once the line is registered, but counts
  // while the line is still registering. Registering without a problem is ordinary waiting and
  // needs no attention.
  const QList<Case> cases{
      {"idle", PhoneSetup::idle, RegistrationState::unregistered, std::nullopt, false},
      {"provisioning", PhoneSetup::provisioning, RegistrationState::unregistered, std::nullopt, false},
      {"registering", PhoneSetup::ready, RegistrationState::registering, std::nullopt, false},
      {"registered", PhoneSetup::ready, RegistrationState::registered, std::nullopt, false},
      {"registered with a stale problem", PhoneSetup::ready, RegistrationState::registered, LineProblem::unreachable,
       false},
      {"registering with a problem", PhoneSetup::ready, RegistrationState::registering, LineProblem::unreachable, true},
      {"set-up failed", PhoneSetup::error, RegistrationState::unregistered, std::nullopt, true},
      {"registration failed", PhoneSetup::ready, RegistrationState::failed, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneState p;
    p.phase = c.phase;
    p.registration.state = c.registration;
    p.lineProblem = c.problem;
    EXPECT_EQ(lineNeedsAttention(p), c.attention);
  }
}

TEST(StatusStrip, ItemsSayWhatTheyAreAbout) {
  // A set-up refused for too many devices, with no line problem, is named as such.
  StatusStripInputs in;
  in.phone.phase = PhoneSetup::error;
  in.phone.setupFailure = SipSetupFailureKind::deviceLimit;
  auto line = stripItemFor(statusStripItems(in), QStringLiteral("calls"));
  // Stops the test here when there is no item, because the lines below dereference the optional.
  ASSERT_TRUE(line);
  EXPECT_EQ(line->titleKeys, QStringList{QStringLiteral("app.devices.limit_title")});
  EXPECT_EQ(line->tapRoute, QStringLiteral("/readiness"));
  EXPECT_EQ(line->detailKey, QStringLiteral("app.phone.setup_error.device_limit"));
  // With a line problem the title is the general one and the detail says which problem.
  in.phone.lineProblem = LineProblem::offline;
  // The device limit set above is still in place, so this also checks that the line problem wins
  // over the set-up failure in both title and detail.
  line = stripItemFor(statusStripItems(in), QStringLiteral("calls"));
  EXPECT_EQ(line->titleKeys, QStringList{QStringLiteral("app.me.line_problem")});
  EXPECT_EQ(line->detailKey, QStringLiteral("app.phone.line_problem.offline"));

  // The office item is not tappable and says where calls ring.
  StatusStripInputs office;
  office.phone = registeredPhone();
  office.office = StripOffice{true};
  const auto closed = stripItemFor(statusStripItems(office), QStringLiteral("people"));
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->tapRoute.isEmpty());
  // The extra parentheses keep the comma inside the braces from splitting the list into separate
  // macro arguments.
  EXPECT_EQ(closed->titleKeys,
            (QStringList{QStringLiteral("app.office.offline_title"), QStringLiteral("app.office.offline_mobile")}));

  // The update names its version when it is known and opens the update sheet.
  StatusStripInputs update;
  update.phone = registeredPhone();
  // Differs from the helper's default version, so the title's version can only match if it comes
  // from this update.
  update.update = optionalUpdate("3.0");
  auto item = stripItemFor(statusStripItems(update), QStringLiteral("keypad"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->titleKeys, QStringList{QStringLiteral("app.appupdate.available")});
  EXPECT_EQ(item->titleVersion, QStringLiteral("3.0"));
  EXPECT_EQ(item->tapRoute, QStringLiteral("sheet:update"));
  // Only the version goes; the update itself stays, so an item is still expected, now with the
  // title that names no version.
  update.update->version.reset();
  item = stripItemFor(statusStripItems(update), QStringLiteral("keypad"));
  EXPECT_EQ(item->titleKeys, QStringList{QStringLiteral("app.appupdate.available_generic")});
}
