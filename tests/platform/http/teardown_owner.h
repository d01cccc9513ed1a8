#pragma once
// An owner that starts work in coroutines of its own and ends whatever is still under way in its
// teardown, as the app's owners do: everything on the thread, or only its own clients' requests.
// What a coroutine notes says whether its owner was still whole then.

#include "app/platform/async/detach.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/requests_in_flight.h"

#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::test {

class TeardownOwner {
 public:
  using Work = std::function<QCoro::Task<QString>()>;
  // `own`: end only this client's requests; none: everything under way on the thread.
  explicit TeardownOwner(QStringList& log, const platform::HttpClient* own = nullptr) : log_(log), own_(own) {}
  ~TeardownOwner() {
    if (own_)
      platform::endRequestsInFlight({own_});
    else
      platform::endRequestsInFlight();
    whole_ = false;
  }
  TeardownOwner(const TeardownOwner&) = delete;
  TeardownOwner& operator=(const TeardownOwner&) = delete;
  void start(Work work) { platform::detach(run(std::move(work)), QStringLiteral("[test] teardown owner")); }

 private:
  // Notes the frame's end through the log itself, which outlives the owner.
  struct Unwound {
    QStringList& log;
    ~Unwound() { log.append(QStringLiteral("unwound")); }
  };
  QCoro::Task<void> run(Work work) {
    const Unwound unwound{log_};
    QString outcome;
    try {
      outcome = co_await work();
    } catch (const platform::HttpException& e) {
      outcome = toString(e.kind);
    }
    log_.append(whole_ ? outcome : outcome + QStringLiteral(" after the owner went"));
  }
  QStringList& log_;
  const platform::HttpClient* own_;
  bool whole_ = true;
};

}  // namespace tarn::test
