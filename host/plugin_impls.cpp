// The plugins with a Linux counterpart. Each answers only the methods App's callers use; any
// other method is "not implemented".
#include "host/plugins.h"

#include "app/core/accounts/key_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/serial_queue.h"
#include "app/platform/async/timeout_error.h"
#include "app/platform/media/media_engine.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtNetwork/QNetworkInformation>

#include <QCoro/QCoroDBusPendingCall>

namespace tarn::host {

namespace {

using platform::ChannelError;
using platform::ChannelNotImplemented;
using Handler = platform::ChannelHub::MethodHandler;

ChannelError badArgs(const QString& what) { return ChannelError(QStringLiteral("bad_args"), what); }

// Reads one text argument. Arguments that are not a map turn into an empty map, so they fail the
// same way as a missing key. A number is refused too, since nothing is converted, while an empty
// string passes and is left to the caller to judge.
QString requireText(const QVariant& args, const char* key) {
  const QVariant v = args.toMap().value(QString::fromLatin1(key));
  if (v.typeId() != QMetaType::QString) throw badArgs(QStringLiteral("%1 missing").arg(QLatin1String(key)));
  return v.toString();
}

// For "tray" this gives "com.quorvane.velk/plugins/tray", the same text HostPlugin::channel()
// builds for registration.
QString pluginChannel(const char* name) { return QString::fromLatin1(kPluginChannelPrefix) + QLatin1String(name); }

// One call on the session bus, bounded; a missing bus or an error reply is "unavailable".
QCoro::Task<QDBusMessage> callSessionBus(QString service, QString path, QString interface, QString method,
                                         QVariantList arguments) {
  // The parameters are taken by value because the coroutine is still running after the caller's
  // expression has ended; references could dangle across the co_await.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) throw ChannelError(QStringLiteral("unavailable"), QStringLiteral("no session bus"));
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  // The limit is in milliseconds. A server that does not answer within 5 seconds produces an error
  // reply, which the check below turns into "unavailable" like any other.
  QDBusPendingCall pending = bus.asyncCall(message, 5000);
  const QDBusMessage reply = co_await pending;
  if (reply.type() == QDBusMessage::ErrorMessage) throw ChannelError(QStringLiteral("unavailable"), reply.errorName());
  co_return reply;
}

// An unknown medium falls to the default, so a connected machine whose link type cannot be told
// reports "other" and not "none".
QString connectionKind(QNetworkInformation::TransportMedium medium) {
  switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
      return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::WiFi:
      return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Cellular:
      return QStringLiteral("mobile");
    case QNetworkInformation::TransportMedium::Bluetooth:
      return QStringLiteral("bluetooth");
    default:
      return QStringLiteral("other");
  }
}

}  // namespace

