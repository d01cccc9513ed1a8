#pragma once
// CallCamera: the shown call's camera (screen.video in QML): the camera and screen-share
// toggles, the camera check before the camera goes on, and the prompt shown when the far end
// turned its camera on. A refused camera is told through the screen's cameraDenied, a camera
// video is not offered for through its keyedToast.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/callscreen/camera_prompts.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::call::ui {

class CallScreenState;

// A toggle of the call's controls (the camera, the screen share).
struct CallToggleLook {
  Q_GADGET
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(int icon MEMBER icon)
  Q_PROPERTY(bool selected MEMBER selected)
  Q_PROPERTY(bool busy MEMBER busy)
  Q_PROPERTY(bool enabled MEMBER enabled)
  // Why it cannot be used ("" when it can, or is merely off): told as a tooltip and a toast.
  Q_PROPERTY(QString reason MEMBER reason)

 public:
  QString label;
  int icon = 0;
  bool selected = false;
  bool busy = false;
  bool enabled = false;
  QString reason;
  bool operator==(const CallToggleLook&) const = default;
};

class CallCamera : public QObject {
  Q_OBJECT
  Q_PROPERTY(tarn::call::ui::CallToggleLook camera READ camera NOTIFY changed)
  Q_PROPERTY(tarn::call::ui::CallToggleLook share READ share NOTIFY changed)
  // The far end turned its camera on ("" when no prompt is up for the shown call).
  Q_PROPERTY(QString cameraPrompt READ cameraPrompt NOTIFY changed)

 public:
  explicit CallCamera(CallScreenState& screen);

  CallToggleLook camera() const;
  CallToggleLook share() const;
  QString cameraPrompt() const;

  // The camera of the shown call, from its button or the video key: off when on; else on after
  // the camera check when video is offered for the call, or the reason told when it is not.
  Q_INVOKABLE void toggleVideo();
  // The refused camera's dialog: the system's page where it is allowed again.
  Q_INVOKABLE void openCameraSettings();
  Q_INVOKABLE void cameraPromptTurnOn();
  Q_INVOKABLE void cameraPromptNotNow();

  // The prompts as they are now (the prompt follows them).
  void setPrompts(const CameraPrompts& prompts) { prompts_ = prompts; }
  // Told when the camera check is refused while the screen shows.
  std::function<void()> refused();

  // The screen redrew.
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  const std::optional<CallInfo>& shown() const;
  CallScreenState& screen_;
  bool askingCamera_ = false;  // the camera check of a press is running
  CameraPrompts prompts_;
};

}  // namespace tarn::call::ui
