#include "app/design/qml/rules_object.h"

#include "app/design/qml/theme_objects.h"
#include "app/design/rules/controls.h"
#include "app/design/rules/layout.h"

#include <QtCore/QEasingCurve>
#include <QtQml/QJSEngine>

namespace tarn::design {

namespace {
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
GlassInput glassInput(const TarnThemeState& theme, const QString& edge, bool shadow, bool native,
                      const QString& styleOverride) {
  GlassInput in;
  in.style = glassStyleFromString(styleOverride).value_or(theme.glassStyle);
  in.highContrast = theme.highContrast;
  in.dark = theme.dark;
  in.shadow = shadow;
  in.edge = glassEdgeFromString(edge).value_or(TarnGlassEdge::all);
  in.native = native;
  in.hostNativeGlass = theme.nativeGlass;
  return in;
}
}  // namespace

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
  const TarnThemeState theme = TarnThemeQml::instance().state();
  const GlassInput in = glassInput(theme, edge_, shadow_, allowNative_, styleOverride_);
  paint_ = resolveGlass(theme.tokens(), in);
  style_ = toString(in.style).section('.', 1);
  emit changed();
}

TarnButtonLookValue TarnRulesQml::button(const TarnThemeState& theme, const QString& variant, const QString& size,
                                         bool hasAction, bool loading, bool pressed, bool hovered) const {
  TarnButtonLookValue v;
  static_cast<ButtonLook&>(v) =
      buttonLook(theme.tokens(), buttonVariantFromString(variant).value_or(TarnButtonVariant::primary),
                 buttonSizeFromString(size).value_or(TarnButtonSize::regular), hasAction, loading, pressed, hovered,
                 theme.textScale);
  return v;
}

TarnIconButtonLookValue TarnRulesQml::iconButton(const TarnThemeState& theme, bool hasAction, bool filled,
                                                 bool selected, bool hasGlyph, const QVariant& colourArg,
                                                 bool inToolbarScope, bool compact, bool pressed, bool hovered) const {
  TarnIconButtonLookValue v;
  v.glassToolbar = inGlassToolbar(inToolbarScope, theme.glassStyle);
  static_cast<IconButtonLook&>(v) = iconButtonLook(
      theme.tokens(), hasAction, filled, selected, hasGlyph,
      colourArg.isValid() && !colourArg.isNull() ? std::optional<QColor>(colourArg.value<QColor>()) : std::nullopt,
      v.glassToolbar, compact, pressed, hovered);
  return v;
}

TarnDialKeyLookValue TarnRulesQml::dialKey(const TarnThemeState& theme, double diameter, bool pressed) const {
  TarnDialKeyLookValue v;
  static_cast<DialKeyLook&>(v) = dialKeyLook(theme.tokens(), theme.glassStyle, theme.highContrast, pressed);
  const QSizeF box = dialKeyContentBox(diameter);
  v.boxWidth = box.width();
  v.boxHeight = box.height();
  v.textScale = dialKeyTextScale(theme.textScale);
  return v;
}

TarnChipLookValue TarnRulesQml::chip(const TarnThemeState& theme, bool hasAction, bool selected, bool dense,
                                     bool hasIcon) const {
  TarnChipLookValue v;
  static_cast<ChipLook&>(v) = chipLook(theme.tokens(), hasAction, selected, dense, hasIcon);
  return v;
}

TarnCheckBoxLookValue TarnRulesQml::checkBox(const TarnThemeState& theme, bool selected) const {
  TarnCheckBoxLookValue v;
  static_cast<CheckBoxLook&>(v) = checkBoxLook(theme.tokens(), selected);
  return v;
}

TarnCallActionLookValue TarnRulesQml::callAction(const TarnThemeState& theme, const QString& kind, bool hasAction,
                                                 bool active, double size) const {
  TarnCallActionLookValue v;
  static_cast<CallActionLook&>(v) = callActionLook(
      theme.tokens(), theme.callColours(), callActionKindFromString(kind).value_or(CallActionKind::control), hasAction,
      active, size > 0 ? std::optional<double>(size) : std::nullopt, theme.glassStyle);
  return v;
}

double TarnRulesQml::ringingAlpha(bool active, double value) const { return tarn::design::ringingAlpha(active, value); }

TarnAvatarLookValue TarnRulesQml::avatar(const TarnThemeState& theme, const QString& name, double size,
                                         const QString& presence, bool hasImage) const {
  const auto p = presenceFromString(presence);
  TarnAvatarLookValue v;
  static_cast<AvatarLook&>(v) = avatarLook(size, p.has_value());
  v.initials = avatarInitials(name);
  v.personIcon = !hasImage && v.initials.isEmpty();
  v.background = v.personIcon ? theme.tokens().fillStrong : avatarPaletteColour(avatarPaletteIndex(name), theme.dark);
  v.accessibleName = avatarAccessibleName(name, p);
  if (p) v.ringColour = presenceColour(theme.tokens(), *p);
  return v;
}

TarnBadgeLookValue TarnRulesQml::badge(const TarnThemeState& theme, const QVariant& count, const QString& label,
                                       const QString& tone) const {
  const bool hasCount = count.isValid() && !count.isNull();
  const std::optional<int> c = hasCount ? std::optional<int>(count.toInt()) : std::nullopt;
  TarnBadgeLookValue v;
  std::tie(v.foreground, v.background) =
      badgeColours(theme.tokens(), toneFromString(tone).value_or(TarnTone::neutral), hasCount);
  v.text = badgeText(c, label);
  v.shown = !v.text.isEmpty();
  v.minSize = badgeMinSize(theme.textScale);
  v.style = hasCount ? QStringLiteral("badgeNumber") : QStringLiteral("overline");
  return v;
}

