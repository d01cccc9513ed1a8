/*
 * Keeps the process-wide theme and serves the colours and fonts derived from it. A setter stores
 * its value and emits a change only when the value differs; the token, call colour and text
 * objects forward that signal as their own, and QML then reads their properties again, computed
 * from the theme as it is at that moment. Each object is created on first use and handed to
 * engines under C++ ownership. The text object also loads the bundled fonts before it gives out
 * its first font.
 */
#include "app/design/qml/theme_objects.h"

#include "app/design/qml/bundled_fonts.h"
#include "app/design/rules/layout.h"
#include "app/design/rules/type_scale.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>

namespace tarn::design {

namespace {
// Marks a singleton as owned by C++. Without this an engine could delete the object when it goes
// away, while the static pointer to it lives on and is handed to the next engine.
template <typename T>
T* keep(T* o) {
  QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
  return o;
}
}  // namespace

// Goes through reset() because the platform and the glass override get their starting values there
// and not in the class.
TarnThemeQml::TarnThemeQml() { reset(); }

// The static is initialised once, even with several threads calling. The object is on the heap and
// is not deleted here, so it stays usable while other statics are destroyed at exit.
TarnThemeQml& TarnThemeQml::instance() {
  static auto* t = new TarnThemeQml();
  return *t;
}

TarnThemeQml* TarnThemeQml::create(QQmlEngine*, QJSEngine*) { return keep(&instance()); }

// Writes the fields directly and not through assign(), which would emit once per changed field and
// show listeners a half-reset theme.
void TarnThemeQml::reset() {
  dark_ = highContrast_ = reduceMotion_ = accessibleNavigation_ = false;
  reduceTransparency_ = nativeGlass_ = false;
  textScale_ = 1.0;
  windowWidth_ = 1100;
  platform_ = QStringLiteral("linux");
  osVersion_.clear();
  // TARN_GLASS lets a developer look at the other glass branches of this build.
  glassOverride_ = qEnvironmentVariable("TARN_GLASS");
  // Emitted even when nothing differed from the defaults.
  emit changed();
}

void TarnThemeQml::setDark(bool v) { assign(dark_, v); }
// Zero, negative and NaN scales all fail the comparison and become 1.0, so font sizes are not
// multiplied by them.
void TarnThemeQml::setTextScale(double v) { assign(textScale_, v > 0 ? v : 1.0); }
void TarnThemeQml::setHighContrast(bool v) { assign(highContrast_, v); }
void TarnThemeQml::setReduceMotion(bool v) { assign(reduceMotion_, v); }
void TarnThemeQml::setAccessibleNavigation(bool v) { assign(accessibleNavigation_, v); }
void TarnThemeQml::setPlatform(const QString& v) { assign(platform_, v); }
void TarnThemeQml::setOsVersion(const QString& v) { assign(osVersion_, v); }
void TarnThemeQml::setReduceTransparency(bool v) { assign(reduceTransparency_, v); }
void TarnThemeQml::setNativeGlass(bool v) { assign(nativeGlass_, v); }
void TarnThemeQml::setGlassOverride(const QString& v) { assign(glassOverride_, v); }
// A resize emits the same signal as the other settings, so bindings on the theme run again,
// although state() carries no width.
void TarnThemeQml::setWindowWidth(double v) { assign(windowWidth_, v); }

// An override that names a known style wins over platform and accessibility settings; any other
// text is ignored. The style is worked out at each call, so it cannot go stale after a setter.
TarnGlassStyle TarnThemeQml::glassStyle() const {
  if (auto forced = glassStyleFromString(glassOverride_)) return *forced;
  return glassStyleFor(platform_, AccessibilityFlags{reduceTransparency_, nativeGlass_}, osVersion_);
}

// A snapshot by value. Reduced transparency, platform and system version reach the rules only
// through the glass style; a new setting that a rule must read has to be copied here as well.
TarnThemeState TarnThemeQml::state() const {
  TarnThemeState s;
  s.dark = dark_;
  s.highContrast = highContrast_;
  s.nativeGlass = nativeGlass_;
  s.accessibleNavigation = accessibleNavigation_;
  s.textScale = textScale_;
  s.glassStyle = glassStyle();
  return s;
}

// Drops everything up to the first dot, so that a name of the form "Type.tonal" becomes "tonal".
QString TarnThemeQml::glassStyleName() const { return toString(glassStyle()).section(QLatin1Char('.'), 1); }

QString TarnThemeQml::widthClass() const { return types::memberName(layoutSizeForWidth(windowWidth_)); }

// Signal to signal, with no slot between. Calling instance() here also makes sure the theme exists
// before its first dependant.
TarnTokensQml::TarnTokensQml() {
  connect(&TarnThemeQml::instance(), &TarnThemeQml::changed, this, &TarnTokensQml::changed);
}
TarnTokensQml& TarnTokensQml::instance() {
  static auto* t = new TarnTokensQml();
  return *t;
}
TarnTokensQml* TarnTokensQml::create(QQmlEngine*, QJSEngine*) { return keep(&instance()); }

// Any set name other than the three listed means the current set. An unknown token gives an
// invalid QColor, not a substitute from the set.
QColor TarnTokensQml::token(const QString& name, const QString& setName) const {
  const TarnTokens& s = setName == QLatin1String("light")           ? TarnTokens::light()
                        : setName == QLatin1String("dark")          ? TarnTokens::dark()
                        : setName == QLatin1String("fallbackLight") ? TarnTokens::fallbackLight()
                                                                    : set();
  return s.byName(name).value_or(QColor());
}

// The pair holds foreground first and background second. An unknown tone falls back to neutral,
// here and in toneBackground(), so the two stay matched.
QColor TarnTokensQml::toneForeground(const QString& tone) const {
  return toneColours(set(), toneFromString(tone).value_or(TarnTone::neutral)).first;
}
QColor TarnTokensQml::toneBackground(const QString& tone) const {
  return toneColours(set(), toneFromString(tone).value_or(TarnTone::neutral)).second;
}
QColor TarnTokensQml::statusForeground(const QString& tone) const {
  return statusToneColours(set(), statusToneFromString(tone)).first;
}
QColor TarnTokensQml::statusBackground(const QString& tone) const {
  return statusToneColours(set(), statusToneFromString(tone)).second;
}
// An unknown presence is shown as offline.
QColor TarnTokensQml::presence(const QString& p) const {
  return presenceColour(set(), presenceFromString(p).value_or(TarnPresence::offline));
}

TarnCallColoursQml::TarnCallColoursQml() {
  connect(&TarnThemeQml::instance(), &TarnThemeQml::changed, this, &TarnCallColoursQml::changed);
}
TarnCallColoursQml* TarnCallColoursQml::create(QQmlEngine*, QJSEngine*) {
  static auto* c = new TarnCallColoursQml();
  return keep(c);
}

// Fonts are loaded before any style can be asked for, so a family name resolves to the bundled
// font from the first use.
TarnTextQml::TarnTextQml() {
  loadFonts();
  connect(&TarnThemeQml::instance(), &TarnThemeQml::changed, this, &TarnTextQml::changed);
}
TarnTextQml* TarnTextQml::create(QQmlEngine*, QJSEngine*) {
  static auto* t = new TarnTextQml();
  return keep(t);
}

// The lambda runs once and its result is kept for the process: later calls are cheap, and a failed
// load is not tried again.
bool TarnTextQml::loadFonts() {
  static const bool ok = [] {
    bool all = true;
    for (const char* f : {"IBMPlexSans-Light", "IBMPlexSans-Regular", "IBMPlexSans-Medium", "IBMPlexSans-SemiBold",
                          "IBMPlexSans-Bold", "lucide"}) {
      // A negative result is a failure. The loop goes on after one, so a single missing weight
      // does not cost the others.
      if (addBundledFont(QStringLiteral(":/Tarn/") + QLatin1String(f) + QStringLiteral(".ttf")) >= 0) continue;
      qWarning("[design] font %s could not be loaded", f);
      all = false;
    }
    // Each font added empties the font database; the first text would fill it again, with the
    // system's whole font list, on whichever thread it is drawn (the UI thread, as the root view
    // is made). It is filled here instead, after the last one.
    (void)QFontDatabase::families();
    return all;
  }();
  return ok;
}

double TarnTextQml::scale(double maxScale) const { return TarnThemeQml::instance().state().scale(maxScale); }

// Reads the theme from C++, where a QML binding cannot see the dependency; fontIn() takes the
// theme as an argument for that reason.
QFont TarnTextQml::font(const QString& style, double size, double maxScale) const {
  return fontIn(TarnThemeQml::instance().state(), style, size, maxScale);
}

double TarnTextQml::lineHeight(const QString& style, double maxScale) const {
  return lineHeightIn(TarnThemeQml::instance().state(), style, maxScale);
}

QFont TarnTextQml::fontIn(const TarnThemeState& theme, const QString& style, double size, double maxScale) const {
  return styleFont(theme, style, size, maxScale);
}

// Meant to be called with 0, 1, 2 and so on until it returns false. With 15 styles, 0 to 14 are
// the styles, 15 to 18 the four icon sizes, 19 the default font, and 20 returns false. A negative
// index also returns false.
bool TarnTextQml::makeFontEngine(int index) {
  static constexpr int kIconSizes[] = {16, 18, 20, 24};
  const QStringList& styles = TarnText::names();
  QFont font;
  if (index >= 0 && index < styles.size()) {
    // The two -1 values mean the style's own size and no upper limit on the text scale.
    font = styleFont(TarnThemeQml::instance().state(), styles.at(index), -1, -1);
  } else if (const int icon = index - int(styles.size()); icon >= 0 && icon < int(std::size(kIconSizes))) {
    font = QFont(QString::fromLatin1(kIconFamily));
    font.setPixelSize(kIconSizes[icon]);
  } else if (index == int(styles.size() + std::size(kIconSizes))) {
    font = QFont();  // what a text without a style of its own draws with
  } else {
    return false;
  }
  // A font has an engine per script: the text's letters are shaped with the Latin one, while a
  // text's line height and weight are read from the one for no script in particular.
  const QFontMetricsF metrics(font);
  (void)metrics.horizontalAdvance(QStringLiteral("Ag"));
  (void)metrics.height();
  return true;
}

// An unknown style falls back to body. The bundled family comes first in the list, so a fallback
// is used only for characters it lacks.
QFont TarnTextQml::styleFont(const TarnThemeState& theme, const QString& style, double size, double maxScale) {
  const TarnTextStyle st = TarnText::byName(style).value_or(TarnText::body());
  QFont f(QString::fromLatin1(kFontFamily));
  QStringList families{QString::fromLatin1(kFontFamily)};
  families += fontFallbacks();
  f.setFamilies(families);
  // Pixel sizes are whole and must be above 0, hence the rounding and the lower limit of 1. A 13
  // px style at scale 1.3 is 16.9, which becomes 17.
  f.setPixelSize(std::max(1, int(std::lround((size > 0 ? size : st.size) * theme.scale(maxScale)))));
  f.setWeight(QFont::Weight(st.weight));
  // The spacing is in absolute pixels and does not grow with the text scale.
  f.setLetterSpacing(QFont::AbsoluteSpacing, st.letterSpacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// Uses the same fallback and scale as styleFont(), but the result is not rounded.
double TarnTextQml::lineHeightIn(const TarnThemeState& theme, const QString& style, double maxScale) const {
  const TarnTextStyle st = TarnText::byName(style).value_or(TarnText::body());
  return st.lineHeight * theme.scale(maxScale);
}

// Takes the size as it is: the text scale is not applied, so a caller that wants growing icons
// multiplies first.
QFont TarnTextQml::iconFont(double size) const {
  QFont f(QString::fromLatin1(kIconFamily));
  f.setPixelSize(std::max(1, int(std::lround(size))));
  return f;
}

// Goes through UCS-4 so that a code point above 0xFFFF becomes a surrogate pair, which a single
// QChar could not hold.
QString TarnTextQml::glyph(int codePoint) const {
  const char32_t cp = char32_t(codePoint);
  return QString::fromUcs4(&cp, 1);
}

QString TarnTextQml::iconFamily() const { return QString::fromLatin1(kIconFamily); }

}  // namespace tarn::design
