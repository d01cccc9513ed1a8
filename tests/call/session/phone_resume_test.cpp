// The line registers again on the return from being away only when it needs to: not
// registered, or no call and away more than 20 s; never twice within 3 s, and not while the
// phone has no ready line.
#include "app/call/session/phone_resume.h"
#include "app/platform/async/fake_clock.h"

#include <gtest/gtest.h>

namespace {

using tarn::call::PhoneResume;
using tarn::call::PhoneResumeFacts;
using tarn::platform::AppLifecycle;
using tarn::platform::FakeClock;
using tarn::platform::Millis;

struct Phone {
  std::optional<PhoneResumeFacts> facts = PhoneResumeFacts{true, false};
  int registrations = 0;
};

PhoneResume resumeOf(FakeClock& clock, Phone& phone) {
  return PhoneResume(PhoneResume::Parts{&clock, [&phone] { return phone.facts; },
                                        [&phone]() -> QCoro::Task<void> {
                                          ++phone.registrations;
                                          co_return;
                                        }});
}

TEST(PhoneResume, ReturnsTable) {
  const struct {
    const char* name;
    std::optional<PhoneResumeFacts> facts;
    qint64 awayMs;
    bool registers;
  } cases[] = {
      {"registered, no call, 25 s away", PhoneResumeFacts{true, false}, 25000, true},
      {"registered, no call, 15 s away", PhoneResumeFacts{true, false}, 15000, false},
      {"registered, no call, exactly 20 s", PhoneResumeFacts{true, false}, 20000, false},
      {"registered, a call, 25 s away", PhoneResumeFacts{true, true}, 25000, false},
      {"not registered, 1 s away", PhoneResumeFacts{false, false}, 1000, true},
      {"not registered, a call", PhoneResumeFacts{false, true}, 1000, true},
      {"no ready line", std::nullopt, 60000, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    FakeClock clock;
    Phone phone;
    phone.facts = k.facts;
    PhoneResume resume = resumeOf(clock, phone);
    EXPECT_FALSE(resume.lifecycleChanged(AppLifecycle::hidden));
    clock.advance(Millis(k.awayMs));
    EXPECT_EQ(resume.lifecycleChanged(AppLifecycle::resumed), k.registers);
    EXPECT_EQ(phone.registrations, k.registers ? 1 : 0);
  }
}

TEST(PhoneResume, TheTimeAwayCountsFromTheFirstStepAwayAndAttemptsAreThreeSecondsApart) {
  FakeClock clock;
  Phone phone;
  PhoneResume resume = resumeOf(clock, phone);
  resume.lifecycleChanged(AppLifecycle::inactive);
  clock.advance(Millis(12000));
  resume.lifecycleChanged(AppLifecycle::hidden);  // still away since the first step
  clock.advance(Millis(12000));
  EXPECT_TRUE(resume.lifecycleChanged(AppLifecycle::resumed));

  // Two returns within 3 s register once, even with the line lost meanwhile.
  phone.facts = PhoneResumeFacts{false, false};
  resume.lifecycleChanged(AppLifecycle::hidden);
  clock.advance(Millis(2000));
  EXPECT_FALSE(resume.lifecycleChanged(AppLifecycle::resumed));
  clock.advance(Millis(1000));
  EXPECT_TRUE(resume.lifecycleChanged(AppLifecycle::resumed));  // no time away noted: 0 s
  EXPECT_EQ(phone.registrations, 2);

  // A return without a step away first counts as no time away.
  phone.facts = PhoneResumeFacts{true, false};
  clock.advance(Millis(60000));
  EXPECT_FALSE(resume.lifecycleChanged(AppLifecycle::resumed));
  EXPECT_FALSE(resume.lifecycleChanged(AppLifecycle::detached));
  EXPECT_EQ(phone.registrations, 2);
}

}  // namespace