bool isLaunchableUrl(const QUrl& url) {
  // Other schemes (file:, custom handlers) would let a link from outside run local programs.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid()) return false;
  // A mailto link has no host; its recipient is in the path, so a bare "mailto:" is refused.
  if (scheme == u"mailto") return !url.path().isEmpty();
  // "http:page" has the right scheme but no host, and is refused.
  return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

Handler deepLinksPlugin(std::optional<QString> initialLink) {
  return [initialLink](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    // The link is not used up by reading: a second call gets the same answer. Without a link the
    // answer is a null value, not an error.
    if (method == u"getInitialLink") co_return initialLink ? QVariant(*initialLink) : QVariant();
    throw ChannelNotImplemented(pluginChannel("deep_links"), method);
  };
}

Handler connectivityPlugin() {
  return [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    if (method != u"check") throw ChannelNotImplemented(pluginChannel("connectivity"), method);
    // The backend is loaded by the first check that needs it; later checks find the instance and
    // skip the load.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
      throw ChannelError(QStringLiteral("unavailable"), QStringLiteral("no network information backend"));
    const QNetworkInformation* info = QNetworkInformation::instance();
    // Only a definite Disconnected counts as "none". Unknown, local or site reachability still
    // reports the transport medium.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
      co_return QVariantList{QStringLiteral("none")};
    co_return QVariantList{connectionKind(info->transportMedium())};
  };
}

Handler secureStoragePlugin(std::shared_ptr<core::KeyStoreBackend> store, QString service) {
  return [store, service](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    // The method name is checked ahead of the arguments, so an unknown method answers "not
    // implemented" even when its arguments are bad as well.
    if (method != u"read" && method != u"write" && method != u"delete")
      throw ChannelNotImplemented(pluginChannel("secure_storage"), method);
    const QString key = requireText(args, "key");
    // requireText lets an empty string through, so the empty key is refused here.
    if (key.isEmpty()) throw badArgs(QStringLiteral("key missing"));
    if (!store) throw ChannelError(QStringLiteral("unavailable"), QStringLiteral("no key store"));
    const core::VaultAttributes items = core::VaultAttributes::ofService(service);
    // Read outside the try block, so that a missing value stays "bad_args" and does not pass
    // through the handlers below, which would be free to rename it.
    const QString value = method == u"write" ? requireText(args, "value") : QString();
    std::optional<ChannelError> failure;
    try {
      if (method == u"read") {
        const std::optional<QString> text = co_await store->readItem(items, key);
        // A missing item answers null, which App can tell from a stored empty string.
        co_return text ? QVariant(*text) : QVariant();
      }
      if (method == u"write")
        co_await store->writeItem(items, key, value);
      else
        co_await store->removeItem(items, key);
      co_return QVariant();
    } catch (const platform::TimeoutError& e) {
      // This handler has to stand before the general one, or a timeout would be reported as
      // "failed" instead of "timed_out".
      failure = ChannelError(QStringLiteral("timed_out"), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
      // A key store's text (KeyStoreError's included) never holds the value.
      failure = ChannelError(QStringLiteral("failed"), QString::fromUtf8(e.what()));
    }
    // Reached only from the two handlers, since each path through the try block returns; failure
    // is therefore set here.
    throw *failure;
  };
}

Handler webrtcMediaPlugin() {
  return [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    if (method != u"enumerateDevices") throw ChannelNotImplemented(pluginChannel("webrtc_media"), method);
    // With no devices the answer is an empty list, not an error.
    QVariantList devices;
    for (const platform::media::MediaDeviceInfo& d : platform::media::MediaEngine::enumerateDevices())
      devices.append(QVariantMap{{QStringLiteral("deviceId"), d.deviceId},
                                 {QStringLiteral("kind"), d.kind},
                                 {QStringLiteral("label"), d.label}});
    co_return devices;
  };
}

namespace {

// What App asked a notice to carry back: its kind and item (a notice without a kind only
// reports to local_notifications), and whether it offered an inline reply.
struct NoticeMeta {
  // Entries are stored only for a notice with a kind, so a kind found through the meta map is not
  // empty.
  QString kind;
  QString conversationId;
};

// The notification server's signals for the notices this program showed: the "default" action
// (a click on the notice) and its closing go to App with the notice's tag. A notice that carries a
// kind also sends its click and its buttons as "notificationOpened" maps (a button's id is the
// kind it opens) and an inline reply as a "notificationReply" map, on "velk/notifications/events".
class NoticeSignals : public QObject {
  Q_OBJECT
 public:
  // The id table is shared with the method handler: that one fills it from Notify replies, and the
  // slots here look tags up in it.
  NoticeSignals(platform::ChannelHub* hub, std::shared_ptr<QHash<QString, uint>> ids)
      : hub_(hub), ids_(std::move(ids)) {
    platform::ChannelHub::EventHandler events;
    // Both handlers capture this, so the object has to live as long as the hub may call them. A
    // new listener replaces the former sink.
    events.onListen = [this](const QVariant&, platform::EventSink sink) { sink_ = std::move(sink); };
    events.onCancel = [this] { sink_ = {}; };
    hub_->setEventHandler(QStringLiteral("velk/notifications/events"), std::move(events));
  }
  // Called on every show. Without a session bus it returns with listening_ still false, so the
  // next show tries again; once connected, the early return keeps the slots from being connected a
  // second time.
  void listen() {
    if (listening_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    static const QString service = QStringLiteral("org.freedesktop.Notifications");
    static const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // The slots are found by their text signature at run time, so a changed name or parameter type
    // must be changed in the SLOT text as well; the compiler does not catch a mismatch.
    listening_ =
        bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString))) &&
        bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
    // Only servers with inline replies send this one.
    bus.connect(service, path, service, QStringLiteral("NotificationReplied"), this, SLOT(replied(uint, QString)));
  }
  // What each shown notice carries back, by tag. The method handler writes it after a successful
  // Notify; closed() and a cancel remove the entry.
  QHash<QString, NoticeMeta> meta;

 public slots:
  void actionInvoked(uint id, const QString& action) {
    // A reverse lookup: key() searches the table for the value and returns an empty string when
    // the id is not in it. The signals are received for other programs' notices too, so this check
    // is what sorts them out.
    const QString tag = ids_->key(id);
    if (tag.isEmpty()) return;  // another program's notice
    tell(QStringLiteral("onNotificationAction"), {{QStringLiteral("tag"), tag}, {QStringLiteral("action"), action}});
    const auto m = meta.constFind(tag);
    // A notice without a kind has no entry and ends here. An "inline-reply" action must not open
    // anything, because its text arrives separately through replied().
    if (m == meta.constEnd() || action == u"inline-reply") return;
    // For a notice of kind "message", a click ("default") sends kind "message", while a button
    // with the id "call" sends kind "call".
    event({{QStringLiteral("type"), QStringLiteral("notificationOpened")},
           {QStringLiteral("kind"), action == u"default" ? m->kind : action},
           {QStringLiteral("conversationId"), m->conversationId}});
  }
  void replied(uint id, const QString& text) {
    const QString tag = ids_->key(id);
    const auto m = meta.constFind(tag);
    if (tag.isEmpty() || m == meta.constEnd()) return;
    // The counter runs across all notices: a first reply to notice 7 gets replyId "7-1", and a
    // following one to notice 9 gets "9-2". Two replies to the same notice thus stay distinct.
    event({{QStringLiteral("type"), QStringLiteral("notificationReply")},
           {QStringLiteral("kind"), m->kind},
           {QStringLiteral("conversationId"), m->conversationId},
           {QStringLiteral("text"), text},
           {QStringLiteral("replyId"), QStringLiteral("%1-%2").arg(id).arg(++replies_)}});
  }
  void closed(uint id, uint reason) {
    const QString tag = ids_->key(id);
    if (tag.isEmpty()) return;
    // With the tag forgotten, the next show under it starts a new notice instead of replacing the
    // closed one. The server's reason number goes to App unchanged.
    ids_->remove(tag);
    meta.remove(tag);
    tell(QStringLiteral("onNotificationClosed"), {{QStringLiteral("tag"), tag}, {QStringLiteral("reason"), reason}});
  }

 private:
  void event(const QVariantMap& map) {
    // While App is not listening the event is dropped, not queued.
    if (sink_.isActive()) sink_.success(map);
  }
  void tell(QString method, QVariantMap args) {
    // The lambda captures nothing and takes its data by value: the closure is gone once tell()
    // returns, but the coroutine may still be waiting for App's answer.
    auto send = [](platform::ChannelHub* hub, QString m, QVariantMap a) -> QCoro::Task<void> {
      const QString channel = pluginChannel("local_notifications");
      try {
        QCoro::Task<QVariant> telling = hub->invokeApp(channel, m, a);
        (void)co_await std::move(telling);
      } catch (const ChannelError&) {
        // Nobody in App listens: dropped.
      }
    };
    // Detached because a D-Bus slot cannot wait for App.
    platform::detach(send(hub_, std::move(method), std::move(args)), QStringLiteral("[desktop] notification event"));
  }

  // Not owned; it must outlive this object.
  platform::ChannelHub* hub_;
  std::shared_ptr<QHash<QString, uint>> ids_;
  platform::EventSink sink_;
  bool listening_ = false;
  int replies_ = 0;
};

// The server's capabilities, asked once ("inline-reply" among them where replies are offered).
QCoro::Task<QStringList> noticeCapabilities(std::shared_ptr<std::optional<QStringList>> cached) {
  // An empty optional means the server has not been asked successfully; a stored empty list means
  // it was asked and offers nothing, and is not asked again.
  if (*cached) co_return **cached;
  static const QString service = QStringLiteral("org.freedesktop.Notifications");
  static const QString path = QStringLiteral("/org/freedesktop/Notifications");
  const QString method = QStringLiteral("GetCapabilities");
  QStringList caps;
  try {
    QCoro::Task<QDBusMessage> asking = callSessionBus(service, path, service, method, {});
    const QDBusMessage reply = co_await std::move(asking);
    if (!reply.arguments().isEmpty()) caps = reply.arguments().constFirst().toStringList();
  } catch (const std::exception& e) {
    // No notification server on the bus (yet): no buttons now, and the next notice asks again.
    qInfo().noquote() << "[notify] the notification server's capabilities are not known:" << e.what();
    // Returns without filling the cache, which is what makes the next notice ask again.
    co_return caps;
  }
  *cached = caps;
  co_return caps;
}

}  // namespace

