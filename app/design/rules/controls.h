#pragma once
// What the shared controls look like in each state: pure functions of the tokens, the state
// and the variant, so that the QML views only read the results.

#include "app/design/rules/glass.h"
#include "app/design/rules/tokens.h"

#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

namespace tarn::design {

// Large text: a text scale factor of 1.3 or more.
inline bool isLargeText(double textScale) { return textScale >= 1.3; }

// --- TarnButton
enum class TarnButtonVariant { primary, secondary, ghost, danger };
enum class TarnButtonSize { regular, small };
std::optional<TarnButtonVariant> buttonVariantFromString(const QString& s);
std::optional<TarnButtonSize> buttonSizeFromString(const QString& s);

struct ButtonLook {
  bool enabled = false;
  QColor background, foreground, border, overlay;
  double borderWidth = 0;
  // `height` is a minimum (the button is at least a square of it): a label wrapped at large
  // text makes the button taller.
  double height = 48, minWidth = 48, horizontalInset = 20;
  QString labelStyle;
  int maxLines = 1;
  bool centred = false;
};
ButtonLook buttonLook(const TarnTokens& t, TarnButtonVariant v, TarnButtonSize s, bool hasAction, bool loading,
                      bool pressed, bool hovered, double textScale);

// --- TarnIconButton
inline bool inGlassToolbar(bool inToolbarScope, TarnGlassStyle style) {
  return inToolbarScope && style == TarnGlassStyle::liquid;
}
struct IconButtonLook {
  bool enabled = false, inBar = false;
  QColor foreground, background, overlay;
  // The circle sits centred in a box of `boxSize` (48; 40 at the compact density).
  double diameter = 40, boxSize = 48, iconSize = 22, glyphSize = 24;
};
// `compact` is the visual density -2 of close and clear buttons: 8 px less in both directions.
// The ink over the circle is the foreground at 12 % pressed and 6 % hovered, as on text buttons.
IconButtonLook iconButtonLook(const TarnTokens& t, bool hasAction, bool filled, bool selected, bool hasGlyph,
                              std::optional<QColor> colour, bool inGlassToolbar, bool compact = false,
                              bool pressed = false, bool hovered = false);

// --- TarnDialKey
QSizeF dialKeyContentBox(double diameter);
inline double dialKeyTextScale(double textScale) { return std::min(textScale, 1.4); }
struct DialKeyLook {
  QColor background, border, pressedHighlight;
  bool onGlass = false;
};
DialKeyLook dialKeyLook(const TarnTokens& t, TarnGlassStyle style, bool highContrast, bool pressed);

// --- TarnChip
struct ChipLook {
  bool enabled = false, showCheck = false;
  QColor foreground, background, border;
  double horizontalInset = 12, verticalInset = 4, minHeight = 36;
};
ChipLook chipLook(const TarnTokens& t, bool hasAction, bool selected, bool dense, bool hasIcon);

// --- SelectableTile check box
struct CheckBoxLook {
  QColor fill, border, check;
  double borderWidth = 1.5;
  bool showCheck = false;
};
CheckBoxLook checkBoxLook(const TarnTokens& t, bool selected);

// --- CallActionButton
enum class CallActionKind { answer, hangup, control };
std::optional<CallActionKind> callActionKindFromString(const QString& s);
struct CallActionLook {
  bool enabled = false, glass = false;
  QColor fill, icon, caption;
  double diameter = 64, captionMinWidth = 80, captionMaxWidth = 104;
};
CallActionLook callActionLook(const TarnTokens& t, const TarnCallColours& c, CallActionKind kind, bool hasAction,
                              bool active, std::optional<double> size, TarnGlassStyle style);
// The call colours when the theme lacks them: by brightness.
inline const TarnCallColours& callColoursFallback(bool dark) {
  return dark ? TarnCallColours::dark() : TarnCallColours::light();
}
// Ring of a RingingAvatar: alpha by the controller value.
inline double ringingAlpha(bool active, double value) { return active ? 0.35 + 0.55 * value : 0.25; }

// --- TarnAvatar
QString avatarInitials(const QString& name);
int avatarPaletteIndex(const QString& name, int paletteLength = 6);
QColor avatarPaletteColour(int index, bool dark);
struct AvatarLook {
  double ringWidth = 0, inset = 0, outerSize = 0, fontSize = 0;
};
AvatarLook avatarLook(double size, bool hasPresence);
QString avatarAccessibleName(const QString& name, std::optional<TarnPresence> presence);

// --- TarnBadge
// Empty when nothing is shown (count below 1, or no count and no label).
QString badgeText(std::optional<int> count, const QString& label);
std::pair<QColor, QColor> badgeColours(const TarnTokens& t, TarnTone tone, bool hasCount);
double badgeMinSize(double textScale);

// --- Notices, status strips
int noticeIconCodePoint(TarnTone tone);
inline constexpr int kCloseIcon = 0xE1B2;
inline bool noticeIsLiveRegion(TarnTone tone) { return tone == TarnTone::warning || tone == TarnTone::danger; }
enum class StripSeverity { danger, warning, info };
std::optional<StripSeverity> stripSeverityFromString(const QString& s);
std::pair<QColor, QColor> stripColours(const TarnTokens& t, StripSeverity s);
int stripIconCodePoint(StripSeverity s);

// Rich text of a notice with a title: the title in weight 600, two spaces, the message. Both
// are escaped.
QString noticeRichText(const QString& title, const QString& message);
// Rich text of a line whose first `prefixLength` characters are highlighted in weight 600 and
// `colour`; the line is escaped.
QString highlightedPrefixRichText(const QString& line, int prefixLength, const QColor& colour);

// --- Navigation
// Badge text of a tab ("99+" from 100 on) or of the rail (plain digits).
QString navBadgeText(int count, bool shorten);
double floatingBarBottomOffset(double bottomInset);
QColor tabItemColour(const TarnTokens& t, bool selected, bool highContrast);
QColor tabItemLiquidBackground(const TarnTokens& t, bool selected, bool highContrast, bool dark);
double tabBarRowHeight(TarnGlassStyle style);
TarnGlassEdge tabBarEdge(TarnGlassStyle style);

// The compact scaffold's collapse rule over scroll updates.
class CollapseRule {
 public:
  struct Update {
    bool vertical = true;
    bool accessibleNavigation = false;
    double pixels = 0, minExtent = 0, maxExtent = 0;
    bool userDrag = true;
    std::optional<double> delta;
  };
  // true when `collapsed` changed.
  bool apply(const Update& u);
  bool collapsed() const { return collapsed_; }
  void setCollapsed(bool c) { collapsed_ = c; }
  double accumulator() const { return acc_; }
  void setAccumulator(double a) { acc_ = a; }

