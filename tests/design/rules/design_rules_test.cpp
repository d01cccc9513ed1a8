/*
 * Checks the design rules as plain calls: a test passes tokens, flags, sizes or text to a rule and
 * compares the colours, measures or strings that come back. The look functions take the palette as
 * an argument, so expectations are mostly written as token fields and follow a palette change,
 * while the token tests pin selected raw values. Many cases sit on both sides of a threshold, so
 * moving a limit by a little fails here. Two tests depend on the order of their steps: the glass
 * surface test reuses one input, and the collapse test feeds one rule object that keeps a running
 * sum.
 */
#include "app/design/rules/controls.h"
#include "app/design/rules/glass.h"
#include "app/design/rules/layout.h"
#include "app/design/rules/painters.h"
#include "app/design/rules/tokens.h"
#include "app/design/rules/type_scale.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace tarn::design;

namespace {
// Takes 0xAARRGGBB. fromRgba keeps the alpha byte, whereas building a QColor straight from the
// number would ignore it and give an opaque colour.
QColor argb(quint32 v) { return QColor::fromRgba(v); }
}  // namespace

TEST(Tokens, LightAndDarkAccent) {
  EXPECT_EQ(TarnTokens::light().accent, argb(0xFFC2410C));
  EXPECT_EQ(TarnTokens::light().onAccent, argb(0xFFFFFFFF));
  EXPECT_EQ(TarnTokens::dark().accent, argb(0xFFFF7A33));
  EXPECT_EQ(TarnTokens::dark().onAccent, argb(0xFF140C07));
  // Adding or removing a token changes this count and the last index, 38, used in the next check.
  EXPECT_EQ(TarnTokens::names().size(), 39u);
  EXPECT_EQ(TarnTokens::light().at(38), argb(0xFF8A877E));  // presenceOffline, the last
  EXPECT_EQ(TarnCallColours::dark().hangupFill, argb(0xFFE5483D));
  EXPECT_EQ(TarnCallColours::light().onControlActive, argb(0xFFF5F4F0));
}

TEST(Tokens, FallbackLightDiffersInTwoFields) {
  const auto& f = TarnTokens::fallbackLight();
  int diffs = 0;
  // Each unequal field adds 1, so a change to any further token in just one of the two palettes
  // raises the total.
  for (int i = 0; i < TarnTokens::kCount; ++i) diffs += f.at(i) != TarnTokens::light().at(i);
  EXPECT_EQ(diffs, 2);
  EXPECT_EQ(f.textTertiary, argb(0xFF64625A));
  EXPECT_EQ(f.textDisabled, argb(0xFFA9A69C));
}

// Busy and do-not-disturb have no colour of their own but take the one for away, so colour alone
// cannot tell the three apart.
TEST(Tokens, PresenceSharesAmber) {
  for (const TarnTokens* t : {&TarnTokens::light(), &TarnTokens::dark()}) {
    EXPECT_EQ(presenceColour(*t, TarnPresence::busy), presenceColour(*t, TarnPresence::away));
    EXPECT_EQ(presenceColour(*t, TarnPresence::dnd), presenceColour(*t, TarnPresence::away));
    EXPECT_EQ(presenceColour(*t, TarnPresence::available), t->presenceAvailable);
    EXPECT_EQ(presenceColour(*t, TarnPresence::offline), t->presenceOffline);
  }
}

// The ends are compared for exact equality, so blending at 0 or 1 must return the palette's own
// values with no rounding drift.
TEST(Tokens, LerpEnds) {
  EXPECT_TRUE(TarnTokens::light().lerp(TarnTokens::dark(), 0) == TarnTokens::light());
  EXPECT_TRUE(TarnTokens::light().lerp(TarnTokens::dark(), 1) == TarnTokens::dark());
  EXPECT_TRUE(TarnCallColours::light().lerp(TarnCallColours::dark(), 1) == TarnCallColours::dark());
  // Two different palette types cannot be blended. Even halfway, the first one comes back
  // unchanged.
  EXPECT_TRUE(lerpAny(TarnTokens::light(), TarnCallColours::dark(), 0.5) == TarnTokens::light());
  const QColor mid = lerpColour(argb(0xFF000000), argb(0xFFFFFFFF), 0.5);
  // Halfway between 0 and 255 is 127.5, which must round up and not be cut to 127.
  EXPECT_EQ(mid.red(), 128);
}

TEST(Tokens, ToneTable) {
  const auto& t = TarnTokens::light();
  struct Case {
    TarnTone tone;
    QColor fg, bg;
  } cases[] = {
      {TarnTone::neutral, t.textSecondary, t.fill},        {TarnTone::info, t.infoText, t.infoSubtle},
      {TarnTone::success, t.successText, t.successSubtle}, {TarnTone::warning, t.warningText, t.warningSubtle},
      {TarnTone::danger, t.dangerText, t.dangerSubtle},    {TarnTone::accent, t.accentOnSubtle, t.accentSubtle}};
  for (const auto& c : cases) {
    // The pair holds the foreground first and the background second. The badge colours further
    // down use the same order.
    EXPECT_EQ(toneColours(t, c.tone).first, c.fg) << toString(c.tone).toStdString();
    EXPECT_EQ(toneColours(t, c.tone).second, c.bg);
  }
  EXPECT_EQ(statusToneColours(t, TarnStatusTone::missed).first, t.dangerText);
  // A status without a tone gets the plain fill, the same background as the neutral tone.
  EXPECT_EQ(statusToneColours(t, std::nullopt).second, t.fill);
  EXPECT_EQ(toString(TarnTone::danger), "TarnTone.danger");
}

