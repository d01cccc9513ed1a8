#pragma once
// The call screens' shared state: the focused call, the minimised flag, held times, the one
// call notice and the park result.

#include "app/call/media/call_info.h"
#include "app/callscreen/call_screen_rules.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace tarn::call::ui {

// The focused call (the one last switched to or answered) and the minimised flag.
extern const platform::StateProvider<std::optional<QString>> callFocusProvider;
extern const platform::StateProvider<bool> callScreenMinimisedProvider;

// When each held call was first seen held (kept by the call host while the app runs).
using HeldSince = QHash<QString, QDateTime>;
extern const platform::StateProvider<HeldSince> heldSinceProvider;
// The map after a change of the calls: one entry per held call, an existing time kept, a new
// one at `now`; the same map when its key set did not change.
HeldSince nextHeldSince(const HeldSince& current, const QList<CallInfo>& calls, const QDateTime& now);

// The notice the call screen shows (one at a time; a new one replaces the old).
struct CallNoticeState {
  std::optional<InCallNotice> notice;
  std::optional<QString> detail;
  std::optional<QString> code;
  std::optional<AddFailure> addFailure;
  bool operator==(const CallNoticeState&) const = default;
};
extern const platform::StateProvider<CallNoticeState> callNoticeProvider;
// The park result: none, or the dial code the call was parked on ("" when none was given).
extern const platform::StateProvider<std::optional<QString>> callParkResultProvider;

}  // namespace tarn::call::ui
