#include "host/device_dnd_channel.h"

#include "app/platform/async/promise.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/device_dnd_bridge.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <QtCore/QSaveFile>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusVariant>

#include <memory>
#include <vector>

namespace tarn::host {

namespace {

Q_LOGGING_CATEGORY(lcDnd, "tarn.host.dnd")

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInhibited = QStringLiteral("Inhibited");

QDBusMessage inhibitedQuery() {
  QDBusMessage get =
      QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService),
                                     QString::fromLatin1(kNotificationsPath), kProperties, QStringLiteral("Get"));
  get << QString::fromLatin1(kNotificationsService) << kInhibited;
  return get;
}

// The property's value, or none when the reply is an error or not a bool.
std::optional<bool> inhibitedOf(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
  if (value.typeId() != QMetaType::Bool) return std::nullopt;
  return value.toBool();
}

QCoro::Task<QDBusMessage> answerOf(QDBusPendingCall call) {
  platform::Promise<QDBusMessage> done;
  auto* watcher = new QDBusPendingCallWatcher(call);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done](QDBusPendingCallWatcher* w) mutable {
    w->deleteLater();
    done.resolve(w->reply());
  });
  auto waiting = done.task();
  QDBusMessage reply = co_await std::move(waiting);
  co_return reply;
}

// The stored maps by name, written through on every save.
class DndStore {
 public:
  explicit DndStore(QString file) : file_(std::move(file)) {
    QFile in(file_);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll());
    if (doc.isObject()) {
      values_ = doc.object().toVariantMap();
    } else {
      qCWarning(lcDnd) << "The do-not-disturb settings in" << file_ << "are unreadable; they start anew";
    }
  }
  QVariant value(const QString& key) const {
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::QVariantMap ? v : QVariant();
  }
  void set(const QString& key, const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantMap) {
      values_.insert(key, value);
    } else {
      values_.remove(key);
    }
    QDir().mkpath(QFileInfo(file_).absolutePath());
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(QJsonDocument(QJsonObject::fromVariantMap(values_)).toJson()) < 0 || !out.commit())
      throw platform::ChannelError(QStringLiteral("io"), QStringLiteral("the settings could not be saved"));
  }

 private:
  QString file_;
  QVariantMap values_;
};

// Hears the service's PropertiesChanged and hands each new value of the property on.
class InhibitedWatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<platform::EventSink> sinks;
 public Q_SLOTS:
  void onChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
    if (interface != QString::fromLatin1(kNotificationsService)) return;
    (void)invalidated;
    const QVariant value = changed.value(kInhibited);
    if (value.typeId() != QMetaType::Bool) return;
    std::erase_if(sinks, [](const platform::EventSink& s) { return !s.isActive(); });
    for (const platform::EventSink& sink : sinks) sink.success(value.toBool());
  }
};

const QStringList kReads{QStringLiteral("config"), QStringLiteral("memo"), QStringLiteral("assistantConfig"),
                         QStringLiteral("assistantMemo")};

}  // namespace

bool notificationsHaveInhibited(QDBusConnection bus) {
  return bus.isConnected() && inhibitedOf(bus.call(inhibitedQuery(), QDBus::Block, 1000)).has_value();
}

bool registerDeviceDndChannel(platform::ChannelHub& hub, QDBusConnection bus, QString storeFile) {
  const bool supported = notificationsHaveInhibited(bus);
  return registerDeviceDndChannel(hub, std::move(bus), std::move(storeFile), supported);
}

bool registerDeviceDndChannel(platform::ChannelHub& hub, QDBusConnection bus, QString storeFile, bool supported) {
  if (!supported || !bus.isConnected()) return false;
  auto store = std::make_shared<DndStore>(std::move(storeFile));
  auto watcher =
      std::shared_ptr<InhibitedWatcher>(new InhibitedWatcher(), [](InhibitedWatcher* w) { w->deleteLater(); });
  bus.connect(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath), kProperties,
              QStringLiteral("PropertiesChanged"), watcher.get(), SLOT(onChanged(QString, QVariantMap, QStringList)));
  const QString channel = QString::fromLatin1(platform::kDeviceDndChannel);
  hub.setMethodHandler(
      channel, [bus, store, channel](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
        if (method == u"state") {
          QDBusConnection caller = bus;
          auto asking = answerOf(caller.asyncCall(inhibitedQuery(), 2000));
          const QDBusMessage reply = co_await std::move(asking);
          const std::optional<bool> on = inhibitedOf(reply);
          if (!on) throw platform::ChannelError(QStringLiteral("unavailable"), reply.errorMessage());
          co_return *on;
        }
        if (kReads.contains(method)) co_return store->value(method);
        if (method.startsWith(u"save")) {
          QString key = method.mid(4);
          key[0] = key[0].toLower();
          if (kReads.contains(key)) {
            if (args.isValid() && args.typeId() != QMetaType::Nullptr && args.typeId() != QMetaType::QVariantMap)
              throw platform::ChannelError(QStringLiteral("bad_args"), QStringLiteral("a map or null"));
            store->set(key, args);
            co_return QVariant();
          }
        }
        throw platform::ChannelNotImplemented(channel, method);
      });
  hub.setEventHandler(QString::fromLatin1(platform::kDeviceDndEventsChannel),
                      {[watcher](const QVariant&, platform::EventSink sink) { watcher->sinks.push_back(sink); },
                       [watcher] { watcher->sinks.clear(); }});
  return true;
}

}  // namespace tarn::host

#include "device_dnd_channel.moc"
