/*
 * Shows an icon with a menu in the desktop's tray over D-Bus and lets a closed window live on
 * behind it. The Tray holds the state, and two exported objects read it whenever a host asks;
 * their signals only say that something changed. App's calls come in through the tray channel and
 * change that state, while a click goes from Event to choose and on to App. registerItem finds out
 * whether a host is there to show the icon, and the resulting registered_ decides in eventFilter
 * whether closing hides the window.
 */
#include "host/tray.h"

#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/channels.h"
#include "host/app_icon.h"
#include "host/plugins.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtCore/QtEndian>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QWindow>

#include <algorithm>
#include <set>

#include <unistd.h>

namespace tarn::host {

// The D-Bus shapes of the two interfaces: DBusMenu's layout (ia{sv}av) and properties (ia{sv}),
// the item's pixmaps a(iiay) and tool tip (sa(iiay)ss).
struct DBusMenuLayout {
  // 0 is the root of the menu, in requests as well as in layouts.
  int id = 0;
  QVariantMap properties;
  QList<DBusMenuLayout> children;
};
struct DBusMenuProps {
  int id = 0;
  QVariantMap properties;
};
struct DBusMenuEvent {
  int id = 0;
  QString eventId;
  QDBusVariant data;
  uint timestamp = 0;
};
struct SniPixmap {
  int width = 0;
  int height = 0;
  // Four bytes a pixel in the order A, R, G, B, rows from the top without gaps: 22 x 22 pixels
  // make 1936 bytes.
  QByteArray bytes;
};
struct SniToolTip {
  QString icon;
  QList<SniPixmap> pixmaps;
  QString title;
  QString text;
};

}  // namespace tarn::host

// At global scope and after the complete structs, as the macro requires, and ahead of the code
// that registers the types or puts them into a QVariant.
Q_DECLARE_METATYPE(tarn::host::DBusMenuLayout)
Q_DECLARE_METATYPE(tarn::host::DBusMenuProps)
Q_DECLARE_METATYPE(tarn::host::DBusMenuEvent)
Q_DECLARE_METATYPE(tarn::host::SniPixmap)
Q_DECLARE_METATYPE(tarn::host::SniToolTip)

namespace tarn::host {

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayout& item) {
  arg.beginStructure();
  arg << item.id << item.properties;
  arg.beginArray(qMetaTypeId<QDBusVariant>());
  // A D-Bus signature cannot contain itself, so the children travel as variants (av). Wrapping a
  // child calls this operator again for its own children.
  for (const DBusMenuLayout& child : item.children) arg << QDBusVariant(QVariant::fromValue(child));
  arg.endArray();
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayout& item) {
  arg.beginStructure();
  arg >> item.id >> item.properties;
  arg.beginArray();
  // The target may hold children from earlier use; without this they would stay in front of the
  // ones read.
  item.children.clear();
  while (!arg.atEnd()) {
    QDBusVariant child;
    arg >> child;
    // The variant holds a child that is still marshalled; the cast runs this operator on it, one
    // level deeper.
    item.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
  }
  arg.endArray();
  arg.endStructure();
  return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuProps& item) {
  arg.beginStructure();
  // Here and in the operators below, the order of the fields is the wire format, so each pair has
  // to write and read them alike.
  arg << item.id << item.properties;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuProps& item) {
  arg.beginStructure();
  arg >> item.id >> item.properties;
  arg.endStructure();
  return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& e) {
  arg.beginStructure();
  arg << e.id << e.eventId << e.data << e.timestamp;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& e) {
  arg.beginStructure();
  arg >> e.id >> e.eventId >> e.data >> e.timestamp;
  arg.endStructure();
  return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& p) {
  arg.beginStructure();
  arg << p.width << p.height << p.bytes;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& p) {
  arg.beginStructure();
  arg >> p.width >> p.height >> p.bytes;
  arg.endStructure();
  return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& t) {
  arg.beginStructure();
  arg << t.icon << t.pixmaps << t.title << t.text;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& t) {
  arg.beginStructure();
  arg >> t.icon >> t.pixmaps >> t.title >> t.text;
  arg.endStructure();
  return arg;
}

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
// The item's Menu property hands this path to hosts, so the menu object has to be registered under
// the same one.
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int kBusTimeoutMs = 2000;
// Fixed ids of the two entries of the built-in menu. choose handles them itself and does not send
// them to App.
constexpr int kOwnShow = -2;
constexpr int kOwnQuit = -3;

