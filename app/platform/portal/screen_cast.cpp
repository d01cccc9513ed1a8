#include "app/platform/portal/screen_cast.h"

#include "app/platform/async/deferred.h"
#include "app/platform/async/promise.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusServiceWatcher>

namespace tarn::platform::portal {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kCastPrefix = QStringLiteral("portal:");

constexpr uint kMonitor = 1;
constexpr uint kWindow = 2;

QHash<QString, std::weak_ptr<ScreenCast>>& casts() {
  static QHash<QString, std::weak_ptr<ScreenCast>> held;
  return held;
}

QString nextToken() {
  static uint n = 0;
  return QStringLiteral("tarn%1").arg(++n);
}

QCoro::Task<QDBusMessage> replyTo(QDBusPendingCall call) {
  Promise<QDBusMessage> done;
  auto* watcher = new QDBusPendingCallWatcher(call);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done](QDBusPendingCallWatcher* w) mutable {
    w->deleteLater();
    done.resolve(w->reply());
  });
  auto answer = done.task();
  QDBusMessage reply = co_await std::move(answer);
  co_return reply;
}

QString replyError(const QDBusMessage& reply) {
  return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

struct Answer {
  uint response = 2;
  QVariantMap results;
  QString error;
};

// One portal request: the call, then its Response signal (or the portal leaving the bus).
class Request : public QObject {
  Q_OBJECT
 public:
  explicit Request(QDBusConnection bus) : bus_(std::move(bus)), watcher_(kService, bus_) {
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &Request::vanished);
  }

  // `options` gets the request's handle token; the method's other arguments come first.
  QCoro::Task<Answer> ask(QString method, QVariantList args, QVariantMap options) {
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    // Listen before asking: the answer can come before the call's own reply.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
    call.setArguments(args << options);
    auto calling = replyTo(bus_.asyncCall(call));
    const QDBusMessage reply = co_await std::move(calling);
    if (reply.type() == QDBusMessage::ErrorMessage) {
      stopListening();
      co_return Answer{2, {}, replyError(reply)};
    }
    // Older portals name the request themselves.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != path_) {
      stopListening();
      listen(handle);
    }
    auto waiting = answer_.task();
    Answer answer = co_await std::move(waiting);
    stopListening();
    co_return answer;
  }

 private slots:
  // Settled after the delivery returns: the resumed task may end and take this request with it.
  void answered(uint response, const QVariantMap& results) { settle(Answer{response, results, {}}); }
  void vanished() { settle(Answer{2, {}, QStringLiteral("the desktop portal left the session bus")}); }

 private:
  void listen(const QString& path) {
    path_ = path;
    bus_.connect(kService, path_, kRequest, QStringLiteral("Response"), this, SLOT(answered(uint, QVariantMap)));
  }
  void settle(Answer answer) {
    deferred(this, [this, answer = std::move(answer)] { answer_.resolve(answer); });
  }
  void stopListening() {
    if (path_.isEmpty()) return;
    bus_.disconnect(kService, path_, kRequest, QStringLiteral("Response"), this, SLOT(answered(uint, QVariantMap)));
    path_.clear();
  }

  QDBusConnection bus_;
  QDBusServiceWatcher watcher_;
  QString path_;
  Promise<Answer> answer_;
};

void closeSession(QDBusConnection& bus, const QString& sessionPath) {
  if (sessionPath.isEmpty()) return;
  bus.asyncCall(QDBusMessage::createMethodCall(kService, sessionPath, kSession, QStringLiteral("Close")));
}

// A property of the portal's ScreenCast interface, or `fallback` when it cannot be read.
uint castProperty(QDBusConnection& bus, const QString& name, uint fallback) {
  QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << kScreenCast << name;
  const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
  if (reply.type() != QDBusMessage::ReplyMessage) return fallback;
  return reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
}

// The node of the first stream of Start's "streams" (a(ua{sv})).
std::optional<uint> firstStream(const QVariant& streams) {
  if (!streams.canConvert<QDBusArgument>()) return std::nullopt;
  const QDBusArgument list = streams.value<QDBusArgument>();
  std::optional<uint> first;
  list.beginArray();
  while (!list.atEnd()) {
    uint node = 0;
    QVariantMap properties;
    list.beginStructure();
    list >> node >> properties;
    list.endStructure();
    if (!first) first = node;
  }
  list.endArray();
  return first;
}

CastStart failure(QString why) { return CastStart{CastOutcome::failed, nullptr, std::move(why)}; }

}  // namespace

