/*
 * Runs a panel's load hook through one gate. tick() and restart() set the loading flag and detach
 * the hook; finish() clears the flag, starts a queued reload and settles the failed flag. The
 * owner's hook must therefore reach finish(), or no later tick loads.
 */
#include "app/contactcentre/shared/panel_loader.h"

#include "app/core/accounts/auth_state_provider.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/state/view_model.h"

#include <algorithm>

namespace tarn::contactcentre {

PanelLoader::PanelLoader(platform::ViewModel& owner, QString area, Hooks hooks)
    : owner_(owner), area_(std::move(area)), hooks_(std::move(hooks)) {}

void PanelLoader::start(std::optional<std::chrono::milliseconds> every, qint64 minMs) {
  if (started_) return;
  started_ = true;
  owner_.watch(auth::authStateProvider, [this](const auth::AuthState& a) {
    const bool only = auth::isProvisionedOnly(a);
    if (only == provisionedOnly_) return;
    provisionedOnly_ = only;
    if (hooks_.changed) hooks_.changed();
  });
  tick();
  if (every) {
    // Clamped in milliseconds: with minMs at 20, an interval of 5 becomes 20 and one of 7,200,000
    // becomes 3,600,000.
    const platform::Millis interval(std::clamp<qint64>(every->count(), minMs, 3'600'000));
    timer_ = owner_.container().read(core::timersProvider)->periodic(interval, [this] {
      if (!hooks_.polls || hooks_.polls()) tick();
    });
  }
}

void PanelLoader::retry() {
  failed_ = false;
  if (hooks_.changed) hooks_.changed();
  reload();
}

void PanelLoader::reload() {
  if (loading_)
    again_ = true;
  else
    tick();
}

void PanelLoader::restart() {
  if (provisionedOnly_) return;
  again_ = false;
  loading_ = true;
  ++loads_;
  platform::detach(hooks_.load(), area_);
}

void PanelLoader::tick() {
  // The count and beforeTick come ahead of the early return, so elapsed times advance during a
  // running load too.
  ++ticks_;
  if (hooks_.beforeTick) hooks_.beforeTick();
  if (loading_ || provisionedOnly_) return;
  loading_ = true;
  ++loads_;
  platform::detach(hooks_.load(), area_);
}

bool PanelLoader::finish(bool ok) {
  loading_ = false;
  // loading_ is already false here; otherwise tick() would skip the queued load.
  if (again_) {
    again_ = false;
    tick();
  }
  if (ok) {
    failed_ = false;
    return true;
  }
  if (!failed_ && !(hooks_.hasData && hooks_.hasData())) {
    failed_ = true;
    if (hooks_.changed) hooks_.changed();
  }
  return false;
}

}  // namespace tarn::contactcentre
