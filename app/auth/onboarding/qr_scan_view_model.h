#pragma once
// The QR scan page (route "/onboarding/scan"). This desktop build has no camera scanner, so the
// page says so and reads the code from a picture instead: an image file whose path is typed or
// pasted, or which is dropped on the page. A code that holds an onboarding or sign-in link is
// exchanged at once; anything else shows the problem view with what went wrong, and the way on
// to the code page.
// Threading: event loop only; the picture is read on the event loop (one small image).

#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

namespace tarn::auth {

struct QrImageResult;

class QrScanViewModel : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
  Q_PROPERTY(bool cameraAvailable READ cameraAvailable CONSTANT)
  // The camera's state in the problem view's words; this build has no camera.
  Q_PROPERTY(QString cameraTextKey READ cameraTextKey CONSTANT)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool canScan READ canScan NOTIFY changed)
  // How many pictures were read on this page.
  Q_PROPERTY(int scans READ scans NOTIFY changed)

 public:
  explicit QrScanViewModel(QObject* parent = nullptr);

  QString path() const { return path_; }
  void setPath(const QString& text);
  bool cameraAvailable() const { return false; }
  QString cameraTextKey() const { return QStringLiteral("app.onboarding.scan.camera_unavailable"); }
  QString problemKey() const { return problemKey_; }
  bool busy() const { return busy_; }
  bool canScan() const { return started_ && !busy_ && !path_.trimmed().isEmpty(); }
  int scans() const { return scans_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void firstFrame();
  // Reads the file the path field names (a local path or a file: URL).
  Q_INVOKABLE void scanFile();
  // A file dropped on the page: its URL fills the field and is read.
  Q_INVOKABLE void scanDropped(const QUrl& url);

 signals:
  void changed();

 private:
  void take(const QrImageResult& result);

  bool started_ = false;
  QString path_;
  QString problemKey_;
  bool busy_ = false;
  int scans_ = 0;
};

}  // namespace tarn::auth
