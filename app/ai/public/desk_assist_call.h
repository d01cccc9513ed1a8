#pragma once
// What the desktop follows of the desk assistant: the call it handles (who, how it ended) and
// whether a command on it is pending, projected from the desk assistant's state so that a
// listener wakes only when these change. Also the text key of an outcome and the page a notice
// of one of its calls opens.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <optional>

namespace tarn::ai {

struct DeskAssistCallInfo {
  QString id;
  QString number;
  QString name;
  QString outcome;  // what the assistant did with the call, once it ended ("" before)
  bool ended = false;
  bool operator==(const DeskAssistCallInfo&) const = default;
};

struct DeskAssistCallState {
  std::optional<DeskAssistCallInfo> call;
  bool busy = false;
  bool operator==(const DeskAssistCallState&) const = default;
};

extern const platform::Provider<DeskAssistCallState> deskAssistCallProvider;

// "action_" and the outcome for a known one, else "action_other" (looked up after "app.deskassist.").
QString incomingCallActionId(const QString& outcome);

// The page for the assistant's call `id`: its live screening while the assistant is still on
// that very call, else (ended, or another call since) the screened call's page. "" for an id
// that is no screening's.
QString deskAssistCallPage(const DeskAssistCallState& now, const QString& id);

}  // namespace tarn::ai
