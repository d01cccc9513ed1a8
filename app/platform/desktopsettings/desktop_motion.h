#pragma once
// Whether the desktop asks for less motion, read at start and followed while the app runs, from
// the first of these that says: the desktop portal's "org.freedesktop.appearance"
// "reduced-motion" (1 reduce), where the portal carries it; on KDE Plasma, kdeglobals'
// [KDE] AnimationDurationFactor (0: animations off); elsewhere GNOME's
// "org.gnome.desktop.interface" "enable-animations" (false: reduce), where its schema is
// installed. Nothing of them: no reduction.
// Threading: event loop only.

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <memory>
#include <optional>

namespace tarn::platform {

class GSettingsFlag;

// kdeglobals' text: whether its AnimationDurationFactor turns animations off; none without it.
std::optional<bool> kdeReducesMotion(const QByteArray& kdeglobals);
// The portal's "reduced-motion": 1 reduce, 0 not; none for anything else.
std::optional<bool> portalReducesMotion(const QVariant& value);

class DesktopMotion final : public QObject {
  Q_OBJECT
 public:
  // `kdeglobals`: the file KDE keeps it in (empty: the user's, under XDG_CONFIG_HOME).
  explicit DesktopMotion(QDBusConnection bus, QString kdeglobals = {}, QObject* parent = nullptr);
  ~DesktopMotion() override;
  // Reads each source now (the portal's answer comes later) and follows them.
  void start();
  bool reduce() const { return reduce_; }

 signals:
  // Told only on a change.
  void changed(bool reduce);

 private slots:
  void portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);
  void portalAnswered(const QDBusMessage& reply);

 private:
  void readKde();
  void update();

  QDBusConnection bus_;
  QString kdeglobals_;
  QFileSystemWatcher watcher_;
  std::unique_ptr<GSettingsFlag> gnome_;
  std::optional<bool> portal_, kde_;
  bool reduce_ = false;
};

}  // namespace tarn::platform
