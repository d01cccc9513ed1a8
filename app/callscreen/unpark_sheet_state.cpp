/*
 * Builds the orbit buttons from the account's park plan and the set of occupied orbits, and starts
 * the pick-up of a chosen orbit. open invalidates the occupied orbits and sets up the watches;
 * open and both watches end in rebuild, which reads the current values afresh and emits only when
 * the list or the empty flag differs.
 */
#include "app/callscreen/unpark_sheet_state.h"

#include "app/call/features/call_features_controller.h"
#include "app/call/public/call_features_service.h"
#include "app/callscreen/bound_call_features.h"
#include "app/callscreen/call_screen_rules.h"
#include "app/platform/async/detach.h"

#include <QtCore/QVariantMap>

namespace tarn::call::ui {

UnparkSheetState::UnparkSheetState(QObject* parent) : platform::ViewModel(parent) {}
UnparkSheetState::~UnparkSheetState() = default;

void UnparkSheetState::open() {
  container().invalidate(occupiedOrbitsProvider);
  // The sheet can be opened many times on one object. Without the flag each open would add another
  // pair of watches, and one change would run rebuild several times.
  if (!watching_) {
    watching_ = true;
    watch(parkDialPlanProvider, [this](const platform::AsyncValue<call::ParkDialPlan>&) { rebuild(); });
    watch(occupiedOrbitsProvider, [this](const platform::AsyncValue<QSet<int>>&) { rebuild(); });
  }
  rebuild();
}

void UnparkSheetState::rebuild() {
  const ParkDialPlan plan = currentParkDialPlan(container());
  const std::optional<QSet<int>> occupied = currentOccupiedOrbits(container());
  QVariantList next;
  for (const OrbitChoice& c : orbitChoices(plan, false, occupied))
    next.append(QVariantMap{{QStringLiteral("key"), c.key},
                            {QStringLiteral("textKey"), c.textKey},
                            {QStringLiteral("code"), c.code},
                            {QStringLiteral("orbit"), c.orbit}});
  // An unset optional means the occupied orbits are not known. Then empty stays false even with no
  // choices, so the sheet does not claim that nothing is parked.
  const bool empty = occupied.has_value() && next.isEmpty();
  if (next == choices_ && empty == empty_) return;
  choices_ = next;
  empty_ = empty;
  emit changed();
}

void UnparkSheetState::choose(int orbit) {
  CallFeaturesController& controller = container().readNotifier(callFeaturesControllerProvider);
  platform::detach(controller.unparkOrbit(orbit), QStringLiteral("[call] pick up a parked call"));
}

}  // namespace tarn::call::ui
