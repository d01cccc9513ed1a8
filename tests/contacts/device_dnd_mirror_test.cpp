// The status following the desktop's do-not-disturb against the stand-in server, with the host's
// channel kept in memory: the mode coming on sets the chosen status, going off brings the earlier
// one back (not when the user changed it meanwhile), changes run one after another, and the
// settings section saves what the user picks.
#include "app/contacts/device_dnd_mirror.h"
#include "app/contacts/device_dnd_section.h"
#include "app/core/accounts/account_providers.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/memory_dnd_host.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::contacts;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// Adds a do-not-disturb host held in memory to the signed-in server. Tests look at two sides:
// host.stored for the config and the memo, and the server for the status and the requests sent.
class DeviceDndMirrorOnServer : public tarn::test::SignedInServerTest {
 protected:
  // The base sets up the server and the account first; the sign-in state is then set by hand,
  // because the mirror refuses to run for a session that is provisioned only.
  void SetUp() override {
    SignedInServerTest::SetUp();
    tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  }
  // Gives the bodies of the status changes in the order the server received them, so a test can
  // compare the whole sequence and notice an extra or missing request.
  QList<QJsonObject> patches() {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == u"PATCH" && v["path"].toString() == u"/api/v1/me/status")
        out.append(QJsonDocument::fromJson(v["body_text"].toString().toUtf8()).object());
    return out;
  }
  // Asks the server afresh, so the answer is the status really in force and not what the mirror
  // believes it has set.
  QString currentStatus() {
    auto loading = loadMyStatus(container.read(tarn::core::apiClientProvider));
    return runTask(std::move(loading)).currentStatusId;
  }
  // Plays the user's own change. It clears the request log afterwards, so patches() later holds
  // what the mirror sent; a call in the middle of a test also wipes the mirror's earlier requests.
  void setStatus(const QString& id) {
    (void)runTask(setStatusId(container.read(tarn::core::apiClientProvider), id));
    server.clearRequests();
  }

  tarn::test::MemoryDndHost host;
};

TEST_F(DeviceDndMirrorOnServer, TheStatusFollowsTheModeAndComesBack) {
  host.stored.insert(QStringLiteral("config"), QVariantMap{{"enabled", true}});
  setStatus(QStringLiteral("st-away"));
  std::shared_ptr<DeviceDndMirror> mirror = container.read(deviceDndMirrorProvider);
  ASSERT_NE(mirror, nullptr);
  // The mirror subscribes to the host some time after it is created. Turning the mode on before a
  // sink is there would reach nobody.
  ASSERT_TRUE(waitUntil([&] { return host.sinks.size() == 1; }));

  host.turn(true);
  // The memo is the signal that the run got through: the request is expected to be in the log by
  // the time the memo is stored.
  ASSERT_TRUE(waitUntil([&] { return host.stored.value("memo").isValid(); }));
  EXPECT_EQ(patches(), (QList<QJsonObject>{{{"status_id", "st-dnd"}}}));
  // Both ids are needed later: appliedId tells whether the status is still the mirror's own,
  // previousId is what to go back to.
  EXPECT_EQ(host.stored.value("memo").toMap(), (QVariantMap{{"appliedId", "st-dnd"}, {"previousId", "st-away"}}));
  EXPECT_EQ(currentStatus(), "st-dnd");

  host.turn(false);
  ASSERT_TRUE(waitUntil([&] { return !host.stored.value("memo").isValid(); }));
  EXPECT_EQ(currentStatus(), "st-away");
}

