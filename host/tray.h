#pragma once
// The tray icon and its menu: App's items (the tray plugin's "setContextMenu", kept while App
// runs), then Show and Quit; and the window's close-to-hide while the tray exists. The tray
// takes the tray plugin's channel once it exists: "isAvailable", and "setContextMenu" {items:
// [{type "normal" | "separator" | "submenu", key, label, disabled, items}]} answering whether a
// tray shows the menu. A chosen App item goes back as "onTrayMenuItemClick" {key} to App.
// Where the desktop has no tray the menu is kept all the same, unseen.

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtGui/QIcon>

#include <memory>
#include <vector>

class QQuickWindow;
class QSystemTrayIcon;
class QMenu;

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::host {

class Tray : public QObject {
 public:
  explicit Tray(QQuickWindow* window);
  Tray(QQuickWindow* window, platform::ChannelHub& hub);
  ~Tray() override;
  bool isAvailable() const { return icon_ != nullptr; }
  // The product's icon, which the tray shows whenever there is a tray.
  const QIcon& icon() const { return image_; }
  QMenu* menu() const { return menu_.get(); }
  // App's items before Show and Quit (malformed entries are left out).
  void setAppItems(const QVariantList& items);
  void setStatusItems(const QVariantList& items);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void serve(const QString& channel, QVariantList Tray::*items);
  void addItems(QMenu* into, const QVariantList& items, const QString& channel);
  void showWindow();

  QQuickWindow* window_;
  platform::ChannelHub& hub_;
  QIcon image_;
  QSystemTrayIcon* icon_ = nullptr;
  std::unique_ptr<QMenu> menu_;
  std::vector<std::unique_ptr<QMenu>> submenus_;
  QVariantList statusItems_;
  QVariantList appItems_;
};

}  // namespace tarn::host
