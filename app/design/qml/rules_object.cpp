#include "app/design/qml/rules_object.h"

#include "app/design/qml/theme_objects.h"
#include "app/design/rules/controls.h"
#include "app/design/rules/layout.h"

#include <QtCore/QEasingCurve>
#include <QtQml/QJSEngine>

namespace tarn::design {

namespace {
const TarnThemeQml& theme() { return TarnThemeQml::instance(); }
const TarnTokens& tokens() { return theme().tokens(); }
Insets insetsOf(const QVariantMap& m) {
  return {m.value("left").toDouble(), m.value("top").toDouble(), m.value("right").toDouble(),
          m.value("bottom").toDouble()};
}
QVariantList shadowList(const QList<GlassShadow>& s) {
  QVariantList out;
  for (const auto& sh : s)
    out << QVariantMap{{"colour", sh.colour}, {"x", sh.offset.x()}, {"y", sh.offset.y()}, {"blur", sh.blur}};
  return out;
}
}  // namespace

TarnRulesQml* TarnRulesQml::create(QQmlEngine*, QJSEngine*) {
  static auto* r = new TarnRulesQml();
  QJSEngine::setObjectOwnership(r, QJSEngine::CppOwnership);
  return r;
}

namespace {
GlassInput glassInput(const QString& edge, bool shadow, bool native, const QString& styleOverride) {
  GlassInput in;
  in.style = glassStyleFromString(styleOverride).value_or(theme().glassStyle());
  in.highContrast = theme().highContrast();
  in.dark = theme().dark();
  in.shadow = shadow;
  in.edge = glassEdgeFromString(edge).value_or(TarnGlassEdge::all);
  in.native = native;
  in.hostNativeGlass = theme().nativeGlass();
  return in;
}
}  // namespace

QVariantMap TarnRulesQml::glass(const QString& edge, bool shadow, bool native, const QString& styleOverride) const {
  const GlassInput in = glassInput(edge, shadow, native, styleOverride);
  const GlassPaint p = resolveGlass(tokens(), in);
  return {{"style", toString(in.style).section('.', 1)},
          {"native", p.useNativeView},
          {"fill", p.fill},
          {"borderColour", p.borderColour},
          {"borderWidth", p.borderWidth},
          {"borderTop", p.borderTop},
          {"borderSides", p.borderSides},
          {"sheen", p.sheen},
          {"blurSigma", p.blurSigma},
          {"saturate", p.saturate},
          {"shadows", shadowList(p.shadows)}};
}

TarnGlassLookQml::TarnGlassLookQml(QObject* parent) : QObject(parent) {
  connect(&TarnThemeQml::instance(), &TarnThemeQml::changed, this, &TarnGlassLookQml::resolve);
  resolve();
}

void TarnGlassLookQml::setEdge(const QString& v) {
  if (edge_ == v) return;
  edge_ = v;
  resolve();
}

void TarnGlassLookQml::setShadow(bool v) {
  if (shadow_ == v) return;
  shadow_ = v;
  resolve();
}

void TarnGlassLookQml::setAllowNative(bool v) {
  if (allowNative_ == v) return;
  allowNative_ = v;
  resolve();
}

void TarnGlassLookQml::setStyleOverride(const QString& v) {
  if (styleOverride_ == v) return;
  styleOverride_ = v;
  resolve();
}

QVariantList TarnGlassLookQml::shadows() const { return shadowList(paint_.shadows); }

void TarnGlassLookQml::resolve() {
  const GlassInput in = glassInput(edge_, shadow_, allowNative_, styleOverride_);
  paint_ = resolveGlass(tokens(), in);
  style_ = toString(in.style).section('.', 1);
  emit changed();
}

QVariantMap TarnRulesQml::button(const QString& variant, const QString& size, bool hasAction, bool loading,
                                 bool pressed, bool hovered) const {
  const ButtonLook b = buttonLook(tokens(), buttonVariantFromString(variant).value_or(TarnButtonVariant::primary),
                                  buttonSizeFromString(size).value_or(TarnButtonSize::regular), hasAction, loading,
                                  pressed, hovered, theme().textScale());
  return {{"enabled", b.enabled},       {"background", b.background},   {"foreground", b.foreground},
          {"border", b.border},         {"borderWidth", b.borderWidth}, {"overlay", b.overlay},
          {"height", b.height},         {"minWidth", b.minWidth},       {"inset", b.horizontalInset},
          {"labelStyle", b.labelStyle}, {"maxLines", b.maxLines},       {"centred", b.centred}};
}

QVariantMap TarnRulesQml::iconButton(bool hasAction, bool filled, bool selected, bool hasGlyph,
                                     const QVariant& colourArg, bool inToolbarScope, bool compact, bool pressed,
                                     bool hovered) const {
  const bool bar = inGlassToolbar(inToolbarScope, theme().glassStyle());
  const IconButtonLook l = iconButtonLook(
      tokens(), hasAction, filled, selected, hasGlyph,
      colourArg.isValid() && !colourArg.isNull() ? std::optional<QColor>(colourArg.value<QColor>()) : std::nullopt, bar,
      compact, pressed, hovered);
  return {{"enabled", l.enabled},       {"inBar", l.inBar},           {"glassToolbar", bar},
          {"foreground", l.foreground}, {"background", l.background}, {"overlay", l.overlay},
          {"diameter", l.diameter},     {"boxSize", l.boxSize},       {"iconSize", l.iconSize},
          {"glyphSize", l.glyphSize}};
}

QVariantMap TarnRulesQml::dialKey(double diameter, bool pressed) const {
  const QSizeF box = dialKeyContentBox(diameter);
  const DialKeyLook l = dialKeyLook(tokens(), theme().glassStyle(), theme().highContrast(), pressed);
  return {{"boxWidth", box.width()}, {"boxHeight", box.height()}, {"background", l.background},
          {"border", l.border},      {"onGlass", l.onGlass},      {"textScale", dialKeyTextScale(theme().textScale())}};
}

QVariantMap TarnRulesQml::chip(bool hasAction, bool selected, bool dense, bool hasIcon) const {
  const ChipLook c = chipLook(tokens(), hasAction, selected, dense, hasIcon);
  return {{"enabled", c.enabled},       {"showCheck", c.showCheck}, {"foreground", c.foreground},
          {"background", c.background}, {"border", c.border},       {"hInset", c.horizontalInset},
          {"vInset", c.verticalInset},  {"minHeight", c.minHeight}};
}

QVariantMap TarnRulesQml::checkBox(bool selected) const {
  const CheckBoxLook c = checkBoxLook(tokens(), selected);
  return {{"fill", c.fill}, {"border", c.border}, {"check", c.check}, {"showCheck", c.showCheck}};
}

QVariantMap TarnRulesQml::callAction(const QString& kind, bool hasAction, bool active, double size) const {
  const CallActionLook l =
      callActionLook(tokens(), theme().callColours(), callActionKindFromString(kind).value_or(CallActionKind::control),
                     hasAction, active, size > 0 ? std::optional<double>(size) : std::nullopt, theme().glassStyle());
  return {{"enabled", l.enabled},
          {"glass", l.glass},
          {"fill", l.fill},
          {"icon", l.icon},
          {"caption", l.caption},
          {"diameter", l.diameter},
          {"captionMin", l.captionMinWidth},
          {"captionMax", l.captionMaxWidth}};
}

double TarnRulesQml::ringingAlpha(bool active, double value) const { return tarn::design::ringingAlpha(active, value); }

QVariantMap TarnRulesQml::avatar(const QString& name, double size, const QString& presence, bool hasImage) const {
  const auto p = presenceFromString(presence);
  const AvatarLook a = avatarLook(size, p.has_value());
  const QString initials = avatarInitials(name);
  const bool icon = !hasImage && initials.isEmpty();
  QVariantMap m{
      {"initials", initials},
      {"personIcon", icon},
      {"ringWidth", a.ringWidth},
      {"inset", a.inset},
      {"outerSize", a.outerSize},
      {"fontSize", a.fontSize},
      {"background", icon ? tokens().fillStrong : avatarPaletteColour(avatarPaletteIndex(name), theme().dark())},
      {"accessibleName", avatarAccessibleName(name, p)}};
  if (p) m["ringColour"] = presenceColour(tokens(), *p);
  return m;
}

QVariantMap TarnRulesQml::badge(const QVariant& count, const QString& label, const QString& tone) const {
  const bool hasCount = count.isValid() && !count.isNull();
  const std::optional<int> c = hasCount ? std::optional<int>(count.toInt()) : std::nullopt;
  const auto [fg, bg] = badgeColours(tokens(), toneFromString(tone).value_or(TarnTone::neutral), hasCount);
  const QString text = badgeText(c, label);
  return {{"text", text},
          {"visible", !text.isEmpty()},
          {"foreground", fg},
          {"background", bg},
          {"minSize", badgeMinSize(theme().textScale())},
          {"style", hasCount ? "badgeNumber" : "overline"}};
}

QVariantMap TarnRulesQml::notice(const QString& tone) const {
  const TarnTone t = toneFromString(tone).value_or(TarnTone::neutral);
  const auto [fg, bg] = toneColours(tokens(), t);
  return {{"foreground", fg},
          {"background", bg},
          {"icon", noticeIconCodePoint(t)},
          {"live", noticeIsLiveRegion(t)},
          {"closeIcon", kCloseIcon}};
}

QVariantMap TarnRulesQml::statusStrip(const QString& severity, int icon) const {
  const StripSeverity s = stripSeverityFromString(severity).value_or(StripSeverity::info);
  const auto [fg, bg] = stripColours(tokens(), s);
  return {{"foreground", fg},
          {"background", bg},
          {"icon", icon > 0 ? icon : stripIconCodePoint(s)},
          {"liquid", theme().liquid() && !theme().highContrast()}};
}

QString TarnRulesQml::navBadgeText(int count, bool shorten) const { return tarn::design::navBadgeText(count, shorten); }
double TarnRulesQml::floatingBarBottomOffset(double b) const { return tarn::design::floatingBarBottomOffset(b); }

TarnCollapseStep TarnRulesQml::collapseStep(bool collapsed, double accumulator, bool vertical, double pixels,
                                            double minExtent, double maxExtent, bool userDrag,
                                            const QVariant& delta) const {
  CollapseRule rule;
  rule.setCollapsed(collapsed);
  rule.setAccumulator(accumulator);
  CollapseRule::Update u;
  u.vertical = vertical;
  u.accessibleNavigation = theme().accessibleNavigation();
  u.pixels = pixels, u.minExtent = minExtent, u.maxExtent = maxExtent, u.userDrag = userDrag;
  if (delta.isValid() && !delta.isNull()) u.delta = delta.toDouble();
  rule.apply(u);
  return {rule.collapsed(), rule.accumulator()};
}

QVariantMap TarnRulesQml::tabItem(bool selected) const {
  const TarnGlassStyle st = theme().glassStyle();
  return {{"colour", tabItemColour(tokens(), selected, theme().highContrast())},
          {"pill", st == TarnGlassStyle::tonal},
          {"pillColour", selected ? tokens().accentSubtle : QColor(0, 0, 0, 0)},
          {"liquidBackground", tabItemLiquidBackground(tokens(), selected, theme().highContrast(), theme().dark())},
          {"liquidOutline", selected && theme().highContrast() ? tokens().accentText : QColor(0, 0, 0, 0)},
          {"gap", st == TarnGlassStyle::tonal ? 4 : 2}};
}

QVariantMap TarnRulesQml::tabBar() const {
  const TarnGlassStyle st = theme().glassStyle();
  static const char* edges[] = {"all", "top", "none"};
  return {{"floating", st == TarnGlassStyle::liquid},
          {"rowHeight", tabBarRowHeight(st)},
          {"edge", edges[int(tabBarEdge(st))]}};
}

QVariantMap TarnRulesQml::listTile(int titleMaxLines, const QVariant& subtitleMaxLines, bool hasSubtitle) const {
  const std::optional<int> sub = subtitleMaxLines.isValid() && !subtitleMaxLines.isNull()
                                     ? std::optional<int>(subtitleMaxLines.toInt())
                                     : std::nullopt;
  const ListTileLines l = listTileLines(titleMaxLines, sub, hasSubtitle, theme().textScale());
  return {{"title", l.title}, {"subtitle", l.subtitle}, {"extra", l.extra}, {"minHeight", l.minHeight}};
}

double TarnRulesQml::skeletonTitleFraction(int row) const { return tarn::design::skeletonTitleFraction(row); }
double TarnRulesQml::skeletonSubtitleFraction(int row) const { return tarn::design::skeletonSubtitleFraction(row); }

QColor TarnRulesQml::skeletonColour(double t) const {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  return lerpColour(tokens().fill, tokens().border, 0.7 * c.valueForProgress(std::clamp(t, 0.0, 1.0)));
}

int TarnRulesQml::statGridColumns(double width) const { return tarn::design::statGridColumns(width); }
bool TarnRulesQml::filterBarWraps() const { return tarn::design::filterBarWraps(theme().textScale()); }
int TarnRulesQml::segmentedThumbIndex(const QVariantList& values, const QVariant& selected) const {
  return tarn::design::segmentedThumbIndex(values, selected);
}

QVariantList TarnRulesQml::cleanMenu(const QVariantList& isDivider) const {
  QList<bool> d;
  for (const QVariant& v : isDivider) d << v.toBool();
  QVariantList out;
  for (int i : cleanMenuItems(d)) out << i;
  return out;
}

bool TarnRulesQml::toastActionBelow(bool hasAction) const {
  return tarn::design::toastActionBelow(hasAction, theme().textScale());
}

double TarnRulesQml::toastBottomOffset(double windowHeight, const QVariant& anchorTop, double bottomInset,
                                       double keyboardInset) const {
  const std::optional<double> top =
      anchorTop.isValid() && !anchorTop.isNull() ? std::optional<double>(anchorTop.toDouble()) : std::nullopt;
  return tarn::design::toastBottomOffset(windowHeight, top, bottomInset, keyboardInset);
}

QString TarnRulesQml::formatTime(double ms) const { return formatPlaybackTime(qint64(std::llround(ms))); }

double TarnRulesQml::scrubFraction(double positionMs, double durationMs, const QVariant& dragValue) const {
  const std::optional<double> drag =
      dragValue.isValid() && !dragValue.isNull() ? std::optional<double>(dragValue.toDouble()) : std::nullopt;
  return tarn::design::scrubFraction(qint64(positionMs), qint64(durationMs), drag);
}

QVariantMap TarnRulesQml::splitLayout(double windowWidth, double windowHeight, double available, double listWidth,
                                      bool listOnlyInPortrait) const {
  const SplitLayout s =
      tarn::design::splitLayout(QSizeF(windowWidth, windowHeight), available, listWidth, listOnlyInPortrait);
  return {{"split", s.split}, {"listWidth", s.listWidth}, {"breakpoint", s.breakpoint}};
}

QVariantMap TarnRulesQml::pipPlace(double areaW, double areaH, double tileW, double tileH, const QVariantMap& insets,
                                   const QString& corner) const {
  const PipBounds b = pipBounds(QSizeF(areaW, areaH), QSizeF(tileW, tileH), insetsOf(insets));
  const QPointF p = b.corner(tileCornerFromString(corner).value_or(TileCorner::bottomRight));
  return {{"x", p.x()}, {"y", p.y()}, {"minX", b.minX}, {"maxX", b.maxX}, {"minY", b.minY}, {"maxY", b.maxY}};
}

QString TarnRulesQml::pipSnap(double areaW, double areaH, double tileW, double tileH, const QVariantMap& insets,
                              double x, double y) const {
  const PipBounds b = pipBounds(QSizeF(areaW, areaH), QSizeF(tileW, tileH), insetsOf(insets));
  return tileCornerName(b.snap(QPointF(x, y)));
}

double TarnRulesQml::cubic(double x1, double y1, double x2, double y2, double t) const {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return c.valueForProgress(std::clamp(t, 0.0, 1.0));
}

}  // namespace tarn::design
