/*
 * Keeps two lists of QML URLs in function-local statics, built on first use so that registrations
 * running during static initialisation find them ready; a repeated URL is ignored and keeps its
 * first place.
 */
#include "app/registry/root_overlays.h"

namespace tarn::shell {
namespace {
QStringList& overlays() {
  static QStringList list;
  return list;
}
}  // namespace

void addRootOverlay(const QString& pageUrl) {
  if (!overlays().contains(pageUrl)) overlays().append(pageUrl);
}

QStringList rootOverlays() { return overlays(); }

namespace {
QStringList& launchers() {
  static QStringList list;
  return list;
}
}  // namespace

void addShellLauncher(const QString& componentUrl) {
  if (!launchers().contains(componentUrl)) launchers().append(componentUrl);
}

QStringList shellLaunchers() { return launchers(); }

}  // namespace tarn::shell
