#pragma once
// What the entry point tells every feature about the host it runs on. The defaults are a
// non-desktop host; the desktop entry point overrides them in its state container.

#include "app/platform/state/provider.h"

namespace tarn::shell {

// True on the desktop host, so that desktop-only holders start.
extern const platform::Provider<bool> isDesktopProvider;
// True when the system started the app at login: the command line holds "--autostart", or the
// host's login item reports that it launched the process (read at start).
extern const platform::StateProvider<bool> launchedAtLoginProvider;
// The revision of the run's texts (a language, the server's texts or the product's name came):
// the root chain's TrayHost layer sets it, and the tray builds its texts again on each change.
extern const platform::StateProvider<int> trayTextRevisionProvider;

}  // namespace tarn::shell
