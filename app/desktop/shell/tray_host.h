#pragma once
// TrayHostState: the root chain's TrayHost layer. While shown it hands the tray each new revision
// of the run's texts (trayTextRevisionProvider), so that the tray's status line, tool tip and
// entries follow a new language as the window does. Threading: event loop only.

#include "app/platform/screens/screen_state.h"

namespace tarn::desktop {

class TrayHostState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool following READ following NOTIFY followingChanged)
 public:
  explicit TrayHostState(QObject* parent = nullptr);
  ~TrayHostState() override;
  // On once the layer handed the tray its first revision.
  bool following() const { return kept(QStringLiteral("following")).toBool(); }
  // The texts' revision as the shell has it now; the tray follows each change.
  Q_INVOKABLE void followTexts(int revision);

 signals:
  void followingChanged();
};

}  // namespace tarn::desktop