Handler localNotificationsPlugin(platform::ChannelHub* hub) {
  // freedesktop notifications: the server's id of each tag, so that a repost replaces it.
  auto ids = std::make_shared<QHash<QString, uint>>();
  // Without a hub the events go to the process's own one.
  auto notices = std::make_shared<NoticeSignals>(hub ? hub : &platform::ChannelHub::instance(), ids);
  auto caps = std::make_shared<std::optional<QStringList>>();
  // One request at a time: a repost or a cancel sent while a tag's Notify is still on its way
  // must see the id the server gives it, or the notice is doubled or stays after its cancel.
  auto turns = std::make_shared<platform::AsyncMutex>();
  // The closure shares ownership of all this state, so it lives as long as the handler does, and
  // all calls work on the same tables.
  return [ids, notices, caps, turns](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    static const QString service = QStringLiteral("org.freedesktop.Notifications");
    static const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // A copy in the coroutine's own frame. It is declared before the lock and so destroyed after
    // it, which keeps the mutex alive until the lock has been released.
    const std::shared_ptr<platform::AsyncMutex> order = turns;
    if (method == u"show") {
      const QVariantMap a = args.toMap();
      // Tag and title are checked before queueing, so a bad request fails at once and does not
      // take a turn.
      const QString tag = requireText(args, "tag");
      const QString title = requireText(args, "title");
      QCoro::Task<platform::AsyncMutex::Lock> waiting = order->lock();
      // Held until the coroutine ends, across all the bus calls below, and also released when one
      // of them throws.
      const platform::AsyncMutex::Lock turn = co_await std::move(waiting);
      const QString body = a.value(QStringLiteral("body")).toString();
      const QString kind = a.value(QStringLiteral("kind")).toString();
      // "default" is the click on the notice itself; its label is not shown by most servers.
      QStringList actions;
      // The list is flat pairs of id and label. A notice of kind "message" with a button {call,
      // Call} gives "default", "Open", "call", "Call".
      if (a.value(QStringLiteral("defaultAction")).toBool() || !kind.isEmpty())
        actions << QStringLiteral("default") << QStringLiteral("Open");
      // Buttons: {id, label}; the id is the kind the button opens.
      for (const QVariant& v : a.value(QStringLiteral("actions")).toList()) {
        const QVariantMap b = v.toMap();
        const QString id = b.value(QStringLiteral("id")).toString();
        // The two reserved ids have meanings of their own in actionInvoked(), so a button may not
        // use them; one without an id could not be told apart.
        if (id.isEmpty() || id == u"default" || id == u"inline-reply") continue;
        actions << id << b.value(QStringLiteral("label")).toString();
      }
      // Connected before Notify is sent, so that an early click or closing is not missed for want
      // of a connection.
      notices->listen();
      const QString replyLabel = a.value(QStringLiteral("replyLabel")).toString();
      // A reply field is offered only with a kind, because replied() drops the text of a notice
      // that has no meta entry.
      if (!kind.isEmpty() && !replyLabel.isEmpty()) {
        QCoro::Task<QStringList> asking = noticeCapabilities(caps);
        const QStringList offered = co_await std::move(asking);
        if (offered.contains(QStringLiteral("inline-reply"))) actions << QStringLiteral("inline-reply") << replyLabel;
      }
      // Servers may read the body as markup; outside text must stay text.
      const QVariantList arguments{QStringLiteral("TarnPhone"),
                                   ids->value(tag, 0u),
                                   QStringLiteral("call-start"),
                                   title,
                                   body.toHtmlEscaped(),
                                   actions,
                                   QVariantMap(),
                                   -1};
      const QString notifyMethod = QStringLiteral("Notify");
      QCoro::Task<QDBusMessage> notifying = callSessionBus(service, path, service, notifyMethod, arguments);
      const QDBusMessage reply = co_await std::move(notifying);
      // The server's id is kept for the next show of this tag, which passes it as the id to
      // replace; a tag not in the table passes 0, meaning a new notice. If Notify fails, the
      // exception leaves both tables as they were.
      if (!reply.arguments().isEmpty()) ids->insert(tag, reply.arguments().constFirst().toUInt());
      // A repost without a kind has to remove the old entry, or a click on it would still open
      // what the earlier notice pointed to.
      if (!kind.isEmpty())
        notices->meta.insert(tag, NoticeMeta{kind, a.value(QStringLiteral("conversationId")).toString()});
      else
        notices->meta.remove(tag);
      co_return QVariant();
    }
    if (method == u"cancel") {
      const QString tag = requireText(args, "tag");
      QCoro::Task<platform::AsyncMutex::Lock> waiting = order->lock();
      const platform::AsyncMutex::Lock turn = co_await std::move(waiting);
      // Taken out before the bus call, so when the server then reports the closing, closed() finds
      // no tag and App gets no onNotificationClosed for its own cancel. An unknown tag yields 0,
      // and nothing is sent.
      const uint id = ids->take(tag);
      notices->meta.remove(tag);
      if (id == 0) co_return QVariant();
      const QVariantList arguments{id};
      const QString closeNotificationMethod = QStringLiteral("CloseNotification");
      QCoro::Task<QDBusMessage> closing = callSessionBus(service, path, service, closeNotificationMethod, arguments);
      co_await std::move(closing);
      co_return QVariant();
    }
    throw ChannelNotImplemented(pluginChannel("local_notifications"), method);
  };
}

