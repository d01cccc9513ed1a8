#pragma once
// The design system's QML singletons: TarnTheme (appearance and accessibility settings),
// TarnTokens and TarnCallColours (the colours of the current brightness) and TarnText (the
// type scale as fonts). One process-wide theme; every engine sees the same instances.

#include "app/design/rules/glass.h"
#include "app/design/rules/tokens.h"

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarn::design {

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
  // Bumped on every change; bindings read it so that they re-evaluate on any theme change.
  Q_PROPERTY(int revision READ revision NOTIFY changed)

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
  int revision() const { return revision_; }
  void setWindowWidth(double v);

  TarnGlassStyle glassStyle() const;
  QString glassStyleName() const;
  bool liquid() const { return glassStyle() == TarnGlassStyle::liquid; }
  bool apple() const { return platform_ == QLatin1String("macos") || platform_ == QLatin1String("ios"); }
  QString widthClass() const;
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
    ++revision_;
    emit changed();
  }
  bool dark_ = false, highContrast_ = false, reduceMotion_ = false, accessibleNavigation_ = false;
  bool reduceTransparency_ = false, nativeGlass_ = false;
  double textScale_ = 1.0, windowWidth_ = 1100;
  int revision_ = 0;
  QString platform_, osVersion_, glassOverride_;
};

class TarnTokensQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnTokens)
  QML_SINGLETON
  Q_PROPERTY(QColor background READ background NOTIFY changed)
  Q_PROPERTY(QColor surface READ surface NOTIFY changed)
  Q_PROPERTY(QColor fill READ fill NOTIFY changed)
  Q_PROPERTY(QColor fillHover READ fillHover NOTIFY changed)
  Q_PROPERTY(QColor fillStrong READ fillStrong NOTIFY changed)
  Q_PROPERTY(QColor surfaceElevated READ surfaceElevated NOTIFY changed)
  Q_PROPERTY(QColor border READ border NOTIFY changed)
  Q_PROPERTY(QColor borderStrong READ borderStrong NOTIFY changed)
  Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY changed)
  Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
  Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY changed)
  Q_PROPERTY(QColor textDisabled READ textDisabled NOTIFY changed)
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)
  Q_PROPERTY(QColor accentHover READ accentHover NOTIFY changed)
  Q_PROPERTY(QColor accentPressed READ accentPressed NOTIFY changed)
  Q_PROPERTY(QColor accentSubtle READ accentSubtle NOTIFY changed)
  Q_PROPERTY(QColor accentOnSubtle READ accentOnSubtle NOTIFY changed)
  Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
  Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
  Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
  Q_PROPERTY(QColor successText READ successText NOTIFY changed)
  Q_PROPERTY(QColor successSubtle READ successSubtle NOTIFY changed)
  Q_PROPERTY(QColor success READ success NOTIFY changed)
  Q_PROPERTY(QColor warningText READ warningText NOTIFY changed)
  Q_PROPERTY(QColor warningSubtle READ warningSubtle NOTIFY changed)
  Q_PROPERTY(QColor warning READ warning NOTIFY changed)
  Q_PROPERTY(QColor onWarning READ onWarning NOTIFY changed)
  Q_PROPERTY(QColor dangerText READ dangerText NOTIFY changed)
  Q_PROPERTY(QColor dangerSubtle READ dangerSubtle NOTIFY changed)
  Q_PROPERTY(QColor danger READ danger NOTIFY changed)
  Q_PROPERTY(QColor onDanger READ onDanger NOTIFY changed)
  Q_PROPERTY(QColor infoText READ infoText NOTIFY changed)
  Q_PROPERTY(QColor infoSubtle READ infoSubtle NOTIFY changed)
  Q_PROPERTY(QColor info READ info NOTIFY changed)
  Q_PROPERTY(QColor presenceAvailable READ presenceAvailable NOTIFY changed)
  Q_PROPERTY(QColor presenceAway READ presenceAway NOTIFY changed)
  Q_PROPERTY(QColor presenceBusy READ presenceBusy NOTIFY changed)
  Q_PROPERTY(QColor presenceDnd READ presenceDnd NOTIFY changed)
  Q_PROPERTY(QColor presenceOffline READ presenceOffline NOTIFY changed)

 public:
  static TarnTokensQml* create(QQmlEngine*, QJSEngine*);
  static TarnTokensQml& instance();
  const TarnTokens& set() const { return TarnThemeQml::instance().tokens(); }
  QColor background() const { return set().background; }
  QColor surface() const { return set().surface; }
  QColor fill() const { return set().fill; }
  QColor fillHover() const { return set().fillHover; }
  QColor fillStrong() const { return set().fillStrong; }
  QColor surfaceElevated() const { return set().surfaceElevated; }
  QColor border() const { return set().border; }
  QColor borderStrong() const { return set().borderStrong; }
  QColor textPrimary() const { return set().textPrimary; }
  QColor textSecondary() const { return set().textSecondary; }
  QColor textTertiary() const { return set().textTertiary; }
  QColor textDisabled() const { return set().textDisabled; }
  QColor accent() const { return set().accent; }
  QColor accentHover() const { return set().accentHover; }
  QColor accentPressed() const { return set().accentPressed; }
  QColor accentSubtle() const { return set().accentSubtle; }
  QColor accentOnSubtle() const { return set().accentOnSubtle; }
  QColor accentText() const { return set().accentText; }
  QColor onAccent() const { return set().onAccent; }
  QColor focusRing() const { return set().focusRing; }
  QColor successText() const { return set().successText; }
  QColor successSubtle() const { return set().successSubtle; }
  QColor success() const { return set().success; }
  QColor warningText() const { return set().warningText; }
  QColor warningSubtle() const { return set().warningSubtle; }
  QColor warning() const { return set().warning; }
  QColor onWarning() const { return set().onWarning; }
  QColor dangerText() const { return set().dangerText; }
  QColor dangerSubtle() const { return set().dangerSubtle; }
  QColor danger() const { return set().danger; }
  QColor onDanger() const { return set().onDanger; }
  QColor infoText() const { return set().infoText; }
  QColor infoSubtle() const { return set().infoSubtle; }
  QColor info() const { return set().info; }
  QColor presenceAvailable() const { return set().presenceAvailable; }
  QColor presenceAway() const { return set().presenceAway; }
  QColor presenceBusy() const { return set().presenceBusy; }
  QColor presenceDnd() const { return set().presenceDnd; }
  QColor presenceOffline() const { return set().presenceOffline; }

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
  Q_PROPERTY(QColor answerFill READ answerFill NOTIFY changed)
  Q_PROPERTY(QColor onAnswer READ onAnswer NOTIFY changed)
  Q_PROPERTY(QColor hangupFill READ hangupFill NOTIFY changed)
  Q_PROPERTY(QColor onHangup READ onHangup NOTIFY changed)
  Q_PROPERTY(QColor amber READ amber NOTIFY changed)
  Q_PROPERTY(QColor controlFill READ controlFill NOTIFY changed)
  Q_PROPERTY(QColor onControl READ onControl NOTIFY changed)
  Q_PROPERTY(QColor controlActiveFill READ controlActiveFill NOTIFY changed)
  Q_PROPERTY(QColor onControlActive READ onControlActive NOTIFY changed)
  Q_PROPERTY(QColor ink READ ink NOTIFY changed)
  Q_PROPERTY(QColor paper READ paper NOTIFY changed)

 public:
  static TarnCallColoursQml* create(QQmlEngine*, QJSEngine*);
  const TarnCallColours& set() const { return TarnThemeQml::instance().callColours(); }
  QColor answerFill() const { return set().answerFill; }
  QColor onAnswer() const { return set().onAnswer; }
  QColor hangupFill() const { return set().hangupFill; }
  QColor onHangup() const { return set().onHangup; }
  QColor amber() const { return set().amber; }
  QColor controlFill() const { return set().controlFill; }
  QColor onControl() const { return set().onControl; }
  QColor controlActiveFill() const { return set().controlActiveFill; }
  QColor onControlActive() const { return set().onControlActive; }
  QColor ink() const { return set().ink; }
  QColor paper() const { return set().paper; }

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
  Q_PROPERTY(QFont title READ titleFont NOTIFY changed)
  Q_PROPERTY(QFont headline READ headlineFont NOTIFY changed)
  Q_PROPERTY(QFont bodyLarge READ bodyLargeFont NOTIFY changed)
  Q_PROPERTY(QFont body READ bodyFont NOTIFY changed)
  Q_PROPERTY(QFont caption READ captionFont NOTIFY changed)
  Q_PROPERTY(QFont labelSmall READ labelSmallFont NOTIFY changed)
  Q_PROPERTY(QFont display READ displayFont NOTIFY changed)
  Q_PROPERTY(QFont numeric READ numericFont NOTIFY changed)
  Q_PROPERTY(QFont numericSmall READ numericSmallFont NOTIFY changed)
  Q_PROPERTY(QFont label READ labelFont NOTIFY changed)
  Q_PROPERTY(QFont overline READ overlineFont NOTIFY changed)
  Q_PROPERTY(QFont largeTitle READ largeTitleFont NOTIFY changed)
  Q_PROPERTY(QFont dialNumber READ dialNumberFont NOTIFY changed)
  Q_PROPERTY(QFont badgeNumber READ badgeNumberFont NOTIFY changed)
  Q_PROPERTY(QFont numberDisplay READ numberDisplayFont NOTIFY changed)
  Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
  Q_PROPERTY(bool fontsLoaded READ fontsLoaded CONSTANT)

 public:
  static TarnTextQml* create(QQmlEngine*, QJSEngine*);
  // Registers the bundled IBM Plex Sans and Lucide fonts; true when all loaded. Idempotent.
  static bool loadFonts();
  QFont titleFont() const { return font(QStringLiteral("title")); }
  QFont headlineFont() const { return font(QStringLiteral("headline")); }
  QFont bodyLargeFont() const { return font(QStringLiteral("bodyLarge")); }
  QFont bodyFont() const { return font(QStringLiteral("body")); }
  QFont captionFont() const { return font(QStringLiteral("caption")); }
  QFont labelSmallFont() const { return font(QStringLiteral("labelSmall")); }
  QFont displayFont() const { return font(QStringLiteral("display")); }
  QFont numericFont() const { return font(QStringLiteral("numeric")); }
  QFont numericSmallFont() const { return font(QStringLiteral("numericSmall")); }
  QFont labelFont() const { return font(QStringLiteral("label")); }
  QFont overlineFont() const { return font(QStringLiteral("overline")); }
  QFont largeTitleFont() const { return font(QStringLiteral("largeTitle")); }
  QFont dialNumberFont() const { return font(QStringLiteral("dialNumber")); }
  QFont badgeNumberFont() const { return font(QStringLiteral("badgeNumber")); }
  QFont numberDisplayFont() const { return font(QStringLiteral("numberDisplay")); }
  // The style's font; scale < 0 uses the theme's text scale (clamped by `maxScale` when > 0).
  Q_INVOKABLE QFont font(const QString& style, double size = -1, double maxScale = -1) const;
  Q_INVOKABLE double lineHeight(const QString& style, double maxScale = -1) const;
  Q_INVOKABLE double scale(double maxScale = -1) const;
  Q_INVOKABLE QFont iconFont(double size) const;
  Q_INVOKABLE QString glyph(int codePoint) const;
  QString iconFamily() const;
  bool fontsLoaded() const { return loadFonts(); }

 signals:
  void changed();

 private:
  TarnTextQml();
};

}  // namespace tarn::design
