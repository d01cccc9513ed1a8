/*
 * Defines the return counter's provider, which starts at 0 until something writes it.
 */
#include "app/core/offline/net_providers.h"

namespace tarn::core {

const platform::StateProvider<int> backOnlineProvider(QStringLiteral("backOnlineProvider"),
                                                      [](platform::Ref&) { return 0; });

}  // namespace tarn::core
