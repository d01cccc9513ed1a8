#pragma once
// How many desk phones on this computer's subnet wait to be provisioned: the settings hub's
// desk-phones row says so. The larger of what the LAN phones page counted when it last closed
// (found, not known to the server) and the server's discovered phones on the same /24; 0
// without "devices:write", off a wired or Wi-Fi network, without a private address, or on any
// failure. Threading: event loop only.

#include "app/platform/state/provider.h"
#include "app/settings/deskphones/lan_tools.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

namespace tarn::settings {

// Phones found and not yet known to the server, by subnet prefix (kept when the page ends).
using LanPhoneCounts = QHash<QString, int>;
extern const platform::StateProvider<LanPhoneCounts> lanPhoneCountsProvider;
// The discovery's tools; tests put a private LAN's tools here.
extern const platform::Provider<std::shared_ptr<LanTools>> lanToolsProvider;

extern const platform::FutureProvider<int> newDeskPhonesCountProvider;

}  // namespace tarn::settings
