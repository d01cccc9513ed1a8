/*
 * Defines the state providers the call screens share, each with its starting value, and the rule
 * that carries held times from one list of calls to the next. That rule is a pure function: it
 * reads and writes no provider, so its caller must store the result.
 */
#include "app/callscreen/call_screen_providers.h"

namespace tarn::call::ui {

const platform::StateProvider<std::optional<QString>> callFocusProvider(QStringLiteral("callFocus"),
                                                                        [](platform::Ref&) {
                                                                          return std::optional<QString>();
                                                                        });
const platform::StateProvider<bool> callScreenMinimisedProvider(QStringLiteral("callScreenMinimised"),
                                                                [](platform::Ref&) { return false; });
const platform::StateProvider<CallNoticeState> callNoticeProvider(QStringLiteral("callNotice"),
                                                                  [](platform::Ref&) { return CallNoticeState(); });
// Starts unset rather than "", since an empty string already means parked without a code.
const platform::StateProvider<std::optional<QString>> callParkResultProvider(QStringLiteral("callParkResult"),
                                                                             [](platform::Ref&) {
                                                                               return std::optional<QString>();
                                                                             });

const platform::StateProvider<HeldSince> heldSinceProvider(QStringLiteral("heldSince"),
                                                           [](platform::Ref&) { return HeldSince(); });

HeldSince nextHeldSince(const HeldSince& current, const QList<CallInfo>& calls, const QDateTime& now) {
  HeldSince next;
  // With A held since 10:00, a change at 10:05 that finds A and B held gives A 10:00 and B 10:05.
  // A resumed call drops out, so holding it again starts a new time.
  for (const CallInfo& c : calls)
    if (c.state == CallState::held) next.insert(c.id, current.value(c.id, now));
  // Equal size alone is not enough: A resumed while B is held keeps the size at one. Keys are
  // unique, so equal size with each new key already present means the same key set.
  if (next.size() == current.size()) {
    bool same = true;
    for (auto it = next.cbegin(); it != next.cend(); ++it) same = same && current.contains(it.key());
    if (same) return current;
  }
  return next;
}

}  // namespace tarn::call::ui
