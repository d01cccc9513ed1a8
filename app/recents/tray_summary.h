#pragma once
// The tray's summary: the latest calls, the favourites, the unseen missed calls and the new
// voicemail messages,
// loaded from the server in one step that changes the state at most once, at its end. Each part
// that cannot be read keeps its previous value; without the user id nothing changes. A load
// still running when the account epoch changes (a sign-out, another account) writes nothing.
// Threading: event loop only.

#include "app/core/history/dial_helpers.h"
#include "app/platform/state/provider.h"
#include "app/recents/favourite_summary.h"

#include <QtCore/QList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>

#include <QCoro/QCoroTask>

namespace tarn::recents {

struct TrayRecents {
  QList<TrayRecentCall> recentCalls;
  QList<FavouriteEntry> favourites;
  int missedCount = 0;
  int voicemailCount = 0;
  bool operator==(const TrayRecents&) const = default;
};

class TrayRecentsNotifier final : public platform::Notifier<TrayRecents> {
 public:
  TrayRecents build(platform::Ref& ref) override;
  // One load at a time: a load asked for while one runs makes that one run once more.
  QCoro::Task<void> load();

 private:
  QCoro::Task<void> loadOnce();
  bool running_ = false;
  bool again_ = false;
  quint64 generation_ = 0;  // one per build (account epoch)
};

// New per account epoch (empty after a sign-out or switch).
extern const platform::NotifierProvider<TrayRecentsNotifier> trayRecentsProvider;

// The tray menu's part that shows the summary, as the tray service takes it: the recents
// submenu ("recent.menu": one "recent.call:<number>" per call, enabled only with a number, or
// the disabled "recent.empty"; then "recent.all"), the favourites submenu when there is one
// ("fav.menu": one "fav.call:<number>" each, its label the presence lamp and the name) and,
// when above 0, "count.missed" and "count.voicemail". Each item is {type: "normal" | "separator" | "submenu", key,
// label, disabled, and a submenu's items}.
using TrayText = std::function<QString(const QString& key, const QVariantMap& args)>;
QVariantList traySummaryMenu(const TrayRecents& summary, const TrayText& text);

}  // namespace tarn::recents
