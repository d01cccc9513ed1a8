#pragma once
// The computer's cameras. A CameraBackend lists them and makes a GStreamer source for one; the
// app's backend is the device monitor's "Video/Source" devices (v4l2src, PipeWire), and a
// described backend stands in where there is no camera to use (tests, demos): a pipeline
// fragment such as "videotestsrc is-live=true" or a still picture frozen into a live stream.
// The environment's TARN_CAMERA chooses for a run: "none", "test" (a moving test picture and a
// test tone), or an image file shown as the camera's picture; unset, the device monitor.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

typedef struct _GstElement GstElement;

namespace tarn::platform::camera {

struct CameraInfo {
  QString id;
  QString label;
  bool facesUser = false;
  bool operator==(const CameraInfo&) const = default;
};

class CameraBackend {
 public:
  virtual ~CameraBackend();
  virtual QList<CameraInfo> cameras() = 0;
  // A new, floating source element for the camera; nullptr when it cannot be made.
  virtual GstElement* makeSource(const CameraInfo& camera) = 0;
  // The microphone recorded with the camera, as a pipeline fragment ("pulsesrc").
  virtual QString microphone() const = 0;
};

// The device monitor's video sources; the microphone is the sound server's default source.
std::shared_ptr<CameraBackend> deviceCameras();
// One camera, `label`, whose picture is the fragment `video` and whose sound is `audio`.
std::shared_ptr<CameraBackend> describedCamera(const QString& label, const QString& video, const QString& audio);
// A still picture (a PNG, or JPEG by its .jpg/.jpeg name) as a live camera, with silence for
// its sound.
std::shared_ptr<CameraBackend> stillPictureCamera(const QString& imagePath);
// A computer without cameras.
std::shared_ptr<CameraBackend> noCameras();

// The camera of a video note or a scan: the first that faces the user, else the first.
std::optional<CameraInfo> chooseNoteCamera(const QList<CameraInfo>& cameras);

extern const Provider<std::shared_ptr<CameraBackend>> cameraBackendProvider;

}  // namespace tarn::platform::camera
