/*
 * Checks the dial entry: the typed number, the placeholder for a dial in progress and the last
 * number kept per account. DialerInput reaches the call engine, the text store and the store key
 * through what make() hands it, so FakePlacer can succeed, fail or stall a dial on request. A
 * call() clears and remembers the number only when the dial succeeds. Tasks start at once and run
 * to their first wait, so a held dial is already in progress when call() returns to the test.
 */
#include "app/call/phone/dialer_input.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QMap>
#include <QtCore/QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace tarn::recents;
using tarn::test::runTask;

namespace {

// The call engine's side as the dial entry sees it: each dial adds a call unless told to fail.
class FakePlacer : public CallPlacer {
 public:
  // actionError sets the flag and returns normally, while throws ends the dial with an exception.
  // DialerInput has to notice both.
  enum class Outcome { call, actionError, throws };
  Outcome outcome = Outcome::call;
  QStringList calls;
  QStringList dialled;
  QStringList hungUp;
  bool actionError = false;
  // While set, a dial waits until released (to press call twice, or cancel meanwhile).
  bool hold = false;
  bool released = false;

  bool ready() const override { return true; }
  QStringList callIds() const override { return calls; }
  bool hasActionError() const override { return actionError; }
  QCoro::Task<void> dial(QString number, bool) override {
    dialled.append(number);
    if (hold) {
      QCoro::Task<void> waiting = waitForRelease();
      co_await std::move(waiting);
    }
    if (outcome == Outcome::throws) throw CallPlacerUnavailable("engine gone");
    if (outcome == Outcome::actionError) {
      actionError = true;
      co_return;
    }
    // The id is numbered from the calls present: after one existing call the new one is call-2.
    calls.append(QStringLiteral("call-%1").arg(calls.size() + 1));
  }
  QCoro::Task<void> hangUp(QString id) override {
    hungUp.append(id);
    calls.removeAll(id);
    co_return;
  }

 private:
  QCoro::Task<void> waitForRelease() {
    // Polls once a millisecond through the event loop, which lets the test go on and set released.
    while (!released) {
      QTimer t;
      t.setSingleShot(true);
      t.start(1);
      co_await qCoro(t).waitForTimeout();
    }
  }
};

struct MemoryText {
  QMap<QString, QString> values;
  // Neither callback suspends, so a read or write is complete when it returns. A nullopt write
  // leaves an empty string under the key.
  TextStore store() {
    return TextStore{[this](QString key) -> QCoro::Task<std::optional<QString>> {
                       if (!values.contains(key)) co_return std::nullopt;
                       co_return values.value(key);
                     },
                     [this](QString key, std::optional<QString> value) -> QCoro::Task<void> {
                       values.insert(key, value.value_or(QString()));
                       co_return;
                     }};
  }
};

class DialEntry : public ::testing::Test {
 protected:
  // The lambdas read placer and key when they are called, so a test can switch account by changing
  // key. The input must not outlive the fixture they point into.
  std::unique_ptr<DialerInput> make() {
    return std::make_unique<DialerInput>([this] { return placer; }, mem.store(), [this] { return key; });
  }
  std::shared_ptr<FakePlacer> placer = std::make_shared<FakePlacer>();
  MemoryText mem;
  QString key = QStringLiteral("velk.acct.a1.last_dialed");
};

}  // namespace

TEST_F(DialEntry, Editing) {
  auto input = make();
  int changes = 0;
  QObject::connect(input.get(), &DialerInput::changed, [&] { ++changes; });
  input->append(QStringLiteral("03"));
  input->append(QStringLiteral("0"));
  EXPECT_EQ(input->text(), QStringLiteral("030"));
  input->removeLast();
  EXPECT_EQ(input->text(), QStringLiteral("03"));
  input->set(QStringLiteral("03"));  // no change, no signal
  input->clear();
  input->removeLast();
  EXPECT_EQ(input->text(), QString());
  // Two appends, one removal and the clear; setting the same text and removing from an empty entry
  // are silent.
  EXPECT_EQ(changes, 4);
}

