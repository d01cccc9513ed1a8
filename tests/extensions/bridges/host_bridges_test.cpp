// The mobile bridges this host lacks: no service exists, the watch status reads all false without
// a channel, and their messages read and write as a host that has them would send them (a fake
// channel answers in place of the host).
#include "app/extensions/bridges/host_bridges.h"
#include "app/platform/channels/channels.h"

#include <gtest/gtest.h>

#include "tests/support/qt_test_support.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn;
using namespace tarn::extensions;
using tarn::test::runTask;

// A plain container with no overrides is enough here: each provider must build without throwing
// and yield null, so a caller has to test the pointer before using a bridge.
TEST(HostBridges, NoBridgeServiceExistsOnThisHost) {
  platform::ProviderContainer c;
  EXPECT_EQ(c.read(watchLinkProvider), nullptr);
  EXPECT_EQ(c.read(widgetSyncServiceProvider), nullptr);
  EXPECT_EQ(c.read(carScreenServiceProvider), nullptr);
  EXPECT_EQ(c.read(nativeCallBridgeProvider), nullptr);
}

TEST(HostBridges, WatchStatusFromTheChannelOrAllFalseWithoutIt) {
  platform::ChannelHub hub;
  // No handler is set yet, so the read must still complete, and with a default status instead of
  // an error.
  EXPECT_EQ(runTask(readWatchStatus(hub)), WatchStatus{});

  // QVariant would turn 1 and "true" into true by itself. The third row expects both to read as
  // false, so the reader has to check the stored type before it takes the value.
  const struct {
    const char* what;
    QVariant reply;
    WatchStatus status;
  } cases[] = {
      {"null", QVariant(), {}},
      {"all", QVariantMap{{"supported", true}, {"paired", true}, {"installed", true}}, {true, true, true}},
      {"only booleans count",
       QVariantMap{{"supported", 1}, {"paired", "true"}, {"installed", true}},
       {false, false, true}},
      {"not a map", QVariant(true), {}},
  };
  for (const auto& c : cases) {
    QVariant answer = c.reply;
    QString asked;
    // The hub is shared by all rows, so each pass sets the handler for the same channel again. The
    // reply is captured by value and the asked method by reference, which holds because runTask
    // finishes the call before the pass ends.
    hub.setMethodHandler(QString::fromLatin1(kWatchChannel),
                         [&asked, answer](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                           asked = method;
                           co_return answer;
                         });
    EXPECT_EQ(runTask(readWatchStatus(hub)), c.status) << c.what;
    EXPECT_EQ(asked, "status");
  }
  // The fields stand in the order supported, paired, installed, and the message names the first
  // step still lacking. With all three true there is nothing to report.
  EXPECT_EQ(watchUnavailableDetail({true, false, false}), "no Apple Watch paired with this iPhone");
  EXPECT_EQ(watchUnavailableDetail({true, true, false}), "TarnPhone is not installed on the watch");
  EXPECT_EQ(watchUnavailableDetail({true, true, true}), std::nullopt);
}

// A bare true or a map with ok set counts as sent. A refusal at the step "installed" becomes
// noWatch, and the other failures become sendFailed.
TEST(HostBridges, WatchSendRepliesAndArguments) {
  const struct {
    const char* what;
    QVariant reply;
    WatchSendOutcome outcome;
  } cases[] = {
      {"true", QVariant(true), {WatchPairResult::sent, "", true}},
      {"ok map", QVariantMap{{"ok", true}, {"detail", "on the watch"}}, {WatchPairResult::sent, "on the watch", true}},
      {"app missing",
       QVariantMap{{"ok", false}, {"step", "installed"}, {"detail", "no app"}},
       {WatchPairResult::noWatch, "sending to the watch (installed): no app", false}},
      {"transfer",
       QVariantMap{{"ok", false}, {"step", "transfer"}, {"detail", "lost"}},
       {WatchPairResult::sendFailed, "sending to the watch (transfer): lost", false}},
      {"other", QVariant(QStringLiteral("yes")), {WatchPairResult::sendFailed, "sending to the watch: refused", false}},
  };
  // The step goes in brackets before the detail: "transfer" and "lost" give "sending to the watch
  // (transfer): lost". A reply that is neither true nor a map has neither, so its text ends in
  // "refused".
  for (const auto& c : cases) EXPECT_EQ(watchSendOutcomeOf(c.reply), c.outcome) << c.what;
  EXPECT_EQ(watchSendArguments("velk://onboard?token=t1"), (QVariantMap{{"link", "velk://onboard?token=t1"}}));
  // The link is checked before anything is sent: a web link with the same path and token yields no
  // arguments at all.
  EXPECT_EQ(watchSendArguments("https://evil.test/onboard?token=t1"), std::nullopt);
}

TEST(HostBridges, WidgetTexts) {
  const struct {
    std::optional<QString> in;
    std::optional<QString> out;
  } cases[] = {{std::nullopt, std::nullopt},
               {QStringLiteral(" \t\n "), std::nullopt},
               {QStringLiteral("Ann\u0007Lee\u007F"), QStringLiteral("Ann Lee")},
               {QString(70, u'x'), QString(64, u'x')},
               {QStringLiteral("  Bo  "), QStringLiteral("Bo")}};
  for (const auto& c : cases) EXPECT_EQ(sanitizeWidgetText(c.in), c.out) << c.in.value_or("none").toStdString();
  // Unlike the sanitizer, the cut alone keeps the outer spaces.
  EXPECT_EQ(cutWidgetText(QStringLiteral(" a ")), " a ");
}