TarnToneLookValue TarnRulesQml::notice(const TarnThemeState& theme, const QString& tone) const {
  const TarnTone t = toneFromString(tone).value_or(TarnTone::neutral);
  TarnToneLookValue v;
  std::tie(v.foreground, v.background) = toneColours(theme.tokens(), t);
  v.icon = noticeIconCodePoint(t);
  v.live = noticeIsLiveRegion(t);
  v.closeIcon = kCloseIcon;
  return v;
}

TarnToneLookValue TarnRulesQml::statusStrip(const TarnThemeState& theme, const QString& severity, int icon) const {
  const StripSeverity s = stripSeverityFromString(severity).value_or(StripSeverity::info);
  TarnToneLookValue v;
  std::tie(v.foreground, v.background) = stripColours(theme.tokens(), s);
  v.icon = icon > 0 ? icon : stripIconCodePoint(s);
  v.liquid = theme.liquid() && !theme.highContrast;
  return v;
}

TarnToneLookValue TarnRulesQml::status(const TarnThemeState& theme, const QString& tone) const {
  TarnToneLookValue v;
  std::tie(v.foreground, v.background) = statusToneColours(theme.tokens(), statusToneFromString(tone));
  return v;
}

QString TarnRulesQml::noticeText(const QString& title, const QString& message) const {
  return noticeRichText(title, message);
}
QString TarnRulesQml::highlightedPrefix(const QString& line, int prefixLength, const QColor& colour) const {
  return highlightedPrefixRichText(line, prefixLength, colour);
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
  u.accessibleNavigation = TarnThemeQml::instance().accessibleNavigation();
  u.pixels = pixels, u.minExtent = minExtent, u.maxExtent = maxExtent, u.userDrag = userDrag;
  if (delta.isValid() && !delta.isNull()) u.delta = delta.toDouble();
  rule.apply(u);
  return {rule.collapsed(), rule.accumulator()};
}

TarnTabItemLookValue TarnRulesQml::tabItem(const TarnThemeState& theme, bool selected) const {
  const TarnTokens& t = theme.tokens();
  TarnTabItemLookValue v;
  v.colour = tabItemColour(t, selected, theme.highContrast);
  v.pill = theme.glassStyle == TarnGlassStyle::tonal;
  v.pillColour = selected ? t.accentSubtle : QColor(0, 0, 0, 0);
  v.liquidBackground = tabItemLiquidBackground(t, selected, theme.highContrast, theme.dark);
  v.liquidOutline = selected && theme.highContrast ? t.accentText : QColor(0, 0, 0, 0);
  v.gap = v.pill ? 4 : 2;
  return v;
}

TarnTabBarLookValue TarnRulesQml::tabBar(const TarnThemeState& theme) const {
  static const char* edges[] = {"all", "top", "none"};
  TarnTabBarLookValue v;
  v.floating = theme.liquid();
  v.rowHeight = tabBarRowHeight(theme.glassStyle);
  v.edge = QString::fromLatin1(edges[int(tabBarEdge(theme.glassStyle))]);
  return v;
}

TarnListTileLinesValue TarnRulesQml::listTile(const TarnThemeState& theme, int titleMaxLines,
                                              const QVariant& subtitleMaxLines, bool hasSubtitle) const {
  const std::optional<int> sub = subtitleMaxLines.isValid() && !subtitleMaxLines.isNull()
                                     ? std::optional<int>(subtitleMaxLines.toInt())
                                     : std::nullopt;
  TarnListTileLinesValue v;
  static_cast<ListTileLines&>(v) = listTileLines(titleMaxLines, sub, hasSubtitle, theme.textScale);
  return v;
}

double TarnRulesQml::skeletonTitleFraction(int row) const { return tarn::design::skeletonTitleFraction(row); }
double TarnRulesQml::skeletonSubtitleFraction(int row) const { return tarn::design::skeletonSubtitleFraction(row); }

QColor TarnRulesQml::skeletonColour(const TarnThemeState& theme, double t) const {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  return lerpColour(theme.tokens().fill, theme.tokens().border, 0.7 * c.valueForProgress(std::clamp(t, 0.0, 1.0)));
}

int TarnRulesQml::statGridColumns(double width) const { return tarn::design::statGridColumns(width); }
bool TarnRulesQml::filterBarWraps(const TarnThemeState& theme) const {
  return tarn::design::filterBarWraps(theme.textScale);
}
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

bool TarnRulesQml::toastActionBelow(const TarnThemeState& theme, bool hasAction) const {
  return tarn::design::toastActionBelow(hasAction, theme.textScale);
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

TarnSplitLayoutValue TarnRulesQml::splitLayout(double windowWidth, double windowHeight, double available,
                                               double listWidth, bool listOnlyInPortrait) const {
  TarnSplitLayoutValue v;
  static_cast<SplitLayout&>(v) =
      tarn::design::splitLayout(QSizeF(windowWidth, windowHeight), available, listWidth, listOnlyInPortrait);
  return v;
}

TarnPipPlaceValue TarnRulesQml::pipPlace(double areaW, double areaH, double tileW, double tileH,
                                         const QVariantMap& insets, const QString& corner) const {
  const PipBounds b = pipBounds(QSizeF(areaW, areaH), QSizeF(tileW, tileH), insetsOf(insets));
  const QPointF p = b.corner(tileCornerFromString(corner).value_or(TileCorner::bottomRight));
  TarnPipPlaceValue v;
  v.x = p.x(), v.y = p.y(), v.minX = b.minX, v.maxX = b.maxX, v.minY = b.minY, v.maxY = b.maxY;
  return v;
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
