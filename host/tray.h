#pragma once
// The tray: a StatusNotifierItem on the session bus with its menu as a DBusMenu, and the
// window's close-to-hide while the tray exists. The tray exists when a StatusNotifierWatcher
// with a host took the item (at start, or when a watcher appears later); without one the menu
// is kept all the same, unseen, and closing the window quits.
// App drives it over the tray plugin's channel: "isAvailable"; "setContextMenu" {items:
// [{type "normal" | "separator" | "submenu", key, label, checked, disabled, items}]} (the whole
// menu), answering whether a tray shows it; "setToolTip" {text}; "setIconState" {badge, title}
// (a dot on the icon while the badge is over 0; no tray here shows a title). A chosen
// item goes back to App as "onTrayMenuItemClick" {key}. An entry keeps its DBusMenu id for its
// key across menus, so a desktop's click on an id read before App's last menu chooses that entry
// or nothing, never whatever took its place. A click on the icon shows the window.
// Before App gives a menu the tray shows Show and Quit of its own.
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QIcon>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWindow;
class QDBusServiceWatcher;

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::host {

// One entry of the exported menu (ids are the DBusMenu's; 0 is the root).
struct TrayEntry {
  int id = 0;
  QString type;  // "normal", "separator", "submenu"
  QString key;
  QString label;
  bool enabled = true;
  int checked = -1;  // -1 not checkable, else 0 or 1
  std::vector<TrayEntry> children;
};

class Tray : public QObject {
 public:
  explicit Tray(QWindow* window);
  Tray(QWindow* window, platform::ChannelHub& hub);
  ~Tray() override;
  bool isAvailable() const { return registered_; }
  const QIcon& icon() const { return image_; }
  // The menu as exported (root's children).
  const TrayEntry& root() const { return root_; }
  uint revision() const { return revision_; }
  QString toolTip() const { return toolTip_; }
  QString serviceName() const { return serviceName_; }
  int badge() const { return badge_; }
  // App's presence for the icon: "available", "away", "dnd" or "" (the plain icon).
  const QString& presence() const { return presence_; }
  // App's menu; an empty list gives the tray's own Show and Quit.
  void setItems(const QVariantList& items);
  // A chosen entry (by DBusMenu id): App's key goes to App, the tray's own run here.
  void choose(int id);
  void activate();
  // Told when the tray comes or goes (a watcher took the item, or went).
  void onAvailabilityChanged(std::function<void(bool)> changed) { onAvailability_ = std::move(changed); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void registerItem();
  void setRegistered(bool up);
  void tellApp();
  void rebuild();
  void showWindow();

  QWindow* window_;
  platform::ChannelHub& hub_;
  QIcon image_;
  QString serviceName_;
  QString toolTip_ = QStringLiteral("TarnPhone");
  int badge_ = 0;
  QString presence_;
  bool exported_ = false;
  bool registered_ = false;
  // The application is quitting: the window's close goes through (a refused close stops a quit).
  bool quitting_ = false;
  QVariantList items_;
  TrayEntry root_;
  uint revision_ = 1;
  std::map<QString, int> keyIds_;  // every key shown so far; ids are never given out twice
  int nextId_ = 1;
  QObject* item_ = nullptr;  // the StatusNotifierItem object
  QObject* menu_ = nullptr;  // the DBusMenu object
  QDBusServiceWatcher* watcher_ = nullptr;
  std::function<void()> quit_;
  std::function<void(bool)> onAvailability_;
  int attempt_ = 0;
};

// A label as DBusMenu shows it: "_" marks a mnemonic there, so a name's own "_" is doubled.
QString dbusMenuLabel(const QString& label);

}  // namespace tarn::host
