// A panel's read or command ends as its value (or true), or as nothing (false) with the failure
// noted once in the handled-failure line; a throw before the task counts as its failure.
#include "app/contactcentre/shared/noted.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarn::contactcentre;
using tarn::test::runTask;

namespace {

QStringList* captured = nullptr;

QCoro::Task<int> gives(int n) { co_return n; }
QCoro::Task<int> failsWithin() {
  co_await std::suspend_never{};
  throw std::runtime_error("server answered 500");
}
QCoro::Task<int> failsBefore() { throw std::logic_error("no account"); }
QCoro::Task<void> sends() { co_return; }
QCoro::Task<void> refused() {
  co_await std::suspend_never{};
  throw std::runtime_error("403");
}

}  // namespace

TEST(PanelNoted, AValueOrNothingAndEachFailureNotedOnce) {
  QStringList lines;
  captured = &lines;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { captured->append(m); });
  const std::optional<int> read = runTask(readNoted([] { return gives(3); }, "supervisor", "unused"));
  const std::optional<int> failed = runTask(readNoted(&failsWithin, "supervisor", "queues not read"));
  const std::optional<int> early = runTask(readNoted(&failsBefore, "agent", "state not read"));
  const bool sent = runTask(doneNoted(&sends, "supervisor", "unused"));
  const bool rejected = runTask(doneNoted(&refused, "supervisor", "call command failed"));
  const bool valueDropped = runTask(doneNoted([] { return gives(1); }, "supervisor", "unused"));
  qInstallMessageHandler(previous);

  EXPECT_EQ(read, 3);
  EXPECT_EQ(failed, std::nullopt);
  EXPECT_EQ(early, std::nullopt);
  EXPECT_TRUE(sent);
  EXPECT_FALSE(rejected);
  EXPECT_TRUE(valueDropped);
  EXPECT_EQ(lines, (QStringList{"[supervisor] queues not read: server answered 500",
                                "[agent] state not read: no account", "[supervisor] call command failed: 403"}));
}
