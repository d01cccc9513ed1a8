#include "app/auth/onboarding/qr_scan_state.h"

#include "app/auth/links/onboarding_links.h"
#include "app/auth/onboarding/onboarding_run.h"
#include "app/auth/onboarding/qr_camera_scanner.h"
#include "app/auth/onboarding/qr_image.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/portal/camera_access.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

namespace tarn::auth {

namespace {

QString problemKeyOf(QrImageProblem problem) {
  switch (problem) {
    case QrImageProblem::unreadable:
      return QStringLiteral("app.onboarding.scan.unreadable");
    case QrImageProblem::noCode:
      return QStringLiteral("app.onboarding.scan.no_code");
  }
  return QStringLiteral("app.onboarding.scan.unreadable");
}

}  // namespace

QrScanState::QrScanState(QObject* parent) : platform::ViewModel(parent) {}

void QrScanState::start() {
  if (started_) return;
  platform::ProviderContainer* found = containerFor(this);
  if (!found) found = defaultContainer();
  if (!found) return;
  started_ = true;
  setContainer(found);
  emit changed();
  if (qrScannerAvailable(container())) askForCamera(true);
}

QString QrScanState::problemKey() const {
  if (!problemKey_.isEmpty()) return problemKey_;
  switch (camera_) {
    case Camera::ask:
      return QStringLiteral("app.onboarding.scan.camera_ask");
    case Camera::denied:
      return QStringLiteral("app.onboarding.scan.camera_denied");
    case Camera::unavailable:
      return QStringLiteral("app.onboarding.scan.camera_unavailable");
    case Camera::none:
    case Camera::checking:
    case Camera::scanning:
      break;
  }
  return {};
}

QString QrScanState::problemAction() const {
  if (!problemKey_.isEmpty()) return {};
  if (camera_ == Camera::ask) return QStringLiteral("allow-camera");
  if (camera_ == Camera::denied) return QStringLiteral("open-settings");
  return {};
}

void QrScanState::setCamera(Camera camera) {
  if (camera == camera_) return;
  camera_ = camera;
  emit changed();
}

// `prompt`: ask through the system's prompt; else only read what the system keeps.
void QrScanState::askForCamera(bool prompt) {
  // Asked again, the problem view stays as it is (its button keeps the focus) until the answer.
  if (camera_ != Camera::ask) setCamera(Camera::checking);
  QPointer<QrScanState> self(this);
  std::shared_ptr<platform::portal::CameraPermissionService> service =
      container().read(platform::portal::cameraPermissionServiceProvider);
  platform::detach(
      [](QPointer<QrScanState> self, std::shared_ptr<platform::portal::CameraPermissionService> service,
         bool prompt) -> QCoro::Task<void> {
        using platform::portal::CameraAccess;
        QCoro::Task<CameraAccess> asking =
            platform::valueOr([&] { return prompt ? service->request() : service->status(); }, CameraAccess::noCamera,
                              "onboarding", "the camera's permission could not be read");
        const CameraAccess access = co_await std::move(asking);
        if (!self) co_return;
        switch (access) {
          case CameraAccess::granted:
            // Read without a prompt after the camera refused to start: it stays refused.
            self->setCamera(prompt ? Camera::scanning : Camera::ask);
            break;
          case CameraAccess::refused:
            self->setCamera(Camera::ask);
            break;
          case CameraAccess::refusedForGood:
            self->setCamera(Camera::denied);
            break;
          case CameraAccess::noCamera:
            self->setCamera(Camera::unavailable);
            break;
        }
      }(self, std::move(service), prompt),
      QStringLiteral("[onboarding] camera permission"));
}

void QrScanState::cameraDetected(const QString& text) {
  if (!started_ || busy_ || !cameraActive()) return;
  // A code still held up after its exchange failed is not sent again (the camera comes back
  // once the exchange ends and sees it again): another code, or a new visit, is needed.
  if (text == cameraCode_) return;
  cameraCode_ = text;
  take(QrImageResult{text, std::nullopt});
}

void QrScanState::cameraFailed(const QString& problem) {
  if (!started_ || camera_ != Camera::scanning) return;
  // The system refused the camera itself: what it keeps says whether it may be asked again.
  if (problem == u"denied")
    askForCamera(false);
  else
    setCamera(Camera::unavailable);
}

void QrScanState::allowCamera() {
  if (!started_ || camera_ != Camera::ask) return;
  askForCamera(true);
}

void QrScanState::openSettings() {
  if (!started_ || camera_ != Camera::denied) return;
  std::shared_ptr<platform::portal::CameraPermissionService> service =
      container().read(platform::portal::cameraPermissionServiceProvider);
  // What the settings answer is not looked at: the page stays as it is.
  platform::detach(
      [](std::shared_ptr<platform::portal::CameraPermissionService> service) -> QCoro::Task<void> {
        QCoro::Task<bool> opening = service->openAppSettings();
        co_await std::move(opening);
      }(std::move(service)),
      QStringLiteral("[onboarding] opening the camera settings"));
}

void QrScanState::firstFrame() {
  if (!started_ || busy_) return;
  forgetEarlierOnboarding(container());
}

void QrScanState::setPath(const QString& text) {
  if (text == path_) return;
  path_ = text;
  emit changed();
}

void QrScanState::scanFile() {
  if (!canScan()) return;
  const QString typed = path_.trimmed();
  const QUrl url(typed);
  const QString file = url.isLocalFile() ? url.toLocalFile() : typed;
  take(readQrImageFile(file));
}

void QrScanState::scanDropped(const QUrl& url) {
  if (!started_ || busy_) return;
  path_ = url.isLocalFile() ? url.toLocalFile() : url.toString();
  emit changed();
  if (!url.isLocalFile()) {
    problemKey_ = QStringLiteral("app.onboarding.scan.unreadable");
    ++scans_;
    emit changed();
    return;
  }
  take(readQrImageFile(path_));
}

void QrScanState::take(const QrImageResult& result) {
  ++scans_;
  if (!result.text) {
    problemKey_ = problemKeyOf(result.problem.value_or(QrImageProblem::noCode));
    emit changed();
    return;
  }
  const QUrl link(result.text->trimmed(), QUrl::StrictMode);
  if (!link.isValid() || !admin::isOnboardingOrSignInLink(link)) {
    problemKey_ = QStringLiteral("app.onboarding.error.not_onboarding");
    emit changed();
    return;
  }
  startOnboarding(
      this, container(), link, busy_, problemKey_, [this] { emit changed(); }, QStringLiteral("[onboarding] scan"));
}

}  // namespace tarn::auth
