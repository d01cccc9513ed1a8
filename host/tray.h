#pragma once
// The tray icon with Show and Quit, and the window's close-to-hide while the tray exists.

#include <QtCore/QObject>

class QQuickWindow;
class QSystemTrayIcon;
class QMenu;

namespace tarn::host {

class Tray : public QObject {
 public:
  explicit Tray(QQuickWindow* window);
  ~Tray() override;
  bool isAvailable() const { return icon_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QQuickWindow* window_;
  QSystemTrayIcon* icon_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace tarn::host