TEST_F(DeviceDndMirrorOnServer, WhatTheUserChoseMeanwhileStays) {
  struct Case {
    const char* name;
    QVariantMap config;
    QString changedTo;  // the user's own change while the mode is on ("" none)
    QString after;
  };
  // In the second case the mirror applied st-dnd but finds st-lunch when the mode ends, so it
  // leaves the status alone. In the third, restore is off and st-dnd simply remains.
  const QList<Case> cases{
      {"a chosen status", {{"enabled", true}, {"statusId", "st-focus"}}, {}, "st-available"},
      {"changed meanwhile", {{"enabled", true}}, "st-lunch", "st-lunch"},
      {"restore off", {{"enabled", true}, {"restore", false}}, {}, "st-dnd"},
  };
  std::shared_ptr<DeviceDndMirror> mirror = container.read(deviceDndMirrorProvider);
  ASSERT_NE(mirror, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replacing the whole map also drops any memo. The mirror was created before these configs
    // were stored, so it has to read the config anew on each run.
    host.stored = {{"config", c.config}};
    setStatus(QStringLiteral("st-available"));
    // Calling enqueue directly, instead of turning the host's mode, gives a task whose end marks
    // the end of the run.
    EXPECT_TRUE(runTask(mirror->enqueue(true)));
    if (!c.changedTo.isEmpty()) setStatus(c.changedTo);
    (void)runTask(mirror->enqueue(false));
    EXPECT_EQ(currentStatus(), c.after);
    // The memo goes in all three cases, also when nothing was restored; a memo left behind would
    // be taken for the next run's.
    EXPECT_FALSE(host.stored.value("memo").isValid());
  }
}

TEST_F(DeviceDndMirrorOnServer, RunsGoOneAfterAnotherAndOnlyWhenAllowed) {
  std::shared_ptr<DeviceDndMirror> mirror = container.read(deviceDndMirrorProvider);
  ASSERT_NE(mirror, nullptr);
  setStatus(QStringLiteral("st-away"));
  // Off by default: nothing is touched.
  EXPECT_FALSE(runTask(mirror->enqueue(true)));
  EXPECT_TRUE(patches().isEmpty());

  host.stored.insert(QStringLiteral("config"), QVariantMap{{"enabled", true}});
  // On and off at once: the second run sees the first one's memo and restores.
  bool firstDone = false, secondDone = false, first = false, second = false;
  // The lambda takes parameters and captures nothing: the lambda object is a temporary, and
  // captures would be gone once the coroutine resumes. The referenced locals stay alive because
  // the test waits for both flags.
  tarn::platform::detach([](DeviceDndMirror& m, bool& done, bool& result) -> QCoro::Task<void> {
    result = co_await m.enqueue(true);
    done = true;
  }(*mirror, firstDone, first));
  // Started without waiting for the first run. If the two overlapped, this one could find no memo
  // yet and leave the status at st-dnd.
  tarn::platform::detach([](DeviceDndMirror& m, bool& done, bool& result) -> QCoro::Task<void> {
    result = co_await m.enqueue(false);
    done = true;
  }(*mirror, secondDone, second));
  ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }));
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(patches(), (QList<QJsonObject>{{{"status_id", "st-dnd"}}, {{"status_id", "st-away"}}}));

  // Provisioned only: no run.
  tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com"), true, false});
  server.clearRequests();
  // The config is still enabled here, so the refusal comes from the sign-in state alone.
  EXPECT_FALSE(runTask(mirror->enqueue(true)));
  EXPECT_TRUE(patches().isEmpty());
}

TEST_F(DeviceDndMirrorOnServer, SigningOutForgetsTheMemo) {
  host.stored = {{"config", QVariantMap{{"enabled", true}}}};
  std::shared_ptr<DeviceDndMirror> mirror = container.read(deviceDndMirrorProvider);
  ASSERT_TRUE(runTask(mirror->enqueue(true)));
  ASSERT_TRUE(host.stored.value("memo").isValid());
  tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedOut{});
  // The key stays and holds an invalid value. Testing contains() as well tells a cleared memo from
  // a map that was emptied altogether.
  EXPECT_TRUE(waitUntil([&] { return host.stored.contains("memo") && !host.stored.value("memo").isValid(); }));
}

