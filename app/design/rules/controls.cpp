/*
 * Decides how the shared controls look and measure, as functions that take tokens, state and scale
 * and return plain values. Names coming from QML are first turned into enumerators; look functions
 * then choose colours by state, with disabled checked ahead of the variant or kind, and add sizes.
 * Other functions format texts, place bars and toasts, and clean up lists. Only the collapse rule
 * keeps state between calls, so its updates must arrive in scroll order.
 */
#include "app/design/rules/controls.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarn::design {

namespace {
// The position of a name in the array becomes the enumerator's value, so each list below must
// follow the order of its enum, counted from 0. The match is case-sensitive, and an unknown name
// gives nullopt, leaving the fallback to the caller.
template <typename E, std::size_t N>
std::optional<E> parseName(const std::array<const char*, N>& names, const QString& s) {
  for (std::size_t i = 0; i < N; ++i)
    if (s == QLatin1String(names[i])) return static_cast<E>(i);
  return std::nullopt;
}
const QColor kTransparent(0, 0, 0, 0);
}  // namespace

std::optional<TarnButtonVariant> buttonVariantFromString(const QString& s) {
  return parseName<TarnButtonVariant>(std::array{"primary", "secondary", "ghost", "danger"}, s);
}
std::optional<TarnButtonSize> buttonSizeFromString(const QString& s) {
  return parseName<TarnButtonSize>(std::array{"regular", "small"}, s);
}
std::optional<CallActionKind> callActionKindFromString(const QString& s) {
  return parseName<CallActionKind>(std::array{"answer", "hangup", "control"}, s);
}
std::optional<StripSeverity> stripSeverityFromString(const QString& s) {
  return parseName<StripSeverity>(std::array{"danger", "warning", "info"}, s);
}

// A loading button is not enabled but keeps its variant's colours, while one without an action
// turns grey. Hover and press tints need an enabled button.
ButtonLook buttonLook(const TarnTokens& t, TarnButtonVariant v, TarnButtonSize s, bool hasAction, bool loading,
                      bool pressed, bool hovered, double textScale) {
  ButtonLook b;
  b.enabled = hasAction && !loading;
  // The colour tinted over the background on hover or press: black on the filled variants, the
  // text colour on surface and ghost ones.
  QColor overlayBase;
  switch (v) {
    case TarnButtonVariant::primary:
      b.background = t.accent, b.foreground = t.onAccent, overlayBase = Qt::black;
      break;
    case TarnButtonVariant::secondary:
      b.background = t.surface, b.foreground = t.textPrimary, overlayBase = t.textPrimary;
      b.border = t.border, b.borderWidth = 1;
      break;
    case TarnButtonVariant::ghost:
      b.background = kTransparent, b.foreground = t.accentText, overlayBase = t.textPrimary;
      break;
    case TarnButtonVariant::danger:
      b.background = t.danger, b.foreground = t.onDanger, overlayBase = Qt::black;
      break;
  }
  // Only the secondary variant sets a width; the others get a transparent border so that the
  // colour is defined in any case.
  if (!b.borderWidth) b.border = kTransparent;
  const bool disabledLook = !b.enabled && !loading;
  if (disabledLook) {
    // A disabled ghost button stays without a background, since a fill would make it look like
    // another variant. A disabled secondary button keeps its border.
    b.background = v == TarnButtonVariant::ghost ? kTransparent : t.fill;
    b.foreground = t.textDisabled;
  }
  b.overlay = kTransparent;
  // Pressed is tested first, because a pressed button is usually hovered too and should show the
  // stronger tint.
  if (b.enabled && pressed)
    b.overlay = withAlpha(overlayBase, 0.12);
  else if (b.enabled && hovered)
    b.overlay = withAlpha(overlayBase, 0.06);
  const bool small = s == TarnButtonSize::small;
  // The minimum width equals the height, so a very short label does not make the button narrower
  // than it is tall.
  b.height = b.minWidth = small ? 36 : 48;
  b.horizontalInset = small ? 12 : 20;
  b.labelStyle = small ? QStringLiteral("labelSmall") : QStringLiteral("label");
  // From scale 1.5 a label may wrap to three lines, and it is centred from the same limit; change
  // the two together.
  b.maxLines = textScale >= 1.5 ? 3 : 1;
  b.centred = textScale >= 1.5;
  return b;
}

