#pragma once
// The tray's summary: the latest calls, the unseen missed calls and the new voicemail messages,
// loaded from the server in one step that changes the state at most once, at its end. Each part
// that cannot be read keeps its previous value; without the user id nothing changes.
// Threading: event loop only.

#include "app/platform/state/provider.h"
#include "app/recents/dial_helpers.h"

#include <QtCore/QList>

#include <QCoro/QCoroTask>

namespace tarn::recents {

struct TraySummary {
  QList<TrayRecentCall> recentCalls;
  int missedCount = 0;
  int voicemailCount = 0;
  bool operator==(const TraySummary&) const = default;
};

class TraySummaryNotifier final : public platform::Notifier<TraySummary> {
 public:
  TraySummary build(platform::Ref& ref) override;
  // One load at a time: a load asked for while one runs makes that one run once more.
  QCoro::Task<void> load();

 private:
  QCoro::Task<void> loadOnce();
  bool running_ = false;
  bool again_ = false;
};

// New per account epoch (empty after a sign-out or switch).
extern const platform::NotifierProvider<TraySummaryNotifier> traySummaryProvider;

}  // namespace tarn::recents
