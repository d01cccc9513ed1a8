#pragma once
// TestCallWatcher: watches the phone states for the test's incoming call (the server's call
// back) and what became of it, then gives the verdict (testCallVerdict). A call counts only when
// it is incoming, was not there at start and the predicate accepts it; an answered one has its
// media statistics sampled every second until it ends, keeping the largest packet counts.
// The test itself runs only on the mobile hosts (push_readiness.h); the watcher takes the
// states it is handed, so it has no tie to a phone of its own.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/call/media/media_stats.h"
#include "app/notify/readiness/test_call.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::call {
struct PhoneState;
}

namespace tarn::notify {

inline constexpr platform::Millis kTestStatsPoll{1000};

class TestCallWatcher {
 public:
  struct Parts {
    std::function<bool(const call::CallInfo&)> accept;
    std::function<void()> arrived;  // the test call came
    // The statistics of a call; none or a failure are ignored.
    std::function<QCoro::Task<std::optional<call::MediaStats>>(QString callId)> stats;
    platform::TimerService* timers = nullptr;
    std::function<QDateTime()> now;
  };
  explicit TestCallWatcher(Parts parts);
  ~TestCallWatcher();
  TestCallWatcher(const TestCallWatcher&) = delete;
  TestCallWatcher& operator=(const TestCallWatcher&) = delete;

  // Notes the calls there now (and the last ended one): none of them is the test call.
  void start(const call::PhoneState& state);
  void onPhoneState(const call::PhoneState& state);
  // The last state handled once more (the predicate may accept now what it refused before).
  void recheck();
  // True when the test call came, at once or within the time-out.
  QCoro::Task<bool> waitIncoming(platform::Millis timeout);
  // worked when no call came within the time-out; else waits for its end (120 s at most).
  QCoro::Task<types::TestCallVerdict> verdict(platform::Millis timeout);
  void dispose();

  std::optional<QDateTime> arrivedAt() const { return arrivedAt_; }
  WatchedTestCall watched() const;

 private:
  void handle(const call::CallInfo& c, bool ended);
  void update(const call::CallInfo& c);
  void poll();
  QCoro::Task<void> sample(QString callId);

  Parts parts_;
  QSet<QString> atStart_;
  std::unique_ptr<call::PhoneState> last_;
  std::optional<QString> callId_;
  std::optional<QDateTime> arrivedAt_;
  bool answered_ = false;
  bool polling_ = false;
  std::optional<qint64> sent_, received_;
  platform::Promise<void> seen_, ended_;
  platform::Timer statsTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The feature-code test: dials the server's test code, which hangs up and calls back; the
// watcher judges the call back. Everything it touches is handed in, so it runs over any phone.
struct FeatureCodeTestParts {
  std::function<PushReadiness()> state;
  std::function<void(PushReadiness)> publish;
  std::function<QCoro::Task<QString>()> testCode;  // a failure gives "*22"
  std::function<QCoro::Task<void>(QString number)> dial;
  std::function<call::PhoneState()> phone;
  // Calls the handler with each new phone state until the returned release runs.
  std::function<std::function<void()>(std::function<void(const call::PhoneState&)>)> listen;
  std::function<QCoro::Task<std::optional<call::MediaStats>>(QString callId)> stats;
  std::function<QCoro::Task<void>()> refresh;  // the readiness, after a verdict
  platform::TimerService* timers = nullptr;
  std::function<QDateTime()> now;
};
inline constexpr platform::Millis kTestDialEndWait{kEchoCallEndSecs * 1000};
inline constexpr platform::Millis kTestCallBackWait{kEchoCallBackSecs * 1000};
// "*22" unless the dial codes give a prefix and a test-call code.
QString testCallCodeOf(const QString& prefix, const QString& testCall);
// The result by the way the outgoing call to the code ended; none after the server hung up.
std::optional<TestCallResult> featureCodeCallOutcome(std::optional<types::CallEndReason> reason, bool actionError);
QCoro::Task<void> runFeatureCodeTest(FeatureCodeTestParts parts);

}  // namespace tarn::notify
