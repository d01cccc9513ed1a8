#include "app/shell/gl_warmup.h"

#include <QtCore/QByteArray>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <unistd.h>

namespace tarn::shell {

namespace {

bool openable(const QByteArray& path) { return ::access(path.constData(), R_OK | W_OK) == 0; }

bool gpuDeviceAccessible() {
  const QDir dri(QStringLiteral("/dev/dri"));
  for (const QString& node : dri.entryList({QStringLiteral("renderD*")}, QDir::System))
    if (openable(dri.filePath(node).toLocal8Bit())) return true;
  return openable("/dev/nvidiactl");
}

bool mesaForcedSoftware() {
  const QByteArray always = qgetenv("LIBGL_ALWAYS_SOFTWARE");
  if (!always.isEmpty() && always != "0" && always.toLower() != "false") return true;
  const QByteArray gallium = qgetenv("GALLIUM_DRIVER").toLower();
  return gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr";
}

// Only where Qt Quick draws with OpenGL through the X11 platform, the set-up this was measured
// with; elsewhere the window loads its driver as usual.
bool warmupApplies(SceneGraphChoice choice) {
  if (choice == SceneGraphChoice::software || QGuiApplication::platformName() != u"xcb") return false;
  const QByteArray backend = qgetenv("QT_QUICK_BACKEND") + qgetenv("QSG_RHI_BACKEND");
  return backend.isEmpty() || backend == "opengl";
}

}  // namespace

GraphicsProbe probeGraphics() {
  GraphicsProbe probe;
  probe.rendererSetting = qEnvironmentVariable("TARN_RENDERER").trimmed().toLower();
  probe.qtBackendSet = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
  probe.mesaForcedSoftware = mesaForcedSoftware();
  probe.gpuDeviceAccessible = gpuDeviceAccessible();
  return probe;
}

SceneGraphChoice chooseSceneGraph(const GraphicsProbe& probe) {
  if (probe.rendererSetting == u"software") return SceneGraphChoice::software;
  if (probe.rendererSetting == u"gpu" || probe.qtBackendSet) return SceneGraphChoice::qtDefault;
  if (probe.mesaForcedSoftware || !probe.gpuDeviceAccessible) return SceneGraphChoice::software;
  return SceneGraphChoice::qtDefault;
}

SceneGraphChoice applySceneGraphChoice() {
  const SceneGraphChoice choice = chooseSceneGraph(probeGraphics());
  if (choice == SceneGraphChoice::software) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qInfo().noquote() << "[start] drawing with the software renderer (no usable GPU, or TARN_RENDERER=software)";
  }
  return choice;
}

void prepareSceneGraphEnvironment() {
  // The scene graph sizes its image atlas by the window (2048×1024 here), and a software
  // renderer holds all of it from the first icon on; the app's images are small.
  for (const char* var : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"})
    if (!qEnvironmentVariableIsSet(var)) qputenv(var, "512");
}

WarmupThread::WarmupThread(const QString& name, std::function<void()> work)
    : thread_(QThread::create(std::move(work))) {
  thread_->setObjectName(name);
  thread_->start();
}

WarmupThread::~WarmupThread() { wait(); }

bool WarmupThread::isDone() const { return !thread_ || thread_->isFinished(); }

void WarmupThread::wait() {
  if (thread_) thread_->wait();
}

WarmupThread warmUpGlDriver(SceneGraphChoice choice) {
  if (!warmupApplies(choice)) return {};
  // Asking whether contexts may live on other threads makes the platform create and test a
  // context once, which loads the driver; the answer is kept for the window's render loop.
  return WarmupThread(QStringLiteral("GlDriverWarmup"), [] { (void)QOpenGLContext::supportsThreadedOpenGL(); });
}

}  // namespace tarn::shell
