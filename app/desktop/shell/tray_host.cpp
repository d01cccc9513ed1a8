/*
 * Hands the texts' revision to trayTextRevisionProvider while the layer is shown, and turns its
 * following flag on after the first one.
 */
#include "app/desktop/shell/tray_host.h"

#include "app/platform/screens/screen_states.h"
#include "app/registry/host_providers.h"

namespace tarn::desktop {

TrayHostState::TrayHostState(QObject* parent) : ScreenState(QStringLiteral("TrayHost"), parent) {}

TrayHostState::~TrayHostState() { end(); }

void TrayHostState::followTexts(int revision) {
  if (!isShown()) return;
  container().readNotifier(shell::trayTextRevisionProvider).setStateIfChanged(revision);
  // Later revisions stop here, so followingChanged isn't emitted for them.
  if (following()) return;
  setKept(QStringLiteral("following"), true);
  emit followingChanged();
}

}  // namespace tarn::desktop

TARN_SCREEN_STATE(TrayHost) { return new tarn::desktop::TrayHostState(); }
