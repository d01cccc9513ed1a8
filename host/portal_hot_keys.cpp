/*
 * Turns a change of the key set into a chain of D-Bus calls: grab and release copy combos_, change
 * the copy and hand it to rebind, which drops the old session, creates a new one and binds the
 * copy, awaiting both answers. turn_ is held through that chain, so changes run one after another.
 * Key signals go the other way: activated and deactivated pass through tell, which drops what does
 * not belong to session_ and combos_, and reach the pressed_ callback. down_ holds the ids
 * reported as pressed, so that closeSession can report their release.
 */
#include "host/portal_hot_keys.h"

#include "app/platform/portal/portal_request.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>

#include <X11/Xlib.h>

#include <utility>

namespace tarn::host {

namespace {

namespace portal = platform::portal;

const QString kShortcuts = QString::fromLatin1(kGlobalShortcutsInterface);

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

// The order of the fields is the wire format (sa{sv}); operator>> has to read them in the same
// order.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s) {
  arg.beginStructure();
  arg << s.id << s.properties;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s) {
  arg.beginStructure();
  arg >> s.id >> s.properties;
  arg.endStructure();
  return arg;
}

}  // namespace

}  // namespace tarn::host

// The macro specialises a Qt template, so it stands at global scope, between two parts of the
// namespace and ahead of the code that registers the type.
Q_DECLARE_METATYPE(tarn::host::PortalShortcut)

