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

}  // namespace tarn::shell
