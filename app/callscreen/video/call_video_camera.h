#pragma once
// CallVideoCamera: the camera controls of one call's video views (state.camera in QML): the
// camera toggle and switch, and the prompt shown when the far end turned its camera on. A refused
// camera is told through the views' cameraDenied.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace tarn::call::video {

class CallVideoState;

class CallVideoCamera : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the call's video views")
  Q_PROPERTY(bool canSwitchCamera READ canSwitchCamera NOTIFY changed)
  Q_PROPERTY(bool cameraEnabled READ cameraEnabled NOTIFY changed)
  Q_PROPERTY(QString cameraLabel READ cameraLabel NOTIFY changed)
  // The far end's camera came on while ours is off: the prompt's message ("" when none waits).
  Q_PROPERTY(QString cameraPrompt READ cameraPrompt NOTIFY changed)

 public:
  explicit CallVideoCamera(CallVideoState& video);

  bool canSwitchCamera() const;
  bool cameraEnabled() const;
  QString cameraLabel() const;
  QString cameraPrompt() const;

  Q_INVOKABLE void switchCamera();
  Q_INVOKABLE void toggleCamera();
  Q_INVOKABLE void cameraPromptTurnOn();
  Q_INVOKABLE void cameraPromptNotNow();
  // The refusal dialog's settings button.
  Q_INVOKABLE void openCameraSettings();

  // The prompts or the call changed: the prompt's text is read again.
  void refresh();
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  // Tells the views of a camera refusal while they are there.
  std::function<void()> cameraRefused();

  CallVideoState& video_;
  QString prompt_;
};

}  // namespace tarn::call::video
