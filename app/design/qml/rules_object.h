/*
 * Puts the design rules within reach of QML as two types. The rules singleton has no data members,
 * so a result has to be worked out from what the caller passes in, and state that must survive
 * between calls, such as a scroll collapse, stays with the caller. The glass look object works the
 * other way: its inputs are properties, and its outputs are read from a paint and a style name
 * stored in the object. One shared change signal covers inputs and outputs alike, so bindings
 * re-read them together.
 */
#pragma once
// TarnRules: the decisions of the shared controls (colours by state, sizes by variant, layout
// breakpoints), reachable from QML. Every function is a pure read of its arguments; those that
// depend on the theme take it as `TarnTheme.state`, so that a binding follows theme changes.

#include "app/design/qml/look_values.h"
#include "app/design/qml/theme_objects.h"
#include "app/design/rules/glass.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

// Forward declarations are enough here, because the engines appear only as pointer parameters of
// create().
class QQmlEngine;
class QJSEngine;

namespace tarn::design {

// One scroll update through the compact scaffold's collapse rule.
struct TarnCollapseStep {
  // Q_GADGET leaves the access at private, so the "public:" below is needed even in a struct. As a
  // value type, the step is handed to QML as a copy.
  Q_GADGET
  QML_VALUE_TYPE(collapseStep)
  Q_PROPERTY(bool collapsed MEMBER collapsed)
  Q_PROPERTY(double accumulator MEMBER accumulator)

