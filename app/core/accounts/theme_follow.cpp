/*
 * Decides between dark and light and reports each flip. SystemColourScheme gathers two inputs, the
 * application palette and the desktop portal's setting, and passes both through update(), which
 * signals only when the combined answer changes. ThemeFollower joins that answer with the user's
 * mode and calls its Apply callback. The system scheme has no inputs until start() is called.
 */
#include "app/core/accounts/theme_follow.h"

#include "app/platform/desktopsettings/portal_setting.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QEvent>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace tarn::core {

namespace {

const QString kColourScheme = QStringLiteral("color-scheme");

}  // namespace

bool themeIsDark(ThemeMode mode, bool systemDark) {
  switch (mode) {
    case ThemeMode::light:
      return false;
    case ThemeMode::dark:
      return true;
    case ThemeMode::system:
      break;
  }
  return systemDark;
}

// Of the numbers, 1 means dark and 2 means light; 0, another number or a value that is not a
// number expresses no wish.
std::optional<bool> portalSchemeIsDark(const QVariant& value) {
  const QVariant v = platform::portalSettingValue(value);
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  if (!ok) return std::nullopt;
  if (scheme == 1) return true;
  if (scheme == 2) return false;
  return std::nullopt;
}

// Dark means the background is darker than its text: lightness 40 under 220 is dark, while equal
// values count as light.
bool paletteIsDark(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

SystemColourScheme::SystemColourScheme(QObject* parent) : QObject(parent) {}

void SystemColourScheme::start() {
  // The palette is read before the portal is asked, so there is an answer while the reply is still
  // on its way.
  setPaletteDark(paletteIsDark(QGuiApplication::palette()));
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  // Without a portal (or one that does not answer in time) the palette decides.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The slots are named as text and looked up at run time, so renaming one or changing its
  // parameters must be repeated here.
  if (!platform::followPortalSetting(bus, platform::kAppearanceSettings, kColourScheme, this,
                                     SLOT(portalSettingChanged(QString, QString, QDBusVariant)),
                                     SLOT(portalAnswered(QDBusMessage))))
    qInfo().noquote() << "[theme] the desktop portal was not asked for its colours";
}

void SystemColourScheme::portalAnswered(const QDBusMessage& reply) {
  // An error or empty reply leaves the wish as it was.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  setPortalWish(portalSchemeIsDark(reply.arguments().constFirst()));
}

void SystemColourScheme::portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
  if (ns != platform::kAppearanceSettings || key != kColourScheme) return;
  setPortalWish(portalSchemeIsDark(value.variant()));
}

bool SystemColourScheme::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application object sees the events of other objects too, hence the test of
  // `watched`.
  if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
    setPaletteDark(paletteIsDark(QGuiApplication::palette()));
  return QObject::eventFilter(watched, event);
}

void SystemColourScheme::setPortalWish(std::optional<bool> dark) {
  update([&] { portalDark_ = dark; });
}

void SystemColourScheme::setPaletteDark(bool dark) {
  update([&] { paletteDark_ = dark; });
}

// Compares the answer before and after the change, so a new palette that leaves the outcome the
// same stays silent. Setting either field directly would skip the signal.
void SystemColourScheme::update(const std::function<void()>& change) {
  const bool before = prefersDark();
  change();
  if (prefersDark() != before) emit changed();
}

ThemeFollower::ThemeFollower(platform::ProviderContainer& container, SystemColourScheme& system, Apply apply,
                             QObject* parent)
    : QObject(parent), container_(container), system_(system), apply_(std::move(apply)) {
  mode_ = container_.listen(themeModeProvider, [this](const ThemeMode&) { follow(); });
  connect(&system_, &SystemColourScheme::changed, this, &ThemeFollower::follow);
  // The listener and the signal report later changes; this call applies the starting state.
  follow();
}

void ThemeFollower::follow() {
  const bool dark = themeIsDark(container_.read(themeModeProvider), system_.prefersDark());
  if (dark_ == dark) return;
  // Stored before the callback runs: if applying the theme changes the palette and leads back here
  // with the same answer, the test above ends it.
  dark_ = dark;
  if (apply_) apply_(dark);
}

}  // namespace tarn::core