// Disabled beats filled, and filled beats a colour passed in, so the given colour counts only on
// an enabled, unfilled button. Filled also beats selected for the background.
IconButtonLook iconButtonLook(const TarnTokens& t, bool hasAction, bool filled, bool selected, bool hasGlyph,
                              std::optional<QColor> colour, bool inToolbar, bool compact, bool pressed, bool hovered) {
  IconButtonLook l;
  l.enabled = hasAction;
  // A filled button or one with a glyph keeps its ordinary look even inside a toolbar.
  l.inBar = !filled && !hasGlyph && inToolbar;
  if (!l.enabled)
    l.foreground = t.textDisabled;
  else if (filled)
    l.foreground = t.onAccent;
  else
    l.foreground = colour.value_or(l.inBar ? t.textPrimary : t.textSecondary);
  if (filled)
    l.background = l.enabled ? t.accent : t.fill;
  else if (selected)
    l.background = t.accentSubtle;
  else
    l.background = kTransparent;
  l.diameter = l.inBar ? 44 : 40;
  l.boxSize = 48;
  // Both sizes shrink by 8: a toolbar button goes from 44 in a box of 48 to 36 in a box of 40, so
  // the margin around the disc stays the same.
  if (compact) l.diameter -= 8, l.boxSize -= 8;
  l.overlay = kTransparent;
  if (l.enabled && pressed)
    l.overlay = withAlpha(l.foreground, 0.12);
  else if (l.enabled && hovered)
    l.overlay = withAlpha(l.foreground, 0.06);
  return l;
}

// The divisor is the square root of 1 + 0.76², so the box's diagonal is the diameter less 4 and
// its corners stay inside the round key. For a diameter of 76 the height is about 57.3, the width
// about 43.6 and the diagonal 72. A change to 0.76 needs a new divisor.
QSizeF dialKeyContentBox(double diameter) {
  const double h = (diameter - 4) / 1.2560254774486066;
  return {0.76 * h, h};
}

DialKeyLook dialKeyLook(const TarnTokens& t, TarnGlassStyle style, bool highContrast, bool pressed) {
  DialKeyLook l;
  l.onGlass = style == TarnGlassStyle::liquid;
  // Pressed wins on glass as well; an idle key there is transparent so that the glass shows
  // through.
  l.background = pressed ? t.fillStrong : (l.onGlass ? kTransparent : t.fillHover);
  l.border = highContrast ? t.borderStrong : withAlpha(t.borderStrong, 0.4);
  l.pressedHighlight = t.fillStrong;
  return l;
}

// A disabled chip loses only its text colour: background and border still tell whether it is
// selected.
ChipLook chipLook(const TarnTokens& t, bool hasAction, bool selected, bool dense, bool hasIcon) {
  ChipLook c;
  c.enabled = hasAction;
  c.foreground = !hasAction ? t.textDisabled : (selected ? t.accentText : t.textPrimary);
  c.background = selected ? t.accentSubtle : t.surface;
  c.border = selected ? t.accentText : t.border;
  c.horizontalInset = dense ? 10 : 12;
  c.verticalInset = dense ? 2 : 4;
  // The check mark is left out when an icon is present or the chip is dense; the colours then
  // carry the selection alone.
  c.showCheck = selected && !hasIcon && !dense;
  return c;
}

