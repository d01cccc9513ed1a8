#pragma once
// The QR scan page (route "/onboarding/scan"). On a computer with a camera the page asks for
// the camera's permission as it opens (the system's prompt where the desktop asks) and scans
// with it; a refusal shows in the problem view: "camera_ask" with the button that asks again
// while the system may ask again, "camera_denied" with the button to the system's settings when
// it keeps the refusal, "camera_unavailable" for any other camera problem. Beside the camera, or
// instead of it on a computer without one (the page then says so), the code is read from a
// picture: an image file whose path is typed or pasted, or which is dropped on the page. A code
// that holds an onboarding or sign-in link is exchanged at once (the camera is let go meanwhile,
// and a code the camera read is sent once per visit); anything else shows the problem view with
// what went wrong, and the way on to the code page.
// Threading: event loop only; the picture is read on the event loop (one small image).

#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

namespace tarn::auth {

struct QrImageResult;

class QrScanState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
  // Whether the computer has a camera at all (without one the page only reads pictures).
  Q_PROPERTY(bool cameraAvailable READ cameraAvailable NOTIFY changed)
  Q_PROPERTY(QString cameraTextKey READ cameraTextKey CONSTANT)
  // Whether the camera scans now: allowed, and no exchange running.
  Q_PROPERTY(bool cameraActive READ cameraActive NOTIFY changed)
  // The last picture's problem, else the camera's, as a text key; "" when there is none.
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)
  // The problem view's primary button: "allow-camera", "open-settings" or "".
  Q_PROPERTY(QString problemAction READ problemAction NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool canScan READ canScan NOTIFY changed)
  // How many pictures were read on this page.
  Q_PROPERTY(int scans READ scans NOTIFY changed)

 public:
  explicit QrScanState(QObject* parent = nullptr);

  QString path() const { return path_; }
  void setPath(const QString& text);
  bool cameraAvailable() const { return camera_ != Camera::none; }
  QString cameraTextKey() const { return QStringLiteral("app.onboarding.scan.camera_unavailable"); }
  bool cameraActive() const { return camera_ == Camera::scanning && !busy_; }
  QString problemKey() const;
  QString problemAction() const;
  bool busy() const { return busy_; }
  bool canScan() const { return started_ && !busy_ && !path_.trimmed().isEmpty(); }
  int scans() const { return scans_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void firstFrame();
  // Reads the file the path field names (a local path or a file: URL).
  Q_INVOKABLE void scanFile();
  // A file dropped on the page: its URL fills the field and is read.
  Q_INVOKABLE void scanDropped(const QUrl& url);
  // The camera scanner's code, and its failure ("denied" or "unavailable").
  Q_INVOKABLE void cameraDetected(const QString& text);
  Q_INVOKABLE void cameraFailed(const QString& problem);
  // The problem view's buttons: ask for the camera again; open the system's camera settings.
  Q_INVOKABLE void allowCamera();
  Q_INVOKABLE void openSettings();

 signals:
  void changed();

 private:
  enum class Camera { none, checking, scanning, ask, denied, unavailable };
  void take(const QrImageResult& result);
  void askForCamera(bool prompt);
  void setCamera(Camera camera);

  bool started_ = false;
  Camera camera_ = Camera::none;
  QString cameraCode_;  // the last code the camera handed on
  QString path_;
  QString problemKey_;
  bool busy_ = false;
  int scans_ = 0;
};

}  // namespace tarn::auth