TEST_F(DialEntry, SuccessfulDialRemembersTheNumberPerAccount) {
  auto input = make();
  input->set(QStringLiteral("0301234567"));
  runTask(input->call());
  EXPECT_EQ(placer->dialled, QStringList{"0301234567"});
  EXPECT_EQ(input->text(), QString());
  EXPECT_EQ(input->lastDialed(), QStringLiteral("0301234567"));
  EXPECT_EQ(input->pending(), std::nullopt);
  // The write to the store may still be under way when call() ends, so the event loop gets a turn
  // before the check.
  tarn::test::spin();
  EXPECT_EQ(mem.values.value(key), QStringLiteral("0301234567"));

  // After a restart the same account is offered the number again; another account is not.
  auto again = make();
  runTask(again->loadLastDialed());
  EXPECT_EQ(again->lastDialed(), QStringLiteral("0301234567"));
  key = QStringLiteral("velk.acct.a2.last_dialed");
  auto other = make();
  runTask(other->loadLastDialed());
  EXPECT_EQ(other->lastDialed(), QString());
}

TEST_F(DialEntry, EmptyEntryFillsInTheLastNumberFirst) {
  mem.values.insert(key, QStringLiteral("204"));
  auto input = make();
  runTask(input->call());  // nothing stored known yet: nothing happens
  EXPECT_TRUE(placer->dialled.isEmpty());
  runTask(input->loadLastDialed());
  runTask(input->call());
  EXPECT_EQ(input->text(), QStringLiteral("204"));
  EXPECT_TRUE(placer->dialled.isEmpty());
  runTask(input->call());
  EXPECT_EQ(placer->dialled, QStringList{"204"});
}

TEST_F(DialEntry, FailedDialKeepsTheEntryAndMarksThePlaceholder) {
  auto input = make();
  input->set(QStringLiteral("204"));
  placer->outcome = FakePlacer::Outcome::actionError;
  runTask(input->call());
  EXPECT_EQ(input->text(), QStringLiteral("204"));
  EXPECT_EQ(input->lastDialed(), QString());
  ASSERT_TRUE(input->pending().has_value());
  // The placeholder stays, marked failed, but no longer blocks: busy is false, so the user can
  // dial again.
  EXPECT_TRUE(input->pending()->failed);
  EXPECT_FALSE(input->busy());
}

TEST_F(DialEntry, ThrowingDialClearsThePlaceholderAndReportsTheError) {
  auto input = make();
  input->set(QStringLiteral("204"));
  placer->outcome = FakePlacer::Outcome::throws;
  // The exception still reaches the caller, yet the placeholder and the busy state are reset and
  // the message is kept for dialError.
  EXPECT_THROW(runTask(input->call()), CallPlacerUnavailable);
  EXPECT_EQ(input->pending(), std::nullopt);
  EXPECT_FALSE(input->busy());
  EXPECT_EQ(input->dialError(), QStringLiteral("engine gone"));
  EXPECT_EQ(input->text(), QStringLiteral("204"));
  // The next dial starts clean.
  placer->outcome = FakePlacer::Outcome::call;
  runTask(input->call());
  EXPECT_EQ(input->dialError(), QString());
}

TEST_F(DialEntry, SecondPressDuringADialIsIgnoredAndNewerEntryKept) {
  auto input = make();
  input->set(QStringLiteral("204"));
  placer->hold = true;
  QCoro::Task<void> first = input->call();
  QCoro::Task<void> second = input->call();
  runTask(std::move(second));
  EXPECT_TRUE(input->busy());
  input->set(QStringLiteral("2041"));  // typed while the dial runs
  placer->released = true;
  runTask(std::move(first));
  EXPECT_EQ(placer->dialled, QStringList{"204"});
  // The entry is cleared only while it still holds the dialled number; 2041 was typed later and
  // stays.
  EXPECT_EQ(input->text(), QStringLiteral("2041"));
  EXPECT_EQ(input->lastDialed(), QStringLiteral("204"));
}

TEST_F(DialEntry, CancelledDialHangsUpItsCall) {
  auto input = make();
  placer->calls = {QStringLiteral("existing")};
  input->set(QStringLiteral("204"));
  placer->hold = true;
  QCoro::Task<void> dialling = input->call();
  tarn::test::spin();
  ASSERT_TRUE(input->pending().has_value());
  // The running dial goes on, so the cancel has to be remembered until its call appears, which is
  // then hung up. The existing call is left alone.
  input->cancelPending();
  placer->released = true;
  runTask(std::move(dialling));
  EXPECT_EQ(placer->hungUp, QStringList{"call-2"});
  EXPECT_EQ(input->pending(), std::nullopt);
  EXPECT_EQ(input->text(), QStringLiteral("204"));
  EXPECT_EQ(input->lastDialed(), QString());
}