TEST_F(DeviceDndMirrorOnServer, TheSectionSavesWhatTheUserPicks) {
  DeviceDndSectionState section;
  // The container has to be set before start(), which loads through it; available() turns true
  // only later, hence the wait.
  section.setContainer(&container);
  section.start();
  ASSERT_TRUE(waitUntil([&] { return section.available(); }));
  EXPECT_FALSE(section.enabled());
  EXPECT_FALSE(section.hasTarget());

  section.setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return host.stored.value("config").toMap().value("enabled") == true; }));
  ASSERT_TRUE(waitUntil([&] { return section.hasTarget(); }));
  // An empty target name goes with the default row, which is the marked one until a status is
  // picked. The rows below do not offer st-available.
  EXPECT_EQ(section.targetName(), "");
  QStringList keys;
  for (const QVariant& row : section.choices()) keys.append(row.toMap().value("rowKey").toString());
  EXPECT_EQ(keys, (QStringList{"device-dnd-pick-default", "device-dnd-pick-st-away", "device-dnd-pick-st-dnd",
                               "device-dnd-pick-st-lunch", "device-dnd-pick-st-focus"}));
  EXPECT_TRUE(section.choices().at(0).toMap().value("marked").toBool());

  section.choose(QStringLiteral("st-focus"));
  ASSERT_TRUE(waitUntil([&] { return host.stored.value("config").toMap().value("statusId") == "st-focus"; }));
  EXPECT_EQ(section.targetName(), "Focus time");
  section.setRestore(false);
  ASSERT_TRUE(waitUntil([&] { return host.stored.value("config").toMap().value("restore") == false; }));

  // Turned off, the memo goes too.
  host.stored.insert(QStringLiteral("memo"), QVariantMap{{"appliedId", "st-focus"}});
  section.setEnabled(false);
  ASSERT_TRUE(waitUntil([&] { return !host.stored.value("memo").isValid(); }));
  EXPECT_EQ(host.stored.value("config").toMap().value("enabled"), false);
}

TEST(DeviceDndMaps, TheHostsMapsReadByTheirRules) {
  EXPECT_EQ(deviceDndConfigFromMap(QVariant()), DeviceDndConfig{});
  // Values of another type count as absent: the text "true" does not enable, and 0 does not switch
  // restore off. An empty statusId means none chosen.
  EXPECT_EQ(deviceDndConfigFromMap(QVariantMap{{"enabled", "true"}, {"statusId", ""}, {"restore", 0}}),
            DeviceDndConfig{});
  EXPECT_EQ(deviceDndConfigFromMap(QVariantMap{{"enabled", true}, {"statusId", "st-x"}, {"restore", false}}),
            (DeviceDndConfig{true, QStringLiteral("st-x"), false}));
  // A memo without appliedId is no memo, since nothing could be compared with the current status.
  EXPECT_EQ(deviceDndMemoFromMap(QVariantMap{{"previousId", "a"}}), std::nullopt);
  EXPECT_EQ(deviceDndMemoFromMap(QVariantMap{{"appliedId", "a"}, {"previousId", ""}}),
            (DeviceDndMemo{QStringLiteral("a"), std::nullopt}));
  const DeviceDndMemo memo{QStringLiteral("a"), QStringLiteral("b")};
  EXPECT_EQ(deviceDndMemoFromMap(deviceDndMemoToMap(memo)), memo);
  // No memo is written as an invalid QVariant, which is what the tests above look for with
  // isValid().
  EXPECT_FALSE(deviceDndMemoToMap(std::nullopt).isValid());
}

TEST(DeviceDndMaps, NoHostChannelNoMirror) {
  tarn::platform::ProviderContainer container;
  // Without a host the provider yields a null pointer, so whoever reads it has to check before
  // use.
  EXPECT_EQ(container.read(deviceDndMirrorProvider), nullptr);
}

}  // namespace