Handler packageInfoPlugin(const PluginContext& c) {
  // Copied once when the plugin is built; later changes to the context are not seen.
  const QVariantMap info{{QStringLiteral("appName"), c.appName},
                         {QStringLiteral("packageName"), c.packageName},
                         {QStringLiteral("version"), c.version},
                         {QStringLiteral("buildNumber"), c.buildNumber}};
  return [info](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    if (method == u"getAll") co_return info;
    throw ChannelNotImplemented(pluginChannel("package_info"), method);
  };
}

Handler screenInfoPlugin() {
  return [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    if (method != u"screens") throw ChannelNotImplemented(pluginChannel("screen_info"), method);
    QVariantList screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
      // Geometry is in device-independent pixels: a width of 1920 at scale 2 stands for 3840
      // physical pixels.
      const QRect g = s->geometry();
      screens.append(QVariantMap{{QStringLiteral("name"), s->name()},
                                 {QStringLiteral("x"), g.x()},
                                 {QStringLiteral("y"), g.y()},
                                 {QStringLiteral("width"), g.width()},
                                 {QStringLiteral("height"), g.height()},
                                 {QStringLiteral("scale"), s->devicePixelRatio()},
                                 {QStringLiteral("primary"), s == primary}});
    }
    co_return screens;
  };
}