QString trayChannel() { return QString::fromLatin1(kPluginChannelPrefix) + QStringLiteral("tray"); }

void registerTypes() {
  // The static's initialiser runs once per process, however many trays are made. It has to run
  // before the objects are exported, because QtDBus can neither describe nor marshal types it does
  // not know.
  static const bool done = [] {
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuProps>();
    qDBusRegisterMetaType<QList<DBusMenuProps>>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<QList<DBusMenuEvent>>();
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<QList<SniPixmap>>();
    qDBusRegisterMetaType<SniToolTip>();
    qDBusRegisterMetaType<QList<int>>();
    return true;
  }();
  (void)done;
}

const TrayEntry* findEntry(const TrayEntry& from, int id) {
  // Depth first, starting with the entry itself, so id 0 finds the root. The pointer leads into
  // the tray's tree and is good only until the next rebuild.
  if (from.id == id) return &from;
  for (const TrayEntry& child : from.children)
    if (const TrayEntry* found = findEntry(child, id)) return found;
  return nullptr;
}

QVariantMap propertiesOf(const TrayEntry& e) {
  QVariantMap p;
  if (e.type == u"separator") {
    p.insert(QStringLiteral("type"), QStringLiteral("separator"));
    return p;
  }
  p.insert(QStringLiteral("label"), dbusMenuLabel(e.label));
  // Only values that differ from the protocol's defaults are sent: a host takes a missing
  // "enabled" as true. A negative checked means that the entry has no check mark at all, while 0
  // and 1 are its two states.
  if (!e.enabled) p.insert(QStringLiteral("enabled"), false);
  if (e.checked >= 0) {
    p.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
    p.insert(QStringLiteral("toggle-state"), e.checked);
  }
  if (e.type == u"submenu") p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
  return p;
}

QVariantMap filtered(const QVariantMap& all, const QStringList& names) {
  // In this protocol an empty list of names asks for all properties.
  if (names.isEmpty()) return all;
  QVariantMap out;
  for (const QString& n : names)
    if (all.contains(n)) out.insert(n, all.value(n));
  return out;
}

DBusMenuLayout layoutOf(const TrayEntry& e, int depth, const QStringList& names) {
  DBusMenuLayout l;
  l.id = e.id;
  // The root gets its one property whatever names were asked for, since it marks the root as
  // having children.
  l.properties = e.id == 0 ? QVariantMap{{QStringLiteral("children-display"), QStringLiteral("submenu")}}
                           : filtered(propertiesOf(e), names);
  // A depth of 0 gives the entry alone and 1 adds its direct children. A depth of -1 gives
  // everything: it counts on to -2 and -3 and never meets 0, so the recursion ends at the leaves.
  if (depth != 0)
    for (const TrayEntry& child : e.children) l.children.append(layoutOf(child, depth - 1, names));
  return l;
}