CheckBoxLook checkBoxLook(const TarnTokens& t, bool selected) {
  CheckBoxLook c;
  c.showCheck = selected;
  c.fill = selected ? t.accent : t.surface;
  c.border = selected ? t.accent : t.borderStrong;
  c.check = t.onAccent;
  return c;
}

// No action is tested first, so a disabled button looks the same whatever its kind. `active` is
// reached only by controls; answer and hangup ignore it.
CallActionLook callActionLook(const TarnTokens& t, const TarnCallColours& c, CallActionKind kind, bool hasAction,
                              bool active, std::optional<double> size, TarnGlassStyle style) {
  CallActionLook l;
  l.enabled = hasAction;
  // An explicit size replaces the default of the kind, and the caption widths below follow it: 64
  // gives a caption between 80 and 104 wide.
  l.diameter = size.value_or(kind == CallActionKind::control ? 64 : 72);
  if (!hasAction) {
    l.fill = t.fill, l.icon = t.textDisabled;
  } else if (kind == CallActionKind::answer) {
    l.fill = c.answerFill, l.icon = c.onAnswer;
  } else if (kind == CallActionKind::hangup) {
    l.fill = c.hangupFill, l.icon = c.onHangup;
  } else if (active) {
    l.fill = c.controlActiveFill, l.icon = c.onControlActive;
  } else {
    l.fill = c.controlFill, l.icon = c.onControl;
  }
  // Only an idle, enabled control becomes glass. Its fill is then cleared so that it does not
  // cover the glass, while the icon colour chosen above stays.
  l.glass = hasAction && kind == CallActionKind::control && !active && style == TarnGlassStyle::liquid;
  if (l.glass) l.fill = kTransparent;
  l.caption = hasAction ? t.textSecondary : t.textDisabled;
  l.captionMinWidth = l.diameter + 16;
  l.captionMaxWidth = l.diameter + 40;
  return l;
}

// Words without any letter, such as a number or a dash, are dropped before the first and last are
// taken: "Room 12" gives "R". A single remaining word gives one initial, and none gives an empty
// text.
QString avatarInitials(const QString& name) {
  const QStringList words = name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QStringList kept;
  for (const QString& w : words) {
    // Walks whole code points, not UTF-16 units, so letters outside the basic plane are
    // recognised.
    for (const char32_t cp : w.toUcs4()) {
      if (QChar::isLetter(cp)) {
        kept << w;
        break;
      }
    }
  }
  auto first = [](const QString& w) {
    const QList<uint> cps = w.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), 1).toUpper();
  };
  if (kept.isEmpty()) return {};
  if (kept.size() == 1) return first(kept.front());
  return first(kept.front()) + first(kept.back());
}

// Trimming and lower-casing give the same index to different spellings of a name. For a palette of
// 6, "A" becomes "a", 97, and 97 % 6 is 1; "ab" is 97 * 31 + 98 = 3105, which gives 3.
int avatarPaletteIndex(const QString& name, int paletteLength) {
  const QString n = name.trimmed().toLower();
  quint64 h = 0;
  // The mask keeps 31 bits at each step, so the product fits easily into 64 bits. Changing the
  // multiplier or the mask would give people other colours.
  for (const QChar c : n) h = (h * 31 + c.unicode()) & 0x7FFFFFFFull;
  return paletteLength > 0 ? int(h % quint64(paletteLength)) : 0;
}

// Both tables need the same number of entries, with matching positions, so that a person's index
// points to a related colour in either brightness. The clamp's 5 is the last position and must
// follow the table size.
QColor avatarPaletteColour(int index, bool dark) {
  static const quint32 lightP[] = {0xE6E1D6, 0xDCE3DC, 0xDDE1E8, 0xE8DEDA, 0xE3DDE6, 0xE0E4DA};
  static const quint32 darkP[] = {0x3A362E, 0x2F3A31, 0x2F3440, 0x40322D, 0x3A3140, 0x363C2E};
  const int i = std::clamp(index, 0, 5);
  return QColor::fromRgb((dark ? darkP : lightP)[i]);
}