 public:
  // Whether the bars are collapsed after this update; pass it back as the `collapsed` argument of
  // the next collapseStep() call.
  bool collapsed = false;
  // Signed scroll distance gathered in the current direction, positive towards collapsing. It must
  // be handed back unchanged too, or the distance starts again from the value passed in its place.
  double accumulator = 0;
};

class TarnRulesQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnRules)
  QML_SINGLETON

 public:
  // The factory the QML engine calls to obtain the singleton. It is required because the default
  // constructor is private, which stops the engine from building the object itself.
  static TarnRulesQml* create(QQmlEngine*, QJSEngine*);

  // `hasAction` and `loading` are separate because buttonLook() treats them differently: a button
  // with no action takes the disabled colours, while a loading one keeps its variant's colours and
  // merely stops reacting.
  Q_INVOKABLE tarn::design::TarnButtonLookValue button(const tarn::design::TarnThemeState& theme,
                                                       const QString& variant, const QString& size, bool hasAction,
                                                       bool loading, bool pressed, bool hovered) const;
  // `colour` is a QVariant because the rule behind it takes an optional colour: without one,
  // iconButtonLook() chooses the foreground from the theme.
  Q_INVOKABLE tarn::design::TarnIconButtonLookValue iconButton(const tarn::design::TarnThemeState& theme,
                                                               bool hasAction, bool filled, bool selected,
                                                               bool hasGlyph, const QVariant& colour,
                                                               bool inToolbarScope, bool compact = false,
                                                               bool pressed = false, bool hovered = false) const;
  // The diameter matters for dialKeyContentBox(), which sizes the key's content; the colours from
  // dialKeyLook() do not depend on it.
  Q_INVOKABLE tarn::design::TarnDialKeyLookValue dialKey(const tarn::design::TarnThemeState& theme, double diameter,
                                                         bool pressed) const;
  Q_INVOKABLE tarn::design::TarnChipLookValue chip(const tarn::design::TarnThemeState& theme, bool hasAction,
                                                   bool selected, bool dense, bool hasIcon) const;
  Q_INVOKABLE tarn::design::TarnCheckBoxLookValue checkBox(const tarn::design::TarnThemeState& theme,
                                                           bool selected) const;
  // The kind names that callActionKindFromString() knows are "answer", "hangup" and "control";
  // `active` changes the colours of a control only.
  Q_INVOKABLE tarn::design::TarnCallActionLookValue callAction(const tarn::design::TarnThemeState& theme,
                                                               const QString& kind, bool hasAction, bool active,
                                                               double size) const;
  Q_INVOKABLE double ringingAlpha(bool active, double value) const;
  Q_INVOKABLE tarn::design::TarnAvatarLookValue avatar(const tarn::design::TarnThemeState& theme, const QString& name,
                                                       double size, const QString& presence, bool hasImage) const;
  // In badgeText() a count takes precedence over the label, and a count below 1 gives an empty
  // text even when there is a label. The QVariant lets QML tell "no count" from a count of 0.
  Q_INVOKABLE tarn::design::TarnBadgeLookValue badge(const tarn::design::TarnThemeState& theme, const QVariant& count,
                                                     const QString& label, const QString& tone) const;
  Q_INVOKABLE tarn::design::TarnToneLookValue notice(const tarn::design::TarnThemeState& theme,
                                                     const QString& tone) const;
  // The severities that stripSeverityFromString() knows are "danger", "warning" and "info", a
  // smaller set than the tones.
  Q_INVOKABLE tarn::design::TarnToneLookValue statusStrip(const tarn::design::TarnThemeState& theme,
                                                          const QString& severity, int icon) const;
  // A status pill's or icon tile's colours by tone ("success", "warning", …).
  Q_INVOKABLE tarn::design::TarnToneLookValue status(const tarn::design::TarnThemeState& theme,
                                                     const QString& tone) const;
  // Rich texts built from outside text: every part is escaped.
  Q_INVOKABLE QString noticeText(const QString& title, const QString& message) const;
  // `prefixLength` counts UTF-16 units from the start of the line; the rich text rule clamps it to
  // the line, so a length past the end highlights the whole line.
  Q_INVOKABLE QString highlightedPrefix(const QString& line, int prefixLength, const QColor& colour) const;
  Q_INVOKABLE QString navBadgeText(int count, bool shorten) const;
  Q_INVOKABLE double floatingBarBottomOffset(double bottomInset) const;
  // The caller owns the state: it passes in the last step's `collapsed` and `accumulator` and
  // stores the returned pair. `delta` may be missing, which CollapseRule counts as no movement.
  Q_INVOKABLE TarnCollapseStep collapseStep(bool collapsed, double accumulator, bool vertical, double pixels,
                                            double minExtent, double maxExtent, bool userDrag,
                                            const QVariant& delta) const;
  Q_INVOKABLE tarn::design::TarnTabItemLookValue tabItem(const tarn::design::TarnThemeState& theme,
                                                         bool selected) const;
  Q_INVOKABLE tarn::design::TarnTabBarLookValue tabBar(const tarn::design::TarnThemeState& theme) const;
  // A missing `subtitleMaxLines` differs from a small number: listTileLines() turns it into 0,
  // even at a large text scale, where a given value is raised to at least 3.
  Q_INVOKABLE tarn::design::TarnListTileLinesValue listTile(const tarn::design::TarnThemeState& theme,
                                                            int titleMaxLines, const QVariant& subtitleMaxLines,
                                                            bool hasSubtitle) const;
  // Depends on the row alone, so a placeholder row keeps its width when its delegate is created
  // again.
  Q_INVOKABLE double skeletonTitleFraction(int row) const;
  Q_INVOKABLE double skeletonSubtitleFraction(int row) const;
  Q_INVOKABLE QColor skeletonColour(const tarn::design::TarnThemeState& theme, double t) const;
  Q_INVOKABLE int statGridColumns(double width) const;
  Q_INVOKABLE bool filterBarWraps(const tarn::design::TarnThemeState& theme) const;
  // Values are compared as QVariants; the position of the first match is the thumb's, and -1
  // stands for no match.
  Q_INVOKABLE int segmentedThumbIndex(const QVariantList& values, const QVariant& selected) const;
  // Takes one divider flag per menu entry instead of the entries. cleanMenuItems() answers with
  // the indexes to keep, which refer to positions in this list.
  Q_INVOKABLE QVariantList cleanMenu(const QVariantList& isDivider) const;
  Q_INVOKABLE bool toastActionBelow(const tarn::design::TarnThemeState& theme, bool hasAction) const;
  // `anchorTop` is measured down from the window's top edge while the result is measured up from
  // its bottom edge, which is why the window height is needed.
  Q_INVOKABLE double toastBottomOffset(double windowHeight, const QVariant& anchorTop, double bottomInset,
                                       double keyboardInset) const;
  Q_INVOKABLE QString formatTime(double ms) const;
  // While a drag is under way its value wins over the position, so the playhead does not jump back
  // to the playing position under the finger.
  Q_INVOKABLE double scrubFraction(double positionMs, double durationMs, const QVariant& dragValue) const;
  Q_INVOKABLE tarn::design::TarnSplitLayoutValue splitLayout(double windowWidth, double windowHeight, double available,
                                                             double listWidth, bool listOnlyInPortrait) const;
  Q_INVOKABLE tarn::design::TarnPipPlaceValue pipPlace(double areaW, double areaH, double tileW, double tileH,
                                                       const QVariantMap& insets, const QString& corner) const;
  // Takes the free position `x`, `y` of a tile where pipPlace() takes a corner. Both calls need
  // the same area, tile size and insets for their answers to agree.
  Q_INVOKABLE QString pipSnap(double areaW, double areaH, double tileW, double tileH, const QVariantMap& insets,
                              double x, double y) const;
  Q_INVOKABLE double cubic(double x1, double y1, double x2, double y2, double t) const;

 private:
  // Private, so that create() is the way to get an instance.
  TarnRulesQml() = default;
};

