/*
 * Prepares the list of park orbits from which a parked call can be picked up. open() asks for a
 * fresh reading of the occupied orbits and, the first time, subscribes to the dial plan and the
 * orbits; rebuild() then merges whatever both providers hold into choices_ and empty_. choose()
 * hands the orbit to the call features controller and does not wait for the result.
 */
#include "app/call/ui/unpark_sheet_state.h"

#include "app/call/features/call_features_controller.h"
#include "app/call/public/call_features_service.h"
#include "app/call/ui/call_screen_rules.h"
#include "app/platform/async/detach.h"
#include "app/platform/state/async_value.h"

#include <QtCore/QVariantMap>

namespace tarn::call::ui {

UnparkSheetState::UnparkSheetState(QObject* parent) : platform::ViewModel(parent) {}
UnparkSheetState::~UnparkSheetState() = default;

void UnparkSheetState::open() {
  container().invalidate(occupiedOrbitsProvider);
  // open() may run again for the same object; the flag keeps a second pair of watches from being
  // added.
  if (!watching_) {
    watching_ = true;
    watch(parkDialPlanProvider, [this](const platform::AsyncValue<call::ParkDialPlan>&) { rebuild(); });
    watch(occupiedOrbitsProvider, [this](const platform::AsyncValue<QSet<int>>&) { rebuild(); });
  }
  rebuild();
}

void UnparkSheetState::rebuild() {
  // While the plan loads or cannot be read the default plan applies.
  ParkDialPlan plan;
  const platform::AsyncValue<call::ParkDialPlan> given = container().read(parkDialPlanProvider);
  if (given.hasValue()) {
    const call::ParkDialPlan& p = given.value();
    plan = ParkDialPlan{p.prefix, p.park, p.unpark, p.orbits};
  }
  std::optional<QSet<int>> occupied;
  const platform::AsyncValue<QSet<int>> orbits = container().read(occupiedOrbitsProvider);
  // A value left over during a new read or after an error does not count, so occupied stays unset,
  // which means unknown and not "none in use".
  if (orbits.hasValue() && !orbits.hasError() && !orbits.isLoading()) occupied = orbits.value();
  QVariantList next;
  for (const OrbitChoice& c : orbitChoices(plan, false, occupied))
    next.append(QVariantMap{{QStringLiteral("key"), c.key},
                            {QStringLiteral("textKey"), c.textKey},
                            {QStringLiteral("code"), c.code},
                            {QStringLiteral("orbit"), c.orbit}});
  // Only a finished reading can prove that nothing is parked: with occupied unset, an empty list
  // leaves this false.
  const bool empty = occupied.has_value() && next.isEmpty();
  // Both providers trigger rebuild(), often with the same outcome; an unchanged list is not
  // announced again.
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
