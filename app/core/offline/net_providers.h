#pragma once
// backOnlineProvider: how often the account's server came back to online in this run (0 until the
// first return). The shell writes it from its NetStateController; screens that keep a list read
// again when it moves, if their copy has gone stale meanwhile.

#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::core {

extern const platform::StateProvider<int> backOnlineProvider;

// Asks whether the computer has a network: any connection kind the operating system reports;
// nothing reported yet, or a failure, counts as a network. Defined with ConnectionKinds
// (net_state.cpp), declared here so holders need not include the offline layer.
using ConnectivityCheck = std::function<QCoro::Task<bool>()>;
extern const platform::Provider<ConnectivityCheck> connectivityCheckProvider;

}  // namespace tarn::core