 private:
  bool collapsed_ = false;
  double acc_ = 0;
};

// --- Lists
struct ListTileLines {
  int title = 1, subtitle = 2, extra = 1;  // subtitle 0: unlimited
  double minHeight = 56;
};
ListTileLines listTileLines(int titleMaxLines, std::optional<int> subtitleMaxLines, bool hasSubtitle, double textScale);
double skeletonTitleFraction(int row);
double skeletonSubtitleFraction(int row);
// StatGrid: 4 columns from 840, 3 from 560, else 2.
int statGridColumns(double width);
// Filter bar wraps at large text.
inline bool filterBarWraps(double textScale) { return textScale >= 1.3; }
// Segmented: index of the first option equal to the selected value, -1 for none.
int segmentedThumbIndex(const QVariantList& values, const QVariant& selected);
// Cleaned menu: indices of the entries to show (dividers at the start, repeated or at the end dropped).
QList<int> cleanMenuItems(const QList<bool>& isDivider);

// --- Toasts
enum class ToastKind { info, error };
// Whether the action goes below the message: scaled 14 px above 18.2.
bool toastActionBelow(bool hasAction, double textScale);
double toastBottomOffset(double windowHeight, std::optional<double> topmostAnchorTop, double bottomInset,
                         double keyboardInset);

// --- Audio scrubber
QString formatPlaybackTime(qint64 ms);
double scrubFraction(qint64 positionMs, qint64 durationMs, std::optional<double> dragValue);

// --- Waveform bars
struct WaveBar {
  double x, y1, y2;
  bool played;
};
QList<WaveBar> waveformBars(const QList<int>& samples, double progress, double w, double h, double* strokeWidth);

}  // namespace tarn::design