// Body weight is stated twice, as the font weight and as the value for the variable font's axis.
// The two have to agree.
TEST(TypeScale, BodyAndTitle) {
  const auto& b = TarnText::body();
  EXPECT_EQ(b.size, 15);
  EXPECT_DOUBLE_EQ(b.height(), 1.4);
  EXPECT_EQ(b.weight, 400);
  EXPECT_DOUBLE_EQ(b.wghtVariation, 400.0);
  EXPECT_TRUE(b.evenLeading);
  EXPECT_EQ(b.letterSpacing, 0);
  EXPECT_TRUE(b.features.isEmpty());
  EXPECT_DOUBLE_EQ(TarnText::title().height(), 1.3);
  EXPECT_DOUBLE_EQ(TarnText::title().letterSpacing, -0.2);
  EXPECT_EQ(b.family, "IBM Plex Sans");
  EXPECT_EQ(b.assetPath(), "packages/tarn_ui/IBM Plex Sans");
  EXPECT_EQ(fontFallbacks().size(), 9);
}

TEST(TypeScale, OnlyNumberDisplayIsLight) {
  int light = 0;
  // The result of byName is used without a check, so each entry in names() must resolve. A name
  // listed but not known would dereference an empty optional.
  for (const QString& n : TarnText::names()) light += TarnText::byName(n)->weight == 300;
  EXPECT_EQ(light, 1);
  EXPECT_EQ(TarnText::numberDisplay().weight, 300);
  EXPECT_EQ(TarnText::dialNumber().letterSpacing, 0);
  EXPECT_TRUE(TarnText::dialNumber().tabular());
  EXPECT_EQ(TarnText::names().size(), 15);
  EXPECT_FALSE(TarnText::byName("nope").has_value());
}

// The rows show the order of decisions. Linux is tonal whatever the flags and version say, and on
// macOS the first flag forces solid even on 26.1. Otherwise the first number in the version text
// decides, so "Version 15.3 (Build 24D60)" counts as 15 and gives blur. Text without digits, and a
// number too long for 64 bits, both end at liquid. No flags at all act like cleared ones.
TEST(Glass, StyleRule) {
  struct Case {
    QString platform;
    std::optional<AccessibilityFlags> scope;
    QString version;
    TarnGlassStyle want;
  } cases[] = {
      {"linux", AccessibilityFlags{true, true}, "26.0", TarnGlassStyle::tonal},
      {"macos", AccessibilityFlags{true, false}, "26.1", TarnGlassStyle::solid},
      {"macos", AccessibilityFlags{}, "Version 15.3 (Build 24D60)", TarnGlassStyle::blur},
      {"macos", AccessibilityFlags{}, "26.0.1", TarnGlassStyle::liquid},
      {"ios", std::nullopt, "no digits", TarnGlassStyle::liquid},
      {"macos", std::nullopt, "15", TarnGlassStyle::blur},
      {"macos", AccessibilityFlags{}, "99999999999999999999999", TarnGlassStyle::liquid},
  };
  for (const auto& c : cases)
    EXPECT_EQ(glassStyleFor(c.platform, c.scope, c.version), c.want) << c.version.toStdString();
}

