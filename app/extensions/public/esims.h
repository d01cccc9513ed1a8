#pragma once
// What other features reach of the user's eSIMs: whether the user has any (the settings entry
// follows it) and the list's reload after an install notice.

#include "app/platform/state/provider.h"

namespace tarn::extensions {

inline constexpr char kMyEsimsRoute[] = "/settings/esims";
// A loaded list with at least one eSIM; false while loading, after a failure and when empty.
extern const platform::Provider<bool> hasEsimsProvider;
// Reads the list anew (an "esim_install" notice: the server's new install state).
void reloadMyEsims(platform::ProviderContainer& container);

}  // namespace tarn::extensions
