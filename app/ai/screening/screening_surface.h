#pragma once
// What the app hands a host's native screening surface: the snapshot of one live screening and
// the localised labels, sent as "screeningShow" and "screeningEnd" on the voip channel. The
// desktop host has no such surface: screeningSurfaceBridgeProvider is none there, so the
// session store only empties its queue. Pure functions over a text lookup.

#include "app/ai/public/screening_fold.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::ai {

// The catalogue as the surfaces read it: whether it holds a key, and its text with named values.
struct SurfaceTexts {
  std::function<bool(const QString& key)> has;
  std::function<QString(const QString& key, const QVariantMap& args)> text;
};

// None for none, "", "undetermined" or an intent whose key the catalogue lacks.
std::optional<QString> surfaceIntentLabel(const SurfaceTexts& texts, const std::optional<QString>& intent);
QVariantMap screeningSnapshot(const LiveScreeningSession& session, const SurfaceTexts& texts);
// The 21 labels, each left out when the catalogue lacks it.
QVariantMap screeningLabels(const SurfaceTexts& texts);

// A host's screening surface (none on the desktop).
class ScreeningSurfaceBridge {
 public:
  virtual ~ScreeningSurfaceBridge() = default;
  virtual void show(const QVariantMap& screening, const QVariantMap& labels) = 0;
  virtual void end(const QVariantMap& screening, const QVariantMap& labels) = 0;
};
extern const platform::Provider<std::shared_ptr<ScreeningSurfaceBridge>> screeningSurfaceBridgeProvider;

}  // namespace tarn::ai
