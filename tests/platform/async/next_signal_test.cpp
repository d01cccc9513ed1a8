#include "app/platform/async/next_signal.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <tuple>
#include <variant>

using tarn::platform::nextSignal;
using tarn::test::spin;

namespace {

class Asker : public QObject {
  Q_OBJECT
 signals:
  void answered(bool yes, const QString& note);
  void ready();
};

// What a waiting coroutine saw: whether it ended, and the arguments of the signal it waited for.
struct Seen {
  bool ended = false;
  std::optional<std::tuple<bool, QString>> answer;
};

// Holds a destructor probe in its frame: the probe dies only when the frame ends.
QCoro::Task<void> waitForAnswer(Asker* asker, std::shared_ptr<Seen> seen, std::shared_ptr<int> probe) {
  seen->answer = co_await nextSignal(asker, &Asker::answered);
  seen->ended = true;
}

}  // namespace

TEST(NextSignal, ResumesOnTheNextTurnWithTheArguments) {
  Asker asker;
  auto seen = std::make_shared<Seen>();
  QCoro::Task<void> waiting = waitForAnswer(&asker, seen, nullptr);
  emit asker.answered(true, QStringLiteral("please"));
  emit asker.answered(false, QStringLiteral("later"));
  EXPECT_FALSE(seen->ended) << "resumed inside the emitter's call";
  spin();
  ASSERT_TRUE(seen->ended);
  ASSERT_TRUE(seen->answer);
  EXPECT_EQ(*seen->answer, std::make_tuple(true, QStringLiteral("please")));
}

// The object's end resumes the waiter, so its frame (and everything it holds) is freed; the
// signal's value is kept when the object goes between the emission and the resumption.
TEST(NextSignal, TheObjectsEndResumesTheWaiterAndFreesItsFrame) {
  struct Case {
    const char* name;
    bool emitFirst;
    bool answered;
  };
  for (const Case& c :
       {Case{"destroyed unanswered", false, false}, Case{"destroyed before the resumption", true, true}}) {
    SCOPED_TRACE(c.name);
    auto asker = std::make_unique<Asker>();
    auto seen = std::make_shared<Seen>();
    auto probe = std::make_shared<int>(0);
    const std::weak_ptr<int> held = probe;
    {
      // Dropped at once, as a detached task is: its frame goes when the coroutine ends.
      QCoro::Task<void> waiting = waitForAnswer(asker.get(), seen, std::move(probe));
    }
    if (c.emitFirst) emit asker->answered(true, QStringLiteral("yes"));
    EXPECT_FALSE(seen->ended);
    asker.reset();
    EXPECT_TRUE(seen->ended);
    EXPECT_EQ(seen->answer.has_value(), c.answered);
    EXPECT_TRUE(held.expired()) << "the waiting frame was not freed";
  }
}

TEST(NextSignal, AnObjectAlreadyGoneGivesNothingAtOnce) {
  auto seen = std::make_shared<Seen>();
  QCoro::Task<void> waiting = waitForAnswer(nullptr, seen, nullptr);
  EXPECT_TRUE(seen->ended);
  EXPECT_FALSE(seen->answer);
}

TEST(NextSignal, ASignalWithoutArgumentsGivesAnEmptyValue) {
  Asker asker;
  std::optional<std::monostate> got;
  bool ended = false;
  auto waiter = [](Asker* a, std::optional<std::monostate>* out, bool* done) -> QCoro::Task<void> {
    *out = co_await nextSignal(a, &Asker::ready);
    *done = true;
  };
  QCoro::Task<void> waiting = waiter(&asker, &got, &ended);
  emit asker.ready();
  spin();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(got);
}

#include "next_signal_test.moc"