// The look of one glass surface, typed, for QML to hold as an object: set the inputs and read
// the paint. It follows its inputs and every theme change itself, so bindings on its values
// need nothing else to re-evaluate.
//   readonly property GlassLook look: GlassLook { edge: root.edge; shadow: root.shadow }
class TarnGlassLookQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(GlassLook)
  Q_PROPERTY(QString edge READ edge WRITE setEdge NOTIFY changed)
  Q_PROPERTY(bool shadow READ shadow WRITE setShadow NOTIFY changed)
  Q_PROPERTY(bool allowNative READ allowNative WRITE setAllowNative NOTIFY changed)
  Q_PROPERTY(QString styleOverride READ styleOverride WRITE setStyleOverride NOTIFY changed)
  // The style in effect ("tonal", "blur", "liquid", …).
  Q_PROPERTY(QString style READ style NOTIFY changed)
  Q_PROPERTY(bool native READ native NOTIFY changed)
  Q_PROPERTY(QColor fill READ fill NOTIFY changed)
  Q_PROPERTY(QColor borderColour READ borderColour NOTIFY changed)
  Q_PROPERTY(double borderWidth READ borderWidth NOTIFY changed)
  Q_PROPERTY(bool borderTop READ borderTop NOTIFY changed)
  Q_PROPERTY(bool borderSides READ borderSides NOTIFY changed)
  Q_PROPERTY(bool sheen READ sheen NOTIFY changed)
  Q_PROPERTY(double blurSigma READ blurSigma NOTIFY changed)
  Q_PROPERTY(bool saturate READ saturate NOTIFY changed)
  // [{colour, x, y, blur}], as TarnShadow takes them.
  Q_PROPERTY(QVariantList shadows READ shadows NOTIFY changed)

 public:
  // The default parent makes the type constructible without arguments, which QML needs to
  // instantiate it as an element.
  explicit TarnGlassLookQml(QObject* parent = nullptr);

  QString edge() const { return edge_; }
  void setEdge(const QString& v);
  bool shadow() const { return shadow_; }
  void setShadow(bool v);
  bool allowNative() const { return allowNative_; }
  void setAllowNative(bool v);
  QString styleOverride() const { return styleOverride_; }
  void setStyleOverride(const QString& v);

  QString style() const { return style_; }
  // Tells whether the paint asks for a native view; `allowNative` is only the permission given
  // from outside.
  bool native() const { return paint_.useNativeView; }
  QColor fill() const { return paint_.fill; }
  QColor borderColour() const { return paint_.borderColour; }
  double borderWidth() const { return paint_.borderWidth; }
  bool borderTop() const { return paint_.borderTop; }
  bool borderSides() const { return paint_.borderSides; }
  bool sheen() const { return paint_.sheen; }
  double blurSigma() const { return paint_.blurSigma; }
  bool saturate() const { return paint_.saturate; }
  QVariantList shadows() const;

 signals:
  // Shared by all the properties, so a single emission makes bindings on any of them read again.
  // The stored paint and style have to be up to date before it is emitted.
  void changed();

 private:
  // Takes no arguments, so the inputs must already be in their fields when it runs.
  void resolve();
  // The edge starts as "all", so a look declared without one still has a valid name.
  QString edge_ = QStringLiteral("all"), styleOverride_, style_;
  // Both are off at first: QML must ask for a shadow and must permit a native view.
  bool shadow_ = false, allowNative_ = false;
  // The result the getters read from. They do no work of their own, so reading several values in
  // one binding costs no repeated resolving.
  GlassPaint paint_;
};

}  // namespace tarn::design