Handler trayPlugin(std::function<bool()> available) {
  return [available](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    // The getter is asked on every call, since the tray can appear after the plugin is registered.
    // Without a getter the answer is false.
    if (method == u"isAvailable") co_return available ? available() : false;
    throw ChannelNotImplemented(pluginChannel("tray"), method);
  };
}

Handler urlLauncherPlugin(std::function<bool(const QUrl&)> open) {
  if (!open) open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return [open](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    if (method != u"canLaunch" && method != u"launch")
      throw ChannelNotImplemented(pluginChannel("url_launcher"), method);
    // Strict parsing leaves a malformed link invalid, so isLaunchableUrl() refuses it and App gets
    // false, not an error.
    const QUrl url(requireText(args, "url"), QUrl::StrictMode);
    // Applies to launch as well as canLaunch, so launch does not depend on App having asked first.
    if (!isLaunchableUrl(url)) co_return false;
    if (method == u"canLaunch") co_return true;
    co_return open(url);
  };
}

Handler wakeLockPlugin() {
  // The screen saver's inhibition cookie while the lock is held; `wanted` is the last request,
  // so a disable that arrives while Inhibit is still running releases the cookie it returns.
  struct Lock {
    // Set only while an inhibition is held and wanted, which is why isEnabled still answers false
    // while Inhibit is on its way.
    std::optional<uint> cookie;
    bool wanted = false;
    // True while an Inhibit call is running; it keeps a second enable from asking for another
    // cookie, of which only one could be remembered.
    bool inhibiting = false;
  };
  auto lock = std::make_shared<Lock>();
  return [lock](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    static const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
    static const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
    const QString unInhibitMethod = QStringLiteral("UnInhibit");
    if (method == u"isEnabled") co_return lock->cookie.has_value();
    if (method == u"enable") {
      lock->wanted = true;
      if (lock->cookie || lock->inhibiting) co_return QVariant();
      lock->inhibiting = true;
      const QVariantList arguments{QStringLiteral("TarnPhone"), QStringLiteral("call with video")};
      const QString inhibitMethod = QStringLiteral("Inhibit");
      // The failure is caught as a value so that inhibiting can be cleared first. If the exception
      // left directly, the flag would stay set and each later enable would return without doing
      // anything.
      QCoro::Task<platform::Outcome<QDBusMessage>> asking =
          platform::outcomeOf([&] { return callSessionBus(service, path, service, inhibitMethod, arguments); });
      const platform::Outcome<QDBusMessage> asked = co_await std::move(asking);
      lock->inhibiting = false;
      if (!asked) std::rethrow_exception(asked.failure());
      const QDBusMessage& reply = asked.value();
      if (reply.arguments().isEmpty())
        throw ChannelError(QStringLiteral("unavailable"), QStringLiteral("no inhibition cookie"));
      const uint cookie = reply.arguments().constFirst().toUInt();
      // Example: enable sends Inhibit, disable arrives and finds no cookie, then the server
      // answers 42. wanted is false by now, so 42 is released at once and never stored. Had
      // another enable come in between, wanted would be true again and 42 would be kept.
      if (!lock->wanted) {
        const QVariantList release{cookie};
        co_await callSessionBus(service, path, service, unInhibitMethod, release);
        co_return QVariant();
      }
      lock->cookie = cookie;
      co_return QVariant();
    }
    if (method == u"disable") {
      lock->wanted = false;
      // Either nothing is held, or Inhibit is still running and the enable call will see wanted
      // and release the cookie itself.
      if (!lock->cookie) co_return QVariant();
      const QVariantList arguments{*lock->cookie};
      // Cleared before the wait, so a second disable in the meantime does not release the same
      // cookie twice, and a new enable asks for a fresh one.
      lock->cookie.reset();
      co_await callSessionBus(service, path, service, unInhibitMethod, arguments);
      co_return QVariant();
    }
    throw ChannelNotImplemented(pluginChannel("wake_lock"), method);
  };
}

Handler windowManagerPlugin(std::function<QWindow*()> window) {
  return [window](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    if (method != u"show" && method != u"hide" && method != u"focus" && method != u"isVisible" && method != u"isActive")
      throw ChannelNotImplemented(pluginChannel("window_manager"), method);
    // Fetched on each call and not kept, because the window may not exist yet when the plugin is
    // registered.
    QWindow* w = window ? window() : nullptr;
    if (!w) throw ChannelError(QStringLiteral("no_window"), QStringLiteral("the main window does not exist yet"));
    if (method == u"isVisible") co_return w->isVisible();
    // In front: shown and holding the keyboard focus.
    if (method == u"isActive") co_return w->isVisible() && w->isActive();
    if (method == u"hide") {
      w->hide();
    } else {
      // "show" and "focus" both do all three steps: a hidden window has to be shown before it can
      // be raised or activated. Activation is only a request, which the window system may turn
      // down.
      w->show();
      w->raise();
      w->requestActivate();
    }
    co_return QVariant();
  };
}

}  // namespace tarn::host

#include "plugin_impls.moc"
