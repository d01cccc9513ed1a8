/*
 * Folds up to three desktop sources into one flag that says whether to reduce motion. Each source
 * keeps its last word in its own member, and every change ends in update(), which picks the first
 * source that has one and signals only when the outcome differs. start() reads KDE's file or
 * GNOME's key at once, while the portal's answer arrives later and may overrule them. A listener
 * connected after start() must read reduce() itself, since the first change may already have been
 * told.
 */
#include "app/platform/desktopsettings/desktop_motion.h"

#include "app/platform/desktopsettings/gsettings_flag.h"
#include "app/platform/desktopsettings/portal_setting.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace tarn::platform {

namespace {

const QString kReducedMotion = QStringLiteral("reduced-motion");

}  // namespace

// Scans line by line and takes the key only inside [KDE]. A factor of 0 gives true and 0.5 gives
// false. When the key is repeated the last number wins, and a value that is no number leaves the
// earlier result.
std::optional<bool> kdeReducesMotion(const QByteArray& kdeglobals) {
  bool inKde = false;
  std::optional<bool> found;
  for (const QByteArray& raw : kdeglobals.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      inKde = line == "[KDE]";
      continue;
    }
    if (!inKde) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0 || line.left(eq).trimmed() != "AnimationDurationFactor") continue;
    bool ok = false;
    const double factor = line.mid(eq + 1).trimmed().toDouble(&ok);
    if (ok) found = factor <= 0;
  }
  return found;
}

std::optional<bool> portalReducesMotion(const QVariant& value) {
  const QVariant v = portalSettingValue(value);
  bool ok = false;
  const uint n = v.toUInt(&ok);
  // Anything but 0 or 1 counts as no answer, so that update() goes on to the next source.
  if (!ok || n > 1) return std::nullopt;
  return n == 1;
}

DesktopMotion::DesktopMotion(QDBusConnection bus, QString kdeglobals, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), kdeglobals_(std::move(kdeglobals)) {
  if (kdeglobals_.isEmpty())
    kdeglobals_ =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kdeglobals");
}

// Defaulted here because the header only declares GSettingsFlag, and unique_ptr needs the full
// type to delete it.
DesktopMotion::~DesktopMotion() = default;

void DesktopMotion::start() {
  if (currentDesktopIs(QStringLiteral("KDE"))) {
    // KConfig replaces the file: its folder is watched too, to see it come back.
    watcher_.addPath(QFileInfo(kdeglobals_).absolutePath());
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DesktopMotion::readKde);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DesktopMotion::readKde);
    readKde();
  } else {
    gnome_ = GSettingsFlag::open(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
    if (gnome_) connect(gnome_.get(), &GSettingsFlag::changed, this, &DesktopMotion::update);
  }
  followPortalSetting(bus_, kAppearanceSettings, kReducedMotion, this,
                      SLOT(portalSettingChanged(QString, QString, QDBusVariant)), SLOT(portalAnswered(QDBusMessage)));
  // Outside KDE this is the first read of the GNOME key. GSettings tells of a key's changes only
  // once it was read with a handler connected, so the read also starts the following.
  update();
}

void DesktopMotion::portalAnswered(const QDBusMessage& reply) {
  // A portal without the key answers an error: the other sources decide.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  portal_ = portalReducesMotion(reply.arguments().constFirst());
  update();
}

void DesktopMotion::portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
  // The portal's signal is sent for every setting it carries, so others are dropped here.
  if (ns != kAppearanceSettings || key != kReducedMotion) return;
  portal_ = portalReducesMotion(value.variant());
  update();
}

void DesktopMotion::readKde() {
  // The watcher forgets a file that was removed or replaced. The folder's signal leads back here,
  // and the new file is watched again.
  if (!watcher_.files().contains(kdeglobals_) && QFileInfo::exists(kdeglobals_)) watcher_.addPath(kdeglobals_);
  QFile file(kdeglobals_);
  // A file that cannot be opened clears the earlier value, so a deleted kdeglobals no longer
  // counts.
  kde_ = file.open(QIODevice::ReadOnly) ? kdeReducesMotion(file.readAll()) : std::nullopt;
  update();
}

void DesktopMotion::update() {
  bool reduce = false;
  // These tests ask whether a source has spoken, not what it said: a portal_ holding false beats a
  // kde_ holding true.
  if (portal_)
    reduce = *portal_;
  else if (kde_)
    reduce = *kde_;
  else if (gnome_)
    reduce = !gnome_->value();
  if (reduce == reduce_) return;
  // Stored before the signal, so a slot that calls reduce() sees the new value.
  reduce_ = reduce;
  emit changed(reduce_);
}

}  // namespace tarn::platform