// With a presence, the ring and a gap of 1.5 are added outside the picture on each side. Size 48
// gives a ring of 2.5, an inset of 4 and an outer size of 56; size 40 gives 2, 3.5 and 47.
AvatarLook avatarLook(double size, bool hasPresence) {
  AvatarLook a;
  a.fontSize = 0.38 * size;
  if (hasPresence) {
    a.ringWidth = size >= 48 ? 2.5 : 2;
    a.inset = a.ringWidth + 1.5;
  }
  a.outerSize = size + 2 * a.inset;
  return a;
}

QString avatarAccessibleName(const QString& name, std::optional<TarnPresence> presence) {
  if (!presence) return name;
  // Indexed by the enumerator's value, so the order must match the TarnPresence enum.
  static const char* names[] = {"available", "away", "busy", "dnd", "offline"};
  return name + QStringLiteral(", ") + QLatin1String(names[int(*presence)]);
}

QString badgeText(std::optional<int> count, const QString& label) {
  // A count below 1 gives an empty text, and the label is not used in its place. 99 is written
  // out; 100 and above become "99+".
  if (count) return *count < 1 ? QString() : (*count < 100 ? QString::number(*count) : QStringLiteral("99+"));
  return label;
}

std::pair<QColor, QColor> badgeColours(const TarnTokens& t, TarnTone tone, bool hasCount) {
  // Only a counted accent badge is solid; an accent badge with a label uses the soft tone pair.
  if (hasCount && tone == TarnTone::accent) return {t.onAccent, t.accent};
  return toneColours(t, tone);
}

// Grows with the text so that digits fit, but stays between 20 and 40: scale 1.5 gives 30, scale 3
// gives 40.
double badgeMinSize(double textScale) { return std::clamp(20.0 * textScale, 20.0, 40.0); }

// The warning, danger and default values are the same as in stripIconCodePoint(); change them in
// both places to keep notices and strips alike.
int noticeIconCodePoint(TarnTone tone) {
  switch (tone) {
    case TarnTone::success:
      return 0xE226;
    case TarnTone::warning:
      return 0xE193;
    case TarnTone::danger:
      return 0xE077;
    default:
      return 0xE0F9;
  }
}

std::pair<QColor, QColor> stripColours(const TarnTokens& t, StripSeverity s) {
  switch (s) {
    case StripSeverity::danger:
      return {t.dangerText, t.dangerSubtle};
    case StripSeverity::warning:
      return {t.warningText, t.warningSubtle};
    case StripSeverity::info:
      return {t.infoText, t.infoSubtle};
  }
  // For a value that matches no case above; it is treated as info.
  return {t.infoText, t.infoSubtle};
}

int stripIconCodePoint(StripSeverity s) {
  switch (s) {
    case StripSeverity::danger:
      return 0xE077;
    case StripSeverity::warning:
      return 0xE193;
    case StripSeverity::info:
      return 0xE0F9;
  }
  return 0xE0F9;
}

// Unlike badgeText(), this writes 0 and negative counts as they are, so the caller decides whether
// to show a badge.
QString navBadgeText(int count, bool shorten) {
  if (shorten && count >= 100) return QStringLiteral("99+");
  return QString::number(count);
}

double floatingBarBottomOffset(double b) {
  if (!(b > 0)) return 10;  // also NaN
  // The bar sits 12 into the inset, but at least 8 from the edge and not above the inset. An inset
  // of 34 gives 22, 10 gives 8, and 5 gives 5. The inner min() keeps the lower limit from
  // exceeding the upper one, which std::clamp requires.
  return std::clamp(b - 12, std::min(8.0, b), b);
}

QColor tabItemColour(const TarnTokens& t, bool selected, bool highContrast) {
  if (selected) return t.accentText;
  return highContrast ? t.textSecondary : t.textTertiary;
}

