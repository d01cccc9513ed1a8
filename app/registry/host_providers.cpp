/*
 * Defines the host providers with fixed defaults, so a container without overrides reads false,
 * false and 0.
 */
#include "app/registry/host_providers.h"

namespace tarn::shell {

const platform::Provider<bool> isDesktopProvider(QStringLiteral("isDesktopProvider"),
                                                 [](platform::Ref&) { return false; });

// A StateProvider, unlike the plain Provider above, can be given a new value later through its
// notifier.
const platform::StateProvider<bool> launchedAtLoginProvider(QStringLiteral("launchedAtLoginProvider"),
                                                            [](platform::Ref&) { return false; });

const platform::StateProvider<int> trayTextRevisionProvider(QStringLiteral("trayTextRevisionProvider"),
                                                            [](platform::Ref&) { return 0; });

}  // namespace tarn::shell
