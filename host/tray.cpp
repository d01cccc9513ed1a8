#include "host/tray.h"

#include "host/app_icon.h"

#include <QtCore/QEvent>
#include <QtGui/QIcon>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace tarn::host {

Tray::Tray(QQuickWindow* window) : window_(window), image_(productIcon()) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  menu_ = new QMenu();
  menu_->addAction(QObject::tr("Show TarnPhone"), window_, [this] {
    window_->show();
    window_->raise();
    window_->requestActivate();
  });
  menu_->addSeparator();
  menu_->addAction(QObject::tr("Quit"), qApp, &QCoreApplication::quit);
  icon_ = new QSystemTrayIcon(image_, this);
  icon_->setToolTip(QStringLiteral("TarnPhone"));
  icon_->setContextMenu(menu_);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) {
      window_->show();
      window_->raise();
      window_->requestActivate();
    }
  });
  icon_->show();
  window_->installEventFilter(this);
}

Tray::~Tray() {
  // The tray goes before the window on quit.
  delete icon_;
  icon_ = nullptr;
  delete menu_;
}

bool Tray::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && icon_) {
    window_->hide();
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tarn::host
