// An awaited action's end as a value: the value, or the failure from the task or from the call
// that was to give it, and the action's captures kept until the task ends.
#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <string>

using namespace tarn::platform;
using tarn::test::runTask;

namespace {

std::string what(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& caught) {
    return caught.what();
  }
}

QCoro::Task<int> failingAfter(Promise<void>& gate) {
  co_await gate;
  throw std::runtime_error("server answered 500");
}

QCoro::Task<int> throwsBeforeItsTask() { throw std::logic_error("no account"); }

}  // namespace

TEST(Outcome, AValueOrTheFailureOfTheTaskOrOfItsCall) {
  const auto given = runTask(outcomeOf([] { return []() -> QCoro::Task<int> { co_return 7; }(); }));
  ASSERT_TRUE(given);
  EXPECT_EQ(given.value(), 7);

  Promise<void> gate;
  auto waiting = outcomeOf([&] { return failingAfter(gate); });
  gate.resolve();
  const auto failed = runTask(std::move(waiting));
  ASSERT_FALSE(failed);
  EXPECT_EQ(what(failed.failure()), "server answered 500");

  const auto refused = runTask(outcomeOf(&throwsBeforeItsTask));
  ASSERT_FALSE(refused);
  EXPECT_EQ(what(refused.failure()), "no account");
}

TEST(Outcome, VoidTasksAndMoveOnlyValues) {
  const auto done = runTask(outcomeOf([]() -> QCoro::Task<void> { co_return; }()));
  EXPECT_TRUE(done.ok());
  const auto broken = runTask(outcomeOf([]() -> QCoro::Task<void> {
    co_await std::suspend_never{};
    throw std::runtime_error("gone");
  }()));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(what(broken.failure()), "gone");

  auto owned = runTask(
      outcomeOf([] { return []() -> QCoro::Task<std::unique_ptr<int>> { co_return std::make_unique<int>(3); }(); }));
  ASSERT_TRUE(owned);
  const std::unique_ptr<int> kept = std::move(owned).value();
  EXPECT_EQ(*kept, 3);
}

// The lambda's captures are read after the task first waits: they live in the outcome's frame.
TEST(Outcome, TheActionLivesUntilItsTaskEnds) {
  Promise<void> gate;
  auto waiting = outcomeOf([&gate, text = std::string("kept")]() -> QCoro::Task<std::string> {
    co_await gate;
    co_return text;
  });
  gate.resolve();
  const auto read = runTask(std::move(waiting));
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value(), "kept");
}

TEST(Outcome, AFailedPartGivesItsNamedDefaultAndIsNoted) {
  QStringList lines;
  static QStringList* captured = nullptr;
  captured = &lines;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { captured->append(m); });
  const int read = runTask(valueOr([] { return throwsBeforeItsTask(); }, -1, "test.area", "no count; none shown"));
  const int given =
      runTask(valueOr([] { return []() -> QCoro::Task<int> { co_return 4; }(); }, -1, "test.area", "unused"));
  qInstallMessageHandler(previous);
  EXPECT_EQ(read, -1);
  EXPECT_EQ(given, 4);
  EXPECT_EQ(lines, QStringList{"[test.area] no count; none shown: no account"});
}

TEST(Outcome, AStepTellsWhetherItRanAndNotesWhyNot) {
  QStringList lines;
  static QStringList* captured = nullptr;
  captured = &lines;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { captured->append(m); });
  const bool failed = runTask(stepOrNote([]() -> QCoro::Task<void> { throw std::runtime_error("gone"); }, "test.area",
                                         "not marked; the next load marks"));
  const bool ran = runTask(stepOrNote([]() -> QCoro::Task<void> { co_return; }, "test.area", "unused"));
  const bool gaveAValue =
      runTask(stepOrNote([] { return []() -> QCoro::Task<int> { co_return 1; }(); }, "test.area", "unused"));
  qInstallMessageHandler(previous);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(gaveAValue);
  EXPECT_EQ(lines, QStringList{"[test.area] not marked; the next load marks: gone"});
}

TEST(Outcome, AReadGivesItsValueOrNothingAndEachFailureIsNotedOnce) {
  QStringList lines;
  static QStringList* captured = nullptr;
  captured = &lines;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { captured->append(m); });
  Promise<void> gate;
  gate.resolve();
  const std::optional<int> read =
      runTask(valueOrNothing([] { return []() -> QCoro::Task<int> { co_return 3; }(); }, "test.area", "unused"));
  const std::optional<int> failed =
      runTask(valueOrNothing([&] { return failingAfter(gate); }, "test.area", "queues not read"));
  const std::optional<int> early = runTask(valueOrNothing(&throwsBeforeItsTask, "test.area", "state not read"));
  qInstallMessageHandler(previous);
  EXPECT_EQ(read, 3);
  EXPECT_EQ(failed, std::nullopt);
  EXPECT_EQ(early, std::nullopt);
  EXPECT_EQ(lines, (QStringList{"[test.area] queues not read: server answered 500",
                                "[test.area] state not read: no account"}));
}