QColor tabItemLiquidBackground(const TarnTokens& t, bool selected, bool highContrast, bool dark) {
  if (!selected) return kTransparent;
  // High contrast replaces the thin tint of the text colour with a token of the set.
  if (highContrast) return t.accentSubtle;
  return withAlpha(t.textPrimary, dark ? 0.16 : 0.09);
}

double tabBarRowHeight(TarnGlassStyle style) { return style == TarnGlassStyle::tonal ? 64 : 50; }
TarnGlassEdge tabBarEdge(TarnGlassStyle style) {
  return style == TarnGlassStyle::tonal ? TarnGlassEdge::none : TarnGlassEdge::top;
}

// Returns whether the collapsed state changed, so the caller need react only then. Horizontal
// scrolls are ignored, and so are all updates under accessible navigation, which leave the state
// as it was.
bool CollapseRule::apply(const Update& u) {
  if (!u.vertical || u.accessibleNavigation) return false;
  const bool before = collapsed_;
  // At or above the top the bars come back at once, whoever caused the scroll. This must stay
  // ahead of the drag test, or a programmatic jump to the top would leave them collapsed.
  if (u.pixels <= u.minExtent) {
    acc_ = 0;
    collapsed_ = false;
    return before != collapsed_;
  }
  // Movement that is not a user's drag, or that runs past the end, does not count, so an
  // overscroll bouncing back does not toggle the bars.
  if (!u.userDrag || u.pixels > u.maxExtent) return false;
  const double d = u.delta.value_or(0);
  // Distance adds up while the direction holds and starts afresh when it turns. From 20, a move of
  // 10 gives 30 and collapses; a following -5 sets it to -5, and expanding needs less than -24 in
  // total.
  if ((d > 0) == (acc_ > 0))
    acc_ += d;
  else
    acc_ = d;
  if (acc_ > 24) collapsed_ = true;
  if (acc_ < -24) collapsed_ = false;
  return before != collapsed_;
}

ListTileLines listTileLines(int titleMaxLines, std::optional<int> subtitleMaxLines, bool hasSubtitle,
                            double textScale) {
  ListTileLines l;
  const bool large = isLargeText(textScale);
  // Large text raises the limit to at least 3 lines but does not lower a higher one: 1 becomes 3,
  // 5 stays 5.
  l.title = large ? std::max(titleMaxLines, 3) : titleMaxLines;
  l.subtitle = !subtitleMaxLines ? 0 : (large ? std::max(*subtitleMaxLines, 3) : *subtitleMaxLines);
  l.extra = large ? 3 : 1;
  l.minHeight = hasSubtitle ? 68 : 56;
  return l;
}

// Widths repeat every three rows, 0.34, 0.44, 0.54, to look like uneven text. The subtitle below
// is shifted by one row, giving 0.28, 0.36, 0.2.
double skeletonTitleFraction(int row) { return (row % 3) * 0.1 + 0.34; }
double skeletonSubtitleFraction(int row) { return ((row + 1) % 3) * 0.08 + 0.2; }

int statGridColumns(double width) { return width >= 840 ? 4 : (width >= 560 ? 3 : 2); }

int segmentedThumbIndex(const QVariantList& values, const QVariant& selected) {
  for (int i = 0; i < values.size(); ++i)
    if (values[i] == selected) return i;
  return -1;
}

// Returns indexes into the input, with leading, repeated and trailing dividers left out. For
// divider, item, divider, divider, item, divider the result is 1, 2, 4.
QList<int> cleanMenuItems(const QList<bool>& isDivider) {
  QList<int> out;
  for (int i = 0; i < isDivider.size(); ++i) {
    // Compares with the last kept entry, not the previous input entry, so a run of dividers
    // shrinks to its first.
    if (isDivider[i] && (out.isEmpty() || isDivider[out.back()])) continue;
    out << i;
  }
  while (!out.isEmpty() && isDivider[out.back()]) out.removeLast();
  return out;
}

