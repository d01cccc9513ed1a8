// The accessibility host against a channel hub of its own: what the host answers becomes the
// flags (and reaches `apply` once per change), a host without the channel or with an answer
// that is not a truth value leaves them false, only the reduce-transparency setting is read
// again when the app comes back, and a read that ends after the host is gone changes nothing.
#include "app/shell/accessibility_host.h"

#include "app/platform/async/promise.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using tarn::platform::ChannelHub;
using tarn::shell::AccessibilityHost;
using tarn::shell::AppLifecycle;
using tarn::test::runTask;

namespace {

// The tests put a ChannelHub handler on one side of an AccessibilityHost and an Applied recorder
// on the other, then compare what was asked with what was passed on. In the first two tests the
// handler answers from a Host record that also counts the reads; in the last one it holds its
// answer back in a promise. Reads are coroutines, so flags and recorded calls are checked after
// spin or runTask has let them finish.
const QString kChannel = QString::fromLatin1(tarn::shell::kAccessibilityChannelName);

// Shared by a test and its handler, which looks at the fields on each call: a value changed in
// mid-test is what the next read gets.
struct Host {
  QVariant reduceTransparency = false;
  QVariant nativeGlass = false;
  int reduceReads = 0;
  int glassReads = 0;
  bool failReads = false;
};

// The handler holds its own shared_ptr, so the record stays valid for as long as the hub keeps the
// handler.
void answerFrom(ChannelHub& hub, std::shared_ptr<Host> host) {
  hub.setMethodHandler(kChannel, [host](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    // Checked before the counters, so a failed read is not counted.
    if (host->failReads) throw tarn::platform::ChannelError(QStringLiteral("failed"), QStringLiteral("no answer"));
    if (method == u"reduceTransparency") {
      ++host->reduceReads;
      co_return host->reduceTransparency;
    }
    if (method == u"nativeGlass") {
      ++host->glassReads;
      co_return host->nativeGlass;
    }
    throw tarn::platform::ChannelNotImplemented(kChannel, method);
  });
}

// The sink captures this object's address: an Applied has to stay in place and outlive the
// AccessibilityHost that calls it.
struct Applied {
  QList<QPair<bool, bool>> calls;
  AccessibilityHost::Apply sink() {
    return [this](bool r, bool g) { calls.append({r, g}); };
  }
};

}  // namespace

TEST(AccessibilityHost, TheHostsAnswersBecomeTheFlags) {
  struct Case {
    const char* name;
    bool channel;
    QVariant reduce, glass;
    bool failReads;
    bool wantReduce, wantGlass;
  };
  // Converting with toBool would turn both "yes" and 1 into true, so the "not truth values" row
  // holds only if the type itself is checked. The failing row offers true twice, so its false
  // flags come from the failure and not from the values.
  const Case cases[] = {
      {"no channel", false, {}, {}, false, false, false},
      {"both on", true, true, true, false, true, true},
      {"reduce only", true, true, false, false, true, false},
      {"not truth values", true, QStringLiteral("yes"), 1, false, false, false},
      {"failing reads", true, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelHub hub;
    auto host = std::make_shared<Host>();
    host->reduceTransparency = c.reduce;
    host->nativeGlass = c.glass;
    host->failReads = c.failReads;
    if (c.channel) answerFrom(hub, host);
    Applied applied;
    AccessibilityHost a11y(applied.sink(), hub);
    a11y.start();
    tarn::test::spin();
    EXPECT_EQ(a11y.reduceTransparency(), c.wantReduce);
    EXPECT_EQ(a11y.nativeGlass(), c.wantGlass);
    // Both flags start false and each one that turns true is one call: "both on" gives 1 + 1 = 2
    // calls, "reduce only" gives 1, the other rows 0. The last call has to carry the final pair,
    // whichever read ended first.
    const int changes = int(c.wantReduce) + int(c.wantGlass);
    ASSERT_EQ(applied.calls.size(), changes);
    if (changes) {
      EXPECT_EQ(applied.calls.last(), qMakePair(c.wantReduce, c.wantGlass));
    }
  }
}

TEST(AccessibilityHost, OnlyTheTransparencySettingIsReadAgainOnReturn) {
  ChannelHub hub;
  auto host = std::make_shared<Host>();
  answerFrom(hub, host);
  Applied applied;
  AccessibilityHost a11y(applied.sink(), hub);
  a11y.start();
  a11y.start();  // once only
  tarn::test::spin();
  EXPECT_EQ(host->reduceReads, 1);
  EXPECT_EQ(host->glassReads, 1);
  EXPECT_TRUE(applied.calls.isEmpty());  // nothing changed from the defaults

  // Both values change, so a nativeGlass that is still false at the end shows it was not read
  // again.
  host->reduceTransparency = true;
  host->nativeGlass = true;
  for (const AppLifecycle away : {AppLifecycle::hidden, AppLifecycle::inactive, AppLifecycle::paused})
    a11y.onLifecycle(away);
  tarn::test::spin();
  EXPECT_EQ(host->reduceReads, 1);
  a11y.onLifecycle(AppLifecycle::resumed);
  tarn::test::spin();
  EXPECT_EQ(host->reduceReads, 2);
  EXPECT_EQ(host->glassReads, 1);
  EXPECT_TRUE(a11y.reduceTransparency());
  EXPECT_FALSE(a11y.nativeGlass());
  ASSERT_EQ(applied.calls.size(), 1);
  EXPECT_EQ(applied.calls.first(), qMakePair(true, false));

  // The same answer again: no change is passed on.
  a11y.onLifecycle(AppLifecycle::resumed);
  tarn::test::spin();
  // The count going from 2 to 3 proves that the read took place, so the missing call is due to the
  // equal value.
  EXPECT_EQ(host->reduceReads, 3);
  EXPECT_EQ(applied.calls.size(), 1);
}

TEST(AccessibilityHost, AnAnswerAfterTheHostWentChangesNothing) {
  ChannelHub hub;
  tarn::platform::Promise<QVariant> answer;
  hub.setMethodHandler(kChannel, [answer](const QString&, const QVariant&) mutable -> QCoro::Task<QVariant> {
    // The local copy lives in the coroutine's own frame across the wait, and shares its result
    // with the promise the test resolves.
    tarn::platform::Promise<QVariant> waiting = answer;
    co_return co_await waiting;
  });
  Applied applied;
  auto a11y = std::make_unique<AccessibilityHost>(applied.sink(), hub);
  // The order is the point here: the read starts, its object is destroyed, and then the answer
  // arrives. Holding the task lets the test run the read to its end before it looks at the calls.
  QCoro::Task<void> reading = a11y->refreshReduceTransparency();
  a11y.reset();
  answer.resolve(QVariant(true));
  runTask(std::move(reading));
  EXPECT_TRUE(applied.calls.isEmpty());
}