// One input object runs through all the blocks, and each block sets only what it changes. The
// shadow request made here stays on to the end, so moving a block changes what it tests.
TEST(Glass, SurfaceByStyle) {
  const auto& t = TarnTokens::light();
  GlassInput in;
  in.style = TarnGlassStyle::tonal;
  in.shadow = true;
  GlassPaint p = resolveGlass(t, in);
  EXPECT_EQ(p.fill, t.fill);
  EXPECT_EQ(p.blurSigma, 0);
  // A shadow was asked for, but the tonal style drops it, along with the blur and the border.
  EXPECT_TRUE(p.shadows.isEmpty());
  EXPECT_EQ(p.borderColour.alpha(), 0);

  in.style = TarnGlassStyle::liquid;
  in.highContrast = true;
  in.native = true;
  in.hostNativeGlass = true;
  p = resolveGlass(t, in);
  // High contrast outranks native glass: the view is refused although it is wanted and the host
  // has it. In its place come a nearly opaque fill, a strong border and fainter shadows, with
  // alpha 0x14 where the next block expects 0x1F.
  EXPECT_FALSE(p.useNativeView);
  EXPECT_FALSE(p.sheen);
  EXPECT_EQ(p.fill, withAlpha(t.surface, 0.94));
  EXPECT_EQ(p.borderColour, t.borderStrong);
  EXPECT_EQ(p.borderWidth, 1.0);
  EXPECT_TRUE(p.borderSides);
  ASSERT_EQ(p.shadows.size(), 2);
  EXPECT_EQ(p.shadows[0].colour.alpha(), 0x14);

  in.highContrast = false;
  in.native = false;
  p = resolveGlass(t, in);
  EXPECT_TRUE(p.sheen);
  EXPECT_FALSE(p.borderTop);
  EXPECT_EQ(p.blurSigma, 10);
  EXPECT_EQ(p.shadows[0].colour.alpha(), 0x1F);

  in.style = TarnGlassStyle::solid;
  // The edge setting limits the border to the top line. It stays in force for the native checks
  // that follow.
  in.edge = TarnGlassEdge::top;
  p = resolveGlass(t, in);
  EXPECT_TRUE(p.borderTop);
  EXPECT_FALSE(p.borderSides);

  in.style = TarnGlassStyle::liquid;
  in.native = true;
  in.hostNativeGlass = false;
  // The request and the host's support are both needed. With only the request, the surface is
  // painted instead.
  EXPECT_FALSE(resolveGlass(t, in).useNativeView);
  in.hostNativeGlass = true;
  EXPECT_TRUE(resolveGlass(t, in).useNativeView);
  EXPECT_EQ(liquidGlassShadows(true)[0].colour.alpha(), 0x52);
}

// A missing action gives the disabled colours, except that ghost keeps its transparent background.
// Loading leaves the colours of an active button alone.
TEST(Button, ColoursByState) {
  const auto& t = TarnTokens::light();
  using V = TarnButtonVariant;
  // (variant, hasAction, loading) -> background, foreground
  struct Case {
    V v;
    bool action, loading;
    QColor bg, fg;
  } cases[] = {
      {V::primary, true, false, t.accent, t.onAccent},
      {V::primary, false, false, t.fill, t.textDisabled},
      {V::primary, true, true, t.accent, t.onAccent},
      {V::secondary, true, false, t.surface, t.textPrimary},
      {V::ghost, false, false, QColor(0, 0, 0, 0), t.textDisabled},
      {V::danger, true, false, t.danger, t.onDanger},
      {V::danger, false, false, t.fill, t.textDisabled},
  };
  for (const auto& c : cases) {
    const ButtonLook b = buttonLook(t, c.v, TarnButtonSize::regular, c.action, c.loading, false, false, 1.0);
    // Compares packed 8-bit values. QColor's own comparison would also look at the colour spec and
    // the 16-bit components.
    EXPECT_EQ(b.background.rgba(), c.bg.rgba()) << int(c.v) << c.action << c.loading;
    EXPECT_EQ(b.foreground, c.fg);
  }
  // Loading still disables the button although its colours do not show it, so the enabled flag has
  // to be read separately.
  EXPECT_FALSE(buttonLook(t, V::primary, TarnButtonSize::regular, true, true, true, false, 1).enabled);
  // With both interaction flags on there is one layer of 0.12, not a sum with the 0.06 that the
  // last flag gives alone.
  EXPECT_EQ(buttonLook(t, V::primary, TarnButtonSize::regular, true, false, true, true, 1).overlay,
            withAlpha(Qt::black, 0.12));
  EXPECT_EQ(buttonLook(t, V::secondary, TarnButtonSize::regular, true, false, false, true, 1).overlay,
            withAlpha(t.textPrimary, 0.06));
  EXPECT_EQ(buttonLook(t, V::secondary, TarnButtonSize::regular, true, false, false, false, 1).borderWidth, 1);
}

TEST(Button, SizesAndTextScale) {
  const auto& t = TarnTokens::light();
  const auto r = buttonLook(t, TarnButtonVariant::primary, TarnButtonSize::regular, true, false, false, false, 1.0);
  // A text scale of 1.49 is just under the limit and keeps one line. At 1.5 the label may take
  // three lines and is centred.
  const auto s = buttonLook(t, TarnButtonVariant::primary, TarnButtonSize::small, true, false, false, false, 1.49);
  EXPECT_EQ(r.height, 48);
  EXPECT_EQ(r.horizontalInset, 20);
  EXPECT_EQ(r.labelStyle, "label");
  EXPECT_EQ(s.height, 36);
  EXPECT_EQ(s.horizontalInset, 12);
  EXPECT_EQ(s.labelStyle, "labelSmall");
  EXPECT_EQ(s.maxLines, 1);
  EXPECT_FALSE(s.centred);
  const auto big = buttonLook(t, TarnButtonVariant::primary, TarnButtonSize::small, true, false, false, false, 1.5);
  EXPECT_EQ(big.maxLines, 3);
  EXPECT_TRUE(big.centred);
}

