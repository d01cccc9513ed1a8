#pragma once
// The type scale: one style builder (tarnTextStyle) and the fifteen named TarnText styles, all
// in IBM Plex Sans. Each style is created once and shared; none holds a colour.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::design {

inline constexpr const char* kFontFamily = "IBM Plex Sans";
inline constexpr const char* kFontPackage = "tarn_ui";
inline constexpr const char* kIconFamily = "lucide";
QStringList fontFallbacks();

struct TarnTextStyle {
  bool inherit = true;
  QString family = QString::fromLatin1(kFontFamily);
  QString package = QString::fromLatin1(kFontPackage);
  int weight = 400;
  double wghtVariation = 400.0;  // the "wght" axis value, kept equal to the weight
  double size = 15;
  double lineHeight = 21;  // logical pixels
  double letterSpacing = 0;
  QStringList features;  // "tnum" for tabular figures
  bool evenLeading = true;

  double height() const { return lineHeight / size; }
  bool tabular() const { return features.contains(QStringLiteral("tnum")); }
  QString assetPath() const { return QStringLiteral("packages/") + package + QLatin1Char('/') + family; }
};

TarnTextStyle tarnTextStyle(int weight, double size, double lineHeight, double letterSpacing = 0,
                            QStringList features = {});

namespace TarnText {
const TarnTextStyle& title();
const TarnTextStyle& headline();
const TarnTextStyle& bodyLarge();
const TarnTextStyle& body();
const TarnTextStyle& caption();
const TarnTextStyle& labelSmall();
const TarnTextStyle& display();
const TarnTextStyle& numeric();
const TarnTextStyle& numericSmall();
const TarnTextStyle& label();
const TarnTextStyle& overline();
const TarnTextStyle& largeTitle();
const TarnTextStyle& dialNumber();
const TarnTextStyle& badgeNumber();
const TarnTextStyle& numberDisplay();
const QStringList& names();
std::optional<TarnTextStyle> byName(const QString& name);
}  // namespace TarnText

}  // namespace tarn::design
