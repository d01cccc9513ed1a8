#include "host/hot_keys.h"

#include "app/platform/async/detach.h"
#include "app/platform/portal/portal_request.h"
#include "host/portal_hot_keys.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

namespace tarn::host {

namespace {

// The X error a checked grab met (XGrabKey reports BadAccess only through the error handler).
int grabError = 0;
int recordError(Display*, XErrorEvent* e) {
  grabError = e->error_code;
  return 0;
}

constexpr unsigned int kIgnored[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned int kCounted = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

}  // namespace

std::optional<HotKeyCombo> parseHotKey(const QString& text) {
  HotKeyCombo combo;
  QStringList names;
  const QStringList parts = text.trimmed().toLower().split(u'+', Qt::KeepEmptyParts);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString p = parts[i].trimmed();
    if (i + 1 < parts.size()) {
      if (p == u"ctrl" || p == u"control") {
        combo.modifiers |= ControlMask;
        names.append(QStringLiteral("Ctrl"));
      } else if (p == u"shift") {
        combo.modifiers |= ShiftMask;
        names.append(QStringLiteral("Shift"));
      } else if (p == u"alt") {
        combo.modifiers |= Mod1Mask;
        names.append(QStringLiteral("Alt"));
      } else if (p == u"super" || p == u"meta") {
        combo.modifiers |= Mod4Mask;
        names.append(QStringLiteral("Super"));
      } else {
        return std::nullopt;
      }
      continue;
    }
    if (p.isEmpty()) return std::nullopt;
    // Key names as X spells them: letters lower case, function keys "F8", "space".
    QString keyName = p;
    if (p.size() > 1 && p.startsWith(u'f')) keyName[0] = u'F';
    const KeySym sym = XStringToKeysym(keyName.toLatin1().constData());
    if (sym == NoSymbol) return std::nullopt;
    combo.keysym = sym;
    names.append(p.size() == 1 ? p.toUpper() : (keyName == u"space" ? QStringLiteral("Space") : keyName));
  }
  if (combo.keysym == 0) return std::nullopt;
  combo.name = names.join(u'+');
  return combo;
}

HotKeys::HotKeys(std::function<void(const QString&, bool)> pressed, QObject* parent)
    : QObject(parent), pressed_(std::move(pressed)) {
  // On Wayland an X grab would only see X programs' keys: hot keys are not offered there.
  if (qEnvironmentVariableIsEmpty("DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland") return;
  display_ = XOpenDisplay(nullptr);
  if (!display_) return;
  // A held key then reports one press and one release, not a train of both.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);
  XSelectInput(display_, DefaultRootWindow(display_), KeyPressMask | KeyReleaseMask);
  notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

HotKeys::~HotKeys() {
  releaseAll();
  if (display_) XCloseDisplay(display_);
}

bool HotKeys::grabVariants(int keycode, unsigned int modifiers, bool on) {
  const Window root = DefaultRootWindow(display_);
  XSync(display_, False);
  grabError = 0;
  XErrorHandler previous = XSetErrorHandler(recordError);
  for (const unsigned int extra : kIgnored) {
    if (on)
      XGrabKey(display_, keycode, modifiers | extra, root, True, GrabModeAsync, GrabModeAsync);
    else
      XUngrabKey(display_, keycode, modifiers | extra, root);
  }
  XSync(display_, False);
  XSetErrorHandler(previous);
  return grabError == 0;
}

std::optional<std::pair<QString, QString>> HotKeys::grab(const QString& id, const HotKeyCombo& combo) {
  if (!display_)
    return std::make_pair(QStringLiteral("unavailable"), QStringLiteral("no X display for global hot keys"));
  release(id);
  const int keycode = XKeysymToKeycode(display_, combo.keysym);
  if (keycode == 0)
    return std::make_pair(QStringLiteral("unavailable"), QStringLiteral("%1 is not on this keyboard").arg(combo.name));
  if (!grabVariants(keycode, combo.modifiers, true)) {
    // Some variants may have been taken before the refusal: none of them stays.
    grabVariants(keycode, combo.modifiers, false);
    return std::make_pair(QStringLiteral("taken"), QStringLiteral("%1 is held by another program").arg(combo.name));
  }
  grabs_.insert(id, Grab{combo, keycode, false});
  readEvents();
  return std::nullopt;
}

void HotKeys::release(const QString& id) {
  const auto it = grabs_.find(id);
  if (it == grabs_.end()) return;
  if (display_) grabVariants(it->keycode, it->combo.modifiers, false);
  grabs_.erase(it);
}

void HotKeys::releaseAll() {
  const QStringList ids = grabs_.keys();
  for (const QString& id : ids) release(id);
}

void HotKeys::readEvents() {
  if (!display_) return;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    const XKeyEvent& key = event.xkey;
    const unsigned int mods = key.state & kCounted;
    for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
      Grab& g = it.value();
      if (g.keycode != static_cast<int>(key.keycode)) continue;
      const bool down = event.type == KeyPress;
      // A release counts whatever modifiers are still held (they may go first).
      if (down && mods != g.combo.modifiers) continue;
      if (down == g.down) continue;
      g.down = down;
      const QString id = it.key();
      if (pressed_) pressed_(id, down);
      break;
    }
  }
}

platform::ChannelHub::MethodHandler hotKeysPlugin(platform::ChannelHub& hub) {
  platform::ChannelHub* h = &hub;
  auto send = [h](QString id, bool down) {
    auto tell = [](platform::ChannelHub* hub, QString key, bool isDown) -> QCoro::Task<void> {
      const QString channel = QString::fromLatin1(kHotKeysChannel);
      const QString method = QStringLiteral("onHotKey");
      const QVariantMap args{{QStringLiteral("id"), key}, {QStringLiteral("down"), isDown}};
      try {
        QCoro::Task<QVariant> telling = hub->invokeApp(channel, method, args);
        (void)co_await std::move(telling);
      } catch (const platform::ChannelError&) {
        // Nobody in App listens (yet): the press is dropped.
      }
    };
    platform::detach(tell(h, std::move(id), down), QStringLiteral("[desktop] hot key"));
  };
  // Made at the first use: the X connection, or the portal's session on Wayland, only when App
  // asks for a hot key.
  struct Backend {
    std::unique_ptr<HotKeys> x;
    std::unique_ptr<PortalHotKeys> portal;
  };
  auto keys = std::make_shared<Backend>();
  return [keys, send](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    const QString channel = QString::fromLatin1(kHotKeysChannel);
    const QVariantMap map = args.toMap();
    if (!keys->x && !keys->portal) {
      if (waylandSession() && platform::portal::portalOffers(QString::fromLatin1(kGlobalShortcutsInterface)))
        keys->portal = std::make_unique<PortalHotKeys>(QDBusConnection::sessionBus(), send);
      else
        keys->x = std::make_unique<HotKeys>(send);
    }
    if (method == u"register") {
      const QString id = map.value(QStringLiteral("id")).toString();
      const std::optional<HotKeyCombo> combo = parseHotKey(map.value(QStringLiteral("keys")).toString());
      if (id.isEmpty() || !combo)
        throw platform::ChannelError(QStringLiteral("bad_args"), QStringLiteral("unknown keys"));
      std::optional<std::pair<QString, QString>> failed;
      if (keys->portal) {
        auto grabbing = keys->portal->grab(id, *combo);
        failed = co_await std::move(grabbing);
      } else {
        failed = keys->x->grab(id, *combo);
      }
      if (failed) throw platform::ChannelError(failed->first, failed->second);
      co_return true;
    }
    if (method == u"unregister") {
      const QString id = map.value(QStringLiteral("id")).toString();
      if (keys->portal) {
        auto releasing = keys->portal->release(id);
        co_await std::move(releasing);
      } else {
        keys->x->release(id);
      }
      co_return QVariant();
    }
    if (method == u"unregisterAll") {
      if (keys->portal) {
        auto releasing = keys->portal->releaseAll();
        co_await std::move(releasing);
      } else {
        keys->x->releaseAll();
      }
      co_return QVariant();
    }
    throw platform::ChannelNotImplemented(channel, method);
  };
}

}  // namespace tarn::host