// The last argument places the button in a glass toolbar, which enlarges the circle from 40 to 44.
// With the fifth argument set as well, it stays at 40 and takes the secondary text colour.
TEST(IconButton, GlyphInToolbarKeepsSmallCircle) {
  const auto& t = TarnTokens::light();
  auto l = iconButtonLook(t, true, false, false, true, std::nullopt, true);
  EXPECT_EQ(l.diameter, 40);
  EXPECT_EQ(l.foreground, t.textSecondary);
  l = iconButtonLook(t, true, false, false, false, std::nullopt, true);
  EXPECT_EQ(l.diameter, 44);
  EXPECT_EQ(l.foreground, t.textPrimary);
  l = iconButtonLook(t, false, true, false, false, std::nullopt, false);
  // A disabled filled button keeps its fill, and only the glyph turns to the disabled colour.
  EXPECT_EQ(l.background, t.fill);
  EXPECT_EQ(l.foreground, t.textDisabled);
  EXPECT_EQ(iconButtonLook(t, true, false, true, false, std::nullopt, false).background, t.accentSubtle);
  EXPECT_FALSE(inGlassToolbar(true, TarnGlassStyle::tonal));
}

// The box is 8 larger than the circle in both densities, 48 for 40 and 40 for 32. Overlay alphas
// are rounded shares of 255: 0.12 gives 30.6, so 31, and 0.06 gives 15.3, so 15. The last row
// shows that a disabled button gets no ink even when pressed and hovered.
TEST(IconButton, CompactDensityAndInk) {
  const auto& t = TarnTokens::light();
  struct Case {
    bool enabled, compact, pressed, hovered;
    double diameter, box;
    int overlayAlpha;
  } cases[] = {
      {true, false, false, false, 40, 48, 0}, {true, true, false, false, 32, 40, 0},
      {true, false, true, false, 40, 48, 31}, {true, true, false, true, 32, 40, 15},
      {false, false, true, true, 40, 48, 0},
  };
  for (const auto& c : cases) {
    const auto l =
        iconButtonLook(t, c.enabled, false, false, false, std::nullopt, false, c.compact, c.pressed, c.hovered);
    EXPECT_EQ(l.diameter, c.diameter);
    EXPECT_EQ(l.boxSize, c.box);
    EXPECT_EQ(l.overlay.alpha(), c.overlayAlpha) << c.pressed << c.hovered;
    if (c.overlayAlpha) {
      // rgb() leaves alpha out, so this checks that the ink is the foreground colour at a lower
      // strength.
      EXPECT_EQ(l.overlay.rgb(), l.foreground.rgb());
    }
  }
}

TEST(DialKey, ContentBox) {
  // The key is 76 across and the content is fitted into a circle of 72, which is 2 less on each
  // side. The box corners lie on that circle, so 43.6 by 57.3 is the room for digit and letters.
  const QSizeF box = dialKeyContentBox(76);
  EXPECT_NEAR(box.width(), 43.6, 0.05);
  EXPECT_NEAR(box.height(), 57.3, 0.05);
  // The diagonal equals the inner diameter.
  EXPECT_NEAR(std::hypot(box.width(), box.height()), 72, 1e-9);
  // Text in a key grows only to 1.4 times. Because the box is fixed by the key size, a scale of
  // 2.0 is cut back.
  EXPECT_EQ(dialKeyTextScale(2.0), 1.4);
  const auto& t = TarnTokens::light();
  EXPECT_EQ(dialKeyLook(t, TarnGlassStyle::tonal, false, false).background, t.fillHover);
  // On liquid glass a resting key paints no background of its own, so the glass behind it stays
  // visible.
  EXPECT_EQ(dialKeyLook(t, TarnGlassStyle::liquid, false, false).background.alpha(), 0);
  EXPECT_EQ(dialKeyLook(t, TarnGlassStyle::tonal, false, true).background, t.fillStrong);
  EXPECT_EQ(dialKeyLook(t, TarnGlassStyle::tonal, false, false).border, withAlpha(t.borderStrong, 0.4));
  EXPECT_EQ(dialKeyLook(t, TarnGlassStyle::tonal, true, false).border, t.borderStrong);
}

TEST(Chip, SelectedDenseHasNoCheck) {
  const auto& t = TarnTokens::light();
  // The check mark needs a selected chip and is left out when either of the last two flags is set.
  // The three calls switch those flags one at a time.
  EXPECT_FALSE(chipLook(t, true, true, true, false).showCheck);
  EXPECT_TRUE(chipLook(t, true, true, false, false).showCheck);
  EXPECT_FALSE(chipLook(t, true, true, false, true).showCheck);
  // The disabled text colour wins even though the chip is selected.
  EXPECT_EQ(chipLook(t, false, true, false, false).foreground, t.textDisabled);
  EXPECT_EQ(chipLook(t, true, true, false, false).border, t.accentText);
  EXPECT_EQ(chipLook(t, true, false, true, false).horizontalInset, 10);
}

