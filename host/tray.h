#pragma once
// The tray icon with Show and Quit, and the window's close-to-hide while the tray exists.

#include <QtCore/QObject>
#include <QtGui/QIcon>

class QQuickWindow;
class QSystemTrayIcon;
class QMenu;

namespace tarn::host {

class Tray : public QObject {
 public:
  explicit Tray(QQuickWindow* window);
  ~Tray() override;
  bool isAvailable() const { return icon_ != nullptr; }
  // The product's icon, which the tray shows whenever there is a tray.
  const QIcon& icon() const { return image_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QQuickWindow* window_;
  QIcon image_;
  QSystemTrayIcon* icon_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace tarn::host