// App's entries, each with the id `idFor` gives its key; malformed ones (no label, unknown
// type) are left out.
void addEntries(std::vector<TrayEntry>& into, const QVariantList& items,
                const std::function<int(const QString&)>& idFor) {
  for (const QVariant& value : items) {
    const QVariantMap item = value.toMap();
    TrayEntry e;
    e.type = item.value(QStringLiteral("type")).toString();
    e.key = item.value(QStringLiteral("key")).toString();
    e.label = item.value(QStringLiteral("label")).toString();
    // App sends "disabled", so an entry without that field is enabled.
    e.enabled = !item.value(QStringLiteral("disabled")).toBool();
    const QVariant checked = item.value(QStringLiteral("checked"));
    // A missing or null value leaves checked at its default, which keeps "no check mark" apart
    // from "not checked".
    if (checked.isValid() && !checked.isNull()) e.checked = checked.toBool() ? 1 : 0;
    if (e.type == u"separator") {
      e.enabled = false;
    } else if ((e.type != u"normal" && e.type != u"submenu") || e.label.isEmpty()) {
      // A submenu left out here takes its whole content with it.
      continue;
    }
    // Taken only after the checks, so entries that are left out use up no id. Submenus pass the
    // same idFor on, which keeps the ids unique over the whole tree.
    e.id = idFor(e.key);
    if (e.type == u"submenu") addEntries(e.children, item.value(QStringLiteral("items")).toList(), idFor);
    into.push_back(std::move(e));
  }
}

QList<SniPixmap> pixmapsOf(const QIcon& icon, int badge, const QString& presence) {
  QList<SniPixmap> out;
  // Several sizes, so that the host can pick the one nearest to its panel's height.
  for (const int size : {22, 32, 48}) {
    // ARGB32 holds plain, not premultiplied, colours in one 32-bit value per pixel; the copy at
    // the end of the loop relies on that.
    QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (badge > 0) {
      // A dot in the corner: the count itself is in the tool tip and the menu.
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0xd9, 0x30, 0x25));
      // At size 22 the dot is 11 pixels wide and covers x 11 to 22, y 0 to 11, the upper right
      // corner.
      const int d = size / 2;
      painter.drawEllipse(size - d, 0, d, d);
    }
    // Away and do not disturb mark the other corner (available is the plain icon): a ring, and
    // a disc with a bar, so they differ without their colour too.
    const int m = size * 2 / 5;
    // At size 22, m is 8 and the mark is a square from 14.5 to 21.5 both ways, which keeps it
    // inside the lower right corner.
    const QRectF mark(size - m + 0.5, size - m + 0.5, m - 1, m - 1);
    if (presence == u"away") {
      painter.setPen(QPen(QColor(0xe0, 0x9b, 0x1a), std::max(2, size / 11)));
      painter.setBrush(Qt::NoBrush);
      // The pen is drawn half on each side of the outline. At size 22 it is 2 wide, so moving the
      // outline in by 1 puts the ring's outer edge on the mark's.
      painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    } else if (presence == u"dnd") {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0xd9, 0x30, 0x25));
      painter.drawEllipse(mark);
      painter.setBrush(Qt::white);
      // At size 22, m / 5 is 1.6, so the lower limit applies and the bar is 2 high. It runs from
      // 16.5 to 19.5, centred in the disc.
      const qreal bar = std::max(2.0, m / 5.0);
      painter.drawRect(QRectF(mark.left() + m / 4.0, mark.center().y() - bar / 2, m / 2.0 - 1, bar));
    }
    // Painting has to be finished before the pixels are read.
    painter.end();
    QByteArray bytes(image.width() * image.height() * 4, Qt::Uninitialized);
    auto* out32 = reinterpret_cast<quint32*>(bytes.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
      // Each pixel is 0xAARRGGBB in the machine's byte order; big endian puts its bytes in the
      // order A, R, G, B that hosts expect.
      for (int x = 0; x < image.width(); ++x) out32[y * image.width() + x] = qToBigEndian(line[x]);
    }
    out.append({image.width(), image.height(), bytes});
  }
  return out;
}

}  // namespace