namespace tarn::host {

bool waylandSession() {
  // Without "wayland" in XDG_SESSION_TYPE, an X display wins: with both DISPLAY and
  // WAYLAND_DISPLAY set the answer is false.
  return qgetenv("XDG_SESSION_TYPE") == "wayland" ||
         (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

QString portalTrigger(const HotKeyCombo& combo) {
  // The modifiers come in this fixed order with the key last: Mod4Mask and ControlMask with XK_F5
  // give "CTRL+LOGO+F5". Other mask bits, such as LockMask, add nothing.
  QStringList parts;
  if (combo.modifiers & ControlMask) parts.append(QStringLiteral("CTRL"));
  if (combo.modifiers & Mod1Mask) parts.append(QStringLiteral("ALT"));
  if (combo.modifiers & ShiftMask) parts.append(QStringLiteral("SHIFT"));
  if (combo.modifiers & Mod4Mask) parts.append(QStringLiteral("LOGO"));
  parts.append(QString::fromLatin1(XKeysymToString(combo.keysym)));
  return parts.join(u'+');
}

PortalHotKeys::PortalHotKeys(QDBusConnection bus, std::function<void(const QString&, bool)> pressed, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), pressed_(std::move(pressed)) {
  // QtDBus must know both types before rebind puts the list into a message; it cannot marshal an
  // unregistered type.
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalHotKeys::~PortalHotKeys() { closeSession(); }

QCoro::Task<PortalHotKeys::Failure> PortalHotKeys::grab(QString id, HotKeyCombo combo) {
  // The lock lasts until the coroutine ends, so combos_ is copied only after an earlier change has
  // finished, and that change is not lost.
  auto locking = turn_.lock();
  auto lock = co_await std::move(locking);
  QMap<QString, HotKeyCombo> combos = combos_;
  combos.insert(id, combo);
  auto binding = rebind(std::move(combos));
  co_return co_await std::move(binding);
}

QCoro::Task<void> PortalHotKeys::release(QString id) {
  auto locking = turn_.lock();
  auto lock = co_await std::move(locking);
  // An unknown id ends here, before a rebind would close the session and let go of held keys for
  // nothing.
  if (!combos_.contains(id)) co_return;
  QMap<QString, HotKeyCombo> combos = combos_;
  combos.remove(id);
  auto binding = rebind(std::move(combos));
  (void)co_await std::move(binding);
}

QCoro::Task<void> PortalHotKeys::releaseAll() {
  auto locking = turn_.lock();
  auto lock = co_await std::move(locking);
  closeSession();
  combos_.clear();
}

QCoro::Task<PortalHotKeys::Failure> PortalHotKeys::rebind(QMap<QString, HotKeyCombo> combos) {
  closeSession();
  // combos_ stays empty until the desktop has accepted the new set; after a failure nothing is
  // registered, the earlier combinations included.
  combos_.clear();
  if (combos.isEmpty()) co_return std::nullopt;
  const auto failed = [](const portal::PortalAnswer& answer, const QString& what) -> Failure {
    // Response 1 is a refusal and becomes "taken". Any other value becomes "unavailable", also a 0
    // that came without a session handle.
    if (answer.response == 1)
      return std::make_pair(QStringLiteral("taken"), QStringLiteral("the desktop declined %1").arg(what));
    return std::make_pair(QStringLiteral("unavailable"),
                          QStringLiteral("the desktop's global shortcuts failed: %1").arg(answer.error));
  };
  portal::PortalRequest creating(bus_, kShortcuts);
  auto created = creating.ask(QStringLiteral("CreateSession"), {},
                              {{QStringLiteral("session_handle_token"), portal::nextPortalToken()}});
  const portal::PortalAnswer session = co_await std::move(created);
  // The handle comes as an object path or, from older portals, as a string.
  const QVariant handle = session.results.value(QStringLiteral("session_handle"));
  const QString path =
      handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
  if (session.response != 0 || path.isEmpty()) co_return failed(session, QStringLiteral("the session"));
  // Stored before the bind, so that closeSession can close this session if the shortcuts are
  // declined.
  session_ = path;

  QList<PortalShortcut> shortcuts;
  for (auto it = combos.cbegin(); it != combos.cend(); ++it)
    shortcuts.append({it.key(),
                      {{QStringLiteral("description"), it.value().name},
                       {QStringLiteral("preferred_trigger"), portalTrigger(it.value())}}});
  portal::PortalRequest binding(bus_, kShortcuts);
  auto bound = binding.ask(QStringLiteral("BindShortcuts"),
                           {QVariant::fromValue(QDBusObjectPath(path)), QVariant::fromValue(shortcuts), QString()}, {});
  const portal::PortalAnswer answer = co_await std::move(bound);
  if (answer.response != 0) {
    closeSession();
    QStringList names;
    for (const HotKeyCombo& c : std::as_const(combos)) names.append(c.name);
    co_return failed(answer, names.join(QStringLiteral(", ")));
  }
  combos_ = std::move(combos);
  // Listened to from the first bound set on (a match added before the connection's first call
  // there was never heard from).
  if (!listening_) {
    // The matches name no session, so they outlive a rebind, and tell has to compare the session
    // path. The slots are given as text: a changed name or parameter list must be changed here
    // too, or connect returns false.
    listening_ = bus_.connect(portal::kPortalService, portal::kPortalPath, kShortcuts, QStringLiteral("Activated"),
                              this, SLOT(activated(QDBusObjectPath, QString))) &&
                 bus_.connect(portal::kPortalService, portal::kPortalPath, kShortcuts, QStringLiteral("Deactivated"),
                              this, SLOT(deactivated(QDBusObjectPath, QString)));
  }
  co_return std::nullopt;
}

void PortalHotKeys::closeSession() {
  // A key held while its session goes is let go of.
  const QSet<QString> held = std::exchange(down_, {});
  if (session_.isEmpty()) return;
  // The answer is not waited for, so the destructor can use this method as well.
  bus_.asyncCall(QDBusMessage::createMethodCall(
      portal::kPortalService, session_, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
  // Cleared before the callbacks run: a late signal of the old session then no longer matches in
  // tell.
  session_.clear();
  for (const QString& id : held)
    if (pressed_) pressed_(id, false);
}

void PortalHotKeys::tell(const QDBusObjectPath& session, const QString& id, bool down) {
  if (session.path() != session_ || !combos_.contains(id)) return;
  // A desktop that repeats Activated while the key is held gives one press.
  if (down == down_.contains(id)) return;
  if (down)
    down_.insert(id);
  else
    down_.remove(id);
  if (pressed_) pressed_(id, down);
}

void PortalHotKeys::activated(const QDBusObjectPath& session, const QString& id) { tell(session, id, true); }

void PortalHotKeys::deactivated(const QDBusObjectPath& session, const QString& id) { tell(session, id, false); }

}  // namespace tarn::host
