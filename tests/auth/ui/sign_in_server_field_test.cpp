// The sign-in form's server field: leaving it keeps the host and the scheme chosen, and the
// typed server is asked for its sign-in ways after a pause while the field has focus.
#include "app/auth/ui/sign_in_server_field.h"

#include "app/platform/async/fake_clock.h"
#include "tests/auth/ui/sign_in_state_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::auth;

namespace {

class SignInServerFieldTest : public tarn::test::SignInFormTest {};

}  // namespace

TEST_F(SignInServerFieldTest, LeavingItKeepsTheHostAndTheChosenScheme) {
  screen.serverField()->setText("HTTP://127.0.0.1:" + QString::number(server.port()) + "/some/path?x=1");
  screen.serverField()->focusLost();
  EXPECT_EQ(screen.serverField()->text(), "127.0.0.1:" + QString::number(server.port()));
  EXPECT_EQ(screen.serverField()->validUrl(), server.baseUrl());
  screen.serverField()->setText("pbx.example.com");
  EXPECT_EQ(screen.serverField()->validUrl(), std::nullopt);  // http stays chosen, and is refused off loopback
  screen.serverField()->setText("https://pbx.example.com");
  EXPECT_EQ(screen.serverField()->validUrl(), QStringLiteral("https://pbx.example.com"));
}

// The typed server is asked for its sign-in ways after a pause in typing while the field has
// focus, at once otherwise, and only while the screen is shown.
TEST_F(SignInServerFieldTest, WaitsForAPauseWhileFocusedAndChecksAtOnceOtherwise) {
  tarn::platform::FakeClock clock;
  screen.setTimers(&clock);
  QStringList asked;
  screen.servers()->setProbe([&](QString url) -> QCoro::Task<SignInOptions> {
    asked.append(url);
    co_return SignInOptions{};
  });
  using std::chrono::milliseconds;
  const milliseconds pause = SignInServerField::kCheckDelay;
  ASSERT_EQ(pause, milliseconds(700));

  // Not shown yet: nothing is asked, however the text changes.
  screen.serverField()->setText("early.example.com");
  EXPECT_TRUE(asked.isEmpty());
  screen.start();

  // Five quick keys in the focused field: one check, a pause after the last.
  screen.serverField()->setFocused(true);
  screen.serverField()->setText("");
  for (const char* text : {"p", "pb", "pbx", "pbx.", "pbx.a"}) {
    screen.serverField()->setText(text);
    clock.advance(milliseconds(100));
  }
  clock.advance(pause - milliseconds(101));
  EXPECT_TRUE(asked.isEmpty());
  clock.advance(milliseconds(1));
  EXPECT_EQ(asked, QStringList{"https://pbx.a"});
  clock.advance(pause * 2);
  EXPECT_EQ(asked.size(), 1);

  // Leaving the field checks at once and drops the waiting check.
  screen.serverField()->setText("pbx.b");
  screen.serverField()->setFocused(false);
  screen.serverField()->focusLost();
  EXPECT_EQ(asked.last(), "https://pbx.b");
  clock.advance(pause);
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(clock.pendingTimers(), 0);

  // Pasted while the field has no focus: at once; the same address is not asked again.
  screen.serverField()->setText("pbx.c");
  EXPECT_EQ(asked.last(), "https://pbx.c");
  screen.serverField()->pick("https://pbx.c");
  EXPECT_EQ(asked.size(), 3);
  // A picked server is checked with its own scheme.
  screen.serverField()->pick("http://127.0.0.1:8080");
  EXPECT_EQ(asked.last(), "http://127.0.0.1:8080");
  EXPECT_EQ(asked.size(), 4);

  // A check still waiting when the screen ends never runs.
  screen.serverField()->setFocused(true);
  screen.serverField()->setText("pbx.e");
  screen.end();
  clock.advance(pause);
  EXPECT_EQ(asked.size(), 4);
}
