#pragma once
// PanelLoader: the load / reload / failed machinery that the contact centre's panels share.
// One load at a time: a tick that comes while a load runs is skipped, a reload asked for
// meanwhile (after a command, whose answer the running load may predate) runs once it ends.
// The failed flag is set only while the panel holds nothing, so a failed reload keeps what is
// shown. Nothing loads while the account is signed in for device provisioning only.
// The owner keeps its data and its Lifetime, and ends each load through finish():
//   QCoro::Task<void> load() {
//     const platform::AliveGuard alive = lifetime_.guard();
//     ... fetch into `got` ...
//     if (!alive || !loader_.finish(got.has_value())) co_return;
//     ... apply `got`, emit changed() ...
//   }
// Threading: event loop only.

#include "app/platform/async/clock.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace tarn::platform {
class ViewModel;
}

namespace tarn::contactcentre {

class PanelLoader {
 public:
  struct Hooks {
    std::function<QCoro::Task<void>()> load;  // one pass; must call finish() once alive again
    std::function<bool()> hasData;
    std::function<void()> changed;
    std::function<void()> beforeTick = {};  // e.g. elapsed times that advance on each tick
    std::function<bool()> polls = {};       // the timer's ticks load only while this holds
  };
  PanelLoader(platform::ViewModel& owner, QString area, Hooks hooks);
  PanelLoader(const PanelLoader&) = delete;
  PanelLoader& operator=(const PanelLoader&) = delete;

  // Once: follows the sign-in, loads, then ticks every `every` (clamped to minMs .. 1 h); none
  // gives no timer.
  void start(std::optional<std::chrono::milliseconds> every, qint64 minMs = 20);
  // The load-failed view's retry: the flag cleared, then a reload.
  void retry();
  void tick();
  // A load now, or once the running one ends.
  void reload();
  // A load now even while one runs, for a view whose newer load supersedes the older (the owner
  // drops a superseded answer without calling finish()).
  void restart();
  // The end of a load: true when it brought data (the failed flag is cleared); false keeps what
  // is held and marks the panel failed when it holds nothing.
  bool finish(bool ok);

  bool started() const { return started_; }
  bool provisionedOnly() const { return provisionedOnly_; }
  bool failed() const { return failed_; }
  bool loading() const { return loading_; }
  int loads() const { return loads_; }
  int ticks() const { return ticks_; }

 private:
  platform::ViewModel& owner_;
  QString area_;
  Hooks hooks_;
  platform::Timer timer_;  // on the app's timer service, so tests drive it with a fake clock
  bool started_ = false;
  bool provisionedOnly_ = false;
  bool failed_ = false;
  bool loading_ = false;
  bool again_ = false;
  int loads_ = 0;
  int ticks_ = 0;
};

}  // namespace tarn::contactcentre
