#include "host/launcher_badge.h"

#include "app/platform/channels/channels.h"

#include <QtDBus/QDBusMessage>

namespace tarn::host {

void registerLauncherBadge(platform::ChannelHub& hub, QDBusConnection bus, QString desktopEntry) {
  hub.setMethodHandler(
      QString::fromLatin1(kNotificationsChannel),
      [bus, desktopEntry](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
        if (method != u"setBadge")
          throw platform::ChannelNotImplemented(QString::fromLatin1(kNotificationsChannel), method);
        const QVariant count = args.toMap().value(QStringLiteral("count"));
        bool ok = false;
        const qlonglong n = count.toLongLong(&ok);
        if (!count.isValid() || !ok || n < 0)
          throw platform::ChannelError(QStringLiteral("bad_args"), QStringLiteral("count missing or negative"));
        QDBusMessage update =
            QDBusMessage::createSignal(QString::fromLatin1(kLauncherEntryPath),
                                       QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
        update << desktopEntry << QVariantMap{{QStringLiteral("count"), n}, {QStringLiteral("count-visible"), n > 0}};
        QDBusConnection sender = bus;
        if (!sender.isConnected() || !sender.send(update))
          throw platform::ChannelError(QStringLiteral("unavailable"), QStringLiteral("no session bus"));
        co_return QVariant();
      });
}

}  // namespace tarn::host
