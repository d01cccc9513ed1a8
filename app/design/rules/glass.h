#pragma once
// Glass: the material choice (TarnGlassStyle) and what a TarnGlassSurface paints for a style.

#include "app/design/rules/tokens.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <optional>

namespace tarn::design {

enum class TarnGlassStyle { tonal, solid, blur, liquid };
enum class TarnGlassEdge { all, top, none };

QString toString(TarnGlassStyle s);
std::optional<TarnGlassStyle> glassStyleFromString(const QString& s);
std::optional<TarnGlassEdge> glassEdgeFromString(const QString& s);

// The accessibility scope's flags as published by the host; both false until it answers.
struct AccessibilityFlags {
  bool reduceTransparency = false;
  bool nativeGlass = false;
};

// platform: "macos", "ios", "linux", ... ; scope: absent when no accessibility scope exists.
TarnGlassStyle glassStyleFor(const QString& platform, std::optional<AccessibilityFlags> scope,
                             const QString& osVersion);

struct GlassShadow {
  QColor colour;
  QPointF offset;
  double blur = 0;
};
// The pair of shadows for a case (liquid rim or plain).
QList<GlassShadow> liquidGlassShadows(bool dark);
QList<GlassShadow> plainGlassShadows();

struct GlassPaint {
  bool useNativeView = false;
  QColor fill;
  QColor borderColour;
  double borderWidth = 0.5;
  bool borderTop = false, borderSides = false;  // sides = left, right and bottom too
  bool sheen = false;                           // GlassSheenPainter over the content
  double blurSigma = 0;                         // 0: no backdrop filter
  bool saturate = false;                        // the 1.5 saturation matrix after the blur
  QList<GlassShadow> shadows;
};

struct GlassInput {
  TarnGlassStyle style = TarnGlassStyle::tonal;
  bool highContrast = false;
  bool dark = false;
  bool shadow = false;
  TarnGlassEdge edge = TarnGlassEdge::all;
  bool native = false;
  bool hostNativeGlass = false;
};

bool nativeGlassAllowed(bool hostNativeGlass, TarnGlassStyle style, bool highContrast);
QColor glassFill(const TarnTokens& t, TarnGlassStyle style, bool highContrast);
GlassPaint resolveGlass(const TarnTokens& t, const GlassInput& in);

// The saturation matrix (rows R, G, B, A; columns R, G, B, A, offset) for factor 1.5.
const std::array<double, 20>& liquidSaturationMatrix();

}  // namespace tarn::design
