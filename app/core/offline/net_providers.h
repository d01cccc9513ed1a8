#pragma once
// backOnlineProvider: how often the account's server came back to online in this run (0 until the
// first return). The shell writes it from its NetStateController; screens that keep a list read
// again when it moves, if their copy has gone stale meanwhile.

#include "app/platform/state/provider.h"

namespace tarn::core {

extern const platform::StateProvider<int> backOnlineProvider;

}  // namespace tarn::core