bool screenCastOffered() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
      (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
    return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  if (!bus.interface()->isServiceRegistered(kService).value()) return false;
  QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << kScreenCast << QStringLiteral("version");
  return bus.call(get, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
}

std::optional<uint> cursorModeToAsk(uint available) {
  if (available & kCursorEmbedded) return kCursorEmbedded;
  return std::nullopt;
}

CastOutcome castOutcomeOf(uint response) {
  if (response == 0) return CastOutcome::started;
  return response == 1 ? CastOutcome::cancelled : CastOutcome::failed;
}

ScreenCast::ScreenCast(QDBusConnection bus, QString sessionPath, uint node, QDBusUnixFileDescriptor remote)
    : bus_(std::move(bus)), sessionPath_(std::move(sessionPath)), node_(node), remote_(std::move(remote)) {
  static uint n = 0;
  sourceId_ = kCastPrefix + QString::number(++n);
  bus_.connect(kService, sessionPath_, kSession, QStringLiteral("Closed"), this, SLOT(sessionClosed(QVariantMap)));
}

ScreenCast::~ScreenCast() {
  casts().remove(sourceId_);
  if (!closed_) closeSession(bus_, sessionPath_);
}

void ScreenCast::streamLost() {
  if (closed_ || lost_) return;
  lost_ = true;
  emit ended();
}

void ScreenCast::sessionClosed(const QVariantMap&) {
  if (closed_) return;
  closed_ = true;
  if (!lost_) emit ended();
}

QCoro::Task<CastStart> startScreenCast(QDBusConnection bus) {
  if (!bus.isConnected()) co_return failure(QStringLiteral("no session bus"));
  if (!(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
    co_return failure(QStringLiteral("the session bus cannot pass the PipeWire remote"));

  Request creating(bus);
  auto created =
      creating.ask(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), nextToken()}});
  const Answer session = co_await std::move(created);
  if (castOutcomeOf(session.response) != CastOutcome::started) {
    CastStart start{castOutcomeOf(session.response), nullptr, session.error};
    co_return start;
  }
  const QString sessionPath = session.results.value(QStringLiteral("session_handle")).toString();
  if (sessionPath.isEmpty()) co_return failure(QStringLiteral("the portal named no session"));
  const QVariant sessionArg = QVariant::fromValue(QDBusObjectPath(sessionPath));

  const uint available = castProperty(bus, QStringLiteral("AvailableSourceTypes"), kMonitor);
  uint types = available & (kMonitor | kWindow);
  if (types == 0) types = kMonitor;
  QVariantMap selection{{QStringLiteral("types"), types}, {QStringLiteral("multiple"), false}};
  // A portal before version 2 has no cursor modes and refuses the option.
  if (const std::optional<uint> cursor = cursorModeToAsk(castProperty(bus, QStringLiteral("AvailableCursorModes"), 0)))
    selection.insert(QStringLiteral("cursor_mode"), *cursor);
  Request selecting(bus);
  auto selected = selecting.ask(QStringLiteral("SelectSources"), {sessionArg}, selection);
  const Answer sources = co_await std::move(selected);
  if (castOutcomeOf(sources.response) != CastOutcome::started) {
    closeSession(bus, sessionPath);
    CastStart start{castOutcomeOf(sources.response), nullptr, sources.error};
    co_return start;
  }

  Request starting(bus);
  auto started = starting.ask(QStringLiteral("Start"), {sessionArg, QString()}, {});
  const Answer chosen = co_await std::move(started);
  if (castOutcomeOf(chosen.response) != CastOutcome::started) {
    closeSession(bus, sessionPath);
    CastStart start{castOutcomeOf(chosen.response), nullptr, chosen.error};
    co_return start;
  }
  const auto stream = firstStream(chosen.results.value(QStringLiteral("streams")));
  if (!stream) {
    closeSession(bus, sessionPath);
    co_return failure(QStringLiteral("the portal started no stream"));
  }

  QDBusMessage open =
      QDBusMessage::createMethodCall(kService, kPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
  open << sessionArg << QVariantMap();
  auto opening = replyTo(bus.asyncCall(open));
  const QDBusMessage remote = co_await std::move(opening);
  const auto fd = remote.arguments().value(0).value<QDBusUnixFileDescriptor>();
  if (remote.type() != QDBusMessage::ReplyMessage || !fd.isValid()) {
    closeSession(bus, sessionPath);
    const QString why = remote.type() == QDBusMessage::ErrorMessage
                            ? replyError(remote)
                            : QStringLiteral("the portal gave no PipeWire remote");
    co_return failure(why);
  }
  auto cast = std::make_shared<ScreenCast>(bus, sessionPath, *stream, fd);
  casts().insert(cast->sourceId(), cast);
  CastStart start{CastOutcome::started, cast, {}};
  co_return start;
}

bool isCastSource(const QString& sourceId) { return sourceId.startsWith(kCastPrefix); }

std::shared_ptr<ScreenCast> castForSource(const QString& sourceId) { return casts().value(sourceId).lock(); }

}  // namespace tarn::platform::portal

#include "screen_cast.moc"
