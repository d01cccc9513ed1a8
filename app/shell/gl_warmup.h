#pragma once
// Chooses how Qt Quick draws before the first window exists, and loads the system's OpenGL
// driver on a thread of its own while the app builds its services, so that the window's first
// frame does not wait for it on the UI thread. `WarmupThread` is the form every such piece of
// start-up work takes.

#include <QtCore/QString>

#include <functional>
#include <memory>

class QThread;

namespace tarn::shell {

enum class SceneGraphChoice { qtDefault, software };

// What the machine offers, read without creating a graphics context.
struct GraphicsProbe {
  QString rendererSetting;           // TARN_RENDERER: "software", "gpu" or empty
  bool qtBackendSet = false;         // QT_QUICK_BACKEND or QSG_RHI_BACKEND given
  bool mesaForcedSoftware = false;   // LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming a rasteriser
  bool gpuDeviceAccessible = false;  // a DRM render node or the NVIDIA control device we may open
};

GraphicsProbe probeGraphics();
// Without a usable GPU an OpenGL driver would draw on the CPU (llvmpipe) anyway, at the cost of
// its shader compiles and heap; Qt Quick's own software renderer then draws the same screens.
SceneGraphChoice chooseSceneGraph(const GraphicsProbe& probe);
// Applies the choice for this process; call before the first Qt Quick window is created.
SceneGraphChoice applySceneGraphChoice();
// Sets the scene graph's environment settings the process has not been given. Call first in
// main, before any thread: the C library's getenv, which other threads' libraries call as they
// load, is not safe against a change of the environment.
void prepareSceneGraphEnvironment();

// One piece of start-up work on a thread of its own, waited for before what needs it.
class WarmupThread {
 public:
  WarmupThread() = default;  // nothing to do
  WarmupThread(const QString& name, std::function<void()> work);
  WarmupThread(WarmupThread&&) = default;
  ~WarmupThread();

  bool isDone() const;
  // Returns once the work is done (at once when there was none).
  void wait();

 private:
  std::unique_ptr<QThread> thread_;
};

// Loads the OpenGL driver where the window will draw with OpenGL on X11; nothing otherwise. Wait
// for it before the first window is created: the platform's OpenGL set-up is not shared between
// threads.
WarmupThread warmUpGlDriver(SceneGraphChoice choice);

}  // namespace tarn::shell