// The item as hosts see it. Everything is exported, so the names and types of its properties,
// slots and signals are the D-Bus interface itself, and renaming one breaks the hosts that use it.
// The getters read the tray at the moment of the call, so a change needs only the matching signal.
// The object is a child of the tray, so tray_ stays valid for it.
class StatusNotifierItemObject : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconName READ iconName)
  Q_PROPERTY(QList<tarn::host::SniPixmap> IconPixmap READ iconPixmap)
  Q_PROPERTY(QString OverlayIconName READ empty)
  Q_PROPERTY(QString AttentionIconName READ empty)
  Q_PROPERTY(tarn::host::SniToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ menu)

 public:
  explicit StatusNotifierItemObject(Tray* tray) : QObject(tray), tray_(tray) {}
  QString category() const { return QStringLiteral("Communications"); }
  QString id() const { return QStringLiteral("tarnphone"); }
  QString title() const { return QStringLiteral("TarnPhone"); }
  QString status() const { return QStringLiteral("Active"); }
  int windowId() const { return 0; }
  QString iconName() const { return {}; }
  QString empty() const { return {}; }
  // Drawn anew at each read, so the badge and the presence are current once NewIcon makes the host
  // ask again.
  QList<SniPixmap> iconPixmap() const { return pixmapsOf(tray_->icon(), tray_->badge(), tray_->presence()); }
  SniToolTip toolTip() const { return {QString(), {}, tray_->toolTip(), QString()}; }
  // False asks the host to call Activate on a plain click and not to open the menu.
  bool itemIsMenu() const { return false; }
  QDBusObjectPath menu() const { return QDBusObjectPath(kMenuPath); }

 public slots:
  void Activate(int, int) {
    QPointer<Tray> tray(tray_);
    // Runs from the event loop once this call has returned, so the host has its reply before the
    // window is raised. With the tray as its context, the timer does nothing if the tray is gone
    // by then.
    QTimer::singleShot(0, tray_, [tray] {
      if (tray) tray->activate();
    });
  }
  // These three exist so that a host calling them gets a reply and not an unknown method error.
  void SecondaryActivate(int, int) {}
  void ContextMenu(int, int) {}
  void Scroll(int, const QString&) {}

 signals:
  void NewTitle();
  void NewIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 private:
  Tray* tray_;
};

// The menu as hosts see it, exported by name like the item. It keeps no copy: each call looks its
// ids up in the tray's current tree, so an id from an older layout may find nothing and each
// method has to cope with that.
class DBusMenuObject : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ version)
  Q_PROPERTY(QString TextDirection READ textDirection)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

 public:
  explicit DBusMenuObject(Tray* tray) : QObject(tray), tray_(tray) {}
  uint version() const { return 3; }
  QString textDirection() const { return QStringLiteral("ltr"); }
  QString status() const { return QStringLiteral("normal"); }
  QStringList iconThemePath() const { return {}; }

 public slots:
  uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                 tarn::host::DBusMenuLayout& layout) {
    const TrayEntry* from = findEntry(tray_->root(), parentId);
    // An unknown parent is answered with an empty entry of the same id, not with an error. QtDBus
    // sends the return value first and the reference parameter after it, so the reply is the
    // revision followed by the layout.
    layout = from ? layoutOf(*from, recursionDepth, propertyNames) : DBusMenuLayout{parentId, {}, {}};
    return tray_->revision();
  }
  QList<tarn::host::DBusMenuProps> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    QList<DBusMenuProps> out;
    for (const int id : ids)
      if (const TrayEntry* e = findEntry(tray_->root(), id); e && id != 0)
        out.append({id, filtered(propertiesOf(*e), propertyNames)});
    return out;
  }
  QDBusVariant GetProperty(int id, const QString& name) {
    const TrayEntry* e = findEntry(tray_->root(), id);
    return QDBusVariant(e ? propertiesOf(*e).value(name) : QVariant(QString()));
  }
  void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    // Hosts also report hovering and the opening and closing of menus; none of that has an effect
    // here.
    if (eventId != u"clicked") return;
    // After the reply: what App does may give the menu new entries.
    QPointer<Tray> tray(tray_);
    // Only the id is carried over, not the entry: choose looks it up again, since the menu may
    // have been rebuilt in between.
    QTimer::singleShot(0, tray_, [tray, id] {
      if (tray) tray->choose(id);
    });
  }
  // Several events at once (newer hosts); answers the ids that are not in the menu.
  QList<int> EventGroup(const QList<tarn::host::DBusMenuEvent>& events) {
    QList<int> unknown;
    for (const DBusMenuEvent& e : events) {
      if (!findEntry(tray_->root(), e.id)) {
        unknown.append(e.id);
        continue;
      }
      // Each click gets its own timer, so the events take effect in their order after the whole
      // group has been answered.
      Event(e.id, e.eventId, e.data, e.timestamp);
    }
    return unknown;
  }
  // False tells the host that the layout it has is still good.
  bool AboutToShow(int) { return false; }
  // Nothing needs an update before it shows: the menu is always whole.
  QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    // An output parameter: it becomes the second list of the reply.
    idErrors.clear();
    for (const int id : ids)
      if (!findEntry(tray_->root(), id)) idErrors.append(id);
    return {};
  }

 signals:
  // Parent 0 means that the whole menu changed.
  void LayoutUpdated(uint revision, int parent);

 private:
  Tray* tray_;
};