TEST(CallAction, SizesAndColours) {
  const auto& t = TarnTokens::light();
  const auto& c = TarnCallColours::light();
  auto l = callActionLook(t, c, CallActionKind::control, true, false, std::nullopt, TarnGlassStyle::tonal);
  EXPECT_EQ(l.diameter, 64);
  EXPECT_EQ(l.captionMinWidth, 80);
  EXPECT_EQ(l.captionMaxWidth, 104);
  l = callActionLook(t, c, CallActionKind::answer, true, false, std::nullopt, TarnGlassStyle::tonal);
  EXPECT_EQ(l.diameter, 72);
  EXPECT_EQ(l.fill, c.answerFill);
  // A disabled hang-up button gives up its call colour for the plain fill, so colour does not
  // suggest that it still works.
  l = callActionLook(t, c, CallActionKind::hangup, false, false, std::nullopt, TarnGlassStyle::tonal);
  EXPECT_EQ(l.fill, t.fill);
  EXPECT_EQ(l.icon, t.textDisabled);
  l = callActionLook(t, c, CallActionKind::control, true, false, std::nullopt, TarnGlassStyle::liquid);
  EXPECT_TRUE(l.glass);
  // Turning the control on replaces the glass with a solid fill, which is what makes the active
  // state visible on a liquid surface.
  l = callActionLook(t, c, CallActionKind::control, true, true, std::nullopt, TarnGlassStyle::liquid);
  EXPECT_FALSE(l.glass);
  EXPECT_EQ(l.fill, c.controlActiveFill);
  EXPECT_DOUBLE_EQ(ringingAlpha(false, 0.7), 0.25);
  EXPECT_DOUBLE_EQ(ringingAlpha(true, 1.0), 0.90);
}

// Initials come from the first and the last word that hold a letter, so the middle name is
// skipped. "123" and the telephone sign have no letters and drop out, leaving "B". "3CX" does have
// letters and gives its first character, the digit 3. Blank input gives an empty string.
TEST(Avatar, InitialsAndPalette) {
  EXPECT_EQ(avatarInitials("   "), "");
  EXPECT_EQ(avatarInitials("3CX Support"), "3S");
  EXPECT_EQ(avatarInitials("ann lee"), "AL");
  EXPECT_EQ(avatarInitials("Ann Marie Lee"), "AL");
  EXPECT_EQ(avatarInitials("zoë"), "Z");
  EXPECT_EQ(avatarInitials("123 ☎ Bob"), "B");
  EXPECT_EQ(avatarPaletteIndex("Alice"), 0);
  // The name is folded to lower case before hashing, so spelling it with or without a capital
  // gives the same colour.
  EXPECT_EQ(avatarPaletteIndex("alice"), 0);
  EXPECT_EQ(avatarPaletteIndex("Bob Zovuv"), 5);  // h = 1249781783 for "bob zovuv"
  const auto a = avatarLook(48, true);
  EXPECT_EQ(a.ringWidth, 2.5);
  // The ring adds 8 to the 48 of the picture. Two ring widths of 2.5 take 5 of that, and the
  // remaining 3 is spacing.
  EXPECT_EQ(a.outerSize, 56);
  EXPECT_EQ(avatarLook(40, true).ringWidth, 2);
  EXPECT_EQ(avatarAccessibleName("Ann Lee", TarnPresence::busy), "Ann Lee, busy");
}

TEST(Badge, Texts) {
  // A count of zero gives no text, and counts above 99 are shortened. The given text is used when
  // there is no count.
  EXPECT_EQ(badgeText(0, ""), "");
  EXPECT_EQ(badgeText(100, ""), "99+");
  EXPECT_EQ(badgeText(99, ""), "99");
  EXPECT_EQ(badgeText(std::nullopt, "@"), "@");
  const auto& t = TarnTokens::light();
  EXPECT_EQ(badgeColours(t, TarnTone::accent, true).second, t.accent);
  EXPECT_EQ(badgeColours(t, TarnTone::accent, true).first, t.onAccent);
  EXPECT_EQ(badgeColours(t, TarnTone::accent, false).second, t.accentSubtle);
  EXPECT_EQ(badgeMinSize(1.0), 20);
  // The minimum size grows with the text scale but stops at 40, where 20 times 3 would be 60.
  EXPECT_EQ(badgeMinSize(3.0), 40);
}

TEST(Notice, IconsAndLiveRegion) {
  EXPECT_EQ(noticeIconCodePoint(TarnTone::neutral), 0xE0F9);
  EXPECT_EQ(noticeIconCodePoint(TarnTone::success), 0xE226);
  EXPECT_EQ(noticeIconCodePoint(TarnTone::warning), 0xE193);
  EXPECT_EQ(noticeIconCodePoint(TarnTone::danger), 0xE077);
  // A live region is read out by screen readers when it appears. Danger interrupts the user this
  // way, while plain information does not.
  EXPECT_TRUE(noticeIsLiveRegion(TarnTone::danger));
  EXPECT_FALSE(noticeIsLiveRegion(TarnTone::info));
}

