#pragma once
// The colour tokens of the design system: TarnTokens (39 colours) and TarnCallColours (11), each
// as a light and a dark constant, plus the tone and presence families built on them. Immutable
// values; the constants live for the whole program.

#include <QtCore/QString>
#include <QtGui/QColor>

#include <array>
#include <optional>
#include <utility>

namespace tarn::design {

struct TarnTokens {
  static constexpr int kCount = 39;
  QColor background, surface, fill, fillHover, fillStrong, surfaceElevated, border, borderStrong, textPrimary,
      textSecondary, textTertiary, textDisabled, accent, accentHover, accentPressed, accentSubtle, accentOnSubtle,
      accentText, onAccent, focusRing, successText, successSubtle, success, warningText, warningSubtle, warning,
      onWarning, dangerText, dangerSubtle, danger, onDanger, infoText, infoSubtle, info, presenceAvailable,
      presenceAway, presenceBusy, presenceDnd, presenceOffline;

  static const TarnTokens& light();
  static const TarnTokens& dark();
  static const TarnTokens& fallbackLight();

  // Field names in declaration order, and access by index (0-based).
  static const std::array<const char*, kCount>& names();
  const QColor& at(int index) const;
  QColor& at(int index);
  std::optional<QColor> byName(const QString& name) const;

  TarnTokens lerp(const TarnTokens& other, double t) const;
  bool operator==(const TarnTokens& o) const;
};

struct TarnCallColours {
  static constexpr int kCount = 11;
  QColor answerFill, onAnswer, hangupFill, onHangup, amber, controlFill, onControl, controlActiveFill, onControlActive,
      ink, paper;

  static const TarnCallColours& light();
  static const TarnCallColours& dark();
  static const std::array<const char*, kCount>& names();
  const QColor& at(int index) const;
  QColor& at(int index);
  std::optional<QColor> byName(const QString& name) const;

  TarnCallColours lerp(const TarnCallColours& other, double t) const;
  bool operator==(const TarnCallColours& o) const;
};

// Interpolation towards a set of another kind yields the first set unchanged.
inline const TarnTokens& lerpAny(const TarnTokens& a, const TarnCallColours&, double) { return a; }
inline const TarnCallColours& lerpAny(const TarnCallColours& a, const TarnTokens&, double) { return a; }

QColor lerpColour(const QColor& a, const QColor& b, double t);
// The token with its alpha replaced (translucent variants at the point of use).
QColor withAlpha(const QColor& c, double alpha);

enum class TarnTone { neutral, info, success, warning, danger, accent };
enum class TarnPresence { available, away, busy, dnd, offline };
enum class TarnStatusTone { available, busy, missed, accent, neutral };

QString toString(TarnTone t);
QString toString(TarnPresence p);
QString toString(TarnStatusTone t);
std::optional<TarnTone> toneFromString(const QString& s);
std::optional<TarnPresence> presenceFromString(const QString& s);
std::optional<TarnStatusTone> statusToneFromString(const QString& s);

// (foreground, background)
std::pair<QColor, QColor> toneColours(const TarnTokens& t, TarnTone tone);
std::pair<QColor, QColor> statusToneColours(const TarnTokens& t, std::optional<TarnStatusTone> tone);
QColor presenceColour(const TarnTokens& t, TarnPresence p);

}  // namespace tarn::design