QString dbusMenuLabel(const QString& label) {
  QString out = label;
  // In a DBusMenu label a single underscore marks the access key and a double one shows as itself:
  // "a_b" is sent as "a__b" and shown as "a_b".
  out.replace(u'_', QStringLiteral("__"));
  return out;
}

Tray::Tray(QWindow* window) : Tray(window, platform::ChannelHub::instance()) {}

Tray::Tray(QWindow* window, platform::ChannelHub& hub)
    : window_(window), hub_(hub), image_(productIcon()), quit_([] { QCoreApplication::quit(); }) {
  registerTypes();
  static int instances = 0;
  // The bus name has to be unique on the session bus: the process id tells programs apart and the
  // counter tells trays within one. The first tray of process 4711 is
  // org.kde.StatusNotifierItem-4711-1.
  serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++instances);
  item_ = new StatusNotifierItemObject(this);
  menu_ = new DBusMenuObject(this);
  // Fills the tree with the built-in menu before anything is exported, so a host never finds it
  // without entries.
  rebuild();
  QPointer<Tray> self(this);
  hub_.setMethodHandler(trayChannel(), [self](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
    // The handler holds no claim on the tray, so a call after its end gets an error App can catch.
    // One check is enough, because nothing below suspends.
    if (!self) throw platform::ChannelError(QStringLiteral("unavailable"), QStringLiteral("no tray"));
    const QVariantMap map = args.toMap();
    if (method == u"isAvailable") co_return self->isAvailable();
    if (method == u"setContextMenu") {
      self->setItems(map.value(QStringLiteral("items")).toList());
      co_return self->isAvailable();
    }
    if (method == u"setToolTip") {
      const QString text = map.value(QStringLiteral("text")).toString();
      // NewToolTip makes hosts read the property again, so it is sent only for a real change.
      if (text != self->toolTip_) {
        self->toolTip_ = text;
        emit static_cast<StatusNotifierItemObject*>(self->item_)->NewToolTip();
      }
      co_return QVariant();
    }
    if (method == u"setIconState") {
      const int badge = map.value(QStringLiteral("badge")).toInt();
      QString presence = map.value(QStringLiteral("presence")).toString();
      // Any other word counts as no presence and draws no mark.
      if (presence != u"available" && presence != u"away" && presence != u"dnd") presence.clear();
      if (badge != self->badge_ || presence != self->presence_) {
        self->badge_ = badge;
        self->presence_ = presence;
        emit static_cast<StatusNotifierItemObject*>(self->item_)->NewIcon();
      }
      co_return QVariant();
    }
    throw platform::ChannelNotImplemented(trayChannel(), method);
  });

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    // The objects come before the name, so whoever sees the name appear finds them in place.
    // exported_ is true only when all three steps worked.
    exported_ = bus.registerObject(kItemPath, item_, QDBusConnection::ExportAllContents) &&
                bus.registerObject(kMenuPath, menu_, QDBusConnection::ExportAllContents) &&
                bus.registerService(serviceName_);
    // Set up before the first registerItem, so a tray service that starts in between is not
    // missed.
    watcher_ = new QDBusServiceWatcher(kWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
              if (owner.isEmpty()) {
                // Makes the answers still under way stale; otherwise a late one could report the
                // tray as shown after its service has gone.
                ++attempt_;
                setRegistered(false);
              } else {
                registerItem();
              }
            });
    registerItem();
  }
  // On the application: it sees the window's close and, before it, a quit's.
  QCoreApplication::instance()->installEventFilter(this);
  // setRegistered speaks up only on a change, so App would not hear of a tray that starts out
  // unavailable.
  tellApp();
}

