#pragma once
// A fixture's account with the offline layer in front of its REST calls, for tests of what a
// screen keeps showing from the cache while the stand-in server is away. `Base` has the
// account's `services` and the stand-in `server`.
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>

namespace tarn::test {

template <class Base>
class WithOfflineLayer : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    offline = std::make_shared<core::OfflineServices>(this->services, net, dir.path(), clock);
    this->services.setOfflineLayer(offline);
    this->services.bumpAccountEpoch();
    runTask(offline->outbox()->loaded());
  }
  // The layer's writes go on in the background: they end before the folder and clock go.
  void TearDown() override {
    settleWorkers();
    Base::TearDown();
  }
  // The stand-in answers again, and `what` comes to hold. Two reads that failed meanwhile make
  // the controller reconnecting, when reads are answered from the cache until a probe succeeds:
  // the fake clock walks its back-off while waiting, as the real one would.
  ::testing::AssertionResult serverBack(const char* what, const std::function<bool()>& done) {
    this->server.setAvailable(true);
    return waitFor(what, [&] {
      clock.advance(std::chrono::seconds(30));
      return done();
    });
  }
  QTemporaryDir dir;
  platform::FakeClock clock{QDateTime::currentDateTime()};
  core::NetStateController net{[this] { return core::probeServer(this->server.baseUrl()); }, clock};
  std::shared_ptr<core::OfflineServices> offline;
};

}  // namespace tarn::test
