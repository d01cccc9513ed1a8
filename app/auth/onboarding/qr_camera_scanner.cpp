#include "app/auth/onboarding/qr_camera_scanner.h"

#include "app/auth/onboarding/qr_image.h"
#include "app/platform/camera/camera.h"
#include "app/platform/camera/camera_recorder.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>

namespace tarn::auth {

using platform::camera::CameraProblem;
using platform::camera::CameraRecorder;

bool qrScannerAvailable(platform::ProviderContainer& container) {
  std::shared_ptr<platform::camera::CameraBackend> backend = container.read(platform::camera::cameraBackendProvider);
  return backend && !backend->cameras().isEmpty();
}

QrCameraScanner::QrCameraScanner(QObject* parent) : ViewModel(parent) {}

QrCameraScanner::~QrCameraScanner() = default;

bool QrCameraScanner::available() {
  if (!available_) available_ = qrScannerAvailable(container());
  return *available_;
}

bool QrCameraScanner::running() const { return camera_ != nullptr; }

QObject* QrCameraScanner::preview() const { return camera_ ? camera_->preview() : nullptr; }

void QrCameraScanner::start() {
  if (camera_) return;
  problem_.clear();
  std::shared_ptr<platform::camera::CameraBackend> backend = container().read(platform::camera::cameraBackendProvider);
  const std::optional<platform::camera::CameraInfo> chosen =
      backend ? platform::camera::chooseNoteCamera(backend->cameras()) : std::nullopt;
  if (!chosen) {
    problem_ = QStringLiteral("unavailable");
    emit changed();
    emit failed(problem_);
    return;
  }
  frames_ = 0;
  last_.clear();
  handedOn_.clear();
  camera_ = std::make_unique<CameraRecorder>(backend);
  connect(camera_.get(), &CameraRecorder::frameChanged, this, &QrCameraScanner::onFrame);
  connect(camera_.get(), &CameraRecorder::failed, this, [this](CameraProblem p, const QString&) {
    camera_.release()->deleteLater();
    problem_ = p == CameraProblem::denied ? QStringLiteral("denied") : QStringLiteral("unavailable");
    emit changed();
    emit failed(problem_);
  });
  camera_->open(*chosen);
  emit changed();
}

void QrCameraScanner::stop() {
  if (!camera_) return;
  camera_->disconnect(this);
  camera_->close();
  camera_.reset();
  emit changed();
}

void QrCameraScanner::onFrame() {
  if (!camera_ || !camera_->preview()) return;
  if (frames_++ % 3 != 0) return;
  ++framesRead_;
  const QImage frame = camera_->preview()->frame();
  if (labels_ && !single_) {
    const QPointer<QrCameraScanner> alive(this);
    for (const QString& text : readCodesInImage(frame, CodeKinds::labels)) {
      if (handedOn_.contains(text)) continue;
      handedOn_.insert(text);
      emit detected(text);
      // The screen may stop the scan (a MAC taken) or go on hearing the first code.
      if (!alive || !camera_) return;
    }
    return;
  }
  const QrImageResult read = readQrImage(frame, labels_ ? CodeKinds::labels : CodeKinds::qr);
  if (!read.text || read.text->isEmpty()) return;
  const QString text = *read.text;
  if (!single_) {
    if (text == last_) return;
    last_ = text;
    emit detected(text);
    return;
  }
  // One code only: the camera goes before the screen hears of it.
  stop();
  emit detected(text);
}

}  // namespace tarn::auth
