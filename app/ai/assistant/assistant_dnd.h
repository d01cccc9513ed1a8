#pragma once
// The assistant following the computer's do-not-disturb: the user's choice, the memo of what was
// changed, and the plan of one change. The state, the choice and the memo live on a native host
// behind "com.quorvane.velk/device_dnd"; the desktop host has no such channel, so the bridge
// provider is none here, the choice reads as its default and no follower runs. The plan and the
// channel forms are pure functions.

#include "app/ai/public/assistant_records.h"
#include "app/platform/channels/device_dnd_bridge.h"
#include "app/platform/state/provider.h"

#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::ai {

struct AssistantDndConfig {
  bool enabled = false;
  AssistantMode mode = AssistantMode::dnd;
  bool restore = true;
  // The host's map: a mode by wire name (dnd when none matches); restore false only when false.
  static AssistantDndConfig fromMap(const std::optional<QVariantMap>& map);
  QVariantMap toMap() const;
  bool operator==(const AssistantDndConfig&) const = default;
};

struct AssistantDndMemo {
  AssistantMode appliedMode = AssistantMode::dnd;
  bool previousOn = false;
  std::optional<AssistantMode> previousMode;
  // None unless "appliedMode" names a mode.
  static std::optional<AssistantDndMemo> fromMap(const std::optional<QVariantMap>& map);
  QVariantMap toMap() const;
  bool operator==(const AssistantDndMemo&) const = default;
};

struct AssistantDndPlan {
  std::optional<AssistantDndMemo> memo;
  std::optional<bool> switchTo;  // on, off, or leave
  std::optional<AssistantMode> mode;
  bool operator==(const AssistantDndPlan&) const = default;
};

bool isAssistantModeAllowed(const AssistantState& state, AssistantMode mode);
AssistantDndPlan planAssistantDndChange(const AssistantDndConfig& config, const std::optional<AssistantDndMemo>& memo,
                                        bool on, const std::optional<AssistantState>& state);

using platform::DeviceDndBridge;
using platform::deviceDndBridgeProvider;

}  // namespace tarn::ai
