#pragma once
// The camera QR scanner every scanning screen shares: the computer's camera (the one a video
// note would use) shown live, its frames read with the QR reader, and the first code with text
// handed on once; the camera is released at that moment, at stop(), and when the scanner goes.
// With `single` off it keeps reading, and hands on each code that differs from the one before
// (a label whose code holds no MAC does not end the scan); with `labels` on it also reads the
// barcodes of device labels and hands on every code of a frame it has not handed on yet, since a
// label holds several (a serial number before the MAC). A camera that cannot start reports
// "denied" (the system refused it) or "unavailable".
// `available` is false on a computer without a camera: screens then hide the offer.
// Threading: event loop only; each frame is read on the event loop (every third one).

#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>

namespace tarn::platform {
class ProviderContainer;
}
namespace tarn::platform::camera {
class CameraRecorder;
}

namespace tarn::auth {

// Whether a camera scanner can be used on this computer.
bool qrScannerAvailable(platform::ProviderContainer& container);

class QrCameraScanner : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(bool single MEMBER single_ NOTIFY changed)
  Q_PROPERTY(bool labels MEMBER labels_ NOTIFY changed)
  Q_PROPERTY(QObject* preview READ preview NOTIFY changed)
  // "", "denied" or "unavailable".
  Q_PROPERTY(QString problem READ problem NOTIFY changed)

 public:
  explicit QrCameraScanner(QObject* parent = nullptr);
  ~QrCameraScanner() override;

  bool available();
  bool running() const;
  QObject* preview() const;
  QString problem() const { return problem_; }
  int framesRead() const { return framesRead_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();

 signals:
  void changed();
  void detected(const QString& text);
  void failed(const QString& problem);

 private:
  void onFrame();

  std::unique_ptr<platform::camera::CameraRecorder> camera_;
  std::optional<bool> available_;
  QString problem_;
  QString last_;
  QSet<QString> handedOn_;
  bool single_ = true;
  bool labels_ = false;
  int frames_ = 0;
  int framesRead_ = 0;
};

}  // namespace tarn::auth
