/*
 * Decides, without any input or output, how the assistant follows do-not-disturb, and converts the
 * choice and the memo to and from the host's maps. Switching on yields the changes to make and a
 * memo of what was there before; switching off uses that memo to undo them. The memo in a plan is
 * the one to keep afterwards, so an empty plan changes nothing and forgets the memo.
 */
#include "app/ai/assistant/assistant_dnd.h"

namespace tarn::ai {
namespace {

// Only a real string counts, with no conversion from other kinds, and a missing key gives none.
// The list must name every mode that is to be read back.
std::optional<AssistantMode> modeNamed(const QVariant& v) {
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const QString wire = v.toString();
  for (AssistantMode m : {AssistantMode::screen, AssistantMode::dnd, AssistantMode::business, AssistantMode::spamOnly,
                          AssistantMode::auto_})
    if (assistantModeWire(m) == wire) return m;
  return std::nullopt;
}

// These two are not opposites: for a missing value or the number 1 both are false. That lets
// fromMap default "enabled" to false and "restore" to true.
bool isTrue(const QVariant& v) { return v.typeId() == QMetaType::Bool && v.toBool(); }
bool isFalse(const QVariant& v) { return v.typeId() == QMetaType::Bool && !v.toBool(); }

}  // namespace

AssistantDndConfig AssistantDndConfig::fromMap(const std::optional<QVariantMap>& map) {
  const QVariantMap m = map.value_or(QVariantMap());
  return {isTrue(m.value(QStringLiteral("enabled"))),
          modeNamed(m.value(QStringLiteral("mode"))).value_or(AssistantMode::dnd),
          !isFalse(m.value(QStringLiteral("restore")))};
}

QVariantMap AssistantDndConfig::toMap() const {
  return {{QStringLiteral("enabled"), enabled},
          {QStringLiteral("mode"), assistantModeWire(mode)},
          {QStringLiteral("restore"), restore}};
}

// Without a known applied mode there is nothing to compare the current mode with later, so the
// whole memo is dropped. An unknown previous mode only means that no mode is restored.
std::optional<AssistantDndMemo> AssistantDndMemo::fromMap(const std::optional<QVariantMap>& map) {
  if (!map) return std::nullopt;
  const std::optional<AssistantMode> applied = modeNamed(map->value(QStringLiteral("appliedMode")));
  if (!applied) return std::nullopt;
  return AssistantDndMemo{*applied, isTrue(map->value(QStringLiteral("previousOn"))),
                          modeNamed(map->value(QStringLiteral("previousMode")))};
}

QVariantMap AssistantDndMemo::toMap() const {
  return {{QStringLiteral("appliedMode"), assistantModeWire(appliedMode)},
          {QStringLiteral("previousOn"), previousOn},
          {QStringLiteral("previousMode"), previousMode ? QVariant(assistantModeWire(*previousMode)) : QVariant()}};
}

bool isAssistantModeAllowed(const AssistantState& state, AssistantMode mode) {
  return state.settings.effective.allowedModes.contains(assistantModeWire(mode));
}

AssistantDndPlan planAssistantDndChange(const AssistantDndConfig& config, const std::optional<AssistantDndMemo>& memo,
                                        bool on, const std::optional<AssistantState>& state) {
  const bool usable =
      state && assistantLook(*state) != AssistantLook::unavailable && !state->settings.effective.lockedByAdmin;
  if (on) {
    // A repeated "on" keeps the first memo; a new one would record the applied mode as the user's
    // own.
    if (memo) return {memo, std::nullopt, std::nullopt};
    if (!usable || state->settings.version <= 0 || !isAssistantModeAllowed(*state, config.mode)) return {};
    const AssistantMode current = parseAssistantMode(state->settings.mode);
    // If the assistant is off in business mode and dnd is configured, the memo is {dnd, false,
    // business} and the plan switches on and sets dnd. Switching off later plans off and business.
    return {AssistantDndMemo{config.mode, state->settings.enabled, current},
            state->settings.enabled ? std::nullopt : std::optional<bool>(true),
            current != config.mode ? std::optional<AssistantMode>(config.mode) : std::nullopt};
  }
  if (!memo) return {};
  // If the user has since turned the assistant off or picked another mode, that choice stands and
  // only the memo goes.
  if (!config.restore || !usable || !state->settings.enabled ||
      parseAssistantMode(state->settings.mode) != memo->appliedMode)
    return {};
  std::optional<AssistantMode> back;
  // A previous mode that is no longer allowed is left out, but the on/off state is still restored.
  if (memo->previousMode && *memo->previousMode != memo->appliedMode &&
      isAssistantModeAllowed(*state, *memo->previousMode))
    back = memo->previousMode;
  return {std::nullopt, memo->previousOn ? std::nullopt : std::optional<bool>(false), back};
}

}  // namespace tarn::ai
