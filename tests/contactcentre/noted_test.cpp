// A panel's read ends as its value, or as nothing with the failure noted once in the
// handled-failure line; a throw before the task counts as its failure.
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

}  // namespace

TEST(PanelNoted, AReadGivesItsValueOrNothingAndEachFailureIsNotedOnce) {
  QStringList lines;
  captured = &lines;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { captured->append(m); });
  const std::optional<int> read = runTask(readNoted([] { return gives(3); }, "supervisor", "unused"));
  const std::optional<int> failed = runTask(readNoted(&failsWithin, "supervisor", "queues not read"));
  const std::optional<int> early = runTask(readNoted(&failsBefore, "agent", "state not read"));
  qInstallMessageHandler(previous);

  EXPECT_EQ(read, 3);
  EXPECT_EQ(failed, std::nullopt);
  EXPECT_EQ(early, std::nullopt);
  EXPECT_EQ(lines,
            (QStringList{"[supervisor] queues not read: server answered 500", "[agent] state not read: no account"}));
}
