#pragma once
// Global hot keys on a Wayland session, where no program may grab keys: the desktop portal's
// org.freedesktop.portal.GlobalShortcuts. One session holds every registered combination; a
// change of the set closes it and binds the whole set in a new one (portals bind a session's
// shortcuts once), with each combination as its preferred trigger ("CTRL+SHIFT+a"); the desktop
// may ask the user or assign other keys. Activated and Deactivated of the session's shortcuts
// are the presses and releases.
// Threading: event loop only.

#include "app/platform/async/serial_queue.h"
#include "host/hot_keys.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusObjectPath>

#include <QCoro/QCoroTask>

namespace tarn::host {

inline constexpr const char* kGlobalShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// A Wayland session (whose X server, if any, sees only X programs' keys).
bool waylandSession();
// "Ctrl+Shift+A" as the portal's trigger: "CTRL+SHIFT+a".
QString portalTrigger(const HotKeyCombo& combo);

class PortalHotKeys : public QObject {
  Q_OBJECT
 public:
  using Failure = std::optional<std::pair<QString, QString>>;
  PortalHotKeys(QDBusConnection bus, std::function<void(const QString& id, bool down)> pressed,
                QObject* parent = nullptr);
  ~PortalHotKeys() override;
  // Empty when the desktop bound the set with this one; else the error code and its text.
  QCoro::Task<Failure> grab(QString id, HotKeyCombo combo);
  QCoro::Task<void> release(QString id);
  QCoro::Task<void> releaseAll();
  QStringList registered() const { return combos_.keys(); }

 private slots:
  // The signals' timestamp and options are not read.
  void activated(const QDBusObjectPath& session, const QString& id);
  void deactivated(const QDBusObjectPath& session, const QString& id);

 private:
  QCoro::Task<Failure> rebind(QMap<QString, HotKeyCombo> combos);
  void closeSession();
  void tell(const QDBusObjectPath& session, const QString& id, bool down);

  QDBusConnection bus_;
  std::function<void(const QString&, bool)> pressed_;
  platform::AsyncMutex turn_;
  QString session_;
  bool listening_ = false;
  QMap<QString, HotKeyCombo> combos_;
  QSet<QString> down_;
};

}  // namespace tarn::host
