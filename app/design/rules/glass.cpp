#include "app/design/rules/glass.h"

#include <QtCore/QRegularExpression>

namespace tarn::design {

namespace {
constexpr std::array<const char*, 4> kStyles = {"tonal", "solid", "blur", "liquid"};
constexpr std::array<const char*, 3> kEdges = {"all", "top", "none"};
QColor black(double alpha) { return QColor(0, 0, 0, int(alpha)); }
}  // namespace

QString toString(TarnGlassStyle s) { return QStringLiteral("TarnGlassStyle.") + QLatin1String(kStyles[int(s)]); }

std::optional<TarnGlassStyle> glassStyleFromString(const QString& s) {
  for (int i = 0; i < 4; ++i)
    if (s == QLatin1String(kStyles[i])) return TarnGlassStyle(i);
  return std::nullopt;
}

std::optional<TarnGlassEdge> glassEdgeFromString(const QString& s) {
  for (int i = 0; i < 3; ++i)
    if (s == QLatin1String(kEdges[i])) return TarnGlassEdge(i);
  return std::nullopt;
}

TarnGlassStyle glassStyleFor(const QString& platform, std::optional<AccessibilityFlags> scope,
                             const QString& osVersion) {
  if (platform != QLatin1String("macos") && platform != QLatin1String("ios")) return TarnGlassStyle::tonal;
  if (scope && scope->reduceTransparency) return TarnGlassStyle::solid;
  static const QRegularExpression re(QStringLiteral("(\\d+)(?:\\.\\d+)*"));
  const auto m = re.match(osVersion);
  if (!m.hasMatch()) return TarnGlassStyle::liquid;
  bool ok = false;
  const qlonglong major = m.captured(1).toLongLong(&ok);
  // A number too long to read is certainly not below 26.
  if (ok && major < 26) return TarnGlassStyle::blur;
  return TarnGlassStyle::liquid;
}

QList<GlassShadow> liquidGlassShadows(bool dark) {
  if (dark) return {{black(0x52), {0, 8}, 24}, {black(0x33), {0, 1}, 3}};
  return {{black(0x1F), {0, 8}, 24}, {black(0x0F), {0, 1}, 3}};
}

QList<GlassShadow> plainGlassShadows() { return {{black(0x14), {0, 4}, 12}, {black(0x0A), {0, 1}, 2}}; }

bool nativeGlassAllowed(bool hostNativeGlass, TarnGlassStyle style, bool highContrast) {
  return hostNativeGlass && style == TarnGlassStyle::liquid && !highContrast;
}

QColor glassFill(const TarnTokens& t, TarnGlassStyle style, bool highContrast) {
  switch (style) {
    case TarnGlassStyle::liquid:
      return withAlpha(t.surface, highContrast ? 0.94 : 0.5);
    case TarnGlassStyle::blur:
      return withAlpha(t.surface, highContrast ? 0.96 : 0.82);
    case TarnGlassStyle::solid:
      return t.surface;
    case TarnGlassStyle::tonal:
      return t.fill;
  }
  return t.fill;
}

GlassPaint resolveGlass(const TarnTokens& t, const GlassInput& in) {
  GlassPaint p;
  if (in.native && nativeGlassAllowed(in.hostNativeGlass, in.style, in.highContrast)) {
    p.useNativeView = true;
    return p;
  }
  const bool rim = in.style == TarnGlassStyle::liquid && !in.highContrast;
  p.fill = glassFill(t, in.style, in.highContrast);
  if (in.highContrast)
    p.borderColour = t.borderStrong;
  else if (in.style == TarnGlassStyle::tonal)
    p.borderColour = QColor(0, 0, 0, 0);
  else
    p.borderColour = t.border;
  p.borderWidth = (in.style == TarnGlassStyle::liquid && in.highContrast && in.edge == TarnGlassEdge::all) ? 1.0 : 0.5;
  if (!rim && in.edge != TarnGlassEdge::none) {
    p.borderTop = true;
    p.borderSides = in.edge == TarnGlassEdge::all;
  }
  p.sheen = rim && in.edge != TarnGlassEdge::none;
  if (in.style == TarnGlassStyle::liquid) {
    p.blurSigma = 10;
    p.saturate = true;
  } else if (in.style == TarnGlassStyle::blur) {
    p.blurSigma = 24;
  }
  if (in.shadow && in.style != TarnGlassStyle::tonal)
    p.shadows = rim ? liquidGlassShadows(in.dark) : plainGlassShadows();
  return p;
}

const std::array<double, 20>& liquidSaturationMatrix() {
  static const std::array<double, 20> m = {1.394,  -0.358, -0.036, 0, 0, -0.106, 1.142, -0.036, 0, 0,
                                           -0.106, -0.358, 1.464,  0, 0, 0,      0,     0,      1, 0};
  return m;
}

}  // namespace tarn::design
