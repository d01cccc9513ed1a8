#pragma once
// The desktop's side of a tray on a private session bus: a StatusNotifierWatcher stand-in that
// takes every item registering with it, and the DBusMenu layout as the desktop reads it.
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusVariant>

namespace tarn::test {

class FakeWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
 public:
  QStringList registered;
  bool hostRegistered() const { return true; }
  QStringList items() const { return registered; }
 public slots:
  void RegisterStatusNotifierItem(const QString& service) { registered.append(service); }
};

// A menu entry as read back over DBusMenu: label, then its children.
struct Read {
  int id = 0;
  QVariantMap props;
  QList<Read> children;
};

inline Read readLayout(const QDBusArgument& arg) {
  Read r;
  arg.beginStructure();
  arg >> r.id >> r.props;
  arg.beginArray();
  while (!arg.atEnd()) {
    QDBusVariant child;
    arg >> child;
    r.children.append(readLayout(child.variant().value<QDBusArgument>()));
  }
  arg.endArray();
  arg.endStructure();
  return r;
}

}  // namespace tarn::test