// Outside text reaches rich text only escaped, whatever it holds.
TEST(RichText, NoticeTitleAndHighlightedPrefixAreEscaped) {
  // Escaping is applied to the title and the message separately, before the span and the spaces
  // are put around them. Escaping the finished string would turn that markup into visible text.
  EXPECT_EQ(noticeRichText("A & B", "<b>x</b>"),
            "<span style=\"font-weight:600\">A &amp; B</span>&nbsp;&nbsp;&lt;b&gt;x&lt;/b&gt;");
  const QColor c = QColor::fromRgb(0x12, 0x34, 0x56);
  // The prefix counts characters of the raw line. For "<ab>c" and 2 it covers "<a", which becomes
  // "&lt;a"; cutting after escaping would split the entity. A prefix of 9 on a line of three stops
  // at the end, and 0 leaves an empty span.
  struct Case {
    const char* line;
    int prefix;
    const char* want;
  } cases[] = {
      {"<ab>c", 2, "<span style=\"font-weight:600; color:#123456\">&lt;a</span>b&gt;c"},
      {"abc", 0, "<span style=\"font-weight:600; color:#123456\"></span>abc"},
      {"abc", 9, "<span style=\"font-weight:600; color:#123456\">abc</span>"},
      {"\"q\"", 1, "<span style=\"font-weight:600; color:#123456\">&quot;</span>q&quot;"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(highlightedPrefixRichText(QString::fromUtf8(k.line), k.prefix, c), QString::fromUtf8(k.want)) << k.line;
  // A colour that is not opaque is written with its alpha first, so 128 gives #80 before the red,
  // green and blue digits.
  EXPECT_EQ(highlightedPrefixRichText("ab", 1, QColor(1, 2, 3, 128)),
            "<span style=\"font-weight:600; color:#80010203\">a</span>b");
}

TEST(Navigation, BadgesOffsetsAndColours) {
  // The limit of 99 applies only when the second argument asks for it. Otherwise the full number
  // is shown.
  EXPECT_EQ(navBadgeText(250, true), "99+");
  EXPECT_EQ(navBadgeText(250, false), "250");
  EXPECT_EQ(floatingBarBottomOffset(0), 10);
  EXPECT_EQ(floatingBarBottomOffset(std::nan("")), 10);
  // With a bottom inset the bar sits 12 lower than the inset, so 34 gives 22. For 15 that would
  // leave 3, and the minimum of 8 applies. No inset, or one that is not a number, gives 10.
  EXPECT_EQ(floatingBarBottomOffset(34), 22);
  EXPECT_EQ(floatingBarBottomOffset(15), 8);
  EXPECT_EQ(tabBarRowHeight(TarnGlassStyle::tonal), 64);
  EXPECT_EQ(tabBarRowHeight(TarnGlassStyle::solid), 50);
  EXPECT_EQ(tabBarEdge(TarnGlassStyle::solid), TarnGlassEdge::top);
  EXPECT_EQ(tabBarEdge(TarnGlassStyle::tonal), TarnGlassEdge::none);
  const auto& t = TarnTokens::dark();
  EXPECT_EQ(tabItemColour(t, false, true), t.textSecondary);
  EXPECT_EQ(tabItemColour(t, false, false), t.textTertiary);
  EXPECT_EQ(tabItemLiquidBackground(t, true, false, true), withAlpha(t.textPrimary, 0.16));
}

// The rule adds up scroll distance in one direction and reports true when its state changes. The
// calls build on each other, so their order is part of the test.
TEST(Navigation, CollapseRule) {
  CollapseRule r;
  auto drag = [&](double pixels, double delta) {
    CollapseRule::Update u;
    u.pixels = pixels, u.maxExtent = 1000, u.delta = delta;
    return r.apply(u);
  };
  // The sum is 20 here, still under the limit of 24. The next 10 bring it to 30 and collapse the
  // bar.
  EXPECT_FALSE(drag(20, 20));
  EXPECT_TRUE(drag(30, 10));  // 30 > 24
  EXPECT_TRUE(r.collapsed());
  EXPECT_TRUE(drag(0.5, -30) || !r.collapsed());
  // Changing direction starts the sum again. Carried on, it would be 30 - 30 = 0 and the bar would
  // stay collapsed.
  EXPECT_DOUBLE_EQ(r.accumulator(), -30);
  EXPECT_FALSE(r.collapsed());
  drag(100, 30);
  ASSERT_TRUE(r.collapsed());
  CollapseRule::Update top;
  // At the very top the bar opens at once, although a movement of 1 is far below the limit.
  top.pixels = 0, top.maxExtent = 1000, top.delta = -1;
  EXPECT_TRUE(r.apply(top));
  EXPECT_FALSE(r.collapsed());
  CollapseRule::Update horizontal;
  // Sideways scrolling is ignored, even with a movement of 100 that would otherwise be enough.
  horizontal.vertical = false, horizontal.pixels = 50, horizontal.delta = 100;
  EXPECT_FALSE(r.apply(horizontal));
}

TEST(Lists, LinesAtLargeText) {
  // From a text scale of 1.3, line limits below three are raised to three, and a larger limit such
  // as 4 is kept. At 1.29 nothing changes yet.
  auto l = listTileLines(1, 2, true, 1.3);
  EXPECT_EQ(l.title, 3);
  EXPECT_EQ(l.subtitle, 3);
  EXPECT_EQ(listTileLines(1, 4, true, 1.3).subtitle, 4);
  EXPECT_EQ(listTileLines(1, 2, true, 1.29).subtitle, 2);
  EXPECT_EQ(listTileLines(1, std::nullopt, true, 1.0).subtitle, 0);
  EXPECT_EQ(listTileLines(1, 2, true, 1.0).minHeight, 68);
  EXPECT_EQ(listTileLines(1, 2, false, 1.0).minHeight, 56);
  // Placeholder widths repeat after three rows, so a loading list looks uneven but the same on
  // each repaint.
  const double want[] = {0.34, 0.44, 0.54, 0.34, 0.44, 0.54, 0.34};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(skeletonTitleFraction(i), want[i], 1e-9);
  EXPECT_NEAR(skeletonSubtitleFraction(0), 0.28, 1e-9);
  EXPECT_NEAR(skeletonSubtitleFraction(2), 0.20, 1e-9);
}

TEST(Lists, GridMenuFilterSegmented) {
  EXPECT_EQ(statGridColumns(900), 4);
  EXPECT_EQ(statGridColumns(600), 3);
  EXPECT_EQ(statGridColumns(500), 2);
  // True stands for a divider, and the result lists the indices to keep. Index 0 leads, 3 follows
  // another divider and 5 trails, so they go, leaving 1, 2 and 4. A menu of dividers alone comes
  // out empty.
  EXPECT_EQ(cleanMenuItems({true, false, true, true, false, true}), (QList<int>{1, 2, 4}));
  EXPECT_TRUE(cleanMenuItems({true, true}).isEmpty());
  EXPECT_TRUE(filterBarWraps(1.3));
  EXPECT_FALSE(filterBarWraps(1.0));
  // When a value occurs twice, the thumb goes to the first match. A value not in the list gives
  // -1, which callers must not use as an index.
  EXPECT_EQ(segmentedThumbIndex({1, 2, 2}, 2), 1);
  EXPECT_EQ(segmentedThumbIndex({1, 2}, 9), -1);
}

TEST(Toast, PlacementAndArrangement) {
  EXPECT_EQ(toastBottomOffset(800, std::nullopt, 0, 0), 12);
  // The second argument is a position from the top of the 800 high area, so the toast sits 800 -
  // 720 + 12 = 92 above the bottom. In the next call 300 + 12 = 312 is larger and wins.
  EXPECT_EQ(toastBottomOffset(800, 720, 0, 0), 92);
  EXPECT_EQ(toastBottomOffset(800, 720, 0, 300), 312);
  EXPECT_FALSE(toastActionBelow(true, 1.3));
  EXPECT_TRUE(toastActionBelow(true, 1.31));
  EXPECT_FALSE(toastActionBelow(false, 2.0));
  EXPECT_FALSE(toastActionBelow(true, 0));  // no scaling counts as 1
}

TEST(Scrubber, TimesAndFraction) {
  EXPECT_EQ(formatPlaybackTime(0), "0:00");
  // Time is rounded to whole seconds before it is split into minutes, so 59.6 seconds reads 1:00
  // and not 0:60.
  EXPECT_EQ(formatPlaybackTime(59600), "1:00");
  EXPECT_EQ(formatPlaybackTime(95000), "1:35");
  EXPECT_EQ(formatPlaybackTime(-5000), "0:00");
  // A length of zero gives 0, so nothing is divided by it. Positions past the end stop at 1.
  EXPECT_EQ(scrubFraction(5000, 0, std::nullopt), 0);
  EXPECT_EQ(scrubFraction(20000, 10000, std::nullopt), 1);
  // The fraction given while dragging replaces the one from playback, which would be 0.2 here.
  EXPECT_EQ(scrubFraction(2000, 10000, 0.5), 0.5);
}

// Widths are not rounded, so 599.5 is still compact and 600 is the first medium one. Comparisons
// with NaN are false, so the outcome for it depends on how the tests are ordered; it has to land
// on compact, as a negative width does.
TEST(WidthClass, BoundariesAndWidthsThatAreNoNumber) {
  using tarn::types::TarnWidthClass;
  const struct {
    double width;
    TarnWidthClass expected;
  } cases[] = {{0, TarnWidthClass::compact},     {599, TarnWidthClass::compact},
               {599.5, TarnWidthClass::compact}, {600, TarnWidthClass::medium},
               {839, TarnWidthClass::medium},    {840, TarnWidthClass::expanded},
               {4000, TarnWidthClass::expanded}, {std::nan(""), TarnWidthClass::compact},
               {-1, TarnWidthClass::compact},    {INFINITY, TarnWidthClass::expanded}};
  for (const auto& c : cases) EXPECT_EQ(layoutSizeForWidth(c.width), c.expected) << c.width;
}

TEST(Split, BreakpointsLargeWindow) {
  const QSizeF win(1400, 900);
  EXPECT_FALSE(splitLayout(win, 519, 360, false).split);
  struct Case {
    // The list width rises evenly between the first and third row: 600 lies midway from 520 to
    // 680, and 290 midway from 220 to 360. Wider panes let the list grow past the requested 360.
    double w, list;
  } cases[] = {{520, 220}, {600, 290}, {680, 360}, {1000, 400}, {1200, 440}};
  for (const auto& c : cases) {
    const auto s = splitLayout(win, c.w, 360, false);
    EXPECT_TRUE(s.split) << c.w;
    EXPECT_NEAR(s.listWidth, c.list, 1e-9) << c.w;
  }
}

TEST(Split, SmallWindowAndPortrait) {
  const QSizeF win(1000, 500);
  // In a window this low the split starts only at 680 and goes straight to the full 360, whereas
  // the larger window above already splits at 520.
  EXPECT_FALSE(splitLayout(win, 679, 360, false).split);
  EXPECT_EQ(splitLayout(win, 680, 360, false).listWidth, 360);
  // The same sizes give opposite results, so the last flag alone blocks the split here.
  EXPECT_FALSE(splitLayout(QSizeF(700, 1000), 700, 360, true).split);
  EXPECT_TRUE(splitLayout(QSizeF(700, 1000), 700, 360, false).split);
}

TEST(Pip, CornersAndSnap) {
  const auto b = pipBounds(QSizeF(400, 800), QSizeF(96, 128), Insets{0, 48, 0, 0});
  // The margin is 12 on each side and the top inset of 48 is added, giving 60. At the other corner
  // 400 - 96 - 12 = 292 and 800 - 128 - 12 = 660.
  EXPECT_EQ(b.corner(TileCorner::topLeft), QPointF(12, 60));
  EXPECT_EQ(b.corner(TileCorner::bottomRight), QPointF(292, 660));
  // One pixel left of the middle and one below it is enough to choose the bottom left corner, so
  // the halves meet exactly at the centre.
  EXPECT_EQ(b.snap(QPointF((b.minX + b.maxX) / 2 - 1, (b.minY + b.maxY) / 2 + 1)), TileCorner::bottomLeft);
  // The tile is larger than its area, so the upper bound would fall below the lower one. Both ends
  // are made equal, and every corner is then the same point.
  const auto tiny = pipBounds(QSizeF(50, 50), QSizeF(96, 128), Insets{});
  EXPECT_EQ(tiny.maxX, tiny.minX);
  EXPECT_EQ(tiny.maxY, tiny.minY);
}

TEST(Painters, GeometryRules) {
  EXPECT_EQ(presenceRingArcs(TarnPresence::busy).size(), 12);
  ASSERT_EQ(presenceRingArcs(TarnPresence::away).size(), 1);
  // The away ring is a single arc with an opening of about 0.74 radians, roughly 42 degrees. Busy
  // is broken into twelve arcs instead, so the shapes differ where the colours match.
  EXPECT_NEAR(2 * M_PI - presenceRingArcs(TarnPresence::away)[0].sweep, 0.74, 0.01);
  EXPECT_TRUE(presenceRingArcs(TarnPresence::available).isEmpty());
  EXPECT_EQ(sheenBandHeight(100), 28);
  // The band takes 28 percent of the height, but at least 18. For 40 the share would be only 11.2.
  EXPECT_EQ(sheenBandHeight(40), 18);
  const auto t = brandMarkTransform(684, false);
  EXPECT_DOUBLE_EQ(t.scale, 1);
  EXPECT_DOUBLE_EQ(t.dy + 296, 124);
  double sw = 0;
  const auto bars = waveformBars({}, 0.5, 320, 40, &sw);
  ASSERT_EQ(bars.size(), 32);
  int played = 0;
  for (const auto& b : bars) played += b.played;
  EXPECT_EQ(played, 16);
  // Levels run from 0 to 255 and map to 14 to 100 percent of the height, so silence still shows a
  // short bar. Level 30 gives about 0.241 of 40, or 9.65.
  EXPECT_NEAR(bars[0].y2 - bars[0].y1, (30 * 0.86 / 255 + 0.14) * 40, 1e-9);
  const QRectF right = bubblePath(QSizeF(100, 40), true, true).boundingRect();
  // The tail reaches 7 beyond the body's width of 100. Without a tail the path keeps to the body.
  EXPECT_NEAR(right.right(), 107, 0.01);
  EXPECT_NEAR(bubblePath(QSizeF(100, 40), false, false).boundingRect().width(), 100, 0.01);
}

TEST(Painters, SheenOnZeroHeightDrawsNothing) {
  QImage img(50, 10, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it has to be cleared before the test can claim that
  // nothing was drawn.
  img.fill(Qt::transparent);
  QPainter p(&img);
  paintGlassSheen(p, QSizeF(50, 0), CornerRadii::all(8), false);
  // Painting is ended before the pixels are read, so the image is no longer in use by the painter.
  p.end();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ASSERT_EQ(qAlpha(img.pixel(x, y)), 0);
}