Tray::~Tray() {
  // The channel goes with the tray (App's calls then take their defaults); the tray goes before
  // the window on quit.
  hub_.setMethodHandler(trayChannel(), {});
  if (exported_) {
    // Done here and not left to QObject, which deletes the item and the menu only after this body.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName_);
    bus.unregisterObject(kItemPath);
    bus.unregisterObject(kMenuPath);
  }
}

void Tray::registerItem() {
  // Down until proven otherwise: registered_ becomes true only after the service took the item and
  // reported a host.
  setRegistered(false);
  if (!exported_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // No service yet is no error: its start changes the name's owner and calls this method again.
  if (!bus.interface()->isServiceRegistered(kWatcherService)) return;
  QDBusMessage reg = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                    QStringLiteral("RegisterStatusNotifierItem"));
  // Only the bus name is passed; the service then looks for the item at the standard path, which
  // is kItemPath.
  reg << serviceName_;
  // Asynchronous: the watcher may be slow, and the event loop keeps running meanwhile.
  auto* registering = new QDBusPendingCallWatcher(bus.asyncCall(reg, kBusTimeoutMs), this);
  // Both answers below compare their number with attempt_. If the service restarts between them, a
  // newer attempt is under way and the old one ends without touching registered_.
  const int attempt = ++attempt_;
  connect(registering, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (attempt != attempt_) return;
    if (call->isError()) {
      // registered_ stays false here, so closing the window still closes it.
      qInfo().noquote() << "[desktop] tray not registered:" << call->error().name();
      return;
    }
    // A watcher without a host shows nothing: then there is no tray to hide the window in.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* asking = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get, kBusTimeoutMs), this);
    connect(asking, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* reply) {
      reply->deleteLater();
      if (attempt != attempt_) return;
      const QDBusMessage m = reply->reply();
      // Get answers with the value inside a variant, hence the unwrapping before toBool. An error,
      // a timeout or an empty reply counts as no host.
      setRegistered(m.type() == QDBusMessage::ReplyMessage && !m.arguments().isEmpty() &&
                    m.arguments().constFirst().value<QDBusVariant>().variant().toBool());
    });
  });
}

void Tray::setRegistered(bool up) {
  // Repeated values stop here, so the callback and App hear only of changes.
  if (up == registered_) return;
  registered_ = up;
  qInfo().noquote() << (up ? "[desktop] tray shown: closing the window hides it"
                           : "[desktop] tray gone: closing the window quits");
  if (onAvailability_) onAvailability_(up);
  tellApp();
}

void Tray::tellApp() {
  // App learns it too: its menu may now be seen (or no longer), or this tray is new and has none.
  auto tell = [](platform::ChannelHub* h, bool available) -> QCoro::Task<void> {
    // The lambda captures nothing and works on its parameters: it is gone when tellApp returns,
    // while the coroutine may still wait for App, and only the parameters live on in its frame.
    const QString method = QStringLiteral("onTrayAvailable");
    const QVariantMap args{{QStringLiteral("available"), available}};
    try {
      QCoro::Task<QVariant> telling = h->invokeApp(trayChannel(), method, args);
      (void)co_await std::move(telling);
    } catch (const platform::ChannelError&) {
    }
  };
  platform::detach(tell(&hub_, registered_), QStringLiteral("[desktop] tray availability"));
}

