// The call assistant following the desktop's do-not-disturb against the stand-in server, with the
// host's channel kept in memory: the mode coming on switches the assistant to the chosen mode
// (and on), going off brings the earlier mode and on/off back unless the user changed them, and
// the settings section offers only the allowed modes and saves the choice.
#include "app/ai/assistant/assistant_dnd_mirror.h"
#include "app/ai/assistant/assistant_dnd_section.h"
#include "app/ai/public/assistant_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/devserver_process.h"
#include "tests/support/memory_dnd_host.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ai;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// Runs the assistant controller and the mirror, both read from one provider container, against a
// server process, while the do-not-disturb channel is a host kept in memory. Tests steer from two
// sides: the host's `stored` map holds the mirror's config, and control() changes the server's
// settings and policy. Results come back from the same two places: the assistant's settings are
// reloaded from the server, and `assistantMemo` in the map shows that the mirror has acted. Each
// test calls loaded() first, so the controller has finished loading before the mirror or the
// section is used.
class AssistantDndOnServer : public ::testing::Test {
 protected:
  // HandAuth is reached through a static instance, so setting it here also clears the flag that
  // the locked-or-signed-out test turns on.
  AssistantDndOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({core::apiClientProvider.overrideWithValue(api_)}) {
    tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  }
  // The subscription goes into a member so that it outlives this call. A timeout is recorded but a
  // controller is still returned, and a finished load need not hold a value, hence the separate
  // ASSERT on loaded() in the first test.
  AssistantController& loaded() {
    sub_ = container_.listen(assistantControllerProvider, [](const auto&) {});
    EXPECT_TRUE(waitUntil([&] { return !container_.read(assistantControllerProvider).isLoading(); }));
    return container_.readNotifier(assistantControllerProvider);
  }
  void control(const QJsonObject& body) { server_.control("POST", "assistant/settings", body); }
  // Reloads before reading, so the pair is what the server holds and not what the controller
  // remembered.
  std::pair<bool, QString> assistant() {
    AssistantController& c = container_.readNotifier(assistantControllerProvider);
    runTask(c.reload());
    return {c.loaded()->settings.enabled, c.loaded()->settings.mode};
  }

  // Declaration order matters: api_ is built from server_ and container_ from api_. Destruction
  // runs the other way, so the subscription goes before its container and the server outlasts its
  // client.
  tarn::test::MemoryDndHost host_;
  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  platform::ProviderContainer container_;
  platform::Subscription sub_;
};

TEST_F(AssistantDndOnServer, TheAssistantFollowsTheModeAndComesBack) {
  struct Case {
    const char* name;
    QVariantMap config;
    bool onBefore;
    QString userMode;  // the user's own change while the mode is on ("" none)
    std::pair<bool, QString> during, after;
  };
  // A config without a mode is expected to give dnd. In the last row the assistant starts off in
  // screen; with restore false it stays on in dnd after the mode ends, where the first row returns
  // to off and screen.
  const QList<Case> cases{
      {"off before, dnd", {{"enabled", true}}, false, {}, {true, "dnd"}, {false, "screen"}},
      {"on before, business",
       {{"enabled", true}, {"mode", "business"}},
       true,
       {},
       {true, "business"},
       {true, "screen"}},
      {"changed meanwhile", {{"enabled", true}}, true, "spam_only", {true, "dnd"}, {true, "spam_only"}},
      {"restore off", {{"enabled", true}, {"restore", false}}, false, {}, {true, "dnd"}, {true, "dnd"}},
  };
  AssistantController& controller = loaded();
  ASSERT_TRUE(controller.loaded());
  std::shared_ptr<AssistantDndMirror> mirror = container_.read(assistantDndMirrorProvider);
  ASSERT_NE(mirror, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One mirror serves all rows, so each row replaces the whole map and sets mode and on/off
    // again.
    host_.stored = {{"assistantConfig", c.config}};
    ASSERT_EQ(runTask(controller.setMode(AssistantMode::screen)), std::nullopt);
    ASSERT_EQ(runTask(controller.setEnabled(c.onBefore)), std::nullopt);

    host_.turn(true);
    // A missing key gives an invalid QVariant, so a valid memo means the mirror has acted; reading
    // the server sooner could catch the old settings.
    ASSERT_TRUE(waitUntil([&] { return host_.stored.value("assistantMemo").isValid(); }));
    EXPECT_EQ(assistant(), c.during);
    if (!c.userMode.isEmpty()) ASSERT_EQ(runTask(controller.setMode(parseAssistantMode(c.userMode))), std::nullopt);

    host_.turn(false);
    ASSERT_TRUE(waitUntil([&] { return !host_.stored.value("assistantMemo").isValid(); }));
    EXPECT_EQ(assistant(), c.after);
  }
}

