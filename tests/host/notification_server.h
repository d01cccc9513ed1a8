#pragma once
// The desktop's notification server on a private session bus: org.freedesktop.Notifications
// keeping what it was asked to show and close, and its signals sent as the server sends them.
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace tarn::test {

class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Shown {
    uint replaces;
    QString summary, body;
    QStringList actions;
  };
  QList<Shown> shown;
  QList<uint> closed;
  // A signal of the server ("ActionInvoked", "NotificationClosed") on the connection it serves on.
  static void emitSignal(const QString& connection, const char* name, const QVariantList& args) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), QString::fromLatin1(name));
    signal.setArguments(args);
    QDBusConnection(connection).send(signal);
  }
 public slots:
  uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap&, int) {
    shown.append({replaces, summary, body, actions});
    return replaces ? replaces : uint(40 + shown.size());
  }
  void CloseNotification(uint id) { closed.append(id); }
  QStringList GetCapabilities() { return {"actions", "body", "inline-reply"}; }
};

}  // namespace tarn::test
