#include "host/device_dnd_channel.h"

#include "app/platform/async/promise.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/device_dnd_bridge.h"
#include "app/platform/desktopsettings/gsettings_flag.h"
#include "app/platform/desktopsettings/portal_setting.h"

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

#include <functional>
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

// Hands each new value of the desktop's mode to App's listeners.
class DndWatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<platform::EventSink> sinks;
  void tell(bool on) {
    std::erase_if(sinks, [](const platform::EventSink& s) { return !s.isActive(); });
    for (const platform::EventSink& sink : sinks) sink.success(on);
  }
 public Q_SLOTS:
  // The notification service's PropertiesChanged.
  void onChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
    if (interface != QString::fromLatin1(kNotificationsService)) return;
    (void)invalidated;
    const QVariant value = changed.value(kInhibited);
    if (value.typeId() == QMetaType::Bool) tell(value.toBool());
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

namespace {

// The channel over the desktop's mode (`state`, and the watcher's changes) and the stored maps.
void registerChannel(platform::ChannelHub& hub, QString storeFile, std::function<QCoro::Task<bool>()> state,
                     std::shared_ptr<DndWatcher> watcher) {
  auto store = std::make_shared<DndStore>(std::move(storeFile));
  const QString channel = QString::fromLatin1(platform::kDeviceDndChannel);
  hub.setMethodHandler(
      channel, [state, store, channel](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
        if (method == u"state") {
          auto asking = state();
          co_return co_await std::move(asking);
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
}

std::shared_ptr<DndWatcher> newWatcher() {
  return std::shared_ptr<DndWatcher>(new DndWatcher(), [](DndWatcher* w) { w->deleteLater(); });
}

}  // namespace

bool registerDeviceDndChannel(platform::ChannelHub& hub, QDBusConnection bus, QString storeFile, bool supported) {
  if (!supported || !bus.isConnected()) return registerGnomeDndChannel(hub, std::move(storeFile));
  auto watcher = newWatcher();
  bus.connect(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath), kProperties,
              QStringLiteral("PropertiesChanged"), watcher.get(), SLOT(onChanged(QString, QVariantMap, QStringList)));
  auto state = [bus]() -> QCoro::Task<bool> {
    QDBusConnection caller = bus;
    auto asking = answerOf(caller.asyncCall(inhibitedQuery(), 2000));
    const QDBusMessage reply = co_await std::move(asking);
    const std::optional<bool> on = inhibitedOf(reply);
    if (!on) throw platform::ChannelError(QStringLiteral("unavailable"), reply.errorMessage());
    co_return *on;
  };
  registerChannel(hub, std::move(storeFile), std::move(state), std::move(watcher));
  return true;
}

bool registerGnomeDndChannel(platform::ChannelHub& hub, QString storeFile) {
  if (!platform::currentDesktopIs(QStringLiteral("GNOME"))) return false;
  // GNOME's "Do Not Disturb" is its notifications' banners turned off.
  std::shared_ptr<platform::GSettingsFlag> banners =
      platform::GSettingsFlag::open(QStringLiteral("org.gnome.desktop.notifications"), QStringLiteral("show-banners"));
  if (!banners) return false;
  auto watcher = newWatcher();
  QObject::connect(banners.get(), &platform::GSettingsFlag::changed, watcher.get(),
                   [w = watcher.get()](bool shown) { w->tell(!shown); });
  auto state = [banners]() -> QCoro::Task<bool> { co_return !banners->value(); };
  registerChannel(hub, std::move(storeFile), std::move(state), std::move(watcher));
  return true;
}

}  // namespace tarn::host

#include "device_dnd_channel.moc"
