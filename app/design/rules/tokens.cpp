#include "app/design/rules/tokens.h"

#include <algorithm>
#include <cmath>

namespace tarn::design {

namespace {

QColor argb(quint32 v) { return QColor::fromRgba(v); }

template <typename Set, int N>
Set fromTable(const std::array<quint32, N>& values) {
  Set s;
  for (int i = 0; i < N; ++i) s.at(i) = argb(values[i]);
  return s;
}

constexpr std::array<quint32, TarnTokens::kCount> kLight = {
    0xFFF5F4F0, 0xFFFFFFFF, 0xFFEEEDE8, 0xFFE8E6E0, 0xFFDEDCD4, 0xFFFFFFFF, 0xFFE2E0D9, 0xFF8A877E,
    0xFF171612, 0xFF55534C, 0xFF6B6960, 0xFF85827A, 0xFFC2410C, 0xFFA8380A, 0xFF8F2F08, 0xFFFBEADF,
    0xFF8F2F08, 0xFFB83A0A, 0xFFFFFFFF, 0xFFC2410C, 0xFF17703F, 0xFFE7F4EC, 0xFF1E8E4E, 0xFF8A5A00,
    0xFFFBF1DC, 0xFFC98A00, 0xFF171612, 0xFFB42318, 0xFFFCE9E7, 0xFFD92D20, 0xFFFFFFFF, 0xFF1D5A8C,
    0xFFE6EFF7, 0xFF2C6FAA, 0xFF1E8E4E, 0xFFB07800, 0xFFB07800, 0xFFB07800, 0xFF8A877E};
constexpr std::array<quint32, TarnTokens::kCount> kDark = {
    0xFF0E0E0C, 0xFF171714, 0xFF1E1E1A, 0xFF262621, 0xFF34332D, 0xFF1E1E1A, 0xFF2A2924, 0xFF75736A,
    0xFFF2F1EC, 0xFFBDBBB1, 0xFF9C9A90, 0xFF7C7A70, 0xFFFF7A33, 0xFFFF8C4D, 0xFFE86A24, 0xFF2B1A10,
    0xFFFFB58A, 0xFFFF8A4C, 0xFF140C07, 0xFFFF8A4C, 0xFF5CD394, 0xFF10251A, 0xFF22A35A, 0xFFF0C063,
    0xFF2A2110, 0xFFD99A1A, 0xFF171612, 0xFFFF8A80, 0xFF2C1311, 0xFFD63A30, 0xFFFFFFFF, 0xFF8CC2EE,
    0xFF0F1D29, 0xFF3D82BF, 0xFF3DD68C, 0xFFF0B429, 0xFFF0B429, 0xFFF0B429, 0xFF75736A};
constexpr std::array<quint32, TarnCallColours::kCount> kCallLight = {0xFF1E8E4E, 0xFFFFFFFF, 0xFFD92D20, 0xFFFFFFFF,
                                                                     0xFFB07800, 0xFFEEEDE8, 0xFF171612, 0xFF171612,
                                                                     0xFFF5F4F0, 0xFF171612, 0xFFF2F1EC};
constexpr std::array<quint32, TarnCallColours::kCount> kCallDark = {0xFF22A35A, 0xFFFFFFFF, 0xFFE5483D, 0xFFFFFFFF,
                                                                    0xFFF0B429, 0xFF262621, 0xFFF2F1EC, 0xFFF2F1EC,
                                                                    0xFF0E0E0C, 0xFF0E0E0C, 0xFFF2F1EC};

constexpr std::array<const char*, TarnTokens::kCount> kTokenNames = {
    "background",    "surface",      "fill",           "fillHover",     "fillStrong",        "surfaceElevated",
    "border",        "borderStrong", "textPrimary",    "textSecondary", "textTertiary",      "textDisabled",
    "accent",        "accentHover",  "accentPressed",  "accentSubtle",  "accentOnSubtle",    "accentText",
    "onAccent",      "focusRing",    "successText",    "successSubtle", "success",           "warningText",
    "warningSubtle", "warning",      "onWarning",      "dangerText",    "dangerSubtle",      "danger",
    "onDanger",      "infoText",     "infoSubtle",     "info",          "presenceAvailable", "presenceAway",
    "presenceBusy",  "presenceDnd",  "presenceOffline"};
constexpr std::array<const char*, TarnCallColours::kCount> kCallNames = {
    "answerFill", "onAnswer",          "hangupFill",      "onHangup", "amber", "controlFill",
    "onControl",  "controlActiveFill", "onControlActive", "ink",      "paper"};

template <typename Set>
std::optional<QColor> findByName(const Set& s, const QString& name) {
  const auto& n = Set::names();
  for (int i = 0; i < Set::kCount; ++i)
    if (name == QLatin1String(n[i])) return s.at(i);
  return std::nullopt;
}

template <typename Set>
Set lerpSet(const Set& a, const Set& b, double t) {
  Set r;
  for (int i = 0; i < Set::kCount; ++i) r.at(i) = lerpColour(a.at(i), b.at(i), t);
  return r;
}

template <typename Set>
bool equalSet(const Set& a, const Set& b) {
  for (int i = 0; i < Set::kCount; ++i)
    if (a.at(i).rgba() != b.at(i).rgba()) return false;
  return true;
}

}  // namespace

const TarnTokens& TarnTokens::light() {
  static const TarnTokens s = fromTable<TarnTokens, kCount>(kLight);
  return s;
}
const TarnTokens& TarnTokens::dark() {
  static const TarnTokens s = fromTable<TarnTokens, kCount>(kDark);
  return s;
}
const TarnTokens& TarnTokens::fallbackLight() {
  static const TarnTokens s = [] {
    TarnTokens t = light();
    t.textTertiary = argb(0xFF64625A);
    t.textDisabled = argb(0xFFA9A69C);
    return t;
  }();
  return s;
}
const std::array<const char*, TarnTokens::kCount>& TarnTokens::names() { return kTokenNames; }
namespace {
using T = TarnTokens;
constexpr std::array<QColor T::*, T::kCount> kTokenFields = {
    &T::background,      &T::surface,        &T::fill,         &T::fillHover,      &T::fillStrong,
    &T::surfaceElevated, &T::border,         &T::borderStrong, &T::textPrimary,    &T::textSecondary,
    &T::textTertiary,    &T::textDisabled,   &T::accent,       &T::accentHover,    &T::accentPressed,
    &T::accentSubtle,    &T::accentOnSubtle, &T::accentText,   &T::onAccent,       &T::focusRing,
    &T::successText,     &T::successSubtle,  &T::success,      &T::warningText,    &T::warningSubtle,
    &T::warning,         &T::onWarning,      &T::dangerText,   &T::dangerSubtle,   &T::danger,
    &T::onDanger,        &T::infoText,       &T::infoSubtle,   &T::info,           &T::presenceAvailable,
    &T::presenceAway,    &T::presenceBusy,   &T::presenceDnd,  &T::presenceOffline};
using C = TarnCallColours;
constexpr std::array<QColor C::*, C::kCount> kCallFields = {
    &C::answerFill, &C::onAnswer,          &C::hangupFill,      &C::onHangup, &C::amber, &C::controlFill,
    &C::onControl,  &C::controlActiveFill, &C::onControlActive, &C::ink,      &C::paper};
}  // namespace

const QColor& TarnTokens::at(int i) const { return this->*kTokenFields[i]; }
QColor& TarnTokens::at(int i) { return this->*kTokenFields[i]; }
std::optional<QColor> TarnTokens::byName(const QString& name) const { return findByName(*this, name); }
TarnTokens TarnTokens::lerp(const TarnTokens& o, double t) const { return lerpSet(*this, o, t); }
bool TarnTokens::operator==(const TarnTokens& o) const { return equalSet(*this, o); }

const TarnCallColours& TarnCallColours::light() {
  static const TarnCallColours s = fromTable<TarnCallColours, kCount>(kCallLight);
  return s;
}
const TarnCallColours& TarnCallColours::dark() {
  static const TarnCallColours s = fromTable<TarnCallColours, kCount>(kCallDark);
  return s;
}
const std::array<const char*, TarnCallColours::kCount>& TarnCallColours::names() { return kCallNames; }
const QColor& TarnCallColours::at(int i) const { return this->*kCallFields[i]; }
QColor& TarnCallColours::at(int i) { return this->*kCallFields[i]; }
std::optional<QColor> TarnCallColours::byName(const QString& name) const { return findByName(*this, name); }
TarnCallColours TarnCallColours::lerp(const TarnCallColours& o, double t) const { return lerpSet(*this, o, t); }
bool TarnCallColours::operator==(const TarnCallColours& o) const { return equalSet(*this, o); }

QColor lerpColour(const QColor& a, const QColor& b, double t) {
  auto ch = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
  return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}

QColor withAlpha(const QColor& c, double alpha) {
  QColor r = c;
  r.setAlpha(std::clamp(int(std::lround(alpha * 255.0)), 0, 255));
  return r;
}

namespace {
constexpr std::array<const char*, 6> kTones = {"neutral", "info", "success", "warning", "danger", "accent"};
constexpr std::array<const char*, 5> kPresence = {"available", "away", "busy", "dnd", "offline"};
constexpr std::array<const char*, 5> kStatus = {"available", "busy", "missed", "accent", "neutral"};
template <typename E, std::size_t N>
std::optional<E> parse(const std::array<const char*, N>& names, const QString& s) {
  for (std::size_t i = 0; i < N; ++i)
    if (s == QLatin1String(names[i])) return static_cast<E>(i);
  return std::nullopt;
}
}  // namespace

QString toString(TarnTone t) { return QStringLiteral("TarnTone.") + QLatin1String(kTones[int(t)]); }
QString toString(TarnPresence p) { return QStringLiteral("TarnPresence.") + QLatin1String(kPresence[int(p)]); }
QString toString(TarnStatusTone t) { return QStringLiteral("TarnStatusTone.") + QLatin1String(kStatus[int(t)]); }
std::optional<TarnTone> toneFromString(const QString& s) { return parse<TarnTone>(kTones, s); }
std::optional<TarnPresence> presenceFromString(const QString& s) { return parse<TarnPresence>(kPresence, s); }
std::optional<TarnStatusTone> statusToneFromString(const QString& s) { return parse<TarnStatusTone>(kStatus, s); }

std::pair<QColor, QColor> toneColours(const TarnTokens& t, TarnTone tone) {
  switch (tone) {
    case TarnTone::neutral:
      return {t.textSecondary, t.fill};
    case TarnTone::info:
      return {t.infoText, t.infoSubtle};
    case TarnTone::success:
      return {t.successText, t.successSubtle};
    case TarnTone::warning:
      return {t.warningText, t.warningSubtle};
    case TarnTone::danger:
      return {t.dangerText, t.dangerSubtle};
    case TarnTone::accent:
      return {t.accentOnSubtle, t.accentSubtle};
  }
  return {t.textSecondary, t.fill};
}

std::pair<QColor, QColor> statusToneColours(const TarnTokens& t, std::optional<TarnStatusTone> tone) {
  switch (tone.value_or(TarnStatusTone::neutral)) {
    case TarnStatusTone::available:
      return {t.successText, t.successSubtle};
    case TarnStatusTone::busy:
      return {t.warningText, t.warningSubtle};
    case TarnStatusTone::missed:
      return {t.dangerText, t.dangerSubtle};
    case TarnStatusTone::accent:
      return {t.accentOnSubtle, t.accentSubtle};
    case TarnStatusTone::neutral:
      return {t.textSecondary, t.fill};
  }
  return {t.textSecondary, t.fill};
}

QColor presenceColour(const TarnTokens& t, TarnPresence p) { return t.at(34 + int(p)); }

}  // namespace tarn::design