// The comparison is strict: at exactly 1.3 the action stays beside the text, and it moves below
// only above that.
bool toastActionBelow(bool hasAction, double textScale) {
  const double scale = textScale > 0 ? textScale : 1.0;
  // Compared as the scaled 14 px size, rounded so 1.3 counts as exactly 18.2.
  return hasAction && std::round(14 * scale * 1e6) > std::round(18.2 * 1e6);
}

// The toast sits 12 above the topmost anchor, or above the bottom inset if there is none, and the
// keyboard can push it higher. In a window of 800 with an anchor at 720 the offset is 92; a
// keyboard of 300 makes it 312.
double toastBottomOffset(double windowHeight, std::optional<double> topmostAnchorTop, double bottomInset,
                         double keyboardInset) {
  double b = topmostAnchorTop ? windowHeight - *topmostAnchorTop + 12 : bottomInset + 12;
  return std::max(b, keyboardInset + 12);
}

QString formatPlaybackTime(qint64 ms) {
  // Rounds to the nearest second before splitting, so 59500 ms is 60 seconds and reads "1:00", not
  // "0:60". Minutes are not turned into hours.
  const qint64 secs = ms <= 0 ? 0 : (ms + 500) / 1000;
  return QString::number(secs / 60) + QLatin1Char(':') + QString::number(secs % 60).rightJustified(2, QLatin1Char('0'));
}

double scrubFraction(qint64 positionMs, qint64 durationMs, std::optional<double> dragValue) {
  // Returned as given, without the clamp below, so the caller keeps it between 0 and 1.
  if (dragValue) return *dragValue;
  // An unknown or zero duration gives 0 and avoids the division.
  if (durationMs <= 0) return 0;
  return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

// Without samples, 32 equal bars of level 30 stand in. Each bar is centred in its share of the
// width, and its flag is true once progress has reached its middle: with 4 bars and progress 0.5,
// the first two.
QList<WaveBar> waveformBars(const QList<int>& samples, double progress, double w, double h, double* strokeWidth) {
  const int n = samples.isEmpty() ? 32 : int(samples.size());
  const double p = w / n;
  if (strokeWidth) *strokeWidth = std::clamp(0.6 * p, 1.0, 3.0);
  QList<WaveBar> bars;
  // std::clamp below needs its lower limit of 2 to be no more than the height. The stroke width
  // has been written by then, even though no bars are returned.
  if (h < 2) return bars;
  for (int j = 0; j < n; ++j) {
    const int level = samples.isEmpty() ? 30 : std::clamp(samples[j], 0, 255);
    const double len = std::clamp((level * 0.86 / 255 + 0.14) * h, 2.0, h);
    bars.push_back({p * j + p / 2, (h - len) / 2, (h + len) / 2, !((j + 0.5) / n > progress)});
  }
  return bars;
}

// Both parts are escaped, so markup characters in them appear as text and cannot alter the span.
QString noticeRichText(const QString& title, const QString& message) {
  return QStringLiteral("<span style=\"font-weight:600\">") + title.toHtmlEscaped() +
         QStringLiteral("</span>&nbsp;&nbsp;") + message.toHtmlEscaped();
}

QString highlightedPrefixRichText(const QString& line, int prefixLength, const QColor& colour) {
  const int n = std::clamp(prefixLength, 0, int(line.size()));
  // The colour is filled in before the line is appended, so a "%1" inside the line is not taken
  // for a placeholder. Alpha is written only when the colour is not opaque.
  return QStringLiteral("<span style=\"font-weight:600; color:%1\">")
             .arg(colour.alpha() == 255 ? colour.name() : colour.name(QColor::HexArgb)) +
         line.left(n).toHtmlEscaped() + QStringLiteral("</span>") + line.mid(n).toHtmlEscaped();
}

}  // namespace tarn::design
