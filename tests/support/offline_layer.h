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
  QTemporaryDir dir;
  platform::FakeClock clock{QDateTime::currentDateTime()};
  core::NetStateController net{[this] { return core::probeServer(this->server.baseUrl()); }, clock};
  std::shared_ptr<core::OfflineServices> offline;
};

}  // namespace tarn::test
