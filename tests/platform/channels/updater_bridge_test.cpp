// The updater bridge over a hub of its own: a host without an updater is no error (the check
// says it did not run, the flags keep their defaults); a host's answers and failures get through.
#include "app/platform/channels/updater_bridge.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::platform;
using tarn::test::runTask;

TEST(UpdaterBridge, AnswersOfTheHostReadAsFlags) {
  struct Case {
    QVariant answer;
    bool automatic;
    bool managed;
  };
  // Only a real bool counts as an answer. The string "false" and the number 0 would both convert
  // to false, yet they read like no answer at all: automatic checks on, not managed.
  const Case cases[] = {
      {QVariant(), true, false},       {QVariant(true), true, true},
      {QVariant(false), false, false}, {QVariant(QStringLiteral("false")), true, false},
      {QVariant(0), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.toString().toStdString());
    EXPECT_EQ(automaticChecksFrom(c.answer), c.automatic);
    EXPECT_EQ(automaticChecksManagedFrom(c.answer), c.managed);
  }
}

TEST(UpdaterBridge, AHostWithoutAnUpdaterIsNoFailure) {
  ChannelHub hub;
  const HostUpdaterBridge bridge(&hub);
  // With no handler on the hub, false means that the check did not run. The flags give their
  // defaults, and setting one is quietly ignored.
  EXPECT_FALSE(runTask(bridge.checkForUpdates()));
  EXPECT_TRUE(runTask(bridge.getAutomaticChecks()));
  EXPECT_FALSE(runTask(bridge.isAutomaticChecksManaged()));
  EXPECT_NO_THROW(runTask(bridge.setAutomaticChecks(false)));
}

TEST(UpdaterBridge, AHostsUpdaterIsAskedAndItsFailureReachesTheCaller) {
  ChannelHub hub;
  QStringList asked;
  bool fail = false;
  hub.setMethodHandler(QString::fromLatin1(kUpdaterChannel),
                       [&](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                         // The entry is written before the failure below, and a call without
                         // arguments leaves a trailing space, as the expected list shows.
                         asked << method + u' ' + args.toString();
                         if (fail) throw ChannelError(QStringLiteral("failed"), QStringLiteral("no network"));
                         // Both answers are the opposite of the defaults, so the expectations hold
                         // only if the host's reply is really used.
                         if (method == u"getAutomaticChecks") co_return false;
                         if (method == u"isAutomaticChecksManaged") co_return true;
                         co_return QVariant();
                       });
  const HostUpdaterBridge bridge(&hub);
  // The host answers with an empty value, and that still counts as a check that ran.
  EXPECT_TRUE(runTask(bridge.checkForUpdates()));
  EXPECT_FALSE(runTask(bridge.getAutomaticChecks()));
  EXPECT_TRUE(runTask(bridge.isAutomaticChecksManaged()));
  runTask(bridge.setAutomaticChecks(true));
  EXPECT_EQ(asked, (QStringList{"checkForUpdates ", "getAutomaticChecks ", "isAutomaticChecksManaged ",
                                "setAutomaticChecks true"}));
  // Only a missing handler is forgiven; any other ChannelError, such as this one, goes through to
  // the caller.
  fail = true;
  EXPECT_THROW(runTask(bridge.checkForUpdates()), ChannelError);
}
