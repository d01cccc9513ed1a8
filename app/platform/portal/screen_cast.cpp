/*
 * Takes a screen cast from the first portal call to an open PipeWire remote. startScreenCast makes
 * four calls that build on each other: CreateSession, SelectSources, Start and OpenPipeWireRemote.
 * Once the session has a path, each early return closes it; on success the new ScreenCast takes
 * over that duty in its destructor. casts() maps source ids to live casts, so code that holds only
 * an id string can find the object through castForSource. A cast ends by streamLost or by the
 * portal's Closed signal, and ended is emitted once, whichever comes first.
 */
#include "app/platform/portal/screen_cast.h"

#include "app/platform/portal/portal_request.h"

#include <QtCore/QHash>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

namespace tarn::platform::portal {

namespace {

const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kCastPrefix = QStringLiteral("portal:");

constexpr uint kMonitor = 1;
constexpr uint kWindow = 2;

// Weak pointers, so being listed keeps no cast alive; the destructor removes its own entry.
QHash<QString, std::weak_ptr<ScreenCast>>& casts() {
  static QHash<QString, std::weak_ptr<ScreenCast>> held;
  return held;
}

void closeSession(QDBusConnection& bus, const QString& sessionPath) {
  if (sessionPath.isEmpty()) return;
  bus.asyncCall(QDBusMessage::createMethodCall(kPortalService, sessionPath, kSession, QStringLiteral("Close")));
}

// A property of the portal's ScreenCast interface, or `fallback` when it cannot be read.
uint castProperty(QDBusConnection& bus, const QString& name, uint fallback) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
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
  // Every entry is read whole though only the first node is kept: the reader must get past each
  // one to reach the array's end.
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

bool screenCastOffered() { return portalOffers(kScreenCast); }

std::optional<uint> cursorModeToAsk(uint available) {
  if (available & kCursorEmbedded) return kCursorEmbedded;
  return std::nullopt;
}

// Also used for the steps before Start, where started means only that the step succeeded and the
// next may follow.
CastOutcome castOutcomeOf(uint response) {
  if (response == 0) return CastOutcome::started;
  return response == 1 ? CastOutcome::cancelled : CastOutcome::failed;
}

ScreenCast::ScreenCast(QDBusConnection bus, QString sessionPath, uint node, QDBusUnixFileDescriptor remote)
    : bus_(std::move(bus)), sessionPath_(std::move(sessionPath)), node_(node), remote_(std::move(remote)) {
  static uint n = 0;
  // A new number for each cast, "portal:1" first, so an id kept from an ended cast does not find a
  // later one.
  sourceId_ = kCastPrefix + QString::number(++n);
  bus_.connect(kPortalService, sessionPath_, kSession, QStringLiteral("Closed"), this,
               SLOT(sessionClosed(QVariantMap)));
}

ScreenCast::~ScreenCast() {
  casts().remove(sourceId_);
  // A lost stream does not count as closed: the portal may still hold its session, so it is closed
  // here.
  if (!closed_) closeSession(bus_, sessionPath_);
}

void ScreenCast::streamLost() {
  if (closed_ || lost_) return;
  lost_ = true;
  emit ended();
}

void ScreenCast::sessionClosed(const QVariantMap&) {
  if (closed_) return;
  // Recorded even after streamLost, since it stops the destructor from closing a session the
  // portal has already ended.
  closed_ = true;
  if (!lost_) emit ended();
}

QCoro::Task<CastStart> startScreenCast(QDBusConnection bus) {
  if (!bus.isConnected()) co_return failure(QStringLiteral("no session bus"));
  // The last step returns a file descriptor; testing for that now spares the user a dialog whose
  // result could not be used.
  if (!(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
    co_return failure(QStringLiteral("the session bus cannot pass the PipeWire remote"));

  PortalRequest creating(bus, kScreenCast);
  auto created =
      creating.ask(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), nextPortalToken()}});
  const PortalAnswer session = co_await std::move(created);
  if (castOutcomeOf(session.response) != CastOutcome::started) {
    CastStart start{castOutcomeOf(session.response), nullptr, session.error};
    co_return start;
  }
  const QString sessionPath = session.results.value(QStringLiteral("session_handle")).toString();
  if (sessionPath.isEmpty()) co_return failure(QStringLiteral("the portal named no session"));
  const QVariant sessionArg = QVariant::fromValue(QDBusObjectPath(sessionPath));

  const uint available = castProperty(bus, QStringLiteral("AvailableSourceTypes"), kMonitor);
  // Keeps only the two kinds this code asks for: 7 gives 3, while 4 gives 0 and falls back to
  // kMonitor.
  uint types = available & (kMonitor | kWindow);
  if (types == 0) types = kMonitor;
  QVariantMap selection{{QStringLiteral("types"), types}, {QStringLiteral("multiple"), false}};
  // A portal before version 2 has no cursor modes and refuses the option.
  if (const std::optional<uint> cursor = cursorModeToAsk(castProperty(bus, QStringLiteral("AvailableCursorModes"), 0)))
    selection.insert(QStringLiteral("cursor_mode"), *cursor);
  PortalRequest selecting(bus, kScreenCast);
  auto selected = selecting.ask(QStringLiteral("SelectSources"), {sessionArg}, selection);
  const PortalAnswer sources = co_await std::move(selected);
  if (castOutcomeOf(sources.response) != CastOutcome::started) {
    closeSession(bus, sessionPath);
    CastStart start{castOutcomeOf(sources.response), nullptr, sources.error};
    co_return start;
  }

  PortalRequest starting(bus, kScreenCast);
  auto started = starting.ask(QStringLiteral("Start"), {sessionArg, QString()}, {});
  const PortalAnswer chosen = co_await std::move(started);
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

  // This call answers in its own reply and not through a Request object, hence replyTo instead of
  // PortalRequest.
  QDBusMessage open =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
  open << sessionArg << QVariantMap();
  auto opening = replyTo(bus.asyncCall(open));
  const QDBusMessage remote = co_await std::move(opening);
  // An error reply gives an invalid descriptor here, so reading it before the type is checked is
  // harmless.
  const auto fd = remote.arguments().value(0).value<QDBusUnixFileDescriptor>();
  if (remote.type() != QDBusMessage::ReplyMessage || !fd.isValid()) {
    closeSession(bus, sessionPath);
    const QString why = remote.type() == QDBusMessage::ErrorMessage
                            ? replyError(remote)
                            : QStringLiteral("the portal gave no PipeWire remote");
    co_return failure(why);
  }
  auto cast = std::make_shared<ScreenCast>(bus, sessionPath, *stream, fd);
  // Listed only now, because a weak pointer needs the finished shared_ptr. The caller must keep
  // the returned cast: dropping the last reference closes the session.
  casts().insert(cast->sourceId(), cast);
  CastStart start{CastOutcome::started, cast, {}};
  co_return start;
}

bool isCastSource(const QString& sourceId) { return sourceId.startsWith(kCastPrefix); }

// Null for an unknown id as well as for a cast that is gone; isCastSource looks at the prefix
// alone, so it can be true for both.
std::shared_ptr<ScreenCast> castForSource(const QString& sourceId) { return casts().value(sourceId).lock(); }

}  // namespace tarn::platform::portal
