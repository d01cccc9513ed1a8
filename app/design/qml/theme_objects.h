#pragma once
// The design system's QML singletons: TarnTheme (appearance and accessibility settings),
// TarnTokens and TarnCallColours (the colours of the current brightness) and TarnText (the
// type scale as fonts). One process-wide theme; every engine sees the same instances.

#include "app/design/rules/glass.h"
#include "app/design/rules/tokens.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtGui/QFont>

class QQmlEngine;
class QJSEngine;

namespace tarn::design {

// clang-format off
// The tokens of a colour set, each a read-only property of TarnTokens.
#define TARN_TOKEN_FIELDS(X) \
  X(background) X(surface) X(fill) X(fillHover) X(fillStrong) X(surfaceElevated) \
  X(border) X(borderStrong) X(textPrimary) X(textSecondary) X(textTertiary) X(textDisabled) \
  X(accent) X(accentHover) X(accentPressed) X(accentSubtle) X(accentOnSubtle) X(accentText) \
  X(onAccent) X(focusRing) X(successText) X(successSubtle) X(success) X(warningText) \
  X(warningSubtle) X(warning) X(onWarning) X(dangerText) X(dangerSubtle) X(danger) \
  X(onDanger) X(infoText) X(infoSubtle) X(info) X(presenceAvailable) X(presenceAway) \
  X(presenceBusy) X(presenceDnd) X(presenceOffline)
// The call screen colours, each a read-only property of TarnCallColours.
#define TARN_CALL_COLOUR_FIELDS(X) \
  X(answerFill) X(onAnswer) X(hangupFill) X(onHangup) X(amber) X(controlFill) \
  X(onControl) X(controlActiveFill) X(onControlActive) X(ink) X(paper)
// The type scale's styles, each a QFont property of TarnText (read by <style>Font()).
#define TARN_FONT_STYLES(X) \
  X(title) X(headline) X(bodyLarge) X(body) X(caption) X(labelSmall) \
  X(display) X(numeric) X(numericSmall) X(label) X(overline) X(largeTitle) \
  X(dialNumber) X(badgeNumber) X(numberDisplay)
// clang-format on

// A colour property and its reader, which takes the field of that name from set().
#define TARN_SET_PROPERTY(field) Q_PROPERTY(QColor field READ field NOTIFY changed)
#define TARN_READ_FROM_SET(field) \
  QColor field() const { return set().field; }
#define TARN_FONT_PROPERTY(style) Q_PROPERTY(QFont style READ style##Font NOTIFY changed)
#define TARN_FONT_READER(style) \
  QFont style##Font() const { return font(QStringLiteral(#style)); }

// What the shared controls' rules read of the theme, as one value. A binding that hands
// `TarnTheme.state` to a rule depends on the theme through it and re-evaluates on any change.
struct TarnThemeState {
  Q_GADGET
  QML_VALUE_TYPE(themeState)
  Q_PROPERTY(bool dark MEMBER dark)
  Q_PROPERTY(bool highContrast MEMBER highContrast)
  Q_PROPERTY(double textScale MEMBER textScale)

 public:
  bool dark = false, highContrast = false, nativeGlass = false, accessibleNavigation = false;
  double textScale = 1.0;
  TarnGlassStyle glassStyle = TarnGlassStyle::tonal;

  const TarnTokens& tokens() const { return dark ? TarnTokens::dark() : TarnTokens::light(); }
  const TarnCallColours& callColours() const { return dark ? TarnCallColours::dark() : TarnCallColours::light(); }
  bool liquid() const { return glassStyle == TarnGlassStyle::liquid; }
  double scale(double maxScale) const { return maxScale > 0 ? std::min(textScale, maxScale) : textScale; }
  bool operator==(const TarnThemeState&) const = default;
};

class TarnThemeQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnTheme)
  QML_SINGLETON
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
  Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY changed)
  Q_PROPERTY(bool largeText READ largeText NOTIFY changed)
  Q_PROPERTY(bool highContrast READ highContrast WRITE setHighContrast NOTIFY changed)
  Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
  Q_PROPERTY(bool accessibleNavigation READ accessibleNavigation WRITE setAccessibleNavigation NOTIFY changed)
  Q_PROPERTY(QString platform READ platform WRITE setPlatform NOTIFY changed)
  Q_PROPERTY(QString osVersion READ osVersion WRITE setOsVersion NOTIFY changed)
  Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY changed)
  Q_PROPERTY(bool nativeGlass READ nativeGlass WRITE setNativeGlass NOTIFY changed)
  Q_PROPERTY(QString glassOverride READ glassOverride WRITE setGlassOverride NOTIFY changed)
  Q_PROPERTY(QString glassStyle READ glassStyleName NOTIFY changed)
  Q_PROPERTY(bool liquid READ liquid NOTIFY changed)
  Q_PROPERTY(bool apple READ apple NOTIFY changed)
  Q_PROPERTY(QString widthClass READ widthClass NOTIFY changed)
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
  Q_PROPERTY(tarn::design::TarnThemeState state READ state NOTIFY changed)

 public:
  static TarnThemeQml& instance();
  static TarnThemeQml* create(QQmlEngine*, QJSEngine*);
  // Back to the defaults of this build (light, scale 1, Linux, no override).
  Q_INVOKABLE void reset();

  bool dark() const { return dark_; }
  void setDark(bool v);
  double textScale() const { return textScale_; }
  void setTextScale(double v);
  bool largeText() const { return textScale_ >= 1.3; }
  bool highContrast() const { return highContrast_; }
  void setHighContrast(bool v);
  bool reduceMotion() const { return reduceMotion_; }
  void setReduceMotion(bool v);
  bool accessibleNavigation() const { return accessibleNavigation_; }
  void setAccessibleNavigation(bool v);
  QString platform() const { return platform_; }
  void setPlatform(const QString& v);
  QString osVersion() const { return osVersion_; }
  void setOsVersion(const QString& v);
  bool reduceTransparency() const { return reduceTransparency_; }
  void setReduceTransparency(bool v);
  bool nativeGlass() const { return nativeGlass_; }
  void setNativeGlass(bool v);
  QString glassOverride() const { return glassOverride_; }
  void setGlassOverride(const QString& v);
  double windowWidth() const { return windowWidth_; }
  void setWindowWidth(double v);

  TarnGlassStyle glassStyle() const;
  QString glassStyleName() const;
  bool liquid() const { return glassStyle() == TarnGlassStyle::liquid; }
  bool apple() const { return platform_ == QLatin1String("macos") || platform_ == QLatin1String("ios"); }
  QString widthClass() const;
  TarnThemeState state() const;
  const TarnTokens& tokens() const { return dark_ ? TarnTokens::dark() : TarnTokens::light(); }
  const TarnCallColours& callColours() const { return dark_ ? TarnCallColours::dark() : TarnCallColours::light(); }

 signals:
  void changed();

 private:
  TarnThemeQml();
  template <typename T>
  void assign(T& field, const T& v) {
    if (field == v) return;
    field = v;
    emit changed();
  }
  bool dark_ = false, highContrast_ = false, reduceMotion_ = false, accessibleNavigation_ = false;
  bool reduceTransparency_ = false, nativeGlass_ = false;
  double textScale_ = 1.0, windowWidth_ = 1100;
  QString platform_, osVersion_, glassOverride_;
};

class TarnTokensQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnTokens)
  QML_SINGLETON
  TARN_TOKEN_FIELDS(TARN_SET_PROPERTY)

 public:
  static TarnTokensQml* create(QQmlEngine*, QJSEngine*);
  static TarnTokensQml& instance();
  const TarnTokens& set() const { return TarnThemeQml::instance().tokens(); }
  TARN_TOKEN_FIELDS(TARN_READ_FROM_SET)

  // A token by name from a set: "light", "dark", "fallbackLight" or "" for the current one.
  Q_INVOKABLE QColor token(const QString& name, const QString& set = {}) const;
  Q_INVOKABLE QColor alpha(const QColor& c, double a) const { return withAlpha(c, a); }
  Q_INVOKABLE QColor toneForeground(const QString& tone) const;
  Q_INVOKABLE QColor toneBackground(const QString& tone) const;
  Q_INVOKABLE QColor statusForeground(const QString& tone) const;
  Q_INVOKABLE QColor statusBackground(const QString& tone) const;
  Q_INVOKABLE QColor presence(const QString& presence) const;

 signals:
  void changed();

 private:
  TarnTokensQml();
};

class TarnCallColoursQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnCallColours)
  QML_SINGLETON
  TARN_CALL_COLOUR_FIELDS(TARN_SET_PROPERTY)

 public:
  static TarnCallColoursQml* create(QQmlEngine*, QJSEngine*);
  const TarnCallColours& set() const { return TarnThemeQml::instance().callColours(); }
  TARN_CALL_COLOUR_FIELDS(TARN_READ_FROM_SET)

 signals:
  void changed();

 private:
  TarnCallColoursQml();
};

// The type scale as fonts at the current text scale. Loads the bundled fonts on first use.
class TarnTextQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnText)
  QML_SINGLETON
  TARN_FONT_STYLES(TARN_FONT_PROPERTY)
  Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
  Q_PROPERTY(bool fontsLoaded READ fontsLoaded CONSTANT)

 public:
  static TarnTextQml* create(QQmlEngine*, QJSEngine*);
  // Registers the bundled IBM Plex Sans and Lucide fonts; true when all loaded. Idempotent.
  static bool loadFonts();
  TARN_FONT_STYLES(TARN_FONT_READER)
  // The style's font; scale < 0 uses the theme's text scale (clamped by `maxScale` when > 0).
  Q_INVOKABLE QFont font(const QString& style, double size = -1, double maxScale = -1) const;
  Q_INVOKABLE double lineHeight(const QString& style, double maxScale = -1) const;
  // The same at a given theme: a binding that passes `TarnTheme.state` follows the text scale.
  Q_INVOKABLE QFont fontIn(const tarn::design::TarnThemeState& theme, const QString& style, double size = -1,
                           double maxScale = -1) const;
  Q_INVOKABLE double lineHeightIn(const tarn::design::TarnThemeState& theme, const QString& style,
                                  double maxScale = -1) const;
  Q_INVOKABLE double scale(double maxScale = -1) const;
  Q_INVOKABLE QFont iconFont(double size) const;
  Q_INVOKABLE QString glyph(int codePoint) const;
  QString iconFamily() const;
  bool fontsLoaded() const { return loadFonts(); }
  // Makes this thread's font engines for the index-th of the text styles at the theme's text
  // scale, the icons at their usual sizes and the application's default font, before any text
  // needs them (a first screen that makes them while it is built waits for each); false once
  // the index is past the last. The fonts must be loaded.
  static bool makeFontEngine(int index);

 signals:
  void changed();

 private:
  TarnTextQml();
  static QFont styleFont(const TarnThemeState& theme, const QString& style, double size, double maxScale);
};

#undef TARN_FONT_READER
#undef TARN_FONT_PROPERTY
#undef TARN_READ_FROM_SET
#undef TARN_SET_PROPERTY
#undef TARN_FONT_STYLES
#undef TARN_CALL_COLOUR_FIELDS
#undef TARN_TOKEN_FIELDS

}  // namespace tarn::design