void Tray::setItems(const QVariantList& items) {
  // The same menu again keeps its ids and its revision, so hosts need not fetch it anew and an
  // open menu is not disturbed.
  if (items == items_) return;
  items_ = items;
  rebuild();
}

void Tray::rebuild() {
  root_ = TrayEntry{};
  root_.type = QStringLiteral("submenu");
  // A key keeps its id (a second entry with the same key in one menu gets one of its own); an
  // entry without a key, a separator say, gets a new one each time.
  std::set<int> used;
  // If nextId_ is 1, the entries "a", "a" and a separator get 1, 2 and 3. The next rebuild gives
  // 1, 4 and 5: only the first "a" keeps its id. A key that leaves the menu stays in keyIds_ and
  // gets its old id when it returns.
  const auto idFor = [this, &used](const QString& key) {
    if (!key.isEmpty()) {
      const auto [known, added] = keyIds_.try_emplace(key, nextId_);
      if (added) ++nextId_;
      if (used.insert(known->second).second) return known->second;
    }
    used.insert(nextId_);
    return nextId_++;
  };
  addEntries(root_.children, items_, idFor);
  // App has given no menu yet, an empty one, or only entries that were left out; the user can
  // still reach the window and quit.
  if (root_.children.empty()) {
    root_.children.push_back({kOwnShow, QStringLiteral("normal"), {}, QObject::tr("Show TarnPhone"), true, -1, {}});
    root_.children.push_back({nextId_++, QStringLiteral("separator"), {}, {}, false, -1, {}});
    root_.children.push_back({kOwnQuit, QStringLiteral("normal"), {}, QObject::tr("Quit"), true, -1, {}});
  }
  // Raised only when the tree is complete, as GetLayout hands out both together.
  ++revision_;
  if (menu_) emit static_cast<DBusMenuObject*>(menu_)->LayoutUpdated(revision_, 0);
}

// The key is passed by value, because the entry it came from may be gone after a rebuild while
// this still waits for App.
static QCoro::Task<void> sendClick(platform::ChannelHub* hub, QString key) {
  const QString method = QStringLiteral("onTrayMenuItemClick");
  const QVariantMap args{{QStringLiteral("key"), key}};
  try {
    QCoro::Task<QVariant> sending = hub->invokeApp(trayChannel(), method, args);
    (void)co_await std::move(sending);
  } catch (const platform::ChannelError&) {
    // App has no tray actions (yet): the click does nothing.
  }
}

void Tray::choose(int id) {
  if (id == kOwnShow) return showWindow();
  if (id == kOwnQuit) return quit_();
  const TrayEntry* e = findEntry(root_, id);
  // The menu may have changed since the host drew it, so an id that is gone or an entry now
  // disabled is ignored. Submenus, separators and entries without a key have nothing to tell App.
  if (!e || id == 0 || !e->enabled || e->type != u"normal" || e->key.isEmpty()) return;
  platform::detach(sendClick(&hub_, e->key), QStringLiteral("[desktop] tray action"));
}

void Tray::activate() { showWindow(); }

void Tray::showWindow() {
  if (!window_) return;
  // The window may be hidden or merely behind others: show brings back the first, raise and
  // requestActivate deal with the second.
  window_->show();
  window_->raise();
  window_->requestActivate();
}

bool Tray::eventFilter(QObject* watched, QEvent* event) {
  // A quit closes the windows first and is called off by one that stays.
  if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) quitting_ = true;
  // A close is held back only while a host shows the icon; without one the user could not get a
  // hidden window back.
  if (watched == window_ && event->type() == QEvent::Close && registered_ && !quitting_) {
    window_->hide();
    // Refuses the close, and returning true keeps the event from the window, which therefore stays
    // as it is, only hidden.
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tarn::host

#include "tray.moc"
