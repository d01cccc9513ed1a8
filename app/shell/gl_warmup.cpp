#include "app/shell/gl_warmup.h"

#include <QtCore/QByteArray>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>

namespace tarn::shell {

namespace {

// Only where Qt Quick draws with OpenGL through the X11 platform, the set-up this was measured
// with; elsewhere the window loads its driver as usual.
bool warmupApplies() {
  if (QGuiApplication::platformName() != u"xcb") return false;
  const QByteArray backend = qgetenv("QT_QUICK_BACKEND") + qgetenv("QSG_RHI_BACKEND");
  return backend.isEmpty() || backend == "opengl";
}

}  // namespace

GlDriverWarmup::GlDriverWarmup() {
  if (!warmupApplies()) return;
  // Asking whether contexts may live on other threads makes the platform create and test a
  // context once, which loads the driver; the answer is kept for the window's render loop.
  thread_.reset(QThread::create([] { (void)QOpenGLContext::supportsThreadedOpenGL(); }));
  thread_->setObjectName(QStringLiteral("GlDriverWarmup"));
  thread_->start();
}

GlDriverWarmup::~GlDriverWarmup() { wait(); }

bool GlDriverWarmup::isDone() const { return !thread_ || thread_->isFinished(); }

void GlDriverWarmup::wait() {
  if (thread_) thread_->wait();
}

}  // namespace tarn::shell