TEST_F(AssistantDndOnServer, NothingChangesOffLockedOrSignedOut) {
  AssistantController& controller = loaded();
  std::shared_ptr<AssistantDndMirror> mirror = container_.read(assistantDndMirrorProvider);
  ASSERT_NE(mirror, nullptr);
  EXPECT_FALSE(runTask(mirror->enqueue(true)));  // not enabled
  host_.stored = {{"assistantConfig", QVariantMap{{"enabled", true}}}};
  control({{"policy", QJsonObject{{"locked_by_admin", true}}}});
  EXPECT_FALSE(runTask(mirror->enqueue(true)));
  EXPECT_FALSE(host_.stored.value("assistantMemo").isValid());
  // The lock is lifted first, so the next refusal can only come from the changed sign-in state.
  control({{"policy", QJsonObject{{"locked_by_admin", false}}}});
  tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), true, false});
  EXPECT_FALSE(runTask(mirror->enqueue(true)));
  (void)controller;
}

TEST_F(AssistantDndOnServer, TheSectionOffersTheAllowedModes) {
  (void)loaded();
  control({{"policy", QJsonObject{{"allowed_modes", QJsonArray{"screen", "dnd", "business"}}}}});
  // The policy changed on the server after the first load, so the controller must reload before
  // the section reads it.
  runTask(container_.readNotifier(assistantControllerProvider).reload());
  AssistantDndSectionState section;
  section.setContainer(&container_);
  section.start();
  ASSERT_TRUE(waitUntil([&] { return section.available(); }));
  section.setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return host_.stored.value("assistantConfig").toMap().value("enabled") == true; }));
  EXPECT_EQ(section.modeKey(), "app.assistant.mode_dnd");
  QStringList keys;
  for (const QVariant& row : section.choices()) keys.append(row.toMap().value("rowKey").toString());
  EXPECT_EQ(keys, (QStringList{"assistant-dnd-pick-screen", "assistant-dnd-pick-dnd", "assistant-dnd-pick-business"}));
  section.choose(QStringLiteral("business"));
  ASSERT_TRUE(waitUntil([&] { return host_.stored.value("assistantConfig").toMap().value("mode") == "business"; }));
  section.choose(QStringLiteral("party"));  // no such mode: nothing saved
  EXPECT_EQ(section.modeKey(), "app.assistant.mode_business");

  // The memo is planted by hand, as if a mode had been applied; switching the section off must
  // clear it.
  host_.stored.insert(QStringLiteral("assistantMemo"), QVariantMap{{"appliedMode", "business"}});
  section.setEnabled(false);
  ASSERT_TRUE(waitUntil([&] { return !host_.stored.value("assistantMemo").isValid(); }));

  // Without the personal assistant the section stays empty.
  control({{"policy", QJsonObject{{"personal_assistant", false}}}});
  runTask(container_.readNotifier(assistantControllerProvider).reload());
  EXPECT_TRUE(waitUntil([&] { return !section.available(); }));
}

}  // namespace
